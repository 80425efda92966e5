#include "ui/bode/BodeWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/design/DesignSummary.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/OwnedWindow.h"
#include "platform/Printer.h"
#include "ui/bode/BodeCursor.h"
#include "ui/bode/BodePaint.h"
#include "ui/common/EditEntry.h"
#include "ui/common/EntryReading.h"
#include "ui/common/Guard.h"
#include "ui/common/Widgets.h"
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
    BuildCursorReadout();
    KeepAboveOwner(*this);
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
    configMemo = ui::MakeMemo(this, "Memo1");
    frequencyMemo = ui::MakeMemo(this, "Memo2");
}

void BodeWindow::Layout() {
    // The position places the window's frame, as the main window's metrics are frame values;
    // the size is the window's own area, from which the controls are placed.
    const QRect area = WorkAreaBelowToolBar(services_);
    move(area.topLeft());
    resize(area.size());
    // The labels reach up to their edits: at 0.05 W their bold captions would be cut.
    ui::Place(stBodefMin, 0.8, 0.05, 0.07, 0.08);
    ui::Place(EditBodefMin, 0.87, 0.05, 0.08, 0.08);
    ui::Place(stBodefMax, 0.8, 0.15, 0.07, 0.08);
    ui::Place(EditBodefMax, 0.87, 0.15, 0.08, 0.08);
    ui::Place(stBodeNumPoints, 0.8, 0.25, 0.07, 0.08);
    ui::Place(EditBodeNumPoints, 0.87, 0.25, 0.08, 0.08);
    ui::Place(ButtonBodeHelp, 0.8, 0.4, 0.1, 0.04);
    ui::Place(ButtonBodeRedraw, 0.8, 0.5, 0.1, 0.04);
    ui::Place(ButtonBodePrint, 0.8, 0.6, 0.1, 0.04);
    ui::Place(ButtonBodeDone, 0.8, 0.8, 0.1, 0.04);
    ui::Place(configMemo, 0.05, 0.8, 0.3, 0.12);
    ui::Place(frequencyMemo, 0.4, 0.8, 0.3, 0.12);
    plot_ = BodePlotRectFor(width(), height());
}

void BodeWindow::ConnectHandlers() {
    Dialogs& d = services_.dialogs;
    OnClicked(ButtonBodeHelp, this, d, [this] { ButtonBodeHelpClick(); });
    OnClicked(ButtonBodeRedraw, this, d, [this] { ButtonBodeRedrawClick(); });
    OnClicked(ButtonBodePrint, this, d, [this] { ButtonBodePrintClick(); });
    OnClicked(ButtonBodeDone, this, d, [this] { ButtonBodeDoneClick(); });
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
    const BodeCalculator::Outcome out = calculator_.Calculate(
        read, services_.params, currentModel_(), currentConfig_(), currentPoles_());
    if (out.entryError) {
        BodeError = out.entryError->code;
        lastRule_ = out.entryError;
        ShowBodeEntryError(BodeError);
    }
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
    const float sw = 0.79f * static_cast<float>(width());
    const float sh = static_cast<float>(height());
    const QRectF target = PrintTargetFloat(sw, sh, printer.PageWidth(), printer.PageHeight());
    const QString error = PrintWindowRegion(this, PrintSource(), target, printer);
    ReportPrintJob(services_.dialogs, printer, error);
}

void BodeWindow::FillMemos() {
    const LoopConfig c = currentConfig_();
    const QString m1 = QString::fromStdString(ConfigSummaryText(services_.params, c));
    const QString m2 = QString::fromStdString(FrequencySummaryText(services_.params, c));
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
    const BodePaintSettings settings{plot_, palette().color(QPalette::Button)};
    if (const BodeData* d = calculator_.Data()) {
        PaintBode(canvas, *d, settings);
        if (hairlineX_)
            PaintBodeHairline(canvas, plot_, *hairlineX_);
    } else if (!note_.isEmpty()) {
        PaintBodeNote(canvas, settings, note_);
    }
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
    BodeCursorReadout = new QLabel(this);
    BodeCursorReadout->setObjectName("BodeCursorReadout");
    BodeCursorReadout->setAutoFillBackground(true);
    BodeCursorReadout->setAttribute(Qt::WA_TransparentForMouseEvents);
    BodeCursorReadout->hide();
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
    const BodeData* d = calculator_.Data();
    const bool over = x >= r.PlotLeft && x <= r.PlotRight && y >= r.PlotTop && y <= r.PlotBottom;
    const BodeReading b = over && d ? ReadBodeAtColumn(*d, r, x) : BodeReading{};
    const std::optional<int> line = b.valid ? std::optional<int>(x) : std::nullopt;
    if (line != hairlineX_) {
        hairlineX_ = line;
        update();
    }
    if (!b.valid) {
        BodeCursorReadout->hide();
        return;
    }
    BodeCursorReadout->setText(QString::fromStdString(BodeReadoutText(b)));
    BodeCursorReadout->adjustSize();
    BodeCursorReadout->move(r.PlotRight - 4 - BodeCursorReadout->width(), r.PlotTop + 4);
    BodeCursorReadout->show();
    BodeCursorReadout->raise();
}

}  // namespace pw
