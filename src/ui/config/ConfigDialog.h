#pragma once

// The configuration dialog: loop category, order, detector, filter, oscillator and their
// constants. Its radio buttons are the configuration the rest of the program works with; "Done"
// stores them and the entries into PLLParams and closes only when every rule holds.

#include <QDialog>

#include "core/design/ConfigChecks.h"
#include "core/design/LoopConfig.h"
#include "ui/common/AppServices.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QButtonGroup;
class QRadioButton;

namespace pw {

class ConfigDialog : public QDialog {
    Q_OBJECT

  public:
    explicit ConfigDialog(AppServices& services, QWidget* parent = nullptr);
    ~ConfigDialog() override;

    void LoadConfigDialog();
    void UpdateConfigControls();
    void StoreConfigFlags();
    // The entries of the page the category buttons select, read and checked with the rules of
    // ConfigChecks.h.
    bool ReadConfigEntries();   // true on failure
    bool CheckConfigEntries();  // true (and ConfigError set) when a rule is broken
    void ShowConfigEntryError(int number);

    void ButtonConfigDoneClick();
    void ButtonConfigHelpClick();

    // Escape and the window manager's close request: the checks of "Done", and closing only
    // when they pass; a refused request leaves the record as it was.
    void reject() override;

    // Click handlers of the category, order, filter and oscillator buttons; all of them apply
    // the visibility rules. They also run when a button is checked from code.
    void rbConfigLPLLClick() { UpdateConfigControls(); }
    void rbConfigDPLLClick() { UpdateConfigControls(); }
    void rbConfigADPLLClick() { UpdateConfigControls(); }
    void rbConfigPLLOrder1Click() { UpdateConfigControls(); }
    void rbConfigPLLOrder2Click() { UpdateConfigControls(); }
    void rbConfigPLLOrder3Click() { UpdateConfigControls(); }
    void rbConfigPLLOrder4Click() { UpdateConfigControls(); }
    void rbConfigPLLOrder5Click() { UpdateConfigControls(); }
    void rbConfigPassiveLLClick() { UpdateConfigControls(); }
    void rbConfigActiveLLClick() { UpdateConfigControls(); }
    void rbConfigActivePIClick() { UpdateConfigControls(); }
    void rbConfigVCOClick() { UpdateConfigControls(); }
    void rbConfigVCOScalerClick() { UpdateConfigControls(); }

    // The configuration the radio buttons describe.
    LoopConfig CurrentLoopConfig() const;

    int ConfigError = 0;

    // Controls, by group.
    QFrame* categoryPanel = nullptr;
    QLabel* categoryTitle = nullptr;
    QFrame* categoryFrame = nullptr;
    QRadioButton* rbConfigLPLL = nullptr;
    QRadioButton* rbConfigDPLL = nullptr;
    QRadioButton* rbConfigADPLL = nullptr;

    QFrame* ldpllPanel = nullptr;
    QGroupBox* orderBox = nullptr;
    QLabel* orderTitle = nullptr;
    QFrame* orderFrame = nullptr;
    QRadioButton* rbConfigPLLOrder1 = nullptr;
    QRadioButton* rbConfigPLLOrder2 = nullptr;
    QRadioButton* rbConfigPLLOrder3 = nullptr;
    QRadioButton* rbConfigPLLOrder4 = nullptr;
    QRadioButton* rbConfigPLLOrder5 = nullptr;

    QGroupBox* ldpllCenterBox = nullptr;
    QLabel* ldpllCenterTitle = nullptr;
    QLabel* stConfigLDPLLf0 = nullptr;
    QLineEdit* EditConfigLDPLLf0 = nullptr;

    QGroupBox* detectorBox = nullptr;
    QLabel* detectorTitle = nullptr;
    QFrame* detectorFrame = nullptr;
    QRadioButton* rbConfigDPLLExor = nullptr;
    QRadioButton* rbConfigDPLLJK = nullptr;
    QRadioButton* rbConfigDPLLPFD = nullptr;
    QLineEdit* EditConfigKd = nullptr;
    QLineEdit* EditConfigPDSatP = nullptr;
    QLineEdit* EditConfigPDSatN = nullptr;
    QLabel* stConfigKd = nullptr;
    QLabel* stConfigPDSatP = nullptr;
    QLabel* stConfigPDSatN = nullptr;

    QGroupBox* filterBox = nullptr;
    QLabel* filterTitle = nullptr;
    QFrame* filterFrame = nullptr;
    QRadioButton* rbConfigPassiveLL = nullptr;
    QRadioButton* rbConfigActiveLL = nullptr;
    QRadioButton* rbConfigActivePI = nullptr;
    QLineEdit* EditConfigLFSatP = nullptr;
    QLineEdit* EditConfigLFSatN = nullptr;
    QLabel* stConfigLFSatP = nullptr;
    QLabel* stConfigLFSatN = nullptr;

    QGroupBox* oscillatorBox = nullptr;
    QLabel* oscillatorTitle = nullptr;
    QFrame* oscillatorFrame = nullptr;
    QRadioButton* rbConfigVCO = nullptr;
    QRadioButton* rbConfigVCOScaler = nullptr;
    QLineEdit* EditConfigK0 = nullptr;
    QLineEdit* EditConfigN = nullptr;
    QLineEdit* EditConfigVCOSatP = nullptr;
    QLineEdit* EditConfigVCOSatN = nullptr;
    QLabel* stConfigK0 = nullptr;
    QLabel* stConfigN = nullptr;
    QLabel* stConfigVCOSatP = nullptr;
    QLabel* stConfigVCOSatN = nullptr;

    QGroupBox* supplyBox = nullptr;
    QLabel* supplyTitle = nullptr;
    QLabel* stConfigUSupP = nullptr;
    QLineEdit* EditConfigUSupP = nullptr;
    QLabel* stConfigUSupN = nullptr;
    QLineEdit* EditConfigUSupN = nullptr;

    QFrame* adpllPanel = nullptr;
    QGroupBox* adpllCenterBox = nullptr;
    QLabel* adpllCenterTitle = nullptr;
    QLineEdit* EditConfigADPLLf0 = nullptr;
    QLabel* stConfigADPLLf0 = nullptr;
    QGroupBox* adpllDetectorBox = nullptr;
    QLabel* adpllDetectorTitle = nullptr;
    QFrame* adpllDetectorFrame = nullptr;
    QRadioButton* rbConfigADPLLExor = nullptr;
    QRadioButton* rbConfigADPLLJK = nullptr;

    QPushButton* ButtonConfigHelp = nullptr;
    QPushButton* ButtonConfigDone = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    DesignPanel Page() const;
    // The steps of "Done" before it closes: flags stored, entries read and checked; true when
    // every rule holds (the routines have spoken otherwise).
    bool AcceptConfigEntries();
    void BuildControls();
    void Layout();
    void LayoutControls();
    void ConnectHandlers();

    AppServices& services_;
    QButtonGroup* categoryGroup_ = nullptr;
    QButtonGroup* orderGroup_ = nullptr;
    QButtonGroup* detectorGroup_ = nullptr;
    QButtonGroup* filterGroup_ = nullptr;
    QButtonGroup* oscillatorGroup_ = nullptr;
    QButtonGroup* adpllDetectorGroup_ = nullptr;
};

}  // namespace pw
