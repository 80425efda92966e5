// "Design report...": the design report of what the program holds now, from the record in
// memory (configuration, design figures, Bode plot, schematic drawing), the schematic window's
// last calculation (component values, the loop as built) and the simulation panel's last run.

#include <QCheckBox>
#include <QDir>
#include <QRadioButton>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/chargepump/ChargePumpRunOutcome.h"
#include "core/chargepump/ChargePumpSummary.h"
#include "core/design/Acquisition.h"
#include "core/design/ConfigChecks.h"
#include "core/design/DesignChecks.h"
#include "core/design/DesignSummary.h"
#include "core/design/LoopModel.h"
#include "core/params/OutputPath.h"
#include "core/schematic/BuiltLoopText.h"
#include "core/schematic/Components.h"
#include "core/sim/Protocol.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"
#include "paint/ChargePumpReport.h"
#include "paint/ChargePumpRunPaint.h"
#include "paint/DesignReport.h"
#include "paint/ReportPictures.h"
#include "paint/SignalDisplay.h"
#include "platform/Dialogs.h"
#include "ui/app/MainWindow.h"
#include "ui/common/PictureExport.h"
#include "ui/schematic/SchematicWindow.h"
#include "ui/sim/SimulationPanel.h"

namespace pw {

namespace {

// The schematic drawing of the loop `c` and, once the schematic window has calculated, its
// component values, the as-built table and the tolerance spread it shows.
void AddSchematic(DesignReportContent& content, const LoopConfig& c,
                  const SchematicWindow* schematic) {
    const SchematicLayout layout = SchematicFor(c);
    std::string drawingError;
    content.schematic = SchematicReportPicture(layout, drawingError);
    if (!schematic)
        return;
    // The values of the window's last calculation; none before it calculated.
    std::vector<std::string> rows;
    for (const ComponentRow& row : schematic->ComponentRows())
        if (!row.value.empty())
            rows.push_back(row.designator + ": " + row.value +
                           (row.unit.empty() ? "" : " " + row.unit));
    if (schematic->AsBuilt()) {
        content.components.push_back(layout.caption);
        content.components.insert(content.components.end(), rows.begin(), rows.end());
        // The table and the spread as `components` prints them, the spread of the window's
        // last Spread (or Calculate) when it has one.
        for (const std::string& l : ReportLines(AsBuiltTableText(*schematic->AsBuilt())))
            content.components.push_back(l);
        if (schematic->Spread() && schematic->SpreadSettings())
            for (const std::string& l : ReportLines(
                     ToleranceSpreadText(*schematic->SpreadSettings(), *schematic->Spread())))
                content.components.push_back(l);
    }
}

// The simulation panel's last run, when it has one: its signal display and its protocol with
// the measured lines.
void AddSimulation(DesignReportContent& content, SimulationPanel& simulation,
                   const PLLParams& params, const FontChoice& axisFont,
                   const ProtocolDateTime& when) {
    const SignalDisplay* display = simulation.Display();
    if (!display)
        return;
    // The report is drawn before this returns: the panel's display outlives it.
    const std::shared_ptr<const SignalDisplay> shown(display, [](const SignalDisplay*) {});
    content.simulation = SignalReportPicture(shown, axisFont);
    const SimulEngine& engine = simulation.Engine();
    content.protocol = ReportProtocolLines(
        ProtocolLines(params, engine.Setup().types, simulation.rbSimulfstep->isChecked(),
                      simulation.cbSimulAddNoise->isChecked(), when),
        when);
    for (const std::string& line :
         ProtocolMeasureLines(engine.Measures(), engine.LockBand(), engine.Options().addNoise))
        content.protocol.push_back(line);
}

// The charge-pump loop's report, the body `report` writes: the loop designed from its settings,
// the spread of the schematic window's last calculation when it showed this very loop, and the
// simulation panel's last charge-pump run when it has one, as the command's report puts it.
// The empty text when written, else why not.
QString WriteChargePumpReport(const QString& path, const ChargePumpRecord& r,
                              const SchematicWindow* schematic, const ChargePumpRunOutcome* run,
                              const QFont& axisFont, int& pages) {
    const ChargePumpReportText text = ChargePumpReportOf(r);
    if (!text.ok)
        return QString::fromStdString(text.error);
    const ChargePumpToleranceResult* spread = nullptr;
    std::optional<ChargePumpToleranceSettings> tolerance;
    if (schematic && schematic->ChargePumpShown() && schematic->ChargePumpSpreadShown() &&
        schematic->SpreadSettings() &&
        ChargePumpFileText(*schematic->ChargePumpShown()) == ChargePumpFileText(r)) {
        const ToleranceSettings& t = *schematic->SpreadSettings();
        tolerance =
            ChargePumpToleranceSettings{t.resistorPercent, t.capacitorPercent, t.draws, t.seed};
        spread = &*schematic->ChargePumpSpreadShown();
    }
    DesignReportContent content;
    content.title = "Phasewright design report";
    content.subtitle = ReportDateText(ProtocolNow());
    std::vector<std::string> pictureErrors;
    FillChargePumpReport(text, r.settings,
                         ChargePumpComponentLines(r, text.designed, text.built, text.builtFigures,
                                                  tolerance ? &*tolerance : nullptr, spread),
                         content, pictureErrors);
    if (!pictureErrors.empty())
        return QString::fromStdString(pictureErrors.front());
    if (run)
        AddChargePumpRunToReport(content, *run, axisFont);
    const QString failure = WriteDesignReport(path, content, &pages);
    return failure.isEmpty() ? QString() : ExportFailedText(path, failure);
}

}  // namespace

void MainWindow::SaveDesignReport() {
    const QString path =
        dialogs_.SaveFileName(QStringLiteral("Design Report"), QStringLiteral("design-report.pdf"),
                              QStringLiteral("PDF document (*.pdf)"));
    if (path.isEmpty())
        return;
    if (IsParamsFile(path.toStdString(), paramsFile_)) {
        dialogs_.MessageBox(ParamsFileTargetText(path), QStringLiteral("Design Report"));
        return;
    }
    const QString caption = QStringLiteral("Design Report");
    if (const std::optional<ChargePumpRecord> cp = ChargePumpLoop()) {
        int pages = 0;
        const QString failure =
            WriteChargePumpReport(path, *cp, findChild<SchematicWindow*>(),
                                  simulation_->ChargePumpResult(), axisFont, pages);
        if (!failure.isEmpty()) {
            dialogs_.MessageBox(
                QStringLiteral("The design report was not written: %1").arg(failure), caption);
            ShowStatus(QStringLiteral("Design report not written"));
            return;
        }
        ShowStatus(QStringLiteral("Design report saved to %1 (%2 %3)")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(pages)
                       .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
        return;
    }
    const LoopConfig c = CurrentLoopConfig();
    const PoleChoice poles = PoleChoiceFromFlags(params_);
    DesignReportContent content;
    content.title = "Phasewright design report";
    const ProtocolDateTime when = ProtocolNow();
    content.subtitle = ReportDateText(when);
    content.configuration = ReportLines(ConfigSummaryText(params_, c));
    for (const std::string& l : ReportLines(FrequencySummaryText(params_, c)))
        content.configuration.push_back(l);
    std::string error;
    // The rules the dialogs apply come first: a report of a design they refuse is none.
    std::optional<std::vector<std::string>> design;
    const DesignPanel panel =
        c.category == LoopCategory::ADPLL ? DesignPanel::ADPLL : DesignPanel::LDPLL;
    if (auto broken = CheckRecordRules(params_, c, RecordRules::ConfigurationAndDesign)) {
        error = std::string(kIllegalEntryCaption) + ": " + RuleBreakText(params_, *broken);
    } else if (auto rule = CheckDesignEntries(params_, panel)) {
        error = std::string(kIllegalEntryCaption) + ": " + rule->message;
    } else {
        design = DesignFigureLines(params_, c, poles, error);
    }
    if (design)
        content.bode = BodeReportPicture(params_, c, poles, error);
    if (!design || !content.bode) {
        dialogs_.MessageBox(QStringLiteral("The design report was not written: %1")
                                .arg(QString::fromStdString(error)),
                            caption);
        ShowStatus(QStringLiteral("Design report not written"));
        return;
    }
    content.design = *design;
    {
        const bool adpll = c.category == LoopCategory::ADPLL;
        const double offset = StoredFrequencyStep(params_, adpll);
        const AcquisitionEstimate e =
            adpll ? EstimateADPLLAcquisition(params_, c, offset)
                  : EstimateAcquisition(params_, c, LoadLoopModel(params_, c), offset);
        content.acquisition = ReportAcquisitionLines(AcquisitionSummaryText(e));
    }

    if (c.category != LoopCategory::ADPLL)
        AddSchematic(content, c, findChild<SchematicWindow*>());
    AddSimulation(content, *simulation_, params_, axisFont, when);

    int pages = 0;
    const QString failure = WriteDesignReport(path, content, &pages);
    if (!failure.isEmpty()) {
        dialogs_.MessageBox(ExportFailedText(path, failure), caption);
        ShowStatus(QStringLiteral("Design report not written"));
        return;
    }
    // Where it went: the box of a file dialog closes with no word of its own.
    ShowStatus(QStringLiteral("Design report saved to %1 (%2 %3)")
                   .arg(QDir::toNativeSeparators(path))
                   .arg(pages)
                   .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
}

}  // namespace pw
