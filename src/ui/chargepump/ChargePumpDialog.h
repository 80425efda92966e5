#pragma once

// The charge-pump PLL's own dialog: whether the program works on it, its plant, filter order and
// design targets (each entry with its unit and range as tooltip), "Design" that shows the
// designed parts and figures and those of the parts as built, and "Done" that keeps the settings
// in their file beside the parameter file. Entries are checked with the loop's entry rules
// before anything is designed or kept, the same rules `set` and the file reader apply.

#include <QDialog>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "core/chargepump/ChargePumpFile.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pw {

class Dialogs;

class ChargePumpDialog : public QDialog {
    Q_OBJECT

  public:
    ChargePumpDialog(Dialogs& dialogs, std::filesystem::path paramsFile, QWidget* parent = nullptr);

    // Fills the controls from the file; a damaged file is reported, kept aside and replaced by
    // the defaults in the controls.
    void LoadSettings();
    // Reads every control into `r`; false (with the message shown and the entry focused) when a
    // text does not read or a rule is broken.
    bool ReadEntries(ChargePumpRecord& r);

    void DesignLoop();
    void KeepSettings();
    // "Bode..." and "Schematic...": the entries read and checked, the window opened on the
    // loop as they give it (the main window lends its Bode and schematic windows).
    using OpenWindow = std::function<void(const ChargePumpRecord&)>;
    void SetOpenBode(OpenWindow f) { openBode_ = std::move(f); }
    void SetOpenSchematic(OpenWindow f) { openSchematic_ = std::move(f); }
    void OpenBode();
    void OpenSchematic();

    // The edit of an item by its key ("CPIcp"); nullptr for items that are not typed.
    QLineEdit* Edit(const std::string& key) const;

    QCheckBox* selectedCheck = nullptr;
    QComboBox* orderList = nullptr;
    QComboBox* lockUnitList = nullptr;
    QComboBox* resistorSeriesList = nullptr;
    QComboBox* capacitorSeriesList = nullptr;
    QPlainTextEdit* designText = nullptr;
    // The ladder of the order with the built parts' values, after "Design".
    QLabel* schematicView = nullptr;
    // The designed loop's Bode plot, after "Design".
    QLabel* bodeView = nullptr;
    QPushButton* designButton = nullptr;
    QPushButton* bodeButton = nullptr;
    QPushButton* schematicButton = nullptr;
    QPushButton* doneButton = nullptr;
    QPushButton* cancelButton = nullptr;

  private:
    void Fill(const ChargePumpRecord& r);
    void Refuse(const std::string& message, const char* caption, QWidget* focus);

    Dialogs& dialogs_;
    std::filesystem::path paramsFile_;
    std::map<std::string, QLineEdit*> edits_;
    OpenWindow openBode_;
    OpenWindow openSchematic_;
};

}  // namespace pw
