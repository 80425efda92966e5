#include "ui/noise/NoiseWindow.h"

#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include <cstdio>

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
    ui::Place(figuresMemo, 0.05, 0.72, 0.57, 0.25);
    plot_ =
        QRect(Frac(0.07, width()), Frac(0.03, height()), Frac(0.55, width()), Frac(0.62, height()));
}

void NoiseWindow::ConnectHandlers() {
    Dialogs& d = services_.dialogs;
    OnClicked(helpButton, this, d, [this] { ShowHelp(); });
    OnClicked(redrawButton, this, d, [this] { Redraw(); });
    OnClicked(printButton, this, d, [this] { PrintPlot(); });
    OnClicked(doneButton, this, d, [this] { CloseWindow(); });
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    help->setObjectName("helpShortcut");
    connect(help, &QShortcut::activated, this, Guarded(d, [this] { ShowHelp(); }));
}

void NoiseWindow::Refuse(std::size_t entry, const std::string& why) {
    QString text = QString::fromStdString(why);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    services_.dialogs.MessageBox(text, QString::fromLatin1(kIllegalEntry));
    FocusAndSelectAll(edits[entry]);
}

std::optional<NoiseEntryValues> NoiseWindow::ReadNoiseEntries() {
    std::array<double, kEntryCount> v{};
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        // The entry routine's text slot is a scratch buffer: these entries are not stored.
        char slot[kParamTextSize] = {};
        float value = 0.0f;
        if (GetEditFloat(edits[i], value, slot, services_.dialogs))
            return std::nullopt;
        v[i] = static_cast<double>(value);
    }
    NoiseEntryValues e;
    auto level = [&](std::size_t i, const char* what) {
        if (v[i] < kNoiseMinDbc || v[i] > kNoiseMaxDbc) {
            Refuse(i, std::string(what) + " must lie between " + G(kNoiseMinDbc) + " and " +
                          G(kNoiseMaxDbc) + " dBc/Hz");
            return false;
        }
        return true;
    };
    if (!level(kRef, "The reference level"))
        return std::nullopt;
    e.refDbc = v[kRef];
    if (!level(kVcoLevel, "The VCO level"))
        return std::nullopt;
    e.vco = {v[kVcoLevel], v[kVcoOffset], v[kVcoCorner], v[kVcoFloor]};
    if (const auto why = CheckLeeson(e.vco)) {
        const std::size_t at = why->find("offset") != std::string::npos   ? kVcoOffset
                               : why->find("corner") != std::string::npos ? kVcoCorner
                                                                          : kVcoFloor;
        Refuse(at, *why);
        return std::nullopt;
    }
    if (!level(kPdFloor, "The detector floor"))
        return std::nullopt;
    e.pdFloorDbc = v[kPdFloor];
    e.filter.opAmpNv = v[kOpAmp];
    e.filter.temperatureK = v[kTemperature];
    if (const auto why = CheckFilterNoiseSettings(e.filter)) {
        Refuse(why->find("temperature") != std::string::npos ? kTemperature : kOpAmp, *why);
        return std::nullopt;
    }
    e.range = {v[kFrom], v[kTo], kCurvePoints};
    if (const auto why = CheckNoiseRange(e.range)) {
        Refuse(v[kFrom] > 0.0 && v[kFrom] <= kNoiseMaxOffsetHz ? kTo : kFrom, *why);
        return std::nullopt;
    }
    e.band = {v[kBandFrom], v[kBandTo]};
    if (const auto why = CheckNoiseBand(e.band)) {
        Refuse(v[kBandFrom] > 0.0 && v[kBandFrom] <= kNoiseMaxOffsetHz ? kBandTo : kBandFrom, *why);
        return std::nullopt;
    }
    return e;
}

bool NoiseWindow::CalculateNoise() {
    const std::optional<NoiseEntryValues> e = ReadNoiseEntries();
    if (!e)
        return false;
    const LoopConfig c = currentConfig_();
    const LoopModel m = currentModel_();
    std::vector<NoiseContributor> cs;
    cs.push_back(InputReferredContributor("ref", [l = e->refDbc](double) { return l; }));
    cs.push_back(VcoContributor("vco", [v = e->vco](double f) { return LeesonLevelAt(v, f); }));
    cs.push_back(InputReferredContributor("pd", [l = e->pdFloorDbc](double) { return l; }));
    QString filterNote;
    const std::optional<BuiltParts> parts = builtParts_ ? builtParts_() : std::nullopt;
    if (c.category == LoopCategory::ADPLL || c.order == 1) {
        filterNote = QStringLiteral("none (no loop filter drawn)");
    } else if (!parts) {
        filterNote = QStringLiteral("left out: no parts yet (Schematic, Calculate gives them)");
    } else {
        std::string why;
        if (const auto net = FilterNoiseNetlist(c, *parts, why)) {
            const auto filter = FilterNoiseContributors(*net, m, e->filter);
            cs.insert(cs.end(), filter.begin(), filter.end());
        } else {
            filterNote = QString::fromStdString("left out: " + why +
                                                "; Calculate in the schematic window again");
        }
    }
    const double fRef = static_cast<double>(services_.params.LDPLLf0);
    NoiseAnalysis a = AnalysePhaseNoise(m, c, currentPoles_(), fRef, cs, e->range, e->band);
    if (!a.ok) {
        services_.dialogs.MessageBox(QString::fromStdString(a.error),
                                     QString::fromLatin1(kAppTitle));
        update();
        return false;
    }
    data_ = std::move(a);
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
    t += "\r\nLoop filter: " + (filterNote_.isEmpty()
                                    ? std::string("as built in the schematic window")
                                    : filterNote_.toStdString());
    ui::SetMemoText(figuresMemo, t);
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

void NoiseWindow::PrintPlot() {
    Printer& printer = services_.printer;
    if (!services_.dialogs.PrintDialog(printer))
        return;
    const QRect source = PrintSource();
    const QRectF target = PrintTargetFloat(source.width(), source.height(), printer.PageWidth(),
                                           printer.PageHeight());
    // The plot through its own paint routine, and the figures as text under it.
    const QString figures = figuresMemo->toPlainText();
    const QRect memo = figuresMemo->geometry();
    const Picture picture{source.size(), [this, figures, memo](Canvas& c) {
                              PaintPlot(c);
                              const int line = c.TextHeight(QStringLiteral("Ag"));
                              int y = memo.top();
                              for (const QString& text : figures.split('\n')) {
                                  c.TextOut(memo.left(), y, text);
                                  y += line;
                              }
                          }};
    const QString error = PrintPicture(picture, target, printer);
    ReportPrintJob(services_, error);
}

void NoiseWindow::PaintPlot(Canvas& canvas) {
    if (data_)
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

}  // namespace pw
