#include "ui/schematic/SchematicWindow.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>

#include <cmath>

#include "core/schematic/Components.h"
#include "platform/Canvas.h"
#include "platform/DataFiles.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/OwnedWindow.h"
#include "platform/Printer.h"
#include "ui/common/EditEntry.h"
#include "ui/common/EntryReading.h"
#include "ui/common/Guard.h"
#include "ui/common/PictureExport.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowPrint.h"

namespace pw {

namespace {

const QString kBlankValue = QString::fromLatin1(kBlankValueText);

}  // namespace

SchematicWindow::SchematicWindow(AppServices& services, std::function<LoopConfig()> currentConfig,
                                 std::function<PoleChoice()> currentPoles, QWidget* parent)
    : QWidget(parent, kOwnedWindowFlags),
      services_(services),
      currentConfig_(std::move(currentConfig)),
      currentPoles_(std::move(currentPoles)) {
    setObjectName("Form5");
    setWindowTitle("Schematic");
    setFont(ui::FormFont());
    setAutoFillBackground(true);
    captionFont_ = QFont("Arial Black");
    captionFont_.setPointSize(12);
    BuildControls();
    Layout();
    ConnectHandlers();
    KeepAboveOwner(*this);

    const PLLParams& p = services_.params;
    EditSchemaC1Val->setText(QString::fromLatin1(p.ParamTexts[SlotC1Val]));
    EditSchemaC4Val->setText(QString::fromLatin1(p.ParamTexts[SlotC4Val]));
    // An index outside the list selects nothing; "Calculate" then asks for a unit.
    auto select = [](QListWidget* list, int index) {
        list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
        if (index < 0 || index >= list->count())
            list->clearSelection();
    };
    select(lbSchemaC1Unit, p.C1Unit);
    select(lbSchemaC4Unit, p.C4Unit);
}

SchematicWindow::~SchematicWindow() = default;

void SchematicWindow::BuildControls() {
    const QFont rowFont = ui::ArialBold(13);
    section1Box = ui::MakeGroup(this, "gbFilterSection1");
    section2Box = ui::MakeGroup(this, "gbFilterSection2");

    auto value = [](QWidget* parent, const char* name) {
        auto* v = new QLabel(kBlankValue, parent);
        v->setObjectName(name);
        v->setFrameShape(QFrame::Panel);
        v->setFrameShadow(QFrame::Sunken);
        v->setFont(ui::FormFont());
        return v;
    };
    auto units = [](QWidget* parent, const char* name) {
        auto* l = new QListWidget(parent);
        l->setObjectName(name);
        l->setFont(ui::ArialBold(11));
        l->addItems({"F", "mF", "uF", "nF", "pF"});
        return l;
    };

    QWidget* g1 = section1Box;
    stSchemaC1 = ui::MakeLabel(g1, "stSchemaC1", "C1", rowFont);
    EditSchemaC1Val = ui::MakeEdit(g1, "EditSchemaC1Val");
    lbSchemaC1Unit = units(g1, "lbSchemaC1Unit");
    stSchemaC2 = ui::MakeLabel(g1, "stSchemaC2", "C2", rowFont);
    stSchemaC2Val = value(g1, "stSchemaC2Val");
    stSchemaC3 = ui::MakeLabel(g1, "stSchemaC3", "C3", rowFont);
    stSchemaC3Val = value(g1, "stSchemaC3Val");
    stSchemaR1 = ui::MakeLabel(g1, "stSchemaR1", "R1", rowFont);
    stSchemaR1Val = value(g1, "stSchemaR1Val");
    stSchemaR2 = ui::MakeLabel(g1, "stSchemaR2", "R2", rowFont);
    stSchemaR2Val = value(g1, "stSchemaR2Val");

    QWidget* g2 = section2Box;
    stSchemaC4 = ui::MakeLabel(g2, "stSchemaC4", "C4", rowFont);
    EditSchemaC4Val = ui::MakeEdit(g2, "EditSchemaC4Val");
    lbSchemaC4Unit = units(g2, "lbSchemaC4Unit");
    stSchemaC5 = ui::MakeLabel(g2, "stSchemaC5", "C5", rowFont);
    stSchemaC5Val = value(g2, "stSchemaC5Val");
    stSchemaR4 = ui::MakeLabel(g2, "stSchemaR4", "R4", rowFont);
    stSchemaR4Val = value(g2, "stSchemaR4Val");
    stSchemaR5 = ui::MakeLabel(g2, "stSchemaR5", "R5", rowFont);
    stSchemaR5Val = value(g2, "stSchemaR5Val");

    ButtonSchemaHelp = ui::MakeButton(this, "ButtonSchemaHelp", "Help");
    ButtonSchemaPrint = ui::MakeButton(this, "ButtonSchemaPrint", "Print");
    ButtonSchemaCalculate = ui::MakeButton(this, "ButtonSchemaCalculate", "Calculate");
    ButtonSchemaDone = ui::MakeButton(this, "ButtonSchemaDone", "Done");
    ButtonSchemaExport = ui::MakeButton(this, "ButtonSchemaExport", "Export...");
}

void SchematicWindow::Layout() {
    // The position places the window's frame, as the main window's metrics are frame values;
    // the size is the window's own area, from which the controls are placed.
    const QRect area = WorkAreaBelowToolBar(services_);
    move(area.topLeft());
    resize(area.size());
    const int cw = width();
    const int ch = height();

    ui::Place(section1Box, 0.65, 0.05, 0.3, 0.35);
    ui::Place(section2Box, 0.65, 0.42, 0.3, 0.35);
    auto row = [](QWidget* label, QWidget* field, double top) {
        ui::Place(label, 0.05, top, 0.25, 0.1);
        ui::Place(field, 0.35, top, 0.25, 0.1);
    };
    row(stSchemaC1, EditSchemaC1Val, 0.05);
    row(stSchemaC2, stSchemaC2Val, 0.4);
    row(stSchemaC3, stSchemaC3Val, 0.55);
    row(stSchemaR1, stSchemaR1Val, 0.7);
    row(stSchemaR2, stSchemaR2Val, 0.85);
    row(stSchemaC4, EditSchemaC4Val, 0.05);
    row(stSchemaC5, stSchemaC5Val, 0.4);
    row(stSchemaR4, stSchemaR4Val, 0.55);
    row(stSchemaR5, stSchemaR5Val, 0.7);
    ui::Place(lbSchemaC1Unit, 0.65, 0.05, 0.25, 0.3);
    ui::Place(lbSchemaC4Unit, 0.65, 0.05, 0.25, 0.3);

    ui::Place(ButtonSchemaHelp, 0.5, 0.86, 0.1, 0.05);
    ui::Place(ButtonSchemaPrint, 0.62, 0.86, 0.1, 0.05);
    ui::Place(ButtonSchemaCalculate, 0.74, 0.86, 0.1, 0.05);
    ui::Place(ButtonSchemaDone, 0.86, 0.86, 0.1, 0.05);
    ui::Place(ButtonSchemaExport, 0.38, 0.86, 0.1, 0.05);

    // The bottom edge is a fraction of the width, which keeps the drawing's aspect whatever the
    // height of the screen.
    const int left = Frac(0.1, cw);
    const int top = Frac(0.1, ch);
    drawRect_ = QRect(left, top, Frac(0.6, cw) - left, Frac(0.47, cw) - top);
}

void SchematicWindow::ConnectHandlers() {
    Dialogs& d = services_.dialogs;
    OnClicked(ButtonSchemaCalculate, this, d, [this] { ButtonSchemaCalculateClick(); });
    OnClicked(ButtonSchemaPrint, this, d, [this] { ButtonSchemaPrintClick(); });
    OnClicked(ButtonSchemaHelp, this, d, [this] { ButtonSchemaHelpClick(); });
    OnClicked(ButtonSchemaDone, this, d, [this] { ButtonSchemaDoneClick(); });
    OnClicked(ButtonSchemaExport, this, d, [this] { ButtonSchemaExportClick(); });
}

void SchematicWindow::Open() {
    ShowAboveOwner(*this);
    ShowSchematic();
}

void SchematicWindow::ShowSchematic() {
    for (QLabel* v : {stSchemaR1Val, stSchemaR2Val, stSchemaR4Val, stSchemaR5Val, stSchemaC2Val,
                      stSchemaC3Val, stSchemaC5Val}) {
        v->setText(kBlankValue);
    }
    drawing_ = std::make_unique<Metafile>();

    const SchematicLayout choice = SchematicFor(currentConfig_());
    section1Box->setVisible(choice.section1);
    section2Box->setVisible(choice.section2);
    stSchemaC2->setVisible(choice.c2Row);
    stSchemaC2Val->setVisible(choice.c2Row);
    stSchemaC3->setVisible(choice.c3Row);
    stSchemaC3Val->setVisible(choice.c3Row);
    captionText_ = QString::fromLatin1(choice.caption);
    loadError_.clear();

    if (choice.drawingFile) {
        // The caption and rows are already right; a drawing that cannot be read only leaves
        // the picture empty, with the reason in it.
        const QString name = QString::fromLatin1(choice.drawingFile);
        const QString path = FindDataFile(name);
        if (path.isEmpty()) {
            loadError_ = QStringLiteral("The drawing %1 was not found").arg(name);
        } else {
            MetafileLoadResult r = Metafile::Load(path);
            if (r) {
                *drawing_ = std::move(r.metafile);
            } else {
                loadError_ = r.error;
            }
        }
        if (!loadError_.isEmpty()) {
            services_.dialogs.MessageBox(loadError_, QString::fromLatin1(kAppTitle));
        }
    }
    update();
}

int SchematicWindow::UnitIndex(const QListWidget* list) {
    // A list without a selection has no unit (index -1).
    return list->selectedItems().isEmpty() ? -1 : list->currentRow();
}

bool SchematicWindow::ReadSchemaEntries() {
    return ReadEntries(this, SchemaEntries(currentConfig_()), services_.params, services_.dialogs);
}

bool SchematicWindow::CheckSchemaEntries(int& errorNumber) {
    lastRule_ = pw::CheckSchemaEntries(services_.params, currentConfig_(),
                                       UnitIndex(lbSchemaC1Unit), UnitIndex(lbSchemaC4Unit));
    errorNumber = lastRule_ ? static_cast<int>(lastRule_->code) : 0;
    return lastRule_.has_value();
}

void SchematicWindow::ShowSchemaEntryError(int errorNumber) {
    if (!lastRule_ || static_cast<int>(lastRule_->code) != errorNumber)
        return;
    services_.dialogs.MessageBox(QString::fromLatin1(lastRule_->message),
                                 QString::fromLatin1(kIllegalEntryCaption));
    QWidget* focus = findChild<QWidget*>(QString::fromLatin1(lastRule_->focus));
    if (auto* e = qobject_cast<QLineEdit*>(focus)) {
        FocusAndSelectAll(e);
    } else if (focus) {
        focus->setFocus(Qt::OtherFocusReason);
    }
}

void SchematicWindow::CalculateSchematic() {
    // The parts come from the record: the design as the dialog shows it now goes there first.
    if (takeDesign_ && !takeDesign_())
        return;
    if (ReadSchemaEntries())
        return;
    if (CheckSchemaEntries(SchemaError)) {
        ShowSchemaEntryError(SchemaError);
        return;
    }
    const PLLParams& p = services_.params;
    const LoopConfig c = currentConfig_();
    const float c1 = CapacitorFarads(p.C1Val, UnitIndex(lbSchemaC1Unit)).value_or(0.0f);
    const float c4 = CapacitorFarads(p.C4Val, UnitIndex(lbSchemaC4Unit)).value_or(0.0f);
    const ComponentsResult r = CalculateComponents(p, c, currentPoles_(), c1, c4);
    for (const ComponentValue& v : r.values) {
        if (auto* field = findChild<QLabel*>(QString::fromLatin1(ComponentFieldName(v.field)))) {
            field->setText(QString::fromStdString(v.text));
        }
    }
}

void SchematicWindow::ButtonSchemaHelpClick() {
    services_.help.ShowTopic("Schematic");
}

void SchematicWindow::ButtonSchemaDoneClick() {
    hide();
}

void SchematicWindow::ButtonSchemaPrintClick() {
    Printer& printer = services_.printer;
    if (!services_.dialogs.PrintDialog(printer))
        return;
    const QRect source = PictureSource();
    const QRect target =
        PrintTargetInt(source.width(), source.height(), printer.PageWidth(), printer.PageHeight());
    const QString error = PrintPicture(
        Picture{source.size(), [this](Canvas& c) { PaintPicture(c); }}, target, printer);
    ReportPrintJob(services_.dialogs, printer, error);
}

QRect SchematicWindow::PictureSource() const {
    const int cw = width();
    const int ch = height();
    const int left = Frac(0.05, cw);
    const int top = Frac(0.05, ch);
    // The sections end at 0.95 W and 0.77 H: a margin past them keeps their border whole.
    return QRect(left, top, Frac(0.97, cw) - left, Frac(0.8, ch) - top);
}

void SchematicWindow::PaintPicture(Canvas& canvas) {
    const QRect source = PictureSource();
    canvas.SetBrush(Qt::white);
    canvas.FillRect(QRect(QPoint(0, 0), source.size()));
    QPainter& painter = canvas.Painter();
    painter.save();
    painter.translate(-source.topLeft());
    if (drawing_) {
        drawing_->Play(canvas, drawRect_);
        if (!loadError_.isEmpty()) {
            canvas.SetFont(ui::FormFont());
            canvas.SetFontColor(Qt::darkRed);
            canvas.SetBrushClear();
            canvas.TextOut(drawRect_.left() + 4, drawRect_.top() + 4, loadError_);
        }
        canvas.SetFont(captionFont_);
        canvas.SetFontColor(Qt::black);
        canvas.SetBrushClear();
        canvas.TextOut(drawRect_.left(), drawRect_.top() + drawRect_.height() + 2, captionText_);
    }
    // Each shown section as a frame with its rows: the designator where its label stands, the
    // value (with the unit chosen for C1 and C4) where its field stands.
    for (QGroupBox* box : {section1Box, section2Box}) {
        if (!box->isVisibleTo(this))
            continue;
        canvas.SetPen(Qt::black, 1);
        canvas.SetBrushClear();
        canvas.Rectangle(box->geometry());
    }
    canvas.SetFontColor(Qt::black);
    canvas.SetBrushClear();
    for (const ComponentRow& row : ComponentRows()) {
        const QLabel* label =
            findChild<QLabel*>(QStringLiteral("stSchema") + QString::fromStdString(row.designator));
        if (!label)
            continue;
        const QPoint at = label->mapTo(this, QPoint(0, 0));
        canvas.SetFont(label->font());
        canvas.TextOut(at.x(), at.y(), label->text());
        const QString shown =
            QString::fromStdString(row.value + (row.unit.empty() ? "" : " ") + row.unit);
        const QPoint valueAt = label->parentWidget()->mapTo(
            this, QPoint(Frac(0.35, label->parentWidget()->width()), label->y()));
        canvas.SetFont(ui::FormFont());
        canvas.TextOut(valueAt.x(), valueAt.y(), shown);
    }
    painter.restore();
}

std::vector<ComponentRow> SchematicWindow::ComponentRows() const {
    std::vector<ComponentRow> rows;
    auto unitOf = [](const QListWidget* list) {
        const QList<QListWidgetItem*> items = list->selectedItems();
        return items.isEmpty() ? std::string() : items.front()->text().toStdString();
    };
    auto typed = [&](QLabel* label, QLineEdit* edit, QListWidget* units) {
        if (label->isVisibleTo(this))
            rows.push_back(
                {label->text().toStdString(), edit->text().trimmed().toStdString(), unitOf(units)});
    };
    auto shown = [&](QLabel* label, QLabel* value) {
        if (label->isVisibleTo(this))
            rows.push_back(
                SplitComponentText(label->text().toStdString(), value->text().toStdString()));
    };
    typed(stSchemaC1, EditSchemaC1Val, lbSchemaC1Unit);
    shown(stSchemaC2, stSchemaC2Val);
    shown(stSchemaC3, stSchemaC3Val);
    shown(stSchemaR1, stSchemaR1Val);
    shown(stSchemaR2, stSchemaR2Val);
    typed(stSchemaC4, EditSchemaC4Val, lbSchemaC4Unit);
    shown(stSchemaC5, stSchemaC5Val);
    shown(stSchemaR4, stSchemaR4Val);
    shown(stSchemaR5, stSchemaR5Val);
    return rows;
}

void SchematicWindow::ButtonSchemaExportClick() {
    ExportSources sources;
    sources.dialogCaption = QStringLiteral("Export Schematic");
    sources.presetName = QStringLiteral("schematic.png");
    sources.picture = Picture{PictureSource().size(), [this](Canvas& c) { PaintPicture(c); }};
    const std::vector<ComponentRow> rows = ComponentRows();
    sources.csv = [rows](std::ostream& out) {
        WriteComponentCsv(out, rows);
        return true;
    };
    RunExport(services_.dialogs, sources);
}

void SchematicWindow::FormPaint(Canvas& canvas) {
    if (!drawing_)
        return;
    drawing_->Play(canvas, drawRect_);
    if (!loadError_.isEmpty()) {
        canvas.SetFont(ui::FormFont());
        canvas.SetFontColor(Qt::darkRed);
        canvas.SetBrushClear();
        canvas.TextOut(drawRect_.left() + 4, drawRect_.top() + 4, loadError_);
    }
    canvas.SetFont(captionFont_);
    canvas.SetFontColor(Qt::black);
    canvas.SetBrush(palette().color(QPalette::Button));
    canvas.TextOut(drawRect_.left(), drawRect_.top() + drawRect_.height() + 2, captionText_);
}

void SchematicWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    Canvas canvas(painter);
    FormPaint(canvas);
}

}  // namespace pw
