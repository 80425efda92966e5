#include "ui/bode/BodeWindow.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

#include <algorithm>

#include "core/bode/BodeCsv.h"
#include "core/design/DesignSummary.h"
#include "core/design/LoopFlags.h"
#include "paint/BodePaint.h"
#include "paint/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/OwnedWindow.h"
#include "platform/Printer.h"
#include "ui/bode/BodeCursor.h"
#include "ui/common/EditEntry.h"
#include "ui/common/EntryReading.h"
#include "ui/common/EntryTips.h"
#include "ui/common/Guard.h"
#include "ui/common/PictureExport.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowKeys.h"
#include "ui/common/WindowPrint.h"

namespace pw {

namespace {
constexpr const char* kIllegalEntry = "Illegal entry";
}  // namespace

BodeWindow::BodeWindow(AppServices& services, std::function<LoopModel()> currentModel,
                       std::function<LoopConfig()> currentConfig,
                       std::function<PoleChoice()> currentPoles, QWidget* parent)
    : QWidget(parent, kOwnedWindowFlags),
      services_(services),
      currentModel_(std::move(currentModel)),
      currentConfig_(std::move(currentConfig)),
      currentPoles_(std::move(currentPoles)) {
    setObjectName("Form4");
    setWindowTitle("Bode Plot");
    setFont(ui::FormFont());
    setAutoFillBackground(true);
    BuildControls();
    Layout();
    ConnectHandlers();
    BuildShortcuts();
    BuildCursorReadout();
    KeepAboveOwner(*this);
    SetEntryTips(this, BodeEntries(), BodeEntryRules());
    const PLLParams& p = services_.params;
    EditBodefMin->setText(QString::fromLatin1(p.ParamTexts[SlotBodefMin]));
    EditBodefMax->setText(QString::fromLatin1(p.ParamTexts[SlotBodefMax]));
    EditBodeNumPoints->setText(QString::fromLatin1(p.ParamTexts[SlotBodeNumPoints]));
}

BodeWindow::~BodeWindow() = default;

void BodeWindow::BuildControls() {
    const QFont label = ui::ArialBold(13);
    stBodefMin = ui::MakeLabel(this, "stBodefMin", "fmin (Hz)", label);
    EditBodefMin = ui::MakeEdit(this, "EditBodefMin");
    stBodefMax = ui::MakeLabel(this, "stBodefMax", "fmax (Hz)", label);
    EditBodefMax = ui::MakeEdit(this, "EditBodefMax");
    stBodeNumPoints = ui::MakeLabel(this, "stBodeNumPoints", "Pts/Dec", label);
    EditBodeNumPoints = ui::MakeEdit(this, "EditBodeNumPoints");
    ButtonBodeHelp = ui::MakeButton(this, "ButtonBodeHelp", "Help");
    ButtonBodeRedraw = ui::MakeButton(this, "ButtonBodeRedraw", "Redraw");
    ButtonBodePrint = ui::MakeButton(this, "ButtonBodePrint", "Print");
    ButtonBodeDone = ui::MakeButton(this, "ButtonBodeDone", "Done");
    exportButton = ui::MakeButton(this, "exportButton", "Export...");
    configMemo = ui::MakeMemo(this, "Memo1");
    frequencyMemo = ui::MakeMemo(this, "Memo2");
    BuildAsBuiltControls();
}

void BodeWindow::BuildAsBuiltControls() {
    asBuiltCheck = new QCheckBox("As built", this);
    asBuiltCheck->setObjectName("asBuiltCheck");
    asBuiltCheck->setFont(ui::ArialBold(13));
    SetAsBuilt(std::nullopt);
}

void BodeWindow::Layout() {
    // The position places the window's frame, as the main window's metrics are frame values;
    // the size is the window's own area, from which the controls are placed.
    const QRect area = WorkAreaBelowToolBar(services_);
    move(area.topLeft());
    resize(area.size());
    reference_ = area.size();
    setMinimumSize(Frac(0.85, reference_.width()), Frac(0.8, reference_.height()));
    LayoutControls();
}

void BodeWindow::LayoutControls() {
    // The plot fills its part of the window's own size. The column of entries and buttons keeps
    // the size it has at the default size and the default's distance from the right edge, its
    // rows at their fractions of the height; the memos keep their height under the plot. At
    // the default size this is the proportional layout; below 80 % of its width the plot would
    // reach the column, below 80 % of its height the rows each other, hence the minimum.
    const int rw = reference_.isEmpty() ? width() : reference_.width();
    const int rh = reference_.isEmpty() ? height() : reference_.height();
    const int w = width();
    const int h = height();
    auto column = [&](QWidget* c, double left, double top, double cw, double ch) {
        c->setGeometry(w - (rw - Frac(left, rw)), Frac(top, h), Frac(cw, rw), Frac(ch, rh));
    };
    // The labels reach up to their edits: at 0.05 W their bold captions would be cut.
    column(stBodefMin, 0.8, 0.05, 0.07, 0.08);
    column(EditBodefMin, 0.87, 0.05, 0.08, 0.08);
    column(stBodefMax, 0.8, 0.15, 0.07, 0.08);
    column(EditBodefMax, 0.87, 0.15, 0.08, 0.08);
    column(stBodeNumPoints, 0.8, 0.25, 0.07, 0.08);
    column(EditBodeNumPoints, 0.87, 0.25, 0.08, 0.08);
    column(ButtonBodeHelp, 0.8, 0.4, 0.1, 0.04);
    column(ButtonBodeRedraw, 0.8, 0.5, 0.1, 0.04);
    column(ButtonBodePrint, 0.8, 0.6, 0.1, 0.04);
    column(exportButton, 0.8, 0.7, 0.1, 0.04);
    column(ButtonBodeDone, 0.8, 0.8, 0.1, 0.04);
    // Under the entries, above Help: the column's lower places belong to the buttons.
    column(asBuiltCheck, 0.8, 0.34, 0.15, 0.04);
    configMemo->setGeometry(Frac(0.05, w), Frac(0.8, h), Frac(0.3, w), Frac(0.12, rh));
    frequencyMemo->setGeometry(Frac(0.4, w), Frac(0.8, h), Frac(0.3, w), Frac(0.12, rh));
    plot_ = BodePlotRectFor(w, h);
}

void BodeWindow::BuildShortcuts() {
    // Escape leaves as Done does (its checks included); Ctrl+P prints and F1 opens help as the
    // Print and Help buttons do; Return in an entry redraws with it.
    AddLeaveAndPrintKeys(
        *this, services_.dialogs, "BodeEscapeShortcut", "BodePrintShortcut",
        [this] { ButtonBodeDoneClick(); }, [this] { ButtonBodePrintClick(); });
    OnHelpKey(this, "BodeHelpShortcut", services_.dialogs, [this] { ButtonBodeHelpClick(); });
    SetDefaultButton(*this, *ButtonBodeRedraw);
    // Tab goes down the column as it is drawn: the entries, "As built" under them, then the
    // buttons; the memos under the plot come last.
    QWidget* const chain[] = {EditBodefMin,   EditBodefMax,     EditBodeNumPoints, asBuiltCheck,
                              ButtonBodeHelp, ButtonBodeRedraw, ButtonBodePrint,   exportButton,
                              ButtonBodeDone, configMemo,       frequencyMemo};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void BodeWindow::ConnectHandlers() {
    Dialogs& d = services_.dialogs;
    OnClicked(ButtonBodeHelp, this, d, [this] { ButtonBodeHelpClick(); });
    OnClicked(ButtonBodeRedraw, this, d, [this] { ButtonBodeRedrawClick(); });
    OnClicked(ButtonBodePrint, this, d, [this] { ButtonBodePrintClick(); });
    OnClicked(ButtonBodeDone, this, d, [this] { ButtonBodeDoneClick(); });
    OnClicked(exportButton, this, d, [this] { ExportPlot(); });
    // toggled, not clicked: a check from code draws the overlay as a click does.
    QObject::connect(asBuiltCheck, &QCheckBox::toggled, this,
                     Guarded(d, [this] { ApplyAsBuiltCheck(); }));
}

void BodeWindow::SetAsBuilt(std::optional<AsBuiltReport> report) {
    asBuilt_ = std::move(report);
    // The charge-pump loop is always built: its parts are rounded to the record's series.
    asBuiltCheck->setEnabled(asBuilt_.has_value() || chargePump_.has_value());
    asBuiltCheck->setToolTip(
        chargePump_ ? QStringLiteral("Overlay the loop built from the parts rounded to the "
                                     "preferred-number series (dashed)")
        : asBuilt_  ? QStringLiteral("Overlay the loop built from the schematic's parts (dashed)")
                    : QStringLiteral("Press Calculate in the schematic window first: the loop as "
                                      "built comes from its parts"));
    ComputeAsBuilt();
    update();
}

void BodeWindow::ApplyAsBuiltCheck() {
    ComputeAsBuilt();
    update();
}

void BodeWindow::ComputeAsBuilt() {
    asBuiltData_.reset();
    if (chargePump_) {
        ComputeChargePumpAsBuilt();
        return;
    }
    const std::optional<BodeRange>& range = calculator_.LastValidRange();
    if (!asBuilt_ || !asBuiltCheck->isChecked() || !range || !calculator_.Data())
        return;
    // The record with the built filter's constants, evaluated as the design is, over the range
    // of the plot: the same frequencies, so that the two curves compare point by point.
    const LoopConfig c = currentConfig_();
    const LoopModel m = LoadLoopModel(BuiltRecord(services_.params, asBuilt_->filter), c);
    BodeComputation built = ComputeBode(m, c, asBuilt_->filter.poles, *range);
    if (built.ok)
        asBuiltData_ = std::move(built.data);
}

bool BodeWindow::ReadBodeEntries() {
    return ReadEntries(this, BodeEntries(), services_.params, services_.dialogs);
}

bool BodeWindow::CheckBodeEntries(std::uint32_t& errorNumber) {
    const std::optional<BodeEntryRule> rule = pw::CheckBodeEntries(services_.params);
    errorNumber = rule ? rule->code : 0;
    if (rule)
        lastRule_ = rule;
    return rule.has_value();
}

void BodeWindow::ShowBodeEntryError(std::uint32_t errorNumber) {
    if (!lastRule_ || lastRule_->code != errorNumber)
        return;
    services_.dialogs.MessageBox(QString::fromLatin1(lastRule_->message),
                                 QString::fromLatin1(kIllegalEntry));
    if (QLineEdit* e = FindEntryEdit(this, lastRule_->focus))
        FocusAndSelectAll(e);
}

void BodeWindow::Open() {
    ShowAboveOwner(*this);
    CalculateBode();
}

void BodeWindow::CalculateBode() {
    const bool read = !ReadBodeEntries();
    if (services_.chargePumpLoop) {
        if (std::optional<ChargePumpRecord> cp = services_.chargePumpLoop()) {
            CalculateChargePumpBode(*cp, read);
            return;
        }
    }
    if (chargePump_) {
        // Back on a voltage loop: its own computation and the schematic's overlay again.
        chargePump_.reset();
        chargePumpData_.reset();
        chargePumpBode_.reset();
        SetAsBuilt(asBuilt_);
    }
    const BodeCalculator::Outcome out = calculator_.Calculate(
        read, services_.params, currentModel_(), currentConfig_(), currentPoles_());
    if (out.entryError) {
        BodeError = out.entryError->code;
        lastRule_ = out.entryError;
        ShowBodeEntryError(BodeError);
    }
    ComputeAsBuilt();
    if (out.computed) {
        note_.clear();
    } else if (!calculator_.Data()) {
        // Nothing valid has ever been entered: there is no range to fall back on.
        note_ = QStringLiteral("No plot: correct the entries and press Redraw");
    }
    // A range that passed the rules but cannot be computed (too many points) is explained;
    // without any valid range the entry routine or the rule has spoken and the note stands.
    if (!out.computed && !out.error.empty() && !out.entryError && read &&
        calculator_.LastValidRange()) {
        services_.dialogs.MessageBox(QString::fromStdString(out.error),
                                     QString::fromLatin1(kAppTitle));
    }
    update();
}

void BodeWindow::ButtonBodeDoneClick() {
    if (ReadBodeEntries())
        return;
    if (CheckBodeEntries(BodeError)) {
        ShowBodeEntryError(BodeError);
        return;
    }
    hide();
}

void BodeWindow::ButtonBodeRedrawClick() {
    if (ReadBodeEntries())
        return;
    if (CheckBodeEntries(BodeError)) {
        ShowBodeEntryError(BodeError);
        return;
    }
    CalculateBode();
}

void BodeWindow::ButtonBodeHelpClick() {
    services_.help.ShowTopic("BodeDiagram");
}

QRect BodeWindow::PrintSource() const {
    // The part left of the column of controls, over the full height.
    return QRect(0, 0, static_cast<int>(0.79f * static_cast<float>(width())), height());
}

void BodeWindow::ButtonBodePrintClick() {
    Printer& printer = services_.printer;
    if (!services_.dialogs.PrintDialog(printer))
        return;
    // A page that says what it shows and of which loop; the plot with its summaries.
    FiledPage page;
    page.title = "Bode plot: open and closed loop";
    page.about = {DescribeConfiguration(services_.params), PrintedWhenText()};
    page.picture = Picture{PictureSize(), [this](Canvas& c) { PaintPicture(c); }};
    ReportPrintJob(services_, PrintFiledPage(page, printer));
}

QSize BodeWindow::PictureSize() const {
    // Down to the memos' frames and no further: below them the window has only its grey.
    const QRect source = PrintSource();
    const int bottom =
        std::max(configMemo->geometry().bottom(), frequencyMemo->geometry().bottom());
    return QSize(source.width(), std::min(source.height(), bottom + 3));
}

void BodeWindow::PaintPicture(Canvas& canvas) {
    const QSize size = PictureSize();
    canvas.SetBrush(Qt::white);
    canvas.FillRect(QRect(QPoint(0, 0), size));
    // The grid labels on white, as on paper; the curves and grid as on screen.
    const BodePaintSettings settings{plot_, Qt::white};
    if (const BodeData* d = Data()) {
        PaintBode(canvas, *d, settings);
    } else if (!note_.isEmpty()) {
        PaintBodeNote(canvas, settings, note_);
    }
    // The summaries as text where their memos stand, framed and clipped to the memos' boxes.
    const std::array<std::string, 2> texts = SummaryTexts();
    const QPlainTextEdit* memos[] = {configMemo, frequencyMemo};
    canvas.SetFont(ui::FormFont());
    canvas.SetFontColor(Qt::black);
    canvas.SetBrushClear();
    for (int i = 0; i < 2; ++i) {
        const QRect box = memos[i]->geometry().intersected(QRect(QPoint(0, 0), size));
        // The memo's box as a thin frame, as the screen shows it.
        canvas.SetPen(kBodeGridColor, 1);
        canvas.Rectangle(box);
        const ClipTo clip(canvas, box);
        QString text = QString::fromStdString(texts[i]);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        int y = box.top() + 2;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            canvas.TextOut(box.left() + 4, y, line);
            y += canvas.TextHeight(QStringLiteral("Xg"));
        }
    }
}

void BodeWindow::ExportPlot() {
    const BodeData* d = Data();
    ExportSources sources;
    sources.dialogCaption = QStringLiteral("Export Bode Plot");
    sources.presetName = QStringLiteral("bode.png");
    sources.picture = Picture{PictureSize(), [this](Canvas& c) { PaintPicture(c); }};
    if (chargePump_) {
        ExportChargePumpCsv(sources);
    } else if (d) {
        sources.csv = [d](std::ostream& out) {
            WriteBodeCsv(out, *d);
            return true;
        };
    }
    sources.paramsFile = services_.paramsFile;
    RunExport(services_.dialogs, sources);
}

std::array<std::string, 2> BodeWindow::SummaryTexts() const {
    if (chargePump_)
        return ChargePumpSummaryTexts();
    const LoopConfig c = currentConfig_();
    return {ConfigSummaryText(services_.params, c), FrequencySummaryText(services_.params, c)};
}

void BodeWindow::FillMemos() {
    const std::array<std::string, 2> texts = SummaryTexts();
    const QString m1 = QString::fromStdString(texts[0]);
    const QString m2 = QString::fromStdString(texts[1]);
    // Only a changed text is set again: setting a memo repaints it.
    if (configMemo->property("summary").toString() != m1) {
        ui::SetMemoText(configMemo, m1.toStdString());
        configMemo->setProperty("summary", m1);
    }
    if (frequencyMemo->property("summary").toString() != m2) {
        ui::SetMemoText(frequencyMemo, m2.toStdString());
        frequencyMemo->setProperty("summary", m2);
    }
}

void BodeWindow::FormPaint(Canvas& canvas) {
    const BodePaintSettings settings{plot_, palette().color(QPalette::Button), AsBuiltData()};
    if (const BodeData* d = Data()) {
        PaintBode(canvas, *d, settings);
        if (asBuiltData_)
            PaintBodeOverlay(canvas, *d, *asBuiltData_, settings);
        if (hairlineX_)
            PaintBodeHairline(canvas, plot_, *hairlineX_);
    } else if (!note_.isEmpty()) {
        PaintBodeNote(canvas, settings, note_);
    }
}

void BodeWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void BodeWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    FillMemos();
    QPainter painter(this);
    Canvas canvas(painter);
    FormPaint(canvas);
}

// ---- The cursor readout over the panes ----

void BodeWindow::BuildCursorReadout() {
    cursorReadout = new QLabel(this);
    cursorReadout->setObjectName("cursorReadout");
    cursorReadout->setAutoFillBackground(true);
    cursorReadout->setAttribute(Qt::WA_TransparentForMouseEvents);
    cursorReadout->hide();
    setMouseTracking(true);
}

void BodeWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    ShowCursorReadout(at.x(), at.y());
    QWidget::mouseMoveEvent(event);
}

void BodeWindow::leaveEvent(QEvent* event) {
    ShowCursorReadout(-1, -1);
    QWidget::leaveEvent(event);
}

// Over either pane of a computation the readout sits in the magnitude pane's top-right
// corner (the titles and the colour key take the left one).
void BodeWindow::ShowCursorReadout(int x, int y) {
    const BodePlotRect& r = plot_;
    const BodeData* d = Data();
    const bool over = x >= r.PlotLeft && x <= r.PlotRight && y >= r.PlotTop && y <= r.PlotBottom;
    const BodeReading b = over && d ? ReadBodeAtColumn(*d, r, x) : BodeReading{};
    const std::optional<int> line = b.valid ? std::optional<int>(x) : std::nullopt;
    if (line != hairlineX_) {
        hairlineX_ = line;
        update();
    }
    if (!b.valid) {
        cursorReadout->hide();
        return;
    }
    cursorReadout->setText(QString::fromStdString(BodeReadoutText(b)));
    cursorReadout->adjustSize();
    cursorReadout->move(r.PlotRight - 4 - cursorReadout->width(), r.PlotTop + 4);
    cursorReadout->show();
    cursorReadout->raise();
}

}  // namespace pw
