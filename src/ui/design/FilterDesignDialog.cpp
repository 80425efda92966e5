#include "ui/design/FilterDesignDialog.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>
#include <string>

#include "core/design/ADPLLDesign.h"
#include "core/design/DesignChecks.h"
#include "core/design/DesignSummary.h"
#include "core/design/FilterConstants.h"
#include "core/design/FilterDesign.h"
#include "core/sim/SimulSetup.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "ui/common/EditEntry.h"
#include "ui/common/EntryReading.h"
#include "ui/common/EntryTips.h"
#include "ui/common/Guard.h"
#include "ui/common/UnitLabels.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowKeys.h"

namespace pw {

using ui::ArialBold;
using ui::MakeButton;
using ui::MakeEdit;
using ui::MakeGroup;
using ui::MakeLabel;
using ui::MakePanel;
using ui::MakeRadio;
using ui::Place;

FilterDesignDialog::FilterDesignDialog(AppServices& services,
                                       std::function<LoopConfig()> currentConfig, QWidget* parent)
    : QDialog(parent), services_(services), currentConfig_(std::move(currentConfig)) {
    setObjectName("Form3");
    setWindowTitle("Filter Design");
    // Minimize and maximize only: the dialog closes through its "Done" buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinMaxButtonsHint);
    setFont(ui::FormFont());
    BuildControls();
    Layout();
    ConnectHandlers();
    for (const DesignPanel panel : {DesignPanel::LDPLL, DesignPanel::ADPLL}) {
        SetEntryTips(this, DesignEntries(panel), DesignCheckRules());
        AddUnitLabels(this, DesignEntries(panel));
    }
    PlaceUnitLabels(this);
    LoadDesignDialog();
}

FilterDesignDialog::~FilterDesignDialog() = default;

void FilterDesignDialog::BuildControls() {
    const QFont title = ArialBold(16);
    const QFont entry = ArialBold(13);
    QFont bold = ui::FormFont();
    bold.setBold(true);

    summaryPanel = MakePanel(this, "Panel1");
    summaryTitle = MakeLabel(summaryPanel, "Label1", "Configuration", title);
    configMemo = ui::MakeMemo(summaryPanel, "Memo1");
    frequencyMemo = ui::MakeMemo(summaryPanel, "Memo2");
    // A long estimate (the pull-in time's reason) wraps rather than scrolling sideways.
    frequencyMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    ldpllPanel = MakePanel(this, "Panel2");
    ldpllFrequencyBox = MakeGroup(ldpllPanel, "GroupBox1");
    ldpllFrequencyTitle = MakeLabel(ldpllFrequencyBox, "Label2", "Frequency params", title);
    stFiltDesignLDPLLf3db = MakeLabel(ldpllFrequencyBox, "stFiltDesignLDPLLf3db", "f3db", entry);
    EditFiltDesignLDPLLf3db = MakeEdit(ldpllFrequencyBox, "EditFiltDesignLDPLLf3db");
    phaseMarginLabel = MakeLabel(ldpllFrequencyBox, "StaticText4", "phase margin (deg)", bold);
    phaseMarginValue = MakeLabel(ldpllFrequencyBox, "StaticText3", "(alpha)", ui::FormFont());
    zetaLoopLabel = MakeLabel(ldpllFrequencyBox, "StaticText5", "damp fact (zeta)", bold);
    zetaLoopValue = MakeLabel(ldpllFrequencyBox, "StaticText6", "(zeta)", ui::FormFont());
    ButtonFiltDesignCalcFilterParams =
        MakeButton(ldpllFrequencyBox, "ButtonFiltDesignCalcFilterParams", "Calc filter params");

    filterParamsBox = MakeGroup(ldpllPanel, "GroupBox2");
    filterParamsTitle = MakeLabel(filterParamsBox, "Label3", "Filter params", title);
    section1Box = MakeGroup(filterParamsBox, "GroupBox3");
    section1Title = MakeLabel(section1Box, "Label4", "Section 1", entry);
    stFiltDesignKa = MakeLabel(section1Box, "stFiltDesignKa", "Ka", entry);
    EditFiltDesignKa = MakeEdit(section1Box, "EditFiltDesignKa");
    stFiltDesignTau1 = MakeLabel(section1Box, "stFiltDesignTau1", QString::fromUtf8("τ1"), entry);
    EditFiltDesignTau1 = MakeEdit(section1Box, "EditFiltDesignTau1");
    stFiltDesignTau2 = MakeLabel(section1Box, "stFiltDesignTau2", QString::fromUtf8("τ2"), entry);
    EditFiltDesignTau2 = MakeEdit(section1Box, "EditFiltDesignTau2");
    stFiltDesignTau3 = MakeLabel(section1Box, "stFiltDesignTau3", QString::fromUtf8("τ3"), entry);
    EditFiltDesignTau3 = MakeEdit(section1Box, "EditFiltDesignTau3");

    section2Box = MakeGroup(filterParamsBox, "GroupBox4");
    section2Title = MakeLabel(section2Box, "Label5", "Section 2", entry);
    poleChoiceBox = MakeGroup(section2Box, "RadioGroup1");
    rbFiltDesignRealPoles = MakeRadio(poleChoiceBox, "rbFiltDesignRealPoles", "real poles");
    rbFiltDesignComplexPoles =
        MakeRadio(poleChoiceBox, "rbFiltDesignComplexPoles", "complex poles");
    stFiltDesignTau4 = MakeLabel(section2Box, "stFiltDesignTau4", QString::fromUtf8("τ4"), entry);
    EditFiltDesignTau4 = MakeEdit(section2Box, "EditFiltDesignTau4");
    stFiltDesignTau5 = MakeLabel(section2Box, "stFiltDesignTau5", QString::fromUtf8("τ5"), entry);
    EditFiltDesignTau5 = MakeEdit(section2Box, "EditFiltDesignTau5");
    stFiltDesignfs = MakeLabel(section2Box, "stFiltDesignfs", "fs", entry);
    EditFiltDesignfs = MakeEdit(section2Box, "EditFiltDesignfs");
    stFiltDesignzeta = MakeLabel(section2Box, "stFiltDesignzeta", QString::fromUtf8("ζ"), entry);
    EditFiltDesignzeta = MakeEdit(section2Box, "EditFiltDesignzeta");
    ButtonFiltDesignCalcFrequencyParams =
        MakeButton(filterParamsBox, "ButtonFiltDesignCalcFrequencyParams", "Calc frequency params");
    storedDesignNote = MakeLabel(filterParamsBox, "storedDesignNote", "", ui::FormFont());
    storedDesignNote->setVisible(false);

    ldpllActionsBox = MakeGroup(ldpllPanel, "GroupBox5");
    ButtonFiltDesignPlotBode = MakeButton(ldpllActionsBox, "ButtonFiltDesignPlotBode", "Plot Bode");
    ButtonFiltDesignSchematic =
        MakeButton(ldpllActionsBox, "ButtonFiltDesignSchematic", "Schematic");
    ButtonFiltDesignLDPLLHelp = MakeButton(ldpllActionsBox, "ButtonFiltDesignLDPLLHelp", "Help");
    ButtonFiltDesignLDPLLDone = MakeButton(ldpllActionsBox, "ButtonFiltDesignLDPLLDone", "Done");

    adpllPanel = MakePanel(this, "Panel3");
    adpllFrequencyBox = MakeGroup(adpllPanel, "GroupBox6");
    adpllFrequencyTitle = MakeLabel(adpllFrequencyBox, "Label6", "Frequency params", title);
    stFiltDesignADPLLfH = MakeLabel(adpllFrequencyBox, "stFiltDesignADPLLfH", "fH", entry);
    EditFiltDesignADPLLfH = MakeEdit(adpllFrequencyBox, "EditFiltDesignADPLLfH");
    stFiltDesignADPLLf3db = MakeLabel(adpllFrequencyBox, "stFiltDesignADPLLf3db", "f3db", entry);
    stFiltDesignADPLLf3dbValue =
        MakeLabel(adpllFrequencyBox, "stFiltDesignADPLLf3dbValue", "(f3dbValue)", ui::FormFont());
    ButtonFiltDesignCalcADPLLParams =
        MakeButton(adpllFrequencyBox, "ButtonFiltDesignCalcADPLLParams", "Calc ADPLL params");

    adpllParamsBox = MakeGroup(adpllPanel, "GroupBox7");
    adpllParamsTitle = MakeLabel(adpllParamsBox, "Label7", "ADPLL params", title);
    kCounterBox = MakeGroup(adpllParamsBox, "GroupBox8");
    kCounterTitle = MakeLabel(kCounterBox, "Label8", "K counter", entry);
    stFiltDesignM = MakeLabel(kCounterBox, "stFiltDesignM", "M", entry);
    EditFiltDesignM = MakeEdit(kCounterBox, "EditFiltDesignM");
    stFiltDesignK = MakeLabel(kCounterBox, "stFiltDesignK", "K", entry);
    EditFiltDesignK = MakeEdit(kCounterBox, "EditFiltDesignK");
    dcoBox = MakeGroup(adpllParamsBox, "GroupBox9");
    dcoTitle = MakeLabel(dcoBox, "Label9", "DCO", entry);
    stFiltDesignN = MakeLabel(dcoBox, "stFiltDesignN", "N", entry);
    EditFiltDesignN = MakeEdit(dcoBox, "EditFiltDesignN");
    ButtonFiltDesignCalcADPLLFreqParams =
        MakeButton(adpllParamsBox, "ButtonFiltDesignCalcADPLLFreqParams", "Calc frequency params");

    adpllActionsBox = MakeGroup(adpllPanel, "GroupBox10");
    ButtonFiltDesignBodeADPLL =
        MakeButton(adpllActionsBox, "ButtonFiltDesignBodeADPLL", "Plot Bode");
    ButtonFiltDesignADPLLHelp = MakeButton(adpllActionsBox, "ButtonFiltDesignADPLLHelp", "Help");
    ButtonFiltDesignADPLLDone = MakeButton(adpllActionsBox, "ButtonFiltDesignADPLLDone", "Done");

    // The computed values stand on a sunken field, apart from their captions.
    for (QLabel* v : {phaseMarginValue, zetaLoopValue, stFiltDesignADPLLf3dbValue}) {
        v->setFrameShape(QFrame::Panel);
        v->setFrameShadow(QFrame::Sunken);
    }
}

int FilterDesignDialog::MemoHeightFor(const QPlainTextEdit& memo, int width) {
    // The memo's lines as they wrap at its width, with its frame and the document's margin.
    const QFontMetrics metrics(memo.font());
    const int margin = static_cast<int>(memo.document()->documentMargin());
    const int usable = std::max(1, width - 2 * memo.frameWidth() - 2 * margin - 4);
    int height = 0;
    for (const QString& line : memo.toPlainText().split(QLatin1Char('\n')))
        height += metrics
                      .boundingRect(QRect(0, 0, usable, 100000), Qt::TextWordWrap,
                                    line.isEmpty() ? QStringLiteral(" ") : line)
                      .height();
    return height + 2 * memo.frameWidth() + 2 * margin + 2;
}

void FilterDesignDialog::Layout() {
    // The position places the window's frame, as the main window's metrics are frame values;
    // the size is the window's own area, from which the controls are placed.
    const QRect area = WorkAreaBelowToolBar(services_);
    move(area.topLeft());
    resize(area.size());
    // Narrower, the unit beside the f3db entry would reach the phase-margin caption, which
    // stands only 4 % of the width away; lower, the rows of the sections would overlap.
    setMinimumSize(Frac(0.98, area.width()), Frac(0.85, area.height()));
    LayoutControls();
}

void FilterDesignDialog::LayoutControls() {
    // Placed from the dialog's own size: a resized dialog lays out again (resizeEvent), its
    // fonts and entries keep their size, and its minimum keeps the captions readable.

    // The summary holds the frequency memo's lines whole (the acquisition estimates, long ones
    // wrapped), however many the loop has: the panel is as high as they need, at least its
    // share of the height, and the design panels below take the rest down to the bottom. The
    // short configuration lines leave most of the width to the estimates.
    const int w = width();
    const int h = height();
    const int summaryWidth = Frac(0.98, w);
    const int titleHeight = QFontMetrics(summaryTitle->font()).height() + 8;
    const int memoHeight = MemoHeightFor(*frequencyMemo, Frac(0.62, summaryWidth));
    const int summaryHeight = std::clamp(titleHeight + memoHeight + 8, Frac(0.15, h),
                                         std::max(Frac(0.15, h), Frac(0.4, h)));
    const int summaryTop = Frac(0.01, h);
    summaryPanel->setGeometry(Frac(0.01, w), summaryTop, summaryWidth, summaryHeight);
    summaryTitle->setGeometry(Frac(0.4, summaryWidth), 4, Frac(0.3, summaryWidth), titleHeight);
    const int memoTop = titleHeight + 2;
    configMemo->setGeometry(Frac(0.03, summaryWidth), memoTop, Frac(0.3, summaryWidth),
                            summaryHeight - memoTop - 6);
    frequencyMemo->setGeometry(Frac(0.35, summaryWidth), memoTop, Frac(0.62, summaryWidth),
                               summaryHeight - memoTop - 6);
    const int panelTop = summaryTop + summaryHeight + Frac(0.02, h);
    for (QWidget* panel : {static_cast<QWidget*>(ldpllPanel), static_cast<QWidget*>(adpllPanel)})
        panel->setGeometry(Frac(0.01, w), panelTop, summaryWidth, Frac(0.98, h) - panelTop);

    // LPLL/DPLL panel.
    Place(ldpllFrequencyBox, 0.02, 0.02, 0.96, 0.18);
    Place(filterParamsBox, 0.02, 0.22, 0.96, 0.62);
    Place(ldpllActionsBox, 0.02, 0.86, 0.96, 0.12);
    Place(ldpllFrequencyTitle, 0.3, 0.1, 0.3, 0.3);
    Place(stFiltDesignLDPLLf3db, 0.03, 0.5, 0.05, 0.3);
    // Narrow enough that its unit keeps clear of the phase-margin caption at 0.22 on a
    // 1024-pixel screen; the entry still shows its eleven characters.
    Place(EditFiltDesignLDPLLf3db, 0.08, 0.5, 0.1, 0.3);
    Place(phaseMarginLabel, 0.22, 0.5, 0.14, 0.3);
    Place(phaseMarginValue, 0.36, 0.5, 0.07, 0.3);
    Place(zetaLoopLabel, 0.46, 0.5, 0.13, 0.3);
    Place(zetaLoopValue, 0.59, 0.5, 0.07, 0.3);
    Place(ButtonFiltDesignCalcFilterParams, 0.7, 0.5, 0.25, 0.3);

    Place(filterParamsTitle, 0.3, 0.02, 0.3, 0.1);
    Place(section1Box, 0.02, 0.15, 0.3, 0.66);
    Place(section2Box, 0.34, 0.15, 0.64, 0.66);
    Place(ButtonFiltDesignCalcFrequencyParams, 0.4, 0.88, 0.58, 0.08);
    Place(storedDesignNote, 0.02, 0.88, 0.37, 0.08);

    Place(section1Title, 0.3, 0.04, 0.5, 0.14);
    const double rows[] = {0.23, 0.42, 0.61, 0.8};
    QLabel* const labels1[] = {stFiltDesignKa, stFiltDesignTau1, stFiltDesignTau2,
                               stFiltDesignTau3};
    QLineEdit* const edits1[] = {EditFiltDesignKa, EditFiltDesignTau1, EditFiltDesignTau2,
                                 EditFiltDesignTau3};
    for (int i = 0; i < 4; ++i) {
        Place(labels1[i], 0.1, rows[i], 0.35, 0.14);
        Place(edits1[i], 0.5, rows[i], 0.3, 0.14);
    }

    Place(section2Title, 0.4, 0.04, 0.3, 0.14);
    Place(poleChoiceBox, 0.05, 0.25, 0.3, 0.3);
    Place(rbFiltDesignRealPoles, 0.1, 0.1, 0.85, 0.35);
    Place(rbFiltDesignComplexPoles, 0.1, 0.55, 0.85, 0.35);
    // τ4 and τ5 share the upper row, fs and ζ the lower one; one pair is shown at a time.
    Place(stFiltDesignTau4, 0.05, 0.65, 0.08, 0.12);
    Place(EditFiltDesignTau4, 0.13, 0.65, 0.3, 0.12);
    Place(stFiltDesignTau5, 0.5, 0.65, 0.08, 0.12);
    Place(EditFiltDesignTau5, 0.58, 0.65, 0.3, 0.12);
    Place(stFiltDesignfs, 0.05, 0.82, 0.08, 0.12);
    Place(EditFiltDesignfs, 0.13, 0.82, 0.3, 0.12);
    Place(stFiltDesignzeta, 0.5, 0.82, 0.08, 0.12);
    Place(EditFiltDesignzeta, 0.58, 0.82, 0.3, 0.12);

    Place(ButtonFiltDesignPlotBode, 0.05, 0.25, 0.15, 0.5);
    Place(ButtonFiltDesignSchematic, 0.25, 0.25, 0.15, 0.5);
    Place(ButtonFiltDesignLDPLLHelp, 0.45, 0.25, 0.15, 0.5);
    Place(ButtonFiltDesignLDPLLDone, 0.8, 0.25, 0.15, 0.5);

    // ADPLL panel.
    Place(adpllFrequencyBox, 0.02, 0.02, 0.96, 0.18);
    Place(adpllParamsBox, 0.02, 0.22, 0.96, 0.48);
    Place(adpllActionsBox, 0.02, 0.72, 0.96, 0.26);
    Place(adpllFrequencyTitle, 0.3, 0.1, 0.3, 0.3);
    Place(stFiltDesignADPLLfH, 0.03, 0.5, 0.05, 0.3);
    Place(EditFiltDesignADPLLfH, 0.08, 0.5, 0.15, 0.3);
    Place(stFiltDesignADPLLf3db, 0.3, 0.5, 0.05, 0.3);
    Place(stFiltDesignADPLLf3dbValue, 0.35, 0.5, 0.15, 0.3);
    Place(ButtonFiltDesignCalcADPLLParams, 0.7, 0.5, 0.25, 0.3);

    Place(adpllParamsTitle, 0.3, 0.04, 0.3, 0.12);
    Place(kCounterBox, 0.05, 0.2, 0.425, 0.5);
    Place(dcoBox, 0.525, 0.2, 0.425, 0.5);
    Place(ButtonFiltDesignCalcADPLLFreqParams, 0.7, 0.8, 0.25, 0.1);
    Place(kCounterTitle, 0.3, 0.05, 0.5, 0.2);
    Place(stFiltDesignM, 0.1, 0.35, 0.2, 0.2);
    Place(EditFiltDesignM, 0.35, 0.35, 0.4, 0.2);
    Place(stFiltDesignK, 0.1, 0.65, 0.2, 0.2);
    Place(EditFiltDesignK, 0.35, 0.65, 0.4, 0.2);
    Place(dcoTitle, 0.3, 0.05, 0.5, 0.2);
    Place(stFiltDesignN, 0.1, 0.35, 0.2, 0.2);
    Place(EditFiltDesignN, 0.35, 0.35, 0.4, 0.2);

    Place(ButtonFiltDesignBodeADPLL, 0.2, 0.4, 0.15, 0.2);
    Place(ButtonFiltDesignADPLLHelp, 0.6, 0.4, 0.15, 0.2);
    Place(ButtonFiltDesignADPLLDone, 0.8, 0.4, 0.15, 0.2);
    PlaceUnitLabels(this);
}

void FilterDesignDialog::ConnectHandlers() {
    Dialogs& d = services_.dialogs;
    auto on = [&](QPushButton* b, void (FilterDesignDialog::*handler)()) {
        OnClicked(b, this, d, [this, handler] { (this->*handler)(); });
    };
    on(ButtonFiltDesignCalcFilterParams,
       &FilterDesignDialog::ButtonFiltDesignCalcFilterParamsClick);
    on(ButtonFiltDesignCalcFrequencyParams,
       &FilterDesignDialog::ButtonFiltDesignCalcFrequencyParamsClick);
    on(ButtonFiltDesignPlotBode, &FilterDesignDialog::ButtonFiltDesignPlotBodeClick);
    on(ButtonFiltDesignSchematic, &FilterDesignDialog::ButtonFiltDesignSchematicClick);
    on(ButtonFiltDesignLDPLLHelp, &FilterDesignDialog::ButtonFiltDesignLDPLLHelpClick);
    on(ButtonFiltDesignLDPLLDone, &FilterDesignDialog::ButtonFiltDesignLDPLLDoneClick);
    on(ButtonFiltDesignCalcADPLLParams, &FilterDesignDialog::ButtonFiltDesignCalcADPLLParamsClick);
    on(ButtonFiltDesignCalcADPLLFreqParams,
       &FilterDesignDialog::ButtonFiltDesignCalcADPLLFreqParamsClick);
    on(ButtonFiltDesignBodeADPLL, &FilterDesignDialog::ButtonFiltDesignBodeADPLLClick);
    on(ButtonFiltDesignADPLLHelp, &FilterDesignDialog::ButtonFiltDesignADPLLHelpClick);
    on(ButtonFiltDesignADPLLDone, &FilterDesignDialog::ButtonFiltDesignADPLLDoneClick);
    // Both pages' Help buttons open the same topic.
    OnHelpKey(this, "FiltDesignHelpShortcut", d, [this] { ButtonFiltDesignLDPLLHelpClick(); });
    // Return in an entry computes with it: the wanted f3db or fH designs, a typed constant or
    // counter gives the loop's figures. No button is the dialog's default, since the entries
    // go with different ones; Escape runs Done's checks (reject).
    PressOnReturn(*EditFiltDesignLDPLLf3db, *ButtonFiltDesignCalcFilterParams);
    for (const FilterConstantRow& c : FilterConstantRows())
        PressOnReturn(*FindEntryEdit(this, c.editName), *ButtonFiltDesignCalcFrequencyParams);
    PressOnReturn(*EditFiltDesignADPLLfH, *ButtonFiltDesignCalcADPLLParams);
    for (QLineEdit* e : {EditFiltDesignM, EditFiltDesignK, EditFiltDesignN})
        PressOnReturn(*e, *ButtonFiltDesignCalcADPLLFreqParams);
    // A constant typed after a design is no longer the one the note speaks of.
    for (const FilterConstantRow& c : FilterConstantRows())
        connect(FindEntryEdit(this, c.editName), &QLineEdit::textEdited, storedDesignNote,
                &QWidget::hide);
    connect(EditFiltDesignLDPLLf3db, &QLineEdit::textEdited, storedDesignNote, &QWidget::hide);
    // toggled, not clicked: checking a pole button from code must rearrange the controls too.
    connect(rbFiltDesignRealPoles, &QRadioButton::toggled, this, Guarded(d, [this] {
                if (rbFiltDesignRealPoles->isChecked())
                    rbFiltDesignRealPolesClick();
            }));
    connect(rbFiltDesignComplexPoles, &QRadioButton::toggled, this, Guarded(d, [this] {
                if (rbFiltDesignComplexPoles->isChecked())
                    rbFiltDesignComplexPolesClick();
            }));
}

LoopConfig FilterDesignDialog::CurrentLoopConfig() const {
    return currentConfig_ ? currentConfig_() : LoopConfigFromFlags(services_.params);
}

PoleChoice FilterDesignDialog::CurrentPoleChoice() const {
    return rbFiltDesignComplexPoles->isChecked() ? PoleChoice::Complex : PoleChoice::Real;
}

void FilterDesignDialog::FillSummary() {
    const LoopConfig c = CurrentLoopConfig();
    ui::SetMemoText(configMemo, ConfigSummaryText(services_.params, c));
    ui::SetMemoText(frequencyMemo,
                    FrequencySummaryText(services_.params, c) + SummaryAcquisitionText(c));
    // Another loop has more or fewer lines: the summary takes their height.
    LayoutControls();
}

std::string FilterDesignDialog::SummaryAcquisitionText(const LoopConfig& c) const {
    // The pull-in time is for the frequency step the simulation entries hold (none when they
    // do not read), as `design` takes it.
    const bool adpll = c.category == LoopCategory::ADPLL;
    const double offset = StoredFrequencyStep(services_.params, adpll);
    const AcquisitionEstimate e = adpll ? EstimateADPLLAcquisition(services_.params, c, offset)
                                        : EstimateAcquisition(services_.params, c, model_, offset);
    // The frequency memo's last line may end without a line break.
    const std::string before = FrequencySummaryText(services_.params, c);
    const bool ended = before.size() >= 2 && before.compare(before.size() - 2, 2, "\r\n") == 0;
    return (ended ? "" : "\r\n") + AcquisitionSummaryText(e);
}

void FilterDesignDialog::UpdateDesignControls() {
    const LoopConfig c = CurrentLoopConfig();
    const bool adpll = c.category == LoopCategory::ADPLL;
    adpllPanel->setVisible(adpll);
    ldpllPanel->setVisible(!adpll);

    const bool order1 = c.order == 1;
    filterParamsBox->setVisible(!order1);
    ButtonFiltDesignCalcFilterParams->setVisible(!order1);
    // The ADPLL has no loop order; the order buttons left selected for an LPLL/DPLL must not
    // take away its design button.
    ButtonFiltDesignCalcADPLLParams->setVisible(adpll || !order1);

    section2Box->setVisible(c.order >= 4);

    const bool ka = c.filter == LoopFilterType::ActiveLL && c.order >= 2;
    stFiltDesignKa->setVisible(ka);
    EditFiltDesignKa->setVisible(ka);

    const bool real = rbFiltDesignRealPoles->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(stFiltDesignTau4), static_cast<QWidget*>(EditFiltDesignTau4),
          static_cast<QWidget*>(stFiltDesignTau5), static_cast<QWidget*>(EditFiltDesignTau5)}) {
        w->setVisible(real);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(stFiltDesignfs), static_cast<QWidget*>(EditFiltDesignfs),
          static_cast<QWidget*>(stFiltDesignzeta), static_cast<QWidget*>(EditFiltDesignzeta)}) {
        w->setVisible(!real);
    }

    const bool tau3 = !(c.order == 2 || c.order == 4);
    stFiltDesignTau3->setVisible(tau3);
    EditFiltDesignTau3->setVisible(tau3);

    zetaLoopLabel->setVisible(!order1);
    zetaLoopValue->setVisible(!order1);

    // An entry that was reported stays in sight until the next reading of the entries.
    if (QLineEdit* e = pendingErrorEntry_)
        RevealEntry(e);
}

void FilterDesignDialog::StoreDesignFlags() {
    if (CurrentLoopConfig().category == LoopCategory::ADPLL)
        return;
    StorePoleChoiceFlags(services_.params, CurrentPoleChoice());
}

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

DesignPanel PanelOf(const LoopConfig& c) {
    return c.category == LoopCategory::ADPLL ? DesignPanel::ADPLL : DesignPanel::LDPLL;
}

}  // namespace

void FilterDesignDialog::LoadDesignDialog() {
    PLLParams& p = services_.params;
    // A record with neither flag set (damaged file) gets the real poles, the first choice.
    const bool complex = p.FiltDesignComplexPoles != 0 && p.FiltDesignRealPoles == 0;
    rbFiltDesignRealPoles->setChecked(!complex);
    rbFiltDesignComplexPoles->setChecked(complex);

    // Both panels' entries, hidden ones too, show the texts of their slots.
    for (const DesignPanel panel : {DesignPanel::LDPLL, DesignPanel::ADPLL}) {
        for (const DesignEntry& e : DesignEntries(panel))
            FindEntryEdit(this, e.editName)->setText(QString::fromLatin1(p.ParamTexts[e.slot]));
    }

    const LoopConfig c = CurrentLoopConfig();
    model_ = LoadLoopModel(p, c);
    pendingErrorEntry_ = nullptr;
    storedDesignNote->setVisible(false);
    if (c.category == LoopCategory::ADPLL) {
        ButtonFiltDesignCalcADPLLFreqParamsClick();
    } else {
        ButtonFiltDesignCalcFrequencyParamsClick();
    }
    FillSummary();
}

bool FilterDesignDialog::ReadDesignEntries() {
    pendingErrorEntry_ = nullptr;
    for (const DesignEntry& e : DesignEntries(PanelOf(CurrentLoopConfig()))) {
        if (ReadEntry(this, e, services_.params, services_.dialogs)) {
            // The entry routine has shown the edit; it stays in sight, as a rule report's does.
            pendingErrorEntry_ = FindEntryEdit(this, e.editName);
            return false;
        }
    }
    return true;
}

bool FilterDesignDialog::CheckDesignEntries() {
    const std::optional<DesignCheckRule> rule =
        pw::CheckDesignEntries(services_.params, PanelOf(CurrentLoopConfig()));
    if (!rule)
        return true;
    DesignError = rule->code;
    return false;
}

void FilterDesignDialog::ShowDesignEntryError(std::uint32_t code) {
    const std::optional<DesignCheckRule> rule = DesignCheckRuleByCode(code);
    if (!rule)
        return;
    QLineEdit* edit = FindEntryEdit(this, rule->focus);
    if (edit) {
        // Kept in sight even when it is visible now: a report while the dialog loads comes
        // before UpdateDesignControls, which would hide it again for this configuration.
        RevealEntry(edit);
        pendingErrorEntry_ = edit;
    }
    services_.dialogs.MessageBox(QString::fromLatin1(rule->message),
                                 QString::fromLatin1(kIllegalEntryCaption));
    if (edit)
        FocusAndSelectAll(edit);
}

bool FilterDesignDialog::AcceptLDPLLEntries() {
    StoreDesignFlags();
    if (!ReadDesignEntries())
        return false;
    if (!CheckDesignEntries()) {
        ShowDesignEntryError(DesignError);
        return false;
    }
    return true;
}

bool FilterDesignDialog::AcceptADPLLEntries() {
    if (!ReadDesignEntries())
        return false;
    if (!CheckDesignEntries()) {
        ShowDesignEntryError(DesignError);
        return false;
    }
    return true;
}

void FilterDesignDialog::ShowLoopFigures(const LoopFigures& f) {
    phaseMarginValue->setText(Q(f.phaseMarginText));
    zetaLoopValue->setText(Q(f.zetaLoopText));
    // A new design moves the acquisition estimates of the summary.
    FillSummary();
}

bool FilterDesignDialog::RunCalcFrequencyParams() {
    if (!AcceptLDPLLEntries())
        return false;
    const FrequencyParamsResult r =
        CalcFrequencyParams(model_, services_.params, CurrentLoopConfig(), CurrentPoleChoice());
    if (!r.ok) {
        services_.dialogs.MessageBox(Q(r.error), QString::fromLatin1(kAppTitle));
        return false;
    }
    EditFiltDesignLDPLLf3db->setText(Q(r.f3dbText));
    ShowLoopFigures(r.figures);
    // The f3db entry now says what the stored constants give.
    storedDesignNote->setVisible(false);
    return true;
}

bool FilterDesignDialog::RunCalcADPLLFreqParams() {
    if (!AcceptADPLLEntries())
        return false;
    const ADPLLFrequencyResult r =
        CalcADPLLFrequencyParams(model_, services_.params, CurrentLoopConfig());
    if (!r.error.empty()) {
        services_.dialogs.MessageBox(Q(r.error), QString::fromLatin1(kAppTitle));
        return false;
    }
    EditFiltDesignADPLLfH->setText(Q(r.fHText));
    stFiltDesignADPLLf3dbValue->setText(Q(r.f3dbText));
    return true;
}

void FilterDesignDialog::OpenBode() {
    if (openBode_)
        openBode_();
}

void FilterDesignDialog::ButtonFiltDesignCalcFilterParamsClick() {
    if (!AcceptLDPLLEntries())
        return;
    const FilterParamsResult r =
        CalcFilterParams(model_, services_.params, CurrentLoopConfig(), CurrentPoleChoice());
    switch (r.outcome) {
        case FilterDesignOutcome::MaxF3dbWarning:
            services_.dialogs.MessageBox(Q(r.warningText), QString::fromLatin1(kWarningCaption));
            return;
        case FilterDesignOutcome::SearchFailed:
            services_.dialogs.MessageBox(Q(r.error), QString::fromLatin1(kAppTitle));
            return;
        case FilterDesignOutcome::Designed:
            break;
    }
    for (const FilterConstantRow& c : FilterConstantRows())
        FindEntryEdit(this, c.editName)->setText(Q(r.texts.*c.text));
    ShowStoredDesign(r.figures);
}

void FilterDesignDialog::ShowStoredDesign(const LoopFigures& designed) {
    // The entries show the constants rounded to their digits, and that is what Done stores and
    // what the Bode plot, the simulation and the command line compute from; figures of the
    // unrounded design would disagree with all of them. The wanted f3db keeps its entry.
    PLLParams& p = services_.params;
    FrequencyParamsResult stored;
    if (ReadDesignEntries()) {
        const float wanted = p.f3db;
        stored = CalcFrequencyParams(model_, p, CurrentLoopConfig(), CurrentPoleChoice());
        p.f3db = wanted;
    }
    ShowLoopFigures(stored.ok ? stored.figures : designed);
    storedDesignNote->setText(
        stored.ok ? QStringLiteral("As shown and stored: f3db = %1 Hz").arg(Q(stored.f3dbText))
                  : QStringLiteral("As shown and stored: no -3 dB frequency found"));
    storedDesignNote->setVisible(true);
}

void FilterDesignDialog::ButtonFiltDesignCalcFrequencyParamsClick() {
    RunCalcFrequencyParams();
}

void FilterDesignDialog::ButtonFiltDesignPlotBodeClick() {
    if (RunCalcFrequencyParams())
        OpenBode();
}

void FilterDesignDialog::ButtonFiltDesignSchematicClick() {
    // The schematic computes its parts from the record: the shown entries go there first, and
    // a refused entry opens nothing.
    if (AcceptLDPLLEntries() && openSchematic_)
        openSchematic_();
}

void FilterDesignDialog::ButtonFiltDesignLDPLLHelpClick() {
    services_.help.ShowTopic("PLLDesign");
}

void FilterDesignDialog::ButtonFiltDesignLDPLLDoneClick() {
    if (AcceptLDPLLEntries())
        accept();
}

void FilterDesignDialog::ButtonFiltDesignCalcADPLLParamsClick() {
    if (!AcceptADPLLEntries())
        return;
    const ADPLLParamsResult r = CalcADPLLParams(model_, services_.params, CurrentLoopConfig());
    if (!r.ok) {
        services_.dialogs.MessageBox(Q(r.error), QString::fromLatin1(kAppTitle));
        return;
    }
    EditFiltDesignM->setText(Q(r.MText));
    EditFiltDesignK->setText(Q(r.KText));
    EditFiltDesignN->setText(Q(r.NText));
    EditFiltDesignADPLLfH->setText(Q(r.fHText));
    stFiltDesignADPLLf3dbValue->setText(Q(r.f3dbText));
}

void FilterDesignDialog::ButtonFiltDesignCalcADPLLFreqParamsClick() {
    RunCalcADPLLFreqParams();
}

void FilterDesignDialog::ButtonFiltDesignBodeADPLLClick() {
    if (RunCalcADPLLFreqParams())
        OpenBode();
}

void FilterDesignDialog::ButtonFiltDesignADPLLHelpClick() {
    services_.help.ShowTopic("PLLDesign");
}

void FilterDesignDialog::ButtonFiltDesignADPLLDoneClick() {
    if (AcceptADPLLEntries())
        accept();
}

void FilterDesignDialog::reject() {
    // Escape and close events end here, the window manager's close box among them (openbox
    // shows one whatever the hints ask). They do what the panel's "Done" does; when it refuses,
    // the box has said why and the record is put back as it was before the request.
    const PLLParams before = services_.params;
    const bool accepted = CurrentLoopConfig().category == LoopCategory::ADPLL
                              ? AcceptADPLLEntries()
                              : AcceptLDPLLEntries();
    if (accepted) {
        accept();
        return;
    }
    services_.params = before;
}

void FilterDesignDialog::rbFiltDesignRealPolesClick() {
    UpdateDesignControls();
}

void FilterDesignDialog::rbFiltDesignComplexPolesClick() {
    UpdateDesignControls();
}

void FilterDesignDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

}  // namespace pw
