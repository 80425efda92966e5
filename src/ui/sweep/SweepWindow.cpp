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
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <ostream>
#include <utility>

#include "core/batch/Grid.h"
#include "core/batch/Measures.h"
#include "core/design/DesignChecks.h"
#include "core/design/LoopFlags.h"
#include "core/params/Convert.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/OwnedWindow.h"
#include "platform/Printer.h"
#include "ui/common/Guard.h"
#include "ui/common/PictureExport.h"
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
    label("stSweepKey1", "Key 1", row, 0);
    ComboSweepKey1 = MakeKeyCombo(controls, "ComboSweepKey1", 1);
    grid->addWidget(ComboSweepKey1, row++, 1);
    label("stSweepFrom1", "From", row, 0);
    EditSweepFrom1 = MakeEdit(controls, "EditSweepFrom1", "100");
    grid->addWidget(EditSweepFrom1, row++, 1);
    label("stSweepTo1", "To", row, 0);
    EditSweepTo1 = MakeEdit(controls, "EditSweepTo1", "1000");
    grid->addWidget(EditSweepTo1, row++, 1);
    label("stSweepCount1", "Count", row, 0);
    EditSweepCount1 = MakeEdit(controls, "EditSweepCount1", "10");
    grid->addWidget(EditSweepCount1, row++, 1);
    CheckSweepLog1 = MakeCheck(controls, "CheckSweepLog1", "log");
    grid->addWidget(CheckSweepLog1, row++, 1);

    CheckSweepKey2 = MakeCheck(controls, "CheckSweepKey2", "Key 2");
    grid->addWidget(CheckSweepKey2, row, 0);
    ComboSweepKey2 = MakeKeyCombo(controls, "ComboSweepKey2", 0);
    grid->addWidget(ComboSweepKey2, row++, 1);
    label("stSweepFrom2", "From", row, 0);
    EditSweepFrom2 = MakeEdit(controls, "EditSweepFrom2", "");
    grid->addWidget(EditSweepFrom2, row++, 1);
    label("stSweepTo2", "To", row, 0);
    EditSweepTo2 = MakeEdit(controls, "EditSweepTo2", "");
    grid->addWidget(EditSweepTo2, row++, 1);
    label("stSweepCount2", "Count", row, 0);
    EditSweepCount2 = MakeEdit(controls, "EditSweepCount2", "3");
    grid->addWidget(EditSweepCount2, row++, 1);
    CheckSweepLog2 = MakeCheck(controls, "CheckSweepLog2", "log");
    grid->addWidget(CheckSweepLog2, row++, 1);

    label("stSweepMeasure", "Measure", row, 0);
    ComboSweepMeasure = new QComboBox(controls);
    ComboSweepMeasure->setObjectName(QStringLiteral("ComboSweepMeasure"));
    for (const BatchMeasureName& m : kBatchMeasures) {
        ComboSweepMeasure->addItem(QString::fromLatin1(m.name));
    }
    grid->addWidget(ComboSweepMeasure, row++, 1);
    label("stSweepRuns", "Runs per point", row, 0);
    EditSweepRuns = MakeEdit(controls, "EditSweepRuns", "1");
    grid->addWidget(EditSweepRuns, row++, 1);
    CheckSweepNoise = MakeCheck(controls, "CheckSweepNoise", "Add noise");
    grid->addWidget(CheckSweepNoise, row++, 1);
    CheckSweepKeep = MakeCheck(controls, "CheckSweepKeep", "Keep curves");
    grid->addWidget(CheckSweepKeep, row++, 1);
    label("stSweepSeed", "Seed", row, 0);
    EditSweepSeed = MakeEdit(controls, "EditSweepSeed", kDefaultSeed);
    grid->addWidget(EditSweepSeed, row++, 1);

    ButtonSweepRun = MakeButton(controls, "ButtonSweepRun", "Run");
    ButtonSweepCancel = MakeButton(controls, "ButtonSweepCancel", "Cancel");
    grid->addWidget(ButtonSweepRun, row, 0);
    grid->addWidget(ButtonSweepCancel, row++, 1);
    ProgressSweep = new QProgressBar(controls);
    ProgressSweep->setObjectName(QStringLiteral("ProgressSweep"));
    ProgressSweep->setFormat(QStringLiteral("%v/%m"));
    grid->addWidget(ProgressSweep, row++, 0, 1, 2);
    stSweepStatus = new QLabel(controls);
    stSweepStatus->setObjectName(QStringLiteral("stSweepStatus"));
    stSweepStatus->setWordWrap(true);
    grid->addWidget(stSweepStatus, row++, 0, 1, 2);
    ButtonSweepPrint = MakeButton(controls, "ButtonSweepPrint", "Print");
    ButtonSweepExport = MakeButton(controls, "ButtonSweepExport", "Export...");
    grid->addWidget(ButtonSweepPrint, row, 0);
    grid->addWidget(ButtonSweepExport, row++, 1);
    ButtonSweepDone = MakeButton(controls, "ButtonSweepDone", "Done");
    grid->addWidget(ButtonSweepDone, row++, 1);
    grid->setRowStretch(row, 1);
    controls->setFixedWidth(250);

    plotView_ = new SweepPlotView(*this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(controls);
    layout->addWidget(plotView_, 1);

    // Key 2's entries are there to be used only while the box is ticked.
    const auto key2Enabled = [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ComboSweepKey2, EditSweepFrom2, EditSweepTo2, EditSweepCount2, CheckSweepLog2}) {
            w->setEnabled(on);
        }
    };
    key2Enabled(false);
    connect(CheckSweepKey2, &QCheckBox::toggled, this, key2Enabled);
    OnClicked(ButtonSweepRun, this, services_.dialogs, [this] { ButtonSweepRunClick(); });
    OnClicked(ButtonSweepCancel, this, services_.dialogs, [this] { ButtonSweepCancelClick(); });
    OnClicked(ButtonSweepPrint, this, services_.dialogs, [this] { ButtonSweepPrintClick(); });
    OnClicked(ButtonSweepExport, this, services_.dialogs, [this] { ButtonSweepExportClick(); });
    OnClicked(ButtonSweepDone, this, services_.dialogs, [this] { ButtonSweepDoneClick(); });
}

void SweepWindow::Open() {
    ShowAboveOwner(*this);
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
    struct AxisEntries {
        QComboBox* key;
        QLineEdit* from;
        QLineEdit* to;
        QLineEdit* count;
        QCheckBox* log;
    };
    std::vector<AxisEntries> axes = {
        {ComboSweepKey1, EditSweepFrom1, EditSweepTo1, EditSweepCount1, CheckSweepLog1}};
    if (CheckSweepKey2->isChecked()) {
        axes.push_back(
            {ComboSweepKey2, EditSweepFrom2, EditSweepTo2, EditSweepCount2, CheckSweepLog2});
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
        1, kBatchMeasures[static_cast<std::size_t>(std::max(0, ComboSweepMeasure->currentIndex()))]
               .measure);
    const std::optional<std::uint64_t> runs =
        ParseWholeNumber(EditSweepRuns->text().trimmed().toStdString(), kGridMaxRuns);
    if (!runs || *runs < 1) {
        Refuse(EditSweepRuns,
               QString::fromStdString(
                   "Runs per point: \"" + ShownText(EditSweepRuns->text().toStdString()) +
                   "\" is not a whole number from 1 to " + std::to_string(kGridMaxRuns)));
        return std::nullopt;
    }
    plan.runs = static_cast<std::size_t>(*runs);
    const std::optional<std::uint64_t> seed =
        ParseWholeNumber(EditSweepSeed->text().trimmed().toStdString(), ~std::uint64_t{0});
    if (!seed) {
        Refuse(EditSweepSeed,
               QString::fromStdString("Seed: \"" + ShownText(EditSweepSeed->text().toStdString()) +
                                      "\" is not a whole number from 0 to 18446744073709551615"));
        return std::nullopt;
    }
    plan.seed = *seed;
    plan.noise = CheckSweepNoise->isChecked();
    if (plan.TotalRuns() > kGridMaxRuns) {
        Refuse(EditSweepRuns,
               QString::fromStdString(std::to_string(plan.grid.PointCount()) + " points of " +
                                      std::to_string(plan.runs) + " runs are " +
                                      std::to_string(plan.TotalRuns()) + " runs; at most " +
                                      std::to_string(kGridMaxRuns) + " are taken"));
        return std::nullopt;
    }
    return plan;
}

void SweepWindow::ButtonSweepRunClick() {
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
    const bool keep = CheckSweepKeep->isChecked() && plan_ &&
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
        ProgressSweep->setValue(0);
        stSweepStatus->clear();
        Refuse(EditSweepFrom1, QString::fromStdString(refusal_ + "; nothing was run"));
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
    ProgressSweep->setValue(static_cast<int>(std::min<std::size_t>(rows_.size(), INT32_MAX)));
    stSweepStatus->setText(
        cancelled_ ? QStringLiteral("Cancelled after %1 of %2 runs").arg(rows_.size()).arg(total_)
                   : QStringLiteral("%1 runs done").arg(rows_.size()));
    plotView_->update();
}

void SweepWindow::ShowProgress(std::size_t done, std::size_t total) {
    ProgressSweep->setMaximum(static_cast<int>(std::min<std::size_t>(total, INT32_MAX)));
    ProgressSweep->setValue(static_cast<int>(std::min<std::size_t>(done, INT32_MAX)));
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (done == 0 || s <= 0.0) {
        stSweepStatus->setText(QStringLiteral("%1/%2 runs").arg(done).arg(total));
        return;
    }
    const double left = s / static_cast<double>(done) * static_cast<double>(total - done);
    stSweepStatus->setText(
        QStringLiteral("%1/%2 runs, %3 s left").arg(done).arg(total).arg(std::lround(left)));
}

void SweepWindow::SetRunning(bool running) {
    ButtonSweepRun->setEnabled(!running);
    ButtonSweepCancel->setEnabled(running);
    ButtonSweepPrint->setEnabled(!running);
    ButtonSweepExport->setEnabled(!running);
}

void SweepWindow::ButtonSweepCancelClick() {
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

void SweepWindow::ButtonSweepDoneClick() {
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

void SweepWindow::ButtonSweepPrintClick() {
    Printer& printer = services_.printer;
    if (!services_.dialogs.PrintDialog(printer)) {
        return;
    }
    const QSize size = PictureSize();
    const QRectF target =
        PrintTargetFloat(size.width(), size.height(), printer.PageWidth(), printer.PageHeight());
    const QString error =
        PrintPicture(Picture{size, [this](Canvas& c) { PaintPicture(c); }}, target, printer);
    ReportPrintJob(services_, error);
}

void SweepWindow::ButtonSweepExportClick() {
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
    RunExport(services_.dialogs, sources);
}

SweepPlotView::SweepPlotView(SweepWindow& window) : QWidget(&window), window_(window) {
    setObjectName(QStringLiteral("SweepPlot"));
    setMinimumSize(300, 200);
}

void SweepPlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Canvas canvas(painter);
    window_.PaintPicture(canvas);
}

}  // namespace pw
