#pragma once

// The filter design dialog: a read-only summary of the configuration on top, below it either
// the LPLL/DPLL design panel or the ADPLL design panel. It owns the one LoopModel of the run,
// which the Bode window and the simulation set-up evaluate, and opens the Bode and schematic
// windows through the callbacks its owner sets. Escape and close requests do what "Done"
// does: the dialog closes only with checked entries.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "core/design/FilterDesign.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "ui/common/AppServices.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace pw {

class FilterDesignDialog : public QDialog {
    Q_OBJECT

  public:
    // `currentConfig` reads the configuration dialog's radio buttons at the moment it is called.
    FilterDesignDialog(AppServices& services, std::function<LoopConfig()> currentConfig,
                       QWidget* parent = nullptr);
    ~FilterDesignDialog() override;

    // What "Plot Bode" (after its calculation) and "Schematic" open: the Bode and schematic
    // windows, which are created after this dialog. Unset, the buttons open nothing.
    void SetOpenBode(std::function<void()> openBode) { openBode_ = std::move(openBode); }
    void SetOpenSchematic(std::function<void()> openSchematic) {
        openSchematic_ = std::move(openSchematic);
    }
    // Reads and checks the shown LPLL/DPLL entries into the record, with the dialog's messages
    // and focus, as every calculation button does; false when one was refused. The schematic
    // window calls it before it computes its parts.
    bool TakeShownDesign() { return AcceptLDPLLEntries(); }

    void LoadDesignDialog();
    void UpdateDesignControls();
    void StoreDesignFlags();
    // Both return true when the entries are fine (the entry routine or the rule report has
    // already spoken otherwise).
    bool ReadDesignEntries();
    bool CheckDesignEntries();
    void ShowDesignEntryError(std::uint32_t code);

    void ButtonFiltDesignCalcFilterParamsClick();
    void ButtonFiltDesignCalcFrequencyParamsClick();
    void ButtonFiltDesignPlotBodeClick();
    void ButtonFiltDesignSchematicClick();
    void ButtonFiltDesignLDPLLHelpClick();
    void ButtonFiltDesignLDPLLDoneClick();
    void ButtonFiltDesignCalcADPLLParamsClick();
    void ButtonFiltDesignCalcADPLLFreqParamsClick();
    void ButtonFiltDesignBodeADPLLClick();
    void ButtonFiltDesignADPLLHelpClick();
    void ButtonFiltDesignADPLLDoneClick();
    void rbFiltDesignRealPolesClick();
    void rbFiltDesignComplexPolesClick();

    // Escape and the window manager's close request: the checks of the panel's "Done", and
    // closing only when they pass; a refused request leaves the record as it was.
    void reject() override;

    // What the calculations see: the configuration dialog's selection plus this dialog's pole
    // buttons as they stand now (not the persisted flags).
    LoopConfig CurrentLoopConfig() const;
    PoleChoice CurrentPoleChoice() const;
    LoopModel& Model() { return model_; }
    const LoopModel& Model() const { return model_; }

    std::uint32_t DesignError = 0;

    // Controls, by panel.
    QFrame* summaryPanel = nullptr;
    QLabel* summaryTitle = nullptr;
    QPlainTextEdit* configMemo = nullptr;
    QPlainTextEdit* frequencyMemo = nullptr;

    QFrame* ldpllPanel = nullptr;
    QGroupBox* ldpllFrequencyBox = nullptr;
    QLabel* ldpllFrequencyTitle = nullptr;
    QLabel* stFiltDesignLDPLLf3db = nullptr;
    QLineEdit* EditFiltDesignLDPLLf3db = nullptr;
    QLabel* phaseMarginLabel = nullptr;
    QLabel* phaseMarginValue = nullptr;
    QLabel* zetaLoopLabel = nullptr;
    QLabel* zetaLoopValue = nullptr;
    QPushButton* ButtonFiltDesignCalcFilterParams = nullptr;
    QGroupBox* filterParamsBox = nullptr;
    QLabel* filterParamsTitle = nullptr;
    QGroupBox* section1Box = nullptr;
    QLabel* section1Title = nullptr;
    QLabel* stFiltDesignKa = nullptr;
    QLineEdit* EditFiltDesignKa = nullptr;
    QLabel* stFiltDesignTau1 = nullptr;
    QLineEdit* EditFiltDesignTau1 = nullptr;
    QLabel* stFiltDesignTau2 = nullptr;
    QLineEdit* EditFiltDesignTau2 = nullptr;
    QLabel* stFiltDesignTau3 = nullptr;
    QLineEdit* EditFiltDesignTau3 = nullptr;
    QGroupBox* section2Box = nullptr;
    QLabel* section2Title = nullptr;
    QGroupBox* poleChoiceBox = nullptr;
    QRadioButton* rbFiltDesignRealPoles = nullptr;
    QRadioButton* rbFiltDesignComplexPoles = nullptr;
    QLabel* stFiltDesignTau4 = nullptr;
    QLineEdit* EditFiltDesignTau4 = nullptr;
    QLabel* stFiltDesignTau5 = nullptr;
    QLineEdit* EditFiltDesignTau5 = nullptr;
    QLabel* stFiltDesignfs = nullptr;
    QLineEdit* EditFiltDesignfs = nullptr;
    QLabel* stFiltDesignzeta = nullptr;
    QLineEdit* EditFiltDesignzeta = nullptr;
    QPushButton* ButtonFiltDesignCalcFrequencyParams = nullptr;
    // After "Calc filter params": the f3db of the constants as the entries show them, rounded to
    // their digits, which is what is stored (the wanted f3db stays in its entry).
    QLabel* storedDesignNote = nullptr;
    QGroupBox* ldpllActionsBox = nullptr;
    QPushButton* ButtonFiltDesignPlotBode = nullptr;
    QPushButton* ButtonFiltDesignSchematic = nullptr;
    QPushButton* ButtonFiltDesignLDPLLHelp = nullptr;
    QPushButton* ButtonFiltDesignLDPLLDone = nullptr;

    QFrame* adpllPanel = nullptr;
    QGroupBox* adpllFrequencyBox = nullptr;
    QLabel* adpllFrequencyTitle = nullptr;
    QLabel* stFiltDesignADPLLfH = nullptr;
    QLineEdit* EditFiltDesignADPLLfH = nullptr;
    QLabel* stFiltDesignADPLLf3db = nullptr;
    QLabel* stFiltDesignADPLLf3dbValue = nullptr;
    QPushButton* ButtonFiltDesignCalcADPLLParams = nullptr;
    QGroupBox* adpllParamsBox = nullptr;
    QLabel* adpllParamsTitle = nullptr;
    QGroupBox* kCounterBox = nullptr;
    QLabel* kCounterTitle = nullptr;
    QLabel* stFiltDesignM = nullptr;
    QLineEdit* EditFiltDesignM = nullptr;
    QLabel* stFiltDesignK = nullptr;
    QLineEdit* EditFiltDesignK = nullptr;
    QGroupBox* dcoBox = nullptr;
    QLabel* dcoTitle = nullptr;
    QLabel* stFiltDesignN = nullptr;
    QLineEdit* EditFiltDesignN = nullptr;
    QPushButton* ButtonFiltDesignCalcADPLLFreqParams = nullptr;
    QGroupBox* adpllActionsBox = nullptr;
    QPushButton* ButtonFiltDesignBodeADPLL = nullptr;
    QPushButton* ButtonFiltDesignADPLLHelp = nullptr;
    QPushButton* ButtonFiltDesignADPLLDone = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildControls();
    void Layout();
    void LayoutControls();
    void ConnectHandlers();
    void FillSummary();
    // The height a memo needs to show its text whole at `width`, long lines wrapped.
    static int MemoHeightFor(const QPlainTextEdit& memo, int width);
    // The acquisition estimates after the frequency memo's lines.
    std::string SummaryAcquisitionText(const LoopConfig& c) const;
    // The shared steps of every calculation button; true when the calculation may run.
    bool AcceptLDPLLEntries();
    bool AcceptADPLLEntries();
    // "Calc frequency params" of either panel; true when the calculation ran.
    bool RunCalcFrequencyParams();
    bool RunCalcADPLLFreqParams();
    void ShowLoopFigures(const LoopFigures& figures);
    // After a design: the entries' constants read into the record, and the figures and f3db
    // of that stored design shown (those of `designed` when it cannot be computed).
    void ShowStoredDesign(const LoopFigures& designed);
    void OpenBode();

    AppServices& services_;
    std::function<LoopConfig()> currentConfig_;
    LoopModel model_;
    std::function<void()> openBode_;
    std::function<void()> openSchematic_;
    // The hidden entry a rule report or a format error has shown; kept in sight by
    // UpdateDesignControls.
    QLineEdit* pendingErrorEntry_ = nullptr;
};

}  // namespace pw
