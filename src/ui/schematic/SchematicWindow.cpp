#include "ui/schematic/SchematicWindow.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/design/LoopFlags.h"
#include "core/params/FileReplace.h"
#include "core/params/NumberFormat.h"
#include "core/params/OutputPath.h"
#include "core/schematic/BuiltLoopText.h"
#include "core/schematic/Components.h"
#include "core/schematic/FilterNetlist.h"
#include "core/schematic/SpiceNetlist.h"
#include "paint/Canvas.h"
#include "paint/DataFiles.h"
#include "paint/DesignReport.h"
#include "paint/SchematicPaint.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/OwnedWindow.h"
#include "platform/Printer.h"
#include "ui/common/EditEntry.h"
#include "ui/common/EntryReading.h"
#include "ui/common/EntryTips.h"
#include "ui/common/Guard.h"
#include "ui/common/PictureExport.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowKeys.h"
#include "ui/common/WindowPrint.h"
#include "ui/schematic/ToleranceHistogramWidget.h"

namespace pw {

namespace {
// The spread table's three rows under its header: the least height the buttons leave it.
constexpr int kSpreadLeastHeight = 56;
}  // namespace

namespace {

const QString kBlankValue = QString::fromLatin1(kBlankValueText);

// Bins of the phase-margin histogram.
constexpr int kHistogramBins = 20;

QString Figure(double v) {
    return std::isfinite(v) ? QString::fromStdString(FormatGeneral(v, 4))
                            : QStringLiteral("not finite");
}

}  // namespace

QRect SchematicDrawRect(int clientWidth, int clientHeight, int captionHeight) {
    return SchematicDrawRect(clientWidth, clientHeight, captionHeight,
                             Frac(kToleranceRowTop, clientHeight));
}

QRect SchematicDrawRect(int clientWidth, int clientHeight, int captionHeight, int rowTop) {
    // The bottom edge is a fraction of the width, which keeps the drawing's aspect whatever the
    // height of the window.
    const int left = Frac(0.1, clientWidth);
    const int top = Frac(0.1, clientHeight);
    QRect r(left, top, Frac(0.6, clientWidth) - left, Frac(0.47, clientWidth) - top);
    // A window made wide and low, or an as-built table that needs the room, would push the
    // drawing and its caption under the tolerance row (the as-built table and the buttons are
    // below it): there the room decides and the width follows, keeping the aspect.
    const int room = rowTop - kCaptionGap - 2 - captionHeight - top;
    if (r.height() > room && r.height() > 0) {
        const int h = std::max(1, room);
        const double scale = static_cast<double>(h) / r.height();
        r.setSize(QSize(std::max(1, static_cast<int>(r.width() * scale)), h));
    }
    return r;
}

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
    BuildShortcuts();
    KeepAboveOwner(*this);
    // Both capacitor entries get their tips: the list of an order-5 loop names C4 as well.
    LoopConfig withC4;
    withC4.order = 5;
    SetEntryTips(this, SchemaEntries(withC4), SchemaEntryRules());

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

    asBuiltTable = new QTableWidget(0, 4, this);
    asBuiltTable->setObjectName("asBuiltTable");
    asBuiltTable->setFont(ui::FormFont());
    asBuiltTable->setHorizontalHeaderLabels({"As built", "designed", "as built", "deviation"});
    asBuiltTable->verticalHeader()->setVisible(false);
    asBuiltTable->verticalHeader()->setDefaultSectionSize(16);
    asBuiltTable->horizontalHeader()->setStretchLastSection(true);
    asBuiltTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    asBuiltTable->setVisible(false);
    asBuiltNote = ui::MakeLabel(this, "asBuiltNote", QString::fromStdString(AsBuiltThresholdText()),
                                ui::FormFont());
    asBuiltNote->setVisible(false);

    BuildToleranceControls();

    ButtonSchemaHelp = ui::MakeButton(this, "ButtonSchemaHelp", "Help");
    ButtonSchemaPrint = ui::MakeButton(this, "ButtonSchemaPrint", "Print");
    ButtonSchemaCalculate = ui::MakeButton(this, "ButtonSchemaCalculate", "Calculate");
    ButtonSchemaDone = ui::MakeButton(this, "ButtonSchemaDone", "Done");
    exportButton = ui::MakeButton(this, "exportButton", "Export...");
}

void SchematicWindow::Layout() {
    // The position places the window's frame, as the main window's metrics are frame values;
    // the size is the window's own area, from which the controls are placed.
    const QRect area = WorkAreaBelowToolBar(services_);
    move(area.topLeft());
    resize(area.size());
    reference_ = area.size();
    setMinimumSize(Frac(0.9, reference_.width()), Frac(0.9, reference_.height()));
    LayoutControls();
}

void SchematicWindow::LayoutControls() {
    // The drawing grows and shrinks with the window's own size. The value boxes and the
    // buttons keep the size they have at the default size and the default's distance from the
    // right edge; the boxes stay below the top, the buttons at their fraction of the height.
    // At the default size this is the proportional layout; the minimum keeps the drawing off
    // the boxes and the boxes off the buttons.
    const int cw = width();
    const int ch = height();
    const int rw = reference_.isEmpty() ? cw : reference_.width();
    const int rh = reference_.isEmpty() ? ch : reference_.height();
    auto box = [&](QWidget* c, double left, double top, double w, double h) {
        c->setGeometry(cw - (rw - Frac(left, rw)), Frac(top, rh), Frac(w, rw), Frac(h, rh));
    };

    box(section1Box, 0.65, 0.05, 0.3, 0.35);
    box(section2Box, 0.65, 0.42, 0.3, 0.35);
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

    // The tolerance row stands at its fraction of the height, or higher where the as-built
    // table needs the room for all its rows; the drawing ends above it.
    drawRect_ = SchematicDrawRect(
        cw, ch, QFontMetrics(captionFont_).height(),
        std::min(Frac(kToleranceRowTop, ch),
                 AsBuiltTableBottom() - AsBuiltTableHeight() - 6 - Frac(0.035, ch)));
    LayoutLowerPart();
}

int SchematicWindow::AsBuiltTableHeight() const {
    return asBuiltTable->horizontalHeader()->sizeHint().height() +
           asBuiltTable->rowCount() * asBuiltTable->verticalHeader()->defaultSectionSize() +
           2 * asBuiltTable->frameWidth() + 2;
}

int SchematicWindow::AsBuiltTableBottom() const {
    return height() - 4 - (QFontMetrics(asBuiltNote->font()).height() + 2);
}

void SchematicWindow::LayoutLowerPart() {
    // Under the sections, right-aligned as they are: Export, the spread (table and histogram)
    // left of it and the row of buttons below. Left of the buttons, under the drawing's
    // caption: the tolerance row, then the as-built table with its note. At the default size
    // everything stands at its fraction of the window; smaller, the buttons move down (never
    // past the window's edge) rather than onto the spread or the sections, and the left part
    // keeps left of the sections and of the buttons. The table takes the height of its rows
    // where there is room, pushing the tolerance row up to the caption before it scrolls.
    const int cw = width();
    const int ch = height();
    const int rw = reference_.isEmpty() ? cw : reference_.width();
    const int rh = reference_.isEmpty() ? ch : reference_.height();
    const int gap = 6;
    auto fromRight = [&](double left) { return cw - (rw - Frac(left, rw)); };
    const int sectionLeft = fromRight(0.65);
    const int sectionBottom = Frac(0.42, rh) + Frac(0.35, rh);
    const int buttonHeight = Frac(0.05, rh);
    const int bandTop = std::max(Frac(0.774, ch), sectionBottom + 4);
    const int buttonsTop =
        std::min(std::max(Frac(0.86, ch), bandTop + kSpreadLeastHeight + 4), ch - 4 - buttonHeight);
    const int bandBottom = std::min(bandTop + Frac(0.084, rh), buttonsTop - 2);
    const struct {
        QWidget* button;
        double left;
    } row[] = {{ButtonSchemaHelp, 0.5},
               {ButtonSchemaPrint, 0.62},
               {ButtonSchemaCalculate, 0.74},
               {ButtonSchemaDone, 0.86}};
    for (const auto& b : row)
        b.button->setGeometry(fromRight(b.left), buttonsTop, Frac(0.1, rw), buttonHeight);
    const int exportTop = std::max(Frac(0.79, ch), sectionBottom + 4);
    exportButton->setGeometry(fromRight(0.86), exportTop, Frac(0.1, rw),
                              std::min(buttonHeight, buttonsTop - 4 - exportTop));
    spreadTable->setGeometry(fromRight(0.5), bandTop, Frac(0.245, rw), bandBottom - bandTop);
    spreadHistogram->setGeometry(fromRight(0.755), bandTop, Frac(0.095, rw), bandBottom - bandTop);

    // The tolerance row: its fractions of the width, squeezed to end left of the sections.
    const int left = Frac(0.05, cw);
    const int rowEnd = std::min(Frac(0.64, cw), sectionLeft - gap);
    const double squeeze =
        std::min(1.0, static_cast<double>(rowEnd - left) / (Frac(0.64, cw) - left));
    auto rowX = [&](double f) {
        return left + static_cast<int>(std::floor((Frac(f, cw) - left) * squeeze));
    };
    const int rowHeight = Frac(0.035, ch);
    const int noteHeight = QFontMetrics(asBuiltNote->font()).height() + 2;
    const int tableBottom = AsBuiltTableBottom();
    const int captionBottom = drawRect_.top() + drawRect_.height() + 2 +
                              QFontMetrics(captionFont_).height() + kCaptionGap;
    const int needed = AsBuiltTableHeight();
    const int rowTop = std::clamp(tableBottom - needed - gap - rowHeight, captionBottom,
                                  std::max(captionBottom, Frac(kToleranceRowTop, ch)));
    const struct {
        QWidget* w;
        double left, width;
    } tolerance[] = {
        {resistorToleranceLabel, 0.05, 0.045},
        {resistorToleranceEdit, 0.095, 0.04},
        {capacitorToleranceLabel, 0.145, 0.045},
        {capacitorToleranceEdit, 0.19, 0.04},
        {drawsLabel, 0.24, 0.04},
        {drawsEdit, 0.28, 0.06},
        {seedLabel, 0.35, 0.035},
        {seedEdit, 0.385, 0.06},
        {spreadButton, 0.455, 0.07},
        {spiceButton, 0.535, 0.105},
    };
    for (const auto& t : tolerance)
        t.w->setGeometry(rowX(t.left), rowTop, rowX(t.left + t.width) - rowX(t.left), rowHeight);
    const int tableTop = rowTop + rowHeight + gap;
    const int tableRight = fromRight(0.5) - gap;
    asBuiltTable->setGeometry(left, tableTop, tableRight - left,
                              std::max(1, std::min(needed, tableBottom - tableTop)));
    asBuiltNote->setGeometry(left, asBuiltTable->geometry().bottom() + 2, tableRight - left,
                             noteHeight);
}

void SchematicWindow::BuildToleranceControls() {
    const QFont font = ui::FormFont();
    resistorToleranceLabel = ui::MakeLabel(this, "resistorToleranceLabel", "R tol %", font);
    resistorToleranceEdit = ui::MakeEdit(this, "resistorToleranceEdit");
    capacitorToleranceLabel = ui::MakeLabel(this, "capacitorToleranceLabel", "C tol %", font);
    capacitorToleranceEdit = ui::MakeEdit(this, "capacitorToleranceEdit");
    drawsLabel = ui::MakeLabel(this, "drawsLabel", "Draws", font);
    drawsEdit = ui::MakeEdit(this, "drawsEdit");
    seedLabel = ui::MakeLabel(this, "seedLabel", "Seed", font);
    seedEdit = ui::MakeEdit(this, "seedEdit");
    // The defaults of the core's settings; the entries live in the window only.
    const ToleranceSettings defaults;
    resistorToleranceEdit->setText(
        QString::fromStdString(FormatGeneral(defaults.resistorPercent, 6)));
    capacitorToleranceEdit->setText(
        QString::fromStdString(FormatGeneral(defaults.capacitorPercent, 6)));
    drawsEdit->setText(QString::number(defaults.draws));
    seedEdit->setText(QString::number(defaults.seed));
    // Their tips name what the core's settings check accepts.
    resistorToleranceEdit->setToolTip(QStringLiteral(
        "R tol (%): the resistors' tolerance, each part drawn uniformly within +-tol; from 0 to "
        "below 100"));
    capacitorToleranceEdit->setToolTip(QStringLiteral(
        "C tol (%): the capacitors' tolerance, each part drawn uniformly within +-tol; from 0 to "
        "below 100"));
    drawsEdit->setToolTip(QStringLiteral("Draws: the number of Monte Carlo draws, from 1 to %1")
                              .arg(kMaxToleranceDraws));
    seedEdit->setToolTip(QStringLiteral(
        "Seed: the start of the draws; the same seed gives the same draws, a whole number from 0 "
        "to 2147483647"));
    spreadButton = ui::MakeButton(this, "spreadButton", "Spread");
    spiceButton = ui::MakeButton(this, "spiceButton", "SPICE netlist...");

    spreadTable = new QTableWidget(0, 4, this);
    spreadTable->setObjectName("spreadTable");
    spreadTable->setFont(font);
    spreadTable->setHorizontalHeaderLabels({"", "min", "median", "max"});
    spreadTable->verticalHeader()->setVisible(false);
    spreadTable->verticalHeader()->setMinimumSectionSize(13);
    spreadTable->verticalHeader()->setDefaultSectionSize(13);
    spreadTable->horizontalHeader()->setFixedHeight(15);
    // Four columns that share the width: no scroll bars in a table of three rows.
    spreadTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    spreadTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    spreadTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    spreadTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    spreadTable->setToolTip(
        "min and max: over every corner of the tolerance box and every Monte Carlo draw; "
        "median: of the draws");
    spreadTable->setVisible(false);
    spreadHistogram = new ToleranceHistogramWidget(this);
    spreadHistogram->setVisible(false);
}

void SchematicWindow::BuildShortcuts() {
    // Escape leaves as Done does (its checks included); Ctrl+P prints and F1 opens help as the
    // Print and Help buttons do; Return in an entry calculates with it.
    AddLeaveAndPrintKeys(
        *this, services_.dialogs, "SchemaEscapeShortcut", "SchemaPrintShortcut",
        [this] { ButtonSchemaDoneClick(); }, [this] { ButtonSchemaPrintClick(); });
    OnHelpKey(this, "SchemaHelpShortcut", services_.dialogs, [this] { ButtonSchemaHelpClick(); });
    SetDefaultButton(*this, *ButtonSchemaCalculate);
}

void SchematicWindow::ConnectHandlers() {
    Dialogs& d = services_.dialogs;
    OnClicked(ButtonSchemaCalculate, this, d, [this] { ButtonSchemaCalculateClick(); });
    OnClicked(ButtonSchemaPrint, this, d, [this] { ButtonSchemaPrintClick(); });
    OnClicked(ButtonSchemaHelp, this, d, [this] { ButtonSchemaHelpClick(); });
    OnClicked(ButtonSchemaDone, this, d, [this] { ButtonSchemaDoneClick(); });
    OnClicked(exportButton, this, d, [this] { ExportDrawing(); });
    OnClicked(spreadButton, this, d, [this] { SpreadAgain(); });
    OnClicked(spiceButton, this, d, [this] { WriteSpiceNetlist(); });
}

void SchematicWindow::Open() {
    ShowAboveOwner(*this);
    ShowSchematic();
}

void SchematicWindow::ShowSchematic() {
    if (std::optional<ChargePumpRecord> cp = ChargePumpLoopNow()) {
        ShowChargePumpSchematic(*cp);
        return;
    }
    chargePump_.reset();
    chargePumpBuilt_.reset();
    chargePumpSpread_.reset();
    asBuiltNote->setText(QString::fromStdString(AsBuiltThresholdText()));
    for (QLabel* v : {stSchemaR1Val, stSchemaR2Val, stSchemaR4Val, stSchemaR5Val, stSchemaC2Val,
                      stSchemaC3Val, stSchemaC5Val}) {
        v->setText(kBlankValue);
    }
    drawing_ = std::make_unique<Metafile>();
    asBuilt_.reset();
    asBuiltTable->setRowCount(0);
    asBuiltTable->setVisible(false);
    asBuiltNote->setVisible(false);
    ClearSpread();
    if (onAsBuiltChanged_)
        onAsBuiltChanged_(asBuilt_);

    const SchematicLayout choice = SchematicFor(currentConfig_());
    section1Box->setVisible(choice.section1);
    section2Box->setVisible(choice.section2);
    stSchemaC2->setVisible(choice.c2Row);
    stSchemaC2Val->setVisible(choice.c2Row);
    stSchemaC3->setVisible(choice.c3Row);
    stSchemaC3Val->setVisible(choice.c3Row);
    captionText_ = QString::fromLatin1(choice.caption);
    loadError_.clear();

    // The caption and rows are already right; a drawing that cannot be read only leaves the
    // picture empty, with the reason in it.
    if (choice.drawingFile)
        LoadDrawing(QString::fromLatin1(choice.drawingFile));
    update();
}

void SchematicWindow::LoadDrawing(const QString& name) {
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
    // The charge-pump loop is designed afresh from its stored settings (the voltage loops'
    // design dialog and entries have no part in it).
    if (std::optional<ChargePumpRecord> cp = ChargePumpLoopNow()) {
        ShowChargePumpSchematic(*cp);
        return;
    }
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
    ShowAsBuilt(r, c1, SchematicFor(c).section2 ? c4 : 0.0f);
    asBuiltConfig_ = c;
    asBuiltPoles_ = currentPoles_();
    if (onAsBuiltChanged_)
        onAsBuiltChanged_(asBuilt_);
    // The spread of the old parts no longer holds; the new one follows from the entries.
    ClearSpread();
    if (asBuilt_)
        CalculateSpread();
}

bool SchematicWindow::ReadToleranceEntries(ToleranceSettings& settings) {
    // Window-only entries: read with the entry routines into slots of their own, never into
    // the record, so they are not stored.
    char text[kParamTextSize] = {};
    float r = 0, c = 0;
    std::uint32_t draws = 0, seed = 0;
    Dialogs& d = services_.dialogs;
    if (GetEditFloat(resistorToleranceEdit, r, text, d) ||
        GetEditFloat(capacitorToleranceEdit, c, text, d) ||
        GetEditUnsigned(drawsEdit, draws, text, d) || GetEditUnsigned(seedEdit, seed, text, d)) {
        return true;
    }
    // The unsigned entry routine takes a signed 32-bit number and keeps its bits, so a negative
    // text arrives above INT32_MAX: for the draws that is a count below one, for the seed it
    // would be a silent change of what the user typed.
    constexpr std::uint32_t kSignedMax = 2147483647u;
    if (seed > kSignedMax) {
        services_.dialogs.MessageBox("The seed must be a whole number from 0 to 2147483647",
                                     QString::fromLatin1(kIllegalEntryCaption));
        FocusAndSelectAll(seedEdit);
        return true;
    }
    ToleranceSettings s;
    s.resistorPercent = r;
    s.capacitorPercent = c;
    s.draws = draws > kSignedMax ? 0 : draws;
    s.seed = seed;
    if (const std::optional<std::string> why = CheckToleranceSettings(s)) {
        services_.dialogs.MessageBox(QString::fromStdString(*why),
                                     QString::fromLatin1(kIllegalEntryCaption));
        // The edit the sentence is about: a tolerance, else the draws.
        QLineEdit* focus = !(r >= 0.0f && r < 100.0f)   ? resistorToleranceEdit
                           : !(c >= 0.0f && c < 100.0f) ? capacitorToleranceEdit
                                                        : drawsEdit;
        FocusAndSelectAll(focus);
        return true;
    }
    settings = s;
    return false;
}

void SchematicWindow::CalculateSpread() {
    ToleranceSettings settings;
    if (ReadToleranceEntries(settings))
        return;
    ToleranceResult t = AnalyseTolerances(services_.params, asBuiltConfig_, asBuiltPoles_,
                                          asBuilt_->parts, settings);
    if (!t.ok) {
        services_.dialogs.MessageBox(QString::fromStdString(t.error),
                                     QString::fromLatin1(kAppTitle));
        return;
    }
    spread_ = std::move(t);
    spreadSettings_ = settings;
    ShowSpread();
}

void SchematicWindow::SpreadAgain() {
    if (chargePump_) {
        CalculateChargePumpSpread();
        return;
    }
    if (!asBuilt_) {
        services_.dialogs.MessageBox(
            "Press Calculate first: the spread is that of the parts it finds",
            QString::fromLatin1(kAppTitle));
        return;
    }
    CalculateSpread();
}

void SchematicWindow::ClearSpread() {
    spread_.reset();
    spreadSettings_.reset();
    spreadTable->setRowCount(0);
    spreadTable->setVisible(false);
    spreadHistogram->SetView({});
    spreadHistogram->setVisible(false);
}

void SchematicWindow::ShowSpread() {
    const ToleranceResult& t = *spread_;
    struct Row {
        const char* name;
        const FigureSpread* f;
    };
    const Row rows[3] = {{"f3db (Hz)", &t.f3db}, {"PM (deg)", &t.phaseMargin}, {"zeta", &t.zeta}};
    spreadTable->setRowCount(3);
    for (int i = 0; i < 3; ++i) {
        const FigureSpread& f = *rows[i].f;
        // The corners are the worst case, but a figure need not be monotonic in every part: the
        // extremes are taken over the corners and the draws together.
        const QString texts[4] = {rows[i].name, Figure(std::min(f.cornerMin, f.min)),
                                  Figure(f.median), Figure(std::max(f.cornerMax, f.max))};
        for (int col = 0; col < 4; ++col)
            spreadTable->setItem(i, col, new QTableWidgetItem(texts[col]));
    }
    spreadTable->setVisible(true);

    ToleranceHistogramView v;
    v.counts = Histogram(t.phaseMargins, t.phaseMargin.min, t.phaseMargin.max, kHistogramBins);
    const std::uint32_t good = t.draws - t.failedDraws;
    v.title = good == t.draws ? QStringLiteral("PM, %1 draws").arg(t.draws)
                              : QStringLiteral("PM, %1 of %2").arg(good).arg(t.draws);
    v.lowText = Figure(t.phaseMargin.min);
    v.highText = Figure(t.phaseMargin.max);
    spreadHistogram->SetView(std::move(v));
    spreadHistogram->setVisible(true);
}

void SchematicWindow::WriteSpiceNetlist() {
    if (chargePump_) {
        WriteChargePumpNetlist();
        return;
    }
    Dialogs& d = services_.dialogs;
    const QString caption = QString::fromLatin1(kAppTitle);
    if (!asBuilt_) {
        d.MessageBox("Press Calculate first: the netlist is written with the parts it finds",
                     caption);
        return;
    }
    const std::optional<FilterNetlist> net = BuildFilterNetlist(asBuiltConfig_, asBuilt_->parts);
    if (!net) {
        d.MessageBox("This loop has no filter circuit to write", caption);
        return;
    }
    SaveNetlist(SpiceNetlistText(*net, SchematicFor(asBuiltConfig_).caption,
                                 SpiceBenchFor(services_.params)));
}

void SchematicWindow::SaveNetlist(const std::string& text) {
    Dialogs& d = services_.dialogs;
    const QString caption = QString::fromLatin1(kAppTitle);
    const QString name =
        d.SaveFileName("SPICE netlist", "filter.cir", "SPICE netlist (*.cir);;All files (*)");
    if (name.isEmpty())
        return;  // cancelled
    const std::filesystem::path path(name.toStdString());
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        d.MessageBox(name + " is a folder; give a file name", caption);
        return;
    }
    if (IsParamsFile(path, services_.paramsFile)) {
        d.MessageBox(ParamsFileTargetText(name), caption);
        return;
    }
    const ReplaceResult r = ReplaceFile(path, [&](std::ostream& out) {
        out << text;
        return static_cast<bool>(out);
    });
    if (r.outcome != ReplaceOutcome::Replaced) {
        d.MessageBox(
            "The netlist could not be written to " + name + ": " + QString::fromStdString(r.error),
            caption);
    }
}

void SchematicWindow::ShowAsBuilt(const ComponentsResult& r, float c1, float c4) {
    asBuilt_.reset();
    asBuiltTable->setRowCount(0);
    // Values without a part (their fields say why) build no loop: the table stays hidden.
    const std::optional<BuiltParts> parts = BuiltPartsOf(r, c1, c4);
    if (parts) {
        AsBuiltReport report =
            CompareAsBuilt(services_.params, currentConfig_(), currentPoles_(), *parts);
        if (report.ok)
            asBuilt_ = std::move(report);
    }
    asBuiltTable->setVisible(asBuilt_.has_value());
    asBuiltNote->setVisible(asBuilt_.has_value());
    if (!asBuilt_)
        return;
    asBuiltTable->setRowCount(static_cast<int>(asBuilt_->rows.size()));
    int i = 0;
    for (const AsBuiltRow& row : asBuilt_->rows) {
        const QString unit = row.unit.empty() ? QString() : " " + QString::fromStdString(row.unit);
        const QString dev =
            std::isfinite(row.deviation)
                ? QString::asprintf(row.deviationInDegrees ? "%+.2f deg" : "%+.2f %%",
                                    row.deviation)
                : QStringLiteral("not finite");
        const QString texts[4] = {QString::fromStdString(row.name),
                                  QString::fromStdString(FormatGeneral(row.designed, 6)) + unit,
                                  QString::fromStdString(FormatGeneral(row.built, 6)) + unit, dev};
        for (int col = 0; col < 4; ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            if (row.beyond) {
                // Beyond its threshold: the row stands out.
                QFont bold = asBuiltTable->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setForeground(Qt::red);
            }
            asBuiltTable->setItem(i, col, item);
        }
        ++i;
    }
    // The table takes the height of its rows (the drawing may give way to it).
    LayoutControls();
    update();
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
    ReportPrintJob(services_, PrintFiledPage(PrintPage(), printer));
}

FiledPage SchematicWindow::PrintPage() {
    FiledPage page;
    page.title = "Schematic: " + captionText_.toStdString();
    page.about = {DescribeConfiguration(services_.params), PrintedWhenText()};
    const QRect source = PictureSource();
    page.picture = Picture{source.size(), [this](Canvas& c) { PaintPicture(c); }};
    page.paintAt = [this](Canvas& c, double scale) { PaintPicture(c, scale); };
    // What the window shows under the drawing, in the text components prints.
    if (asBuilt_)
        page.lines = ReportLines(AsBuiltTableText(*asBuilt_));
    if (asBuilt_ && spread_ && spreadSettings_)
        for (const std::string& l : ReportLines(ToleranceSpreadText(*spreadSettings_, *spread_)))
            page.lines.push_back(l);
    return page;
}

QRect SchematicWindow::PictureSource() const {
    const int cw = width();
    const int ch = height();
    const int left = Frac(0.05, cw);
    const int top = Frac(0.05, ch);
    // The sections end at 0.95 W and 0.77 H: a margin past them keeps their border whole.
    return QRect(left, top, Frac(0.97, cw) - left, Frac(0.8, ch) - top);
}

void SchematicWindow::PaintPicture(Canvas& canvas, double scale) {
    // On paper the values and designators are written at 8.5 points at the least, whatever
    // the picture is scaled by to fit the page; on screen and in exports as the window shows
    // them.
    const int paperPixels =
        scale < 1.0 ? static_cast<int>(std::ceil(8.5 * kPictureDpi / 72.0 / scale)) : 0;
    auto forPaper = [paperPixels](QFont f) {
        if (paperPixels > 0 && f.pixelSize() > 0 && f.pixelSize() < paperPixels)
            f.setPixelSize(paperPixels);
        return f;
    };
    const QRect source = PictureSource();
    canvas.SetBrush(Qt::white);
    canvas.FillRect(QRect(QPoint(0, 0), source.size()));
    QPainter& painter = canvas.Painter();
    painter.save();
    painter.translate(-source.topLeft());
    PaintSchematicDrawing(canvas, {drawing_.get(), drawRect_, loadError_, ui::FormFont(),
                                   captionFont_, captionText_, std::nullopt});
    // The charge-pump loop's values are the drawing's caption; it has no sections.
    if (chargePump_) {
        painter.restore();
        return;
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
        canvas.SetFont(forPaper(label->font()));
        canvas.TextOut(at.x(), at.y(), label->text());
        const QString shown =
            QString::fromStdString(row.value + (row.unit.empty() ? "" : " ") + row.unit);
        const QPoint valueAt = label->parentWidget()->mapTo(
            this, QPoint(Frac(0.35, label->parentWidget()->width()), label->y()));
        canvas.SetFont(forPaper(ui::FormFont()));
        canvas.TextOut(valueAt.x(), valueAt.y(), shown);
    }
    painter.restore();
}

std::vector<ComponentRow> SchematicWindow::ComponentRows() const {
    if (chargePump_)
        return ChargePumpComponentRows();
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

void SchematicWindow::ExportDrawing() {
    ExportSources sources;
    sources.dialogCaption = QStringLiteral("Export Schematic");
    sources.presetName = QStringLiteral("schematic.png");
    sources.picture = Picture{PictureSource().size(), [this](Canvas& c) { PaintPicture(c); }};
    const std::vector<ComponentRow> rows = ComponentRows();
    sources.csv = [rows](std::ostream& out) {
        WriteComponentCsv(out, rows);
        return true;
    };
    sources.paramsFile = services_.paramsFile;
    RunExport(services_.dialogs, sources);
}

void SchematicWindow::FormPaint(Canvas& canvas) {
    PaintSchematicDrawing(canvas, {drawing_.get(), drawRect_, loadError_, ui::FormFont(),
                                   captionFont_, captionText_, palette().color(QPalette::Button)});
}

void SchematicWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
    update();
}

void SchematicWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    Canvas canvas(painter);
    FormPaint(canvas);
}

}  // namespace pw
