#include "ui/sweep/SweepWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <ostream>
#include <utility>

#include "core/batch/Grid.h"
#include "core/batch/Measures.h"
#include "core/chargepump/ChargePumpFile.h"
#include "core/design/DesignChecks.h"
#include "core/design/LoopFlags.h"
#include "core/params/Convert.h"
#include "core/params/SlotUnits.h"
#include "core/sim/LockMeter.h"
#include "paint/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/OwnedWindow.h"
#include "platform/Printer.h"
#include "ui/common/Guard.h"
#include "ui/common/PictureExport.h"
#include "ui/common/WindowKeys.h"
#include "ui/common/WindowPrint.h"

namespace pw {

namespace {

constexpr const char* kSweepCaption = "Sweep";
constexpr int kPollMs = 50;
// The seed a fresh window proposes: the CLI's default, so that the window and `sweep` draw
// the same noise for the same grid.
constexpr const char* kDefaultSeed = "1";

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QComboBox* MakeKeyCombo(QWidget* parent, const char* name, int current) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    for (const std::string& k : SweepKeys()) {
        c->addItem(QString::fromStdString(k));
    }
    c->setCurrentIndex(current);
    return c;
}

}  // namespace

std::string SweepLoopLabel(const PLLParams& p) {
    std::string d = DescribeConfiguration(p);
    d = d.substr(0, d.find(','));
    // The detector's short name, as the configuration dialog's buttons call it.
    for (const auto& [longName, shortName] :
         {std::pair<std::string, std::string>{"phase-frequency detector", "PFD"},
          {" phase detector", ""}}) {
        const std::size_t at = d.find(longName);
        if (at != std::string::npos) {
            d.replace(at, longName.size(), shortName);
        }
    }
    return d;
}

SweepWindow::SweepWindow(AppServices& services, std::function<PLLParams()> currentRecord,
                         QWidget* parent)
    : QWidget(parent, kOwnedWindowFlags),
      services_(services),
      currentRecord_(std::move(currentRecord)) {
    setObjectName(QStringLiteral("SweepWindow"));
    setWindowTitle(QString::fromLatin1(kSweepCaption));
    BuildControls();
    timer_ = new QTimer(this);
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, Guarded(services_.dialogs, [this] { Poll(); }));
    SetRunning(false);
    resize(900, 560);
}

SweepWindow::~SweepWindow() {
    cancel_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SweepWindow::BuildControls() {
    auto* controls = new QWidget(this);
    auto* grid = new QGridLayout(controls);
    int row = 0;
    const auto label = [&](const char* name, const char* text, int r, int c) {
        auto* l = new QLabel(QString::fromLatin1(text), controls);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, r, c);
    };
    // Key 1: df over the detectors' usual pull-in range is the sweep most asked for.
    label("key1Label", "Key 1", row, 0);
    key1List = MakeKeyCombo(controls, "key1List", 1);
    grid->addWidget(key1List, row++, 1);
    label("key1FromLabel", "From", row, 0);
    key1FromEdit = MakeEdit(controls, "key1FromEdit", "100");
    grid->addWidget(key1FromEdit, row++, 1);
    label("key1ToLabel", "To", row, 0);
    key1ToEdit = MakeEdit(controls, "key1ToEdit", "1000");
    grid->addWidget(key1ToEdit, row++, 1);
    label("key1CountLabel", "Count", row, 0);
    key1CountEdit = MakeEdit(controls, "key1CountEdit", "10");
    grid->addWidget(key1CountEdit, row++, 1);
    key1LogCheck = MakeCheck(controls, "key1LogCheck", "log");
    grid->addWidget(key1LogCheck, row++, 1);

    key2Check = MakeCheck(controls, "key2Check", "Key 2");
    grid->addWidget(key2Check, row, 0);
    key2List = MakeKeyCombo(controls, "key2List", 0);
    grid->addWidget(key2List, row++, 1);
    label("key2FromLabel", "From", row, 0);
    key2FromEdit = MakeEdit(controls, "key2FromEdit", "");
    grid->addWidget(key2FromEdit, row++, 1);
    label("key2ToLabel", "To", row, 0);
    key2ToEdit = MakeEdit(controls, "key2ToEdit", "");
    grid->addWidget(key2ToEdit, row++, 1);
    label("key2CountLabel", "Count", row, 0);
    key2CountEdit = MakeEdit(controls, "key2CountEdit", "3");
    grid->addWidget(key2CountEdit, row++, 1);
    key2LogCheck = MakeCheck(controls, "key2LogCheck", "log");
    grid->addWidget(key2LogCheck, row++, 1);

    label("measureLabel", "Measure", row, 0);
    measureList = new QComboBox(controls);
    measureList->setObjectName(QStringLiteral("measureList"));
    // The frequency lock time needs a tolerance, which the window does not take.
    for (const BatchMeasureName& m : kBatchMeasures) {
        if (m.measure != BatchMeasure::FreqLockTime) {
            measureList->addItem(QString::fromLatin1(m.name));
        }
    }
    grid->addWidget(measureList, row++, 1);
    label("runsLabel", "Runs per point", row, 0);
    runsEdit = MakeEdit(controls, "runsEdit", "1");
    grid->addWidget(runsEdit, row++, 1);
    noiseCheck = MakeCheck(controls, "noiseCheck", "Add noise");
    grid->addWidget(noiseCheck, row++, 1);
    keepCurvesCheck = MakeCheck(controls, "keepCurvesCheck", "Keep curves");
    grid->addWidget(keepCurvesCheck, row++, 1);
    label("seedLabel", "Seed", row, 0);
    seedEdit = MakeEdit(controls, "seedEdit", kDefaultSeed);
    grid->addWidget(seedEdit, row++, 1);
    // Empty: the detector's own band, as `sweep` without --lock-band.
    label("lockBandLabel", "Lock band [deg]", row, 0);
    lockBandEdit = MakeEdit(controls, "lockBandEdit", "");
    lockBandEdit->setToolTip(QStringLiteral(
        "Degrees either side of the settled phase error that count as lock; empty: the "
        "detector's default"));
    grid->addWidget(lockBandEdit, row++, 1);

    runButton = MakeButton(controls, "runButton", "Run");
    cancelButton = MakeButton(controls, "cancelButton", "Cancel");
    grid->addWidget(runButton, row, 0);
    grid->addWidget(cancelButton, row++, 1);
    progressBar = new QProgressBar(controls);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setFormat(QStringLiteral("%v/%m"));
    grid->addWidget(progressBar, row++, 0, 1, 2);
    statusLabel = new QLabel(controls);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setWordWrap(true);
    // Room for the runs, the time left or the points without a value, over three lines.
    statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    statusLabel->setMinimumHeight(3 * statusLabel->fontMetrics().lineSpacing());
    grid->addWidget(statusLabel, row++, 0, 1, 2);
    printButton = MakeButton(controls, "printButton", "Print");
    exportButton = MakeButton(controls, "exportButton", "Export...");
    grid->addWidget(printButton, row, 0);
    grid->addWidget(exportButton, row++, 1);
    doneButton = MakeButton(controls, "doneButton", "Done");
    grid->addWidget(doneButton, row++, 1);
    grid->setRowStretch(row, 1);
    controls->setFixedWidth(250);

    plotView_ = new SweepPlotView(*this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(controls);
    layout->addWidget(plotView_, 1);

    // Key 2's entries are there to be used only while the box is ticked.
    const auto key2Enabled = [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{key2List, key2FromEdit, key2ToEdit,
                                                          key2CountEdit, key2LogCheck}) {
            w->setEnabled(on);
        }
    };
    key2Enabled(false);
    connect(key2Check, &QCheckBox::toggled, this, key2Enabled);
    OnClicked(runButton, this, services_.dialogs, [this] { StartSweep(); });
    OnClicked(cancelButton, this, services_.dialogs, [this] { CancelSweep(); });
    OnClicked(printButton, this, services_.dialogs, [this] { PrintPlot(); });
    OnClicked(exportButton, this, services_.dialogs, [this] { ExportPlot(); });
    OnClicked(doneButton, this, services_.dialogs, [this] { CloseWindow(); });
    // The window has no Help button; F1 opens the sweeps' topic.
    OnHelpKey(this, "SweepHelpShortcut", services_.dialogs,
              [this] { services_.help.ShowTopic(QStringLiteral("SweepsAndMonteCarlo")); });
    // The keys of the other plotting windows: Escape as Done, Ctrl+P as Print, Return in an
    // entry as Run.
    AddLeaveAndPrintKeys(
        *this, services_.dialogs, "escapeShortcut", "printShortcut", [this] { CloseWindow(); },
        [this] { PrintPlot(); });
    SetDefaultButton(*this, *runButton);
}

void SweepWindow::Open() {
    ShowLoopKeys();
    ShowAboveOwner(*this);
}

void SweepWindow::ShowLoopKeys() {
    if (running_)
        return;
    const ChargePumpLoad load = LoadChargePumpFile(services_.paramsFile);
    const bool chargePump = load.exists && !load.problem && load.record.selected;
    if (chargePump == chargePumpKeys_)
        return;
    chargePumpKeys_ = chargePump;
    const std::vector<std::string> keys = chargePump ? ChargePumpSweepKeys() : SweepKeys();
    for (QComboBox* combo : {key1List, key2List}) {
        const QSignalBlocker block(combo);
        combo->clear();
        for (const std::string& k : keys)
            combo->addItem(QString::fromStdString(k));
    }
    // The first key as a new window has it: df, or the charge-pump loop's bandwidth.
    key1List->setCurrentText(QString::fromLatin1(chargePump ? "CPfc" : "df"));
    key2List->setCurrentIndex(0);
}

bool SweepWindow::Refuse(QWidget* focus, const QString& text) {
    services_.dialogs.MessageBox(text, QString::fromLatin1(kIllegalEntryCaption));
    if (focus != nullptr) {
        focus->setFocus();
    }
    return false;
}

std::optional<SweepPlan> SweepWindow::ReadSweepEntries() {
    SweepPlan plan;
    plan.base = currentRecord_();
    if (chargePumpKeys_) {
        const ChargePumpLoad load = LoadChargePumpFile(services_.paramsFile);
        if (load.problem || !load.record.selected) {
            Refuse(nullptr, QString::fromStdString(
                                load.problem ? "The charge-pump settings file is damaged: " +
                                                   load.problem->message
                                             : std::string("The charge-pump loop is no longer "
                                                           "selected: open the window again")));
            return std::nullopt;
        }
        plan.chargePump = load.record;
    }
    struct AxisEntries {
        QComboBox* key;
        QLineEdit* from;
        QLineEdit* to;
        QLineEdit* count;
        QCheckBox* log;
    };
    std::vector<AxisEntries> axes = {
        {key1List, key1FromEdit, key1ToEdit, key1CountEdit, key1LogCheck}};
    if (key2Check->isChecked()) {
        axes.push_back({key2List, key2FromEdit, key2ToEdit, key2CountEdit, key2LogCheck});
    }
    for (const AxisEntries& a : axes) {
        // The axis goes through the grid's own parser as KEY=FROM:TO:COUNT[:log], so that the
        // window takes exactly what `sweep` takes.
        const QString text = a.key->currentText() + "=" + a.from->text().trimmed() + ":" +
                             a.to->text().trimmed() + ":" + a.count->text().trimmed() +
                             (a.log->isChecked() ? ":log" : "");
        const GridAxisParse g = ParseGridAxis(text.toStdString());
        if (!g.axis) {
            QLineEdit* focus = a.count;
            if (!ParseGridAxis(
                     (a.key->currentText() + "=" + a.from->text().trimmed() + ":1:1").toStdString())
                     .axis) {
                focus = a.from;
            } else if (!ParseGridAxis((a.key->currentText() + "=1:" + a.to->text().trimmed() + ":1")
                                          .toStdString())
                            .axis) {
                focus = a.to;
            }
            Refuse(focus, QString::fromStdString(g.error));
            return std::nullopt;
        }
        for (const std::string& k : plan.keyNames) {
            if (k == g.axis->key) {
                Refuse(a.key, QString::fromStdString("the key " + k + " is given twice"));
                return std::nullopt;
            }
        }
        plan.AddAxis(*g.axis);
    }
    plan.measures.assign(
        1,
        kBatchMeasures[static_cast<std::size_t>(std::max(0, measureList->currentIndex()))].measure);
    const std::optional<std::uint64_t> runs =
        ParseWholeNumber(runsEdit->text().trimmed().toStdString(), kGridMaxRuns);
    if (!runs || *runs < 1) {
        Refuse(runsEdit, QString::fromStdString(
                             "Runs per point: \"" + ShownText(runsEdit->text().toStdString()) +
                             "\" is not a whole number from 1 to " + std::to_string(kGridMaxRuns)));
        return std::nullopt;
    }
    plan.runs = static_cast<std::size_t>(*runs);
    const std::optional<std::uint64_t> seed =
        ParseWholeNumber(seedEdit->text().trimmed().toStdString(), ~std::uint64_t{0});
    if (!seed) {
        Refuse(seedEdit,
               QString::fromStdString("Seed: \"" + ShownText(seedEdit->text().toStdString()) +
                                      "\" is not a whole number from 0 to 18446744073709551615"));
        return std::nullopt;
    }
    plan.seed = *seed;
    const std::string band = lockBandEdit->text().trimmed().toStdString();
    if (!band.empty()) {
        const std::optional<double> b = ParseLockBand(band);
        if (!b) {
            Refuse(lockBandEdit,
                   QString::fromStdString("Lock band: \"" + ShownText(band) +
                                          "\" is not a band: give the degrees either side of the "
                                          "settled phase error, a number above 0 and at most 180"));
            return std::nullopt;
        }
        plan.lockBand = *b;
    }
    plan.noise = noiseCheck->isChecked();
    if (plan.TotalRuns() > kGridMaxRuns) {
        Refuse(runsEdit,
               QString::fromStdString(std::to_string(plan.grid.PointCount()) + " points of " +
                                      std::to_string(plan.runs) + " runs are " +
                                      std::to_string(plan.TotalRuns()) + " runs; at most " +
                                      std::to_string(kGridMaxRuns) + " are taken"));
        return std::nullopt;
    }
    return plan;
}

void SweepWindow::StartSweep() {
    if (Running()) {
        return;
    }
    std::optional<SweepPlan> plan = ReadSweepEntries();
    if (!plan) {
        return;
    }
    next_ = std::move(plan);
    refusal_.clear();
    pending_.clear();
    checked_ = false;
    cancel_ = false;
    ended_ = false;
    total_ = static_cast<std::size_t>(next_->TotalRuns());
    ShowProgress(0, total_);
    SetRunning(true);
    running_ = true;
    start_ = std::chrono::steady_clock::now();
    // The batch works on its own copy of the plan. Every point is checked first, on this
    // thread too: a grid of a million points takes seconds to check, and the window stays
    // usable meanwhile. Only a grid that passes replaces the plot (Adopt).
    worker_ = std::thread([this, plan = *next_] {
        if (auto refused = FirstRefusedPoint(plan)) {
            {
                const std::lock_guard<std::mutex> guard(lock_);
                refusal_ = *refused;
            }
            ended_ = true;
            return;
        }
        checked_ = true;
        std::vector<std::size_t> indices(total_);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            indices[i] = i;
        }
        BatchSettings settings;
        settings.cancel = &cancel_;
        const BatchEnd end = RunBatch(
            indices, [&plan](std::size_t index) { return MakeSweepRun(plan, index); },
            [this](const BatchResult& r) {
                const std::lock_guard<std::mutex> guard(lock_);
                pending_.push_back(r);
            },
            settings);
        {
            const std::lock_guard<std::mutex> guard(lock_);
            end_ = end;
        }
        ended_ = true;
    });
    timer_->start();
}

void SweepWindow::Adopt() {
    // Kept curves stay only while they plot the same measure against the same key.
    const bool keep = keepCurvesCheck->isChecked() && plan_ &&
                      plan_->keyNames.front() == next_->keyNames.front() &&
                      plan_->measures == next_->measures;
    if (keep) {
        const std::vector<SweepCurve> current =
            BuildSweepCurves(*plan_, rows_, plan_->measures.front());
        const std::vector<std::string> names = CurveNames(current);
        kept_.insert(kept_.end(), current.begin(), current.end());
        keptNames_.insert(keptNames_.end(), names.begin(), names.end());
    } else {
        kept_.clear();
        keptNames_.clear();
    }
    label_ = SweepLoopLabel(next_->base);
    plan_ = std::move(next_);
    next_.reset();
    rows_.clear();
    cancelled_ = false;
    plotView_->update();
}

void SweepWindow::Poll() {
    std::vector<BatchResult> taken;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        taken.swap(pending_);
    }
    // Rows come only after the check passed: taken first, they never land on the old plot.
    if (checked_ && next_) {
        Adopt();
    }
    for (BatchResult& r : taken) {
        rows_.push_back(std::move(r));
    }
    if (!taken.empty()) {
        ShowProgress(rows_.size(), total_);
        plotView_->update();
    }
    if (ended_ && running_) {
        Finish();
    }
}

void SweepWindow::WaitForEnd() {
    if (running_) {
        Finish();
    }
}

void SweepWindow::Finish() {
    if (worker_.joinable()) {
        worker_.join();
    }
    running_ = false;
    timer_->stop();
    if (!refusal_.empty()) {
        // Nothing ran: the plot and its rows stay those of the last sweep.
        next_.reset();
        SetRunning(false);
        progressBar->setValue(0);
        statusLabel->clear();
        Refuse(key1FromEdit, QString::fromStdString(refusal_ + "; nothing was run"));
        return;
    }
    if (next_) {
        Adopt();
    }
    {
        const std::lock_guard<std::mutex> guard(lock_);
        for (BatchResult& r : pending_) {
            rows_.push_back(std::move(r));
        }
        pending_.clear();
        cancelled_ = end_.cancelled;
    }
    SetRunning(false);
    progressBar->setValue(static_cast<int>(std::min<std::size_t>(rows_.size(), INT32_MAX)));
    QString status =
        cancelled_ ? QStringLiteral("Cancelled after %1 of %2 runs").arg(rows_.size()).arg(total_)
                   : QStringLiteral("%1 runs done").arg(rows_.size());
    // Points without a value are marked on the plot; the line says how many this sweep has.
    if (plan_ && !plan_->measures.empty()) {
        const SweepPointCount n =
            CountSweepPoints(BuildSweepCurves(*plan_, rows_, plan_->measures.front()));
        if (n.withoutValue > 0)
            status += QStringLiteral("; %1 of %2 points without a %3 (x on the plot)")
                          .arg(n.withoutValue)
                          .arg(n.points)
                          .arg(QString::fromLatin1(BatchMeasureText(plan_->measures.front())));
    }
    statusLabel->setText(status);
    plotView_->update();
}

void SweepWindow::ShowProgress(std::size_t done, std::size_t total) {
    progressBar->setMaximum(static_cast<int>(std::min<std::size_t>(total, INT32_MAX)));
    progressBar->setValue(static_cast<int>(std::min<std::size_t>(done, INT32_MAX)));
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (done == 0 || s <= 0.0) {
        statusLabel->setText(QStringLiteral("%1/%2 runs").arg(done).arg(total));
        return;
    }
    const double left = s / static_cast<double>(done) * static_cast<double>(total - done);
    statusLabel->setText(
        QStringLiteral("%1/%2 runs, %3 s left").arg(done).arg(total).arg(std::lround(left)));
}

void SweepWindow::SetRunning(bool running) {
    runButton->setEnabled(!running);
    cancelButton->setEnabled(running);
    printButton->setEnabled(!running);
    exportButton->setEnabled(!running);
}

void SweepWindow::CancelSweep() {
    cancel_ = true;
}

void SweepWindow::closeEvent(QCloseEvent* event) {
    // A sweep does not run on behind a closed window: it is stopped, and its rows kept.
    if (Running()) {
        cancel_ = true;
        WaitForEnd();
    }
    QWidget::closeEvent(event);
}

void SweepWindow::CloseWindow() {
    close();
}

std::vector<std::string> SweepWindow::CurveNames(const std::vector<SweepCurve>& curves) const {
    std::vector<std::string> names;
    names.reserve(curves.size());
    for (const SweepCurve& c : curves) {
        names.push_back(plan_->keyNames.size() > 1
                            ? label_ + ", " + plan_->keyNames[1] + "=" + GridValueText(c.key2)
                            : label_);
    }
    return names;
}

SweepPlotInput SweepWindow::PlotInput() const {
    SweepPlotInput in;
    if (!plan_ || plan_->measures.empty()) {
        return in;
    }
    const std::vector<SweepCurve> current =
        BuildSweepCurves(*plan_, rows_, plan_->measures.front());
    in.curves = kept_;
    in.names = keptNames_;
    in.curves.insert(in.curves.end(), current.begin(), current.end());
    if (kept_.empty()) {
        // A single curve needs no key, a family only the second key's values.
        in.names.clear();
    } else {
        const std::vector<std::string> names = CurveNames(current);
        in.names.insert(in.names.end(), names.begin(), names.end());
    }
    in.key1 = plan_->keyNames.front();
    in.key2 = plan_->keyNames.size() > 1 ? plan_->keyNames[1] : std::string();
    in.measure = BatchMeasureText(plan_->measures.front());
    in.key1Unit = SlotUnit(SimulKeySlot(in.key1));
    in.measureUnit = BatchMeasureUnit(plan_->measures.front());
    in.band = plan_->runs > 1;
    return in;
}

QSize SweepWindow::PictureSize() const {
    return plotView_->size();
}

void SweepWindow::PaintPicture(Canvas& canvas) const {
    PaintSweepPlot(canvas, PlotInput(), PictureSize(), font());
}

std::string SweepWindow::CsvText() const {
    if (!plan_) {
        return {};
    }
    std::string text = SweepCsvHeader(*plan_);
    for (const BatchResult& r : rows_) {
        text += SweepCsvRow(*plan_, r);
    }
    return text;
}

void SweepWindow::PrintPlot() {
    Printer& printer = services_.printer;
    if (!services_.dialogs.PrintDialog(printer)) {
        return;
    }
    ReportPrintJob(services_, PrintFiledPage(PrintPage(), printer));
}

FiledPage SweepWindow::PrintPage() const {
    // The plot, and what was swept to make it: the loop, the keys with their ranges, the
    // measure, the runs, the noise and its seed, how the sweep ended.
    FiledPage page;
    page.title = "Sweep";
    page.picture = Picture{PictureSize(), [this](Canvas& c) { PaintPicture(c); }};
    if (!plan_ || plan_->measures.empty()) {
        page.about = {PrintedWhenText()};
        page.lines = {"No sweep has run yet."};
        return page;
    }
    const SweepPlan& plan = *plan_;
    page.title = "Sweep: " + std::string(BatchMeasureText(plan.measures.front())) + " against " +
                 plan.keyNames.front();
    page.about = {"Loop: " + label_, PrintedWhenText()};
    for (std::size_t i = 0; i < plan.grid.axes.size(); ++i) {
        const GridAxis& a = plan.grid.axes[i];
        const std::string unit = SlotUnit(SimulKeySlot(a.key));
        page.lines.push_back("Key " + std::to_string(i + 1) + ": " + a.key + " from " +
                             GridValueText(a.from) + " to " + GridValueText(a.to) +
                             (unit.empty() ? "" : " " + unit) + ", " + std::to_string(a.count) +
                             (a.count == 1 ? " value" : " values") +
                             (a.log ? " in equal ratios" : " evenly spaced"));
    }
    const std::string unit = BatchMeasureUnit(plan.measures.front());
    page.lines.push_back("Measure: " + std::string(BatchMeasureText(plan.measures.front())) +
                         (unit.empty() ? "" : " (" + unit + ")"));
    page.lines.push_back("Runs per point: " + std::to_string(plan.runs) + "; noise: " +
                         (plan.noise ? "added" : "none") + "; seed " + std::to_string(plan.seed));
    page.lines.push_back(statusLabel->text().toStdString());
    for (const std::string& name : keptNames_)
        page.lines.push_back("Kept curve: " + name);
    return page;
}

void SweepWindow::ExportPlot() {
    ExportSources sources;
    sources.dialogCaption = QStringLiteral("Export Sweep");
    sources.presetName = QStringLiteral("sweep.png");
    sources.picture = Picture{PictureSize(), [this](Canvas& c) { PaintPicture(c); }};
    if (plan_) {
        sources.csv = [text = CsvText()](std::ostream& out) {
            out << text;
            return static_cast<bool>(out);
        };
    }
    sources.paramsFile = services_.paramsFile;
    RunExport(services_.dialogs, sources);
}

SweepPlotView::SweepPlotView(SweepWindow& window) : QWidget(&window), window_(window) {
    setObjectName(QStringLiteral("plotView"));
    // Room for the colour key of a second key (170 pixels) beside a plot that still shows
    // its ticks apart.
    setMinimumSize(420, 260);
}

void SweepPlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Canvas canvas(painter);
    window_.PaintPicture(canvas);
}

}  // namespace pw
