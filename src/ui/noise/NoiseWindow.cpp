#include "ui/noise/NoiseWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/chargepump/ChargePumpDesign.h"
#include "core/design/LoopFlags.h"
#include "core/design/LoopModel.h"
#include "core/noise/ChargePumpNoise.h"
#include "core/noise/NoiseCsv.h"
#include "core/noise/SourceSpectrum.h"
#include "core/params/PLLParams.h"
#include "core/sim/PhaseSpectrum.h"
#include "core/sim/RunPreparation.h"
#include "core/sim/SimulRun.h"
#include "paint/Canvas.h"
#include "paint/NoisePaint.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/OwnedWindow.h"
#include "platform/Printer.h"
#include "ui/common/EditEntry.h"
#include "ui/common/Guard.h"
#include "ui/common/PictureExport.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowKeys.h"
#include "ui/common/WindowPrint.h"

namespace pw {

namespace {

constexpr const char* kIllegalEntry = "Illegal entry";

struct EntryRow {
    const char* label;
    const char* labelName;
    const char* editName;
    const char* initial;
};
// In reading order.
constexpr std::array<EntryRow, NoiseWindow::kEntryCount> kRows = {{
    {"Ref (dBc/Hz)", "refLevelLabel", "refLevelEdit", "-130"},
    {"VCO (dBc/Hz)", "vcoLevelLabel", "vcoLevelEdit", "-130"},
    {"at (Hz)", "vcoOffsetLabel", "vcoOffsetEdit", "10000"},
    {"Corner (Hz)", "vcoCornerLabel", "vcoCornerEdit", "100"},
    {"Floor (dBc/Hz)", "vcoFloorLabel", "vcoFloorEdit", "-165"},
    {"PD (dBc/Hz)", "pdFloorLabel", "pdFloorEdit", "-150"},
    {"Op-amp (nV/rtHz)", "opAmpNoiseLabel", "opAmpNoiseEdit", "10"},
    {"T (K)", "temperatureLabel", "temperatureEdit", "290"},
    {"fmin (Hz)", "plotFromLabel", "plotFromEdit", "10"},
    {"fmax (Hz)", "plotToLabel", "plotToEdit", "1e7"},
    {"Band from (Hz)", "bandFromLabel", "bandFromEdit", "100"},
    {"Band to (Hz)", "bandToLabel", "bandToEdit", "1e6"},
}};
enum Entry : std::size_t {
    kRef,
    kVcoLevel,
    kVcoOffset,
    kVcoCorner,
    kVcoFloor,
    kPdFloor,
    kOpAmp,
    kTemperature,
    kFrom,
    kTo,
    kBandFrom,
    kBandTo
};

// Points of the curves over the offset range.
constexpr std::uint32_t kCurvePoints = 201;

std::string G(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

// The entry a refused request points at. The window gives no comparison frequency, profile
// or figure of merit, and always every source, so those fields never come back.
std::size_t EntryOf(NoiseField f) {
    switch (f) {
        case NoiseField::VcoLevel:
            return kVcoLevel;
        case NoiseField::VcoOffset:
            return kVcoOffset;
        case NoiseField::VcoCorner:
            return kVcoCorner;
        case NoiseField::VcoFloor:
            return kVcoFloor;
        case NoiseField::PdFloor:
        case NoiseField::PdFom:
            return kPdFloor;
        case NoiseField::OpAmpNoise:
        case NoiseField::OpAmpCorner:
            return kOpAmp;
        case NoiseField::Temperature:
            return kTemperature;
        case NoiseField::From:
            return kFrom;
        case NoiseField::To:
        case NoiseField::Points:
            return kTo;
        case NoiseField::BandFrom:
            return kBandFrom;
        case NoiseField::BandTo:
            return kBandTo;
        default:
            return kRef;
    }
}

// The netlist of the drawn filter from the schematic window's last calculation, or nothing
// and in `note` why the budget leaves the filter out.
std::optional<FilterNetlist> DrawnFilter(const LoopConfig& c,
                                         const std::optional<BuiltParts>& parts, QString& note) {
    if (c.category == LoopCategory::ADPLL || c.order == 1) {
        note = QStringLiteral("none (no loop filter drawn)");
        return std::nullopt;
    }
    if (!parts) {
        note = QStringLiteral("left out: no parts yet (Schematic, Calculate gives them)");
        return std::nullopt;
    }
    std::string why;
    std::optional<FilterNetlist> net = FilterNoiseNetlist(c, *parts, why);
    if (!net)
        note = QString::fromStdString("left out: " + why +
                                      "; Calculate in the schematic window again");
    return net;
}

}  // namespace

NoiseWindow::NoiseWindow(AppServices& services, std::function<LoopModel()> currentModel,
                         std::function<LoopConfig()> currentConfig,
                         std::function<PoleChoice()> currentPoles,
                         std::function<std::optional<BuiltParts>()> builtParts, QWidget* parent)
    : QWidget(parent, kOwnedWindowFlags),
      services_(services),
      currentModel_(std::move(currentModel)),
      currentConfig_(std::move(currentConfig)),
      currentPoles_(std::move(currentPoles)),
      builtParts_(std::move(builtParts)) {
    setObjectName("NoiseWindow");
    setWindowTitle("Phase Noise");
    setFont(ui::FormFont());
    setAutoFillBackground(true);
    BuildControls();
    Layout();
    ConnectHandlers();
    KeepAboveOwner(*this);
    note_ = QStringLiteral("No plot: correct the entries and press Redraw");
}

NoiseWindow::~NoiseWindow() = default;

void NoiseWindow::BuildControls() {
    const QFont label = ui::ArialBold(13);
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        labels[i] = ui::MakeLabel(this, kRows[i].labelName, kRows[i].label, label);
        edits[i] = ui::MakeEdit(this, kRows[i].editName);
        edits[i]->setText(QString::fromLatin1(kRows[i].initial));
    }
    helpButton = ui::MakeButton(this, "helpButton", "Help");
    redrawButton = ui::MakeButton(this, "redrawButton", "Redraw");
    printButton = ui::MakeButton(this, "printButton", "Print");
    exportButton = ui::MakeButton(this, "exportButton", "Export...");
    simulateButton = ui::MakeButton(this, "simulateButton", "Simulate");
    doneButton = ui::MakeButton(this, "doneButton", "Done");
    figuresMemo = ui::MakeMemo(this, "figuresMemo");
}

void NoiseWindow::Layout() {
    const QRect area = WorkAreaBelowToolBar(services_);
    move(area.topLeft());
    resize(area.size());
    // Entries in one column right of the plot; the figures under it.
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        const double top = 0.03 + 0.06 * static_cast<double>(i);
        ui::Place(labels[i], 0.66, top, 0.15, 0.05);
        ui::Place(edits[i], 0.81, top, 0.08, 0.05);
    }
    ui::Place(helpButton, 0.66, 0.78, 0.1, 0.04);
    ui::Place(redrawButton, 0.79, 0.78, 0.1, 0.04);
    ui::Place(printButton, 0.66, 0.86, 0.1, 0.04);
    ui::Place(doneButton, 0.79, 0.86, 0.1, 0.04);
    ui::Place(exportButton, 0.66, 0.94, 0.1, 0.04);
    ui::Place(simulateButton, 0.79, 0.94, 0.1, 0.04);
    ui::Place(figuresMemo, 0.05, 0.72, 0.57, 0.25);
    plot_ =
        QRect(Frac(0.07, width()), Frac(0.03, height()), Frac(0.55, width()), Frac(0.62, height()));
}

void NoiseWindow::ConnectHandlers() {
    Dialogs& d = services_.dialogs;
    OnClicked(helpButton, this, d, [this] { ShowHelp(); });
    OnClicked(redrawButton, this, d, [this] { Redraw(); });
    OnClicked(printButton, this, d, [this] { PrintPlot(); });
    OnClicked(exportButton, this, d, [this] { ExportPlot(); });
    OnClicked(simulateButton, this, d, [this] { SimulateSpectrum(); });
    OnClicked(doneButton, this, d, [this] { CloseWindow(); });
    OnHelpKey(this, "helpShortcut", d, [this] { ShowHelp(); });
    // The keys of the Bode and schematic windows: Escape as Done, Ctrl+P as Print, Return in an
    // entry as Redraw.
    AddLeaveAndPrintKeys(
        *this, d, "escapeShortcut", "printShortcut", [this] { CloseWindow(); },
        [this] { PrintPlot(); });
    SetDefaultButton(*this, *redrawButton);
}

void NoiseWindow::Refuse(std::size_t entry, const std::string& why) {
    QString text = QString::fromStdString(why);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    services_.dialogs.MessageBox(text, QString::fromLatin1(kIllegalEntry));
    FocusAndSelectAll(edits[entry]);
}

std::optional<NoiseSources> NoiseWindow::ReadNoiseEntries() {
    std::array<double, kEntryCount> v{};
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        // The entry routine's text slot is a scratch buffer: these entries are not stored.
        char slot[kParamTextSize] = {};
        float value = 0.0f;
        if (GetEditFloat(edits[i], value, slot, services_.dialogs))
            return std::nullopt;
        v[i] = static_cast<double>(value);
    }
    NoiseBudgetRequest r;
    r.order = NoiseCheckOrder::SourcesFirst;
    r.centreHz = static_cast<double>(services_.params.LDPLLf0);
    r.refDbc = NoiseValue::Of(v[kRef]);
    r.vcoLevelDbc = NoiseValue::Of(v[kVcoLevel]);
    r.vcoOffsetHz = NoiseValue::Of(v[kVcoOffset]);
    r.vcoCornerHz = NoiseValue::Of(v[kVcoCorner]);
    r.vcoFloorDbc = NoiseValue::Of(v[kVcoFloor]);
    r.pdFloorDbc = NoiseValue::Of(v[kPdFloor]);
    // On the charge-pump loop that entry is the detector's flicker figure, checked with the
    // loop's own sources (CalculateChargePumpNoise); there is no op-amp.
    if (!chargePumpShown_)
        r.opAmpNv = NoiseValue::Of(v[kOpAmp]);
    r.temperatureK = NoiseValue::Of(v[kTemperature]);
    r.fromHz = NoiseValue::Of(v[kFrom]);
    r.toHz = NoiseValue::Of(v[kTo]);
    r.points = NoiseValue::Of(kCurvePoints);
    r.bandFromHz = NoiseValue::Of(v[kBandFrom]);
    r.bandToHz = NoiseValue::Of(v[kBandTo]);
    NoiseSourcesResult made = MakeNoiseSources(r);
    if (!made.sources)
        Refuse(EntryOf(made.refusal.field), made.refusal.why);
    lastValues_ = v;
    return std::move(made.sources);
}

bool NoiseWindow::CalculateNoise() {
    const std::optional<ChargePumpRecord> cp =
        services_.chargePumpLoop ? services_.chargePumpLoop() : std::nullopt;
    ShowLoopKind(cp.has_value());
    const std::optional<NoiseSources> sources = ReadNoiseEntries();
    if (!sources)
        return false;
    // A drawn run belongs to the budget it was drawn over.
    simulated_.reset();
    simulatedLine_.clear();
    if (cp)
        return CalculateChargePumpNoise(*cp, *sources);
    const LoopConfig c = currentConfig_();
    const LoopModel m = currentModel_();
    QString filterNote;
    const std::optional<FilterNetlist> net =
        DrawnFilter(c, builtParts_ ? builtParts_() : std::nullopt, filterNote);
    NoiseBudget b = AnalyseNoiseBudget(m, c, currentPoles_(), *sources, net ? &*net : nullptr);
    if (!b.analysis.ok) {
        services_.dialogs.MessageBox(QString::fromStdString(b.analysis.error),
                                     QString::fromLatin1(kAppTitle));
        update();
        return false;
    }
    data_ = std::move(b.analysis);
    filterNote_ = filterNote;
    note_.clear();
    ShowFigures();
    update();
    return true;
}

void NoiseWindow::ShowFigures() {
    const NoiseAnalysis& a = *data_;
    std::string t;
    auto figures = [&](const std::string& name, const NoiseFigures& f) {
        t += name + ": " + G(f.phaseRmsDeg) + " deg rms, " + G(f.jitterRmsS) + " s rms, " +
             G(f.residualFmHz) + " Hz rms\r\n";
    };
    t = "Output carrier " + G(a.fOutHz) + " Hz\r\n";
    t += "Total: " + G(a.figures.phaseRmsDeg) + " deg rms phase, " + G(a.figures.jitterRmsS) +
         " s rms jitter, " + G(a.figures.residualFmHz) + " Hz residual FM\r\n";
    for (std::size_t i = 0; i < a.contributors.size(); ++i)
        figures(a.contributors[i].name, a.contributorFigures[i]);
    t += "Dominant:";
    for (const NoiseDominance& d : a.dominance)
        t += " " + d.name + " " + G(d.fromHz) + "-" + G(d.toHz) + " Hz;";
    if (chargePumpShown_) {
        t += "\r\nLoop filter: the designed parts' resistors (4kTR)";
        ui::SetMemoText(figuresMemo, t);
        return;
    }
    t += "\r\nLoop filter: " + (filterNote_.isEmpty()
                                    ? std::string("as built in the schematic window")
                                    : filterNote_.toStdString());
    if (!simulatedLine_.empty())
        t += "\r\n" + simulatedLine_;
    ui::SetMemoText(figuresMemo, t);
}

bool NoiseWindow::SimulateSpectrum() {
    if (!CalculateNoise())
        return false;
    if (chargePumpShown_) {
        services_.dialogs.MessageBox(
            QStringLiteral("Simulate runs the voltage loops (LPLL, DPLL); the charge-pump "
                           "loop's run is phasewright-cli simulate."),
            QString::fromLatin1(kAppTitle));
        return false;
    }
    const std::optional<NoiseSources> sources = ReadNoiseEntries();
    const LoopConfig c = currentConfig_();
    if (!sources || c.category == LoopCategory::ADPLL)
        return false;
    RunRequest request;
    // A second at 16 samples a period: some 30 averages down to a few hundred hertz, and the
    // sampled multiplier's loop within a few per cent of the continuous one.
    request.time = "1";
    request.noFilter = true;
    request.texts.push_back({SlotSimulnSamp, "16"});
    PreparedRun run = PrepareRun(services_.params, request);
    if (!run.Ready())
        return false;
    const double nyquist = 8.0 * static_cast<double>(run.params.Simulf0);
    const RunSourceSpectra spectra = RunSourceSpectraOf(sources->contributors, nyquist);
    run.options.referenceNoise = {spectra.reference.offsetHz, spectra.reference.densityRad2};
    run.options.oscillatorNoise = {spectra.oscillator.offsetHz, spectra.oscillator.densityRad2};
    run.options.recordPhase = true;
    SimulEngine engine(&run.params);
    const SimulOutcome out = engine.Run(run.config, run.options);
    if (!out.completed()) {
        services_.dialogs.MessageBox(
            QString::fromStdString(out.refusal ? out.refusal->message : out.failure),
            QString::fromLatin1(kAppTitle));
        return false;
    }
    double from = 0.0;
    const std::vector<double> phase =
        LockedOutputPhase(engine, static_cast<double>(EffectiveN(run.params, c)), from);
    const PhaseSpectrum s = WelchPhaseSpectrum(phase, engine.Setup().f1);
    if (s.offsetHz.empty()) {
        services_.dialogs.MessageBox(QStringLiteral("The run did not lock long enough for a "
                                                    "spectrum."),
                                     QString::fromLatin1(kAppTitle));
        return false;
    }
    // The bins between the budget's neighbouring offsets (half-way in log) as their mean power,
    // so that the curve reads on the budget's axis; no bin there breaks it.
    const std::vector<double>& f = data_->offsetsHz;
    NoiseCurve curve{"simulated", std::vector<double>(f.size(), std::nan(""))};
    for (std::size_t i = 0; i < f.size(); ++i) {
        const double lo = i > 0 ? std::sqrt(f[i - 1] * f[i]) : f[i];
        const double hi = i + 1 < f.size() ? std::sqrt(f[i] * f[i + 1]) : f[i];
        double power = 0.0;
        int count = 0;
        for (std::size_t k = 10; k < s.offsetHz.size(); ++k) {
            if (s.offsetHz[k] >= lo && s.offsetHz[k] < hi) {
                power += std::pow(10.0, s.dbcHz[k] / 10.0);
                ++count;
            }
        }
        if (count > 0)
            curve.dbcHz[i] = 10.0 * std::log10(power / count);
    }
    simulated_ = std::move(curve);
    simulatedLine_ = "Simulated (Welch, " + std::to_string(s.averages) +
                     " averages, 90 % of bins " + "within +-" + G(s.halfWidthDb) + " dB): " +
                     G(IntegratedPhaseRms(s, 10.0 * s.binHz, engine.Setup().f1 / 10.0) *
                       (180.0 / 3.14159265358979323846)) +
                     " deg rms from " + G(10.0 * s.binHz) + " to " + G(engine.Setup().f1 / 10.0) +
                     " Hz";
    ShowFigures();
    update();
    return true;
}

void NoiseWindow::Open() {
    ShowAboveOwner(*this);
    CalculateNoise();
}

void NoiseWindow::Redraw() {
    CalculateNoise();
}

void NoiseWindow::CloseWindow() {
    hide();
}

void NoiseWindow::ShowHelp() {
    services_.help.ShowTopic("PhaseNoise");
}

QRect NoiseWindow::PrintSource() const {
    // The plot and the figures under it, left of the entries.
    return QRect(0, 0, Frac(0.64, width()), height());
}

Picture NoiseWindow::FiguresPicture() {
    // The plot through its own paint routine, and the figures as text under it.
    const QString figures = figuresMemo->toPlainText();
    const QRect memo = figuresMemo->geometry();
    return Picture{PrintSource().size(), [this, figures, memo](Canvas& c) {
                       PaintPlot(c);
                       const int line = c.TextHeight(QStringLiteral("Ag"));
                       int y = memo.top();
                       for (const QString& text : figures.split('\n')) {
                           c.TextOut(memo.left(), y, text);
                           y += line;
                       }
                   }};
}

void NoiseWindow::PrintPlot() {
    Printer& printer = services_.printer;
    if (!services_.dialogs.PrintDialog(printer))
        return;
    ReportPrintJob(services_, PrintFiledPage(PrintPage(), printer));
}

FiledPage NoiseWindow::PrintPage() {
    // The plot with its figures, and the inputs it was computed from, the band among them.
    FiledPage page;
    page.title = "Phase noise budget";
    page.about = {DescribeConfiguration(services_.params), PrintedWhenText()};
    page.picture = FiguresPicture();
    page.lines.push_back("Inputs:");
    for (std::size_t i = 0; i < kEntryCount; ++i)
        page.lines.push_back("  " + labels[i]->text().toStdString() + ": " +
                             edits[i]->text().toStdString());
    return page;
}

void NoiseWindow::ExportPlot() {
    ExportSources sources;
    sources.dialogCaption = QStringLiteral("Export Phase Noise");
    sources.presetName = QStringLiteral("noise.png");
    sources.picture = FiguresPicture();
    if (data_) {
        sources.csv = [a = &*data_](std::ostream& out) {
            WriteNoiseCsv(out, *a);
            return static_cast<bool>(out);
        };
    }
    sources.paramsFile = services_.paramsFile;
    RunExport(services_.dialogs, sources);
}

void NoiseWindow::PaintPlot(Canvas& canvas) {
    if (data_ && simulated_) {
        // The run's curve as one more curve of the plot, with its key.
        NoiseAnalysis shown = *data_;
        shown.contributors.push_back(*simulated_);
        PaintNoise(canvas, shown, plot_, palette().color(QPalette::Button));
    } else if (data_)
        PaintNoise(canvas, *data_, plot_, palette().color(QPalette::Button));
    else
        PaintNoiseNote(canvas, plot_, note_);
}

void NoiseWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    Canvas canvas(painter);
    PaintPlot(canvas);
}

// ---- The charge-pump loop ----

void NoiseWindow::ShowLoopKind(bool chargePump) {
    if (chargePump == chargePumpShown_)
        return;
    chargePumpShown_ = chargePump;
    // The detector's floor and the op-amp's noise mean other things on each loop: each keeps
    // its own texts, and the captions and tips say which is asked for.
    const std::size_t swapped[] = {kPdFloor, kOpAmp};
    // The charge-pump loop's first texts: a good pump of today (the flat and flicker figures).
    const char* const chargePumpInitial[] = {"-220", "-260"};
    for (std::size_t k = 0; k < 2; ++k) {
        QLineEdit* e = edits[swapped[k]];
        const QString shown = e->text();
        QString next = otherKindTexts_[k];
        if (next.isEmpty())
            next =
                QString::fromLatin1(chargePump ? chargePumpInitial[k] : kRows[swapped[k]].initial);
        e->setText(next);
        otherKindTexts_[k] = shown;
    }
    labels[kPdFloor]->setText(chargePump ? QStringLiteral("PD FOM (dBc/Hz)")
                                         : QString::fromLatin1(kRows[kPdFloor].label));
    labels[kOpAmp]->setText(chargePump ? QStringLiteral("PD 1/f (dBc/Hz)")
                                       : QString::fromLatin1(kRows[kOpAmp].label));
    edits[kPdFloor]->setToolTip(
        chargePump ? QStringLiteral("The detector and pump's floor figure of merit L_norm, dBc/Hz "
                                    "at 1 Hz comparison frequency (-250 to 50); in band at the "
                                    "output L_norm + 10 log fPFD + 20 log N")
                   : QString());
    edits[kOpAmp]->setToolTip(
        chargePump ? QStringLiteral("The detector and pump's flicker figure of merit L_1/f, dBc/Hz "
                                    "at 1 Hz offset of a 1 Hz carrier (-400 to 50); at the output "
                                    "L_1/f + 20 log fout - 10 log f")
                   : QString());
    data_.reset();
    note_ = QStringLiteral("No plot: correct the entries and press Redraw");
    figuresMemo->clear();
}

bool NoiseWindow::CalculateChargePumpNoise(const ChargePumpRecord& r, const NoiseSources& checked) {
    const std::array<double, kEntryCount>& v = lastValues_;
    ChargePumpNoiseSources src;
    src.pfdFloorDbc = v[kPdFloor];
    src.pfdFlickerDbc = v[kOpAmp];
    src.temperatureK = v[kTemperature];
    const double ref = v[kRef];
    src.reference = [ref](double) { return ref; };
    const LeesonVco vco{v[kVcoLevel], v[kVcoOffset], v[kVcoCorner], v[kVcoFloor]};
    src.vco = [vco](double f) { return LeesonLevelAt(vco, f); };
    if (auto why = CheckChargePumpNoiseSources(src)) {
        const std::size_t entry = why->find("flicker") != std::string::npos       ? kOpAmp
                                  : why->find("temperature") != std::string::npos ? kTemperature
                                                                                  : kPdFloor;
        Refuse(entry, *why);
        return false;
    }
    // The budget of the designed parts, as `noise` gives it.
    const ChargePumpDesign d = DesignChargePump(r.settings);
    if (!d.ok) {
        services_.dialogs.MessageBox(QString::fromStdString("No design: " + d.error),
                                     QString::fromLatin1(kAppTitle));
        return false;
    }
    NoiseAnalysis a = AnalyseChargePumpNoise(d.parts, r.settings, src, checked.range, checked.band);
    if (!a.ok) {
        services_.dialogs.MessageBox(QString::fromStdString(a.error),
                                     QString::fromLatin1(kAppTitle));
        update();
        return false;
    }
    data_ = std::move(a);
    filterNote_.clear();
    note_.clear();
    ShowFigures();
    update();
    return true;
}

}  // namespace pw
