// The charge-pump loop in the simulation panel: while the settings file beside the parameter
// file selects it (kind=chargepump), "Run" runs that loop instead of the configured voltage
// loop. The run is made ready as `simulate` makes it (PrepareChargePumpRun: the settings' jump,
// or with "phi-step" the phase step typed in dphi, the time proposed from the design's lock
// time, the pump's stored non-idealities), computed on ChargePumpRunWorker's thread under the
// same progress note and Cancel as the other loops' runs, and shown as its four signals with
// the linear theory, the measures and the reference spurs (paint/ChargePumpRunPaint). Print
// Prot prints that picture, Export writes it or its trace.

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QWidget>

#include <cmath>
#include <locale>
#include <sstream>

#include "core/chargepump/ChargePumpFile.h"
#include "core/chargepump/ChargePumpRunText.h"
#include "core/sim/RunMeasures.h"
#include "paint/ChargePumpRunPaint.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/Screen.h"
#include "ui/common/AppServices.h"
#include "ui/common/FontChoice.h"
#include "ui/common/PictureExport.h"
#include "ui/common/WindowPrint.h"
#include "ui/sim/ChargePumpRunWorker.h"
#include "ui/sim/SimulationPanel.h"

namespace pw {

namespace {

constexpr const char* kCaption = "Charge-pump simulation";

// dphi as typed, read as a number without storing it (the slot is the voltage loop's).
std::optional<double> TypedNumber(const QLineEdit* edit) {
    std::istringstream in(edit->text().trimmed().toStdString());
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    if (!in || !in.eof() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace

bool SimulationPanel::StartChargePumpRun() {
    const ChargePumpLoad load = LoadChargePumpFile(services_.paramsFile);
    if (load.problem) {
        // A damaged settings file says so rather than running the other loop in its place.
        if (load.exists) {
            services_.dialogs.MessageBox(
                QString::fromStdString(ChargePumpFileOf(services_.paramsFile).string() + ": " +
                                       load.problem->message),
                QString::fromLatin1(kCaption));
            lastOutcome_ = RunOutcome::Refused;
            return true;
        }
        return false;
    }
    if (!load.exists || !load.record.selected)
        return false;
    auto run = std::make_unique<ChargePumpPanelRun>();
    ChargePumpRunRequest& q = run->request;
    if (rbSimulphistep->isChecked()) {
        const std::optional<double> deg = TypedNumber(EditSimuldphi);
        if (!deg) {
            services_.dialogs.MessageBox(
                QStringLiteral("dphi (deg) must be a number for the charge-pump loop's phase step"),
                QString::fromLatin1(kCaption));
            EditSimuldphi->setFocus();
            lastOutcome_ = RunOutcome::FormatError;
            return true;
        }
        q.stimulus = ChargePumpStimulusChoice::PhaseStep;
        q.phaseStepDeg = *deg;
    }
    // "Lock tol (Hz)", when typed, stands for this run in place of the settings' tolerance, as
    // simulate's --lock-tol does.
    ChargePumpSettings settings = load.record.settings;
    if (!lockTolEdit->text().trimmed().isEmpty()) {
        const std::optional<double> tol = TypedNumber(lockTolEdit);
        if (!tol || !(*tol > 0.0)) {
            services_.dialogs.MessageBox(
                QStringLiteral("Lock tol (Hz) must be a number above 0, or empty for CPLockTol"),
                QString::fromLatin1(kCaption));
            lockTolEdit->setFocus();
            lastOutcome_ = RunOutcome::FormatError;
            return true;
        }
        settings.lockTolerance = *tol;
        settings.lockToleranceInPpm = false;
    }
    run->prepared = PrepareChargePumpRun(settings, q);
    if (!run->prepared.ok) {
        services_.dialogs.MessageBox(QString::fromStdString(run->prepared.error),
                                     QString::fromLatin1(kCaption));
        lastOutcome_ = RunOutcome::Refused;
        return true;
    }
    if (!cpWorker_)
        cpWorker_ = std::make_unique<ChargePumpRunWorker>(
            *this, [this](std::unique_ptr<ChargePumpPanelRun> done) {
                TakeChargePumpRun(std::move(done));
            });
    SetRunning(true);
    lastOutcome_ = RunOutcome::Running;
    cpWorker_->Start(std::move(run));
    return true;
}

void SimulationPanel::TakeChargePumpRun(std::unique_ptr<ChargePumpPanelRun> run) {
    SetRunning(false);
    if (!run)
        return;
    if (run->cancelled) {
        lastOutcome_ = RunOutcome::Cancelled;
        clientArea_.update();
        ReportRunEnded(false, RunMeasures{});
        return;
    }
    if (!run->result.ok) {
        services_.dialogs.MessageBox(QString::fromStdString(run->result.error),
                                     QString::fromLatin1(kSimulFailedCaption));
        lastOutcome_ = RunOutcome::Failed;
        return;
    }
    display_.reset();
    cpShown_ = std::move(run);
    navigation_->ClearMarks();
    timeScrollBar_.setVisible(false);
    resultsValid_ = true;
    lastOutcome_ = RunOutcome::Done;
    clientArea_.update();
    ReportRunEnded(true, RunMeasures{});
}

ChargePumpRunView SimulationPanel::ChargePumpViewOf() const {
    ChargePumpRunView view;
    if (!cpShown_)
        return view;
    const ChargePumpPanelRun& r = *cpShown_;
    view.result = &r.result;
    view.outputHz = OutputFrequencyHz(r.prepared.run.settings);
    view.linear = r.linear;
    view.showLinear = linearTheoryCheck->isChecked();
    view.lines =
        ChargePumpRunViewLines(r.prepared, r.result, r.spurs, r.request.spurHarmonics > 0, true);
    return view;
}

void SimulationPanel::PaintChargePumpResult(Canvas& canvas) {
    const QRect r(plotRect_.topLeft(), plotRect_.bottomRight());
    PaintChargePumpRun(canvas, r, ChargePumpViewOf(), *services_.axisFont);
}

bool SimulationPanel::PrintChargePumpRun() {
    if (!cpShown_)
        return false;
    Printer& printer = services_.printer;
    if (!services_.dialogs.PrintDialog(printer))
        return true;
    const Picture picture =
        ChargePumpRunPicture(ChargePumpViewOf(), *services_.axisFont, plotRect_.size());
    const QRectF target = PrintTargetFloat(picture.size.width(), picture.size.height(),
                                           printer.PageWidth(), printer.PageHeight());
    ReportPrintJob(services_, PrintPicture(picture, target, printer));
    return true;
}

bool SimulationPanel::ExportChargePumpRun() {
    if (!cpShown_)
        return false;
    const ChargePumpPanelRun* run = cpShown_.get();
    ExportSources sources;
    sources.dialogCaption = QStringLiteral("Export Simulation");
    sources.presetName = QStringLiteral("simulation.png");
    sources.picture =
        ChargePumpRunPicture(ChargePumpViewOf(), *services_.axisFont, plotRect_.size());
    sources.csv = [run](std::ostream& out) {
        WriteChargePumpTraceCsv(out, run->result, &run->linear);
        return true;
    };
    sources.paramsFile = services_.paramsFile;
    RunExport(services_.dialogs, sources);
    return true;
}

}  // namespace pw
