#pragma once

// The schematic window: the drawing of the configured loop filter with its caption, the user's
// capacitors C1 (and C4 for the filters with a second section) with their units, and the other
// component values after "Calculate". The picture can be printed.

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/chargepump/ChargePumpBuild.h"
#include "core/chargepump/ChargePumpFile.h"
#include "core/design/LoopConfig.h"
#include "core/schematic/AsBuilt.h"
#include "core/schematic/ComponentTable.h"
#include "core/schematic/Components.h"
#include "core/schematic/Tolerance.h"
#include "paint/Metafile.h"
#include "ui/common/AppServices.h"
#include "ui/common/WindowPrint.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace pw {

class Canvas;
class ToleranceHistogramWidget;

// Where the drawing goes in a window's own area of the given size: its aspect fixed by the
// width, lowered where a low window would put it (and its caption line of `captionHeight`)
// under the tolerance row, which stands kCaptionGap pixels under the caption at the least.
inline constexpr int kCaptionGap = 6;
// The tolerance row's place, as a fraction of the height, where nothing pushes it up.
inline constexpr double kToleranceRowTop = 0.735;
QRect SchematicDrawRect(int clientWidth, int clientHeight, int captionHeight);
// The same with the tolerance row at `rowTop` pixels.
QRect SchematicDrawRect(int clientWidth, int clientHeight, int captionHeight, int rowTop);

class SchematicWindow : public QWidget {
    Q_OBJECT

  public:
    // `currentConfig` reads the configuration dialog's radio buttons now; `currentPoles` the
    // design dialog's pole buttons now.
    SchematicWindow(AppServices& services, std::function<LoopConfig()> currentConfig,
                    std::function<PoleChoice()> currentPoles, QWidget* parent = nullptr);
    ~SchematicWindow() override;

    // Shows the window above the dialog with the drawing of the configuration of this moment.
    void Open();
    // Called before every calculation: takes the design the user sees into the record (the
    // design dialog reads and checks its shown entries); false stops the calculation.
    void SetTakeDesign(std::function<bool()> takeDesign) { takeDesign_ = std::move(takeDesign); }
    void ShowSchematic();
    bool ReadSchemaEntries();                   // true when an entry did not parse
    bool CheckSchemaEntries(int& errorNumber);  // true when a rule is broken
    void ShowSchemaEntryError(int errorNumber);
    void CalculateSchematic();

    void ButtonSchemaCalculateClick() { CalculateSchematic(); }
    void ButtonSchemaPrintClick();
    void ButtonSchemaHelpClick();
    void ButtonSchemaDoneClick();
    void ExportDrawing();

    // What is printed and exported: the drawing with its caption and, where the sections
    // stand, their parts and values as text, on white, without the entry controls; the region
    // from the drawing's margin to just past the sections' right border, drawn with its
    // top-left corner at the origin.
    QRect PictureSource() const;
    // `scale`: page pixels per picture pixel on a printed page, where the designators and the
    // values are written larger so that they read at 8 points at the least.
    void PaintPicture(Canvas& canvas, double scale = 1.0);
    // The printed page: the picture with the loop it belongs to, the as-built table and the
    // tolerance spread as the window shows them.
    FiledPage PrintPage();
    // The parts the window shows, in its order, with their values and units as shown.
    std::vector<ComponentRow> ComponentRows() const;

    // The comparison of the loop as built with the design, from the last "Calculate" whose parts
    // could all be built; nothing before one.
    const std::optional<AsBuiltReport>& AsBuilt() const { return asBuilt_; }
    // Told the comparison after every "Calculate" and when the drawing is shown afresh (then
    // nothing): the Bode window's overlay follows it.
    void SetOnAsBuiltChanged(std::function<void(const std::optional<AsBuiltReport>&)> f) {
        onAsBuiltChanged_ = std::move(f);
    }

    // The spread of the built loop over the tolerances, with the settings it was found with:
    // from "Calculate" (when the tolerance entries are good) and from "Spread".
    bool ReadToleranceEntries(ToleranceSettings& settings);  // true when an entry is bad
    void SpreadAgain();
    void WriteSpiceNetlist();
    const std::optional<ToleranceResult>& Spread() const { return spread_; }
    const std::optional<ToleranceSettings>& SpreadSettings() const { return spreadSettings_; }

    // The charge-pump loop the window shows (its record as the last showing read it), the
    // parts as built (rounded to the record's series) and their spread; nothing while a
    // voltage loop is shown.
    const std::optional<ChargePumpRecord>& ChargePumpShown() const { return chargePump_; }
    const std::optional<ChargePumpParts>& ChargePumpBuilt() const { return chargePumpBuilt_; }
    const std::optional<ChargePumpToleranceResult>& ChargePumpSpreadShown() const {
        return chargePumpSpread_;
    }

    // The picture: the drawing stretched into its rectangle and the caption under it.
    void FormPaint(Canvas& canvas);

    const Metafile* Drawing() const { return drawing_.get(); }
    // Left/top inclusive, right/bottom exclusive, as the layout gives it.
    QRect DrawingRect() const { return drawRect_; }
    QString CaptionText() const { return captionText_; }

    int SchemaError = 0;

    QGroupBox* section1Box = nullptr;
    QGroupBox* section2Box = nullptr;
    QLabel* stSchemaC1 = nullptr;
    QLineEdit* EditSchemaC1Val = nullptr;
    QListWidget* lbSchemaC1Unit = nullptr;
    QLabel* stSchemaC2 = nullptr;
    QLabel* stSchemaC2Val = nullptr;
    QLabel* stSchemaC3 = nullptr;
    QLabel* stSchemaC3Val = nullptr;
    QLabel* stSchemaR1 = nullptr;
    QLabel* stSchemaR1Val = nullptr;
    QLabel* stSchemaR2 = nullptr;
    QLabel* stSchemaR2Val = nullptr;
    QLabel* stSchemaC4 = nullptr;
    QLineEdit* EditSchemaC4Val = nullptr;
    QListWidget* lbSchemaC4Unit = nullptr;
    QLabel* stSchemaC5 = nullptr;
    QLabel* stSchemaC5Val = nullptr;
    QLabel* stSchemaR4 = nullptr;
    QLabel* stSchemaR4Val = nullptr;
    QLabel* stSchemaR5 = nullptr;
    QLabel* stSchemaR5Val = nullptr;
    // The loop as built: designed value, built value and deviation per row, and the threshold
    // a marked row passes.
    QTableWidget* asBuiltTable = nullptr;
    QLabel* asBuiltNote = nullptr;
    // The tolerance box: resistors' and capacitors' tolerance in percent, Monte Carlo draws and
    // seed; the spread's table (worst-case corners, and min, median, max of the draws) and the
    // histogram of the draws' phase margins; the netlist button.
    QLabel* resistorToleranceLabel = nullptr;
    QLineEdit* resistorToleranceEdit = nullptr;
    QLabel* capacitorToleranceLabel = nullptr;
    QLineEdit* capacitorToleranceEdit = nullptr;
    QLabel* drawsLabel = nullptr;
    QLineEdit* drawsEdit = nullptr;
    QLabel* seedLabel = nullptr;
    QLineEdit* seedEdit = nullptr;
    QPushButton* spreadButton = nullptr;
    QPushButton* spiceButton = nullptr;
    QTableWidget* spreadTable = nullptr;
    ToleranceHistogramWidget* spreadHistogram = nullptr;
    QPushButton* ButtonSchemaHelp = nullptr;
    QPushButton* ButtonSchemaPrint = nullptr;
    QPushButton* ButtonSchemaCalculate = nullptr;
    QPushButton* ButtonSchemaDone = nullptr;
    QPushButton* exportButton = nullptr;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildControls();
    void Layout();
    void LayoutControls();
    void ConnectHandlers();
    void ShowAsBuilt(const ComponentsResult& r, float c1, float c4);
    void BuildShortcuts();
    void BuildToleranceControls();
    // The buttons, Export, the spread, the tolerance row and the as-built table, which must not
    // overlap at any size from the minimum up; again when the table's rows change.
    void LayoutLowerPart();
    // The as-built table's height for all its rows, and where its bottom goes.
    int AsBuiltTableHeight() const;
    int AsBuiltTableBottom() const;
    // Finds and shows the spread for the current comparison; a bad entry changes nothing.
    void CalculateSpread();
    void ShowSpread();
    void ClearSpread();
    // Reads the drawing file into drawing_, or says why not (loadError_ and a box).
    void LoadDrawing(const QString& name);
    // Asks a file name and writes a netlist there (not over a folder or the parameter file).
    void SaveNetlist(const std::string& text);
    // SchematicWindowChargePump.cpp: the charge-pump loop's drawing (ChargePump2..4.wmf) with
    // the built parts as its caption, the designed and built parts and figures in the as-built
    // table, their spread over the tolerance entries in the spread table, its netlist.
    std::optional<ChargePumpRecord> ChargePumpLoopNow() const;
    void ShowChargePumpSchematic(const ChargePumpRecord& r);
    void CalculateChargePumpSpread();
    void WriteChargePumpNetlist();
    std::vector<ComponentRow> ChargePumpComponentRows() const;
    // The selected unit's index, -1 when the list has no selection.
    static int UnitIndex(const QListWidget* list);

    AppServices& services_;
    std::function<LoopConfig()> currentConfig_;
    std::function<PoleChoice()> currentPoles_;
    std::function<bool()> takeDesign_;
    std::unique_ptr<Metafile> drawing_;
    QRect drawRect_;
    QSize reference_;  // the default size, which the boxes and buttons keep their size from
    QString captionText_;
    QString loadError_;                        // why the drawing is missing, shown in its place
    std::optional<SchemaEntryRule> lastRule_;  // the rule ShowSchemaEntryError reports
    QFont captionFont_;
    std::optional<AsBuiltReport> asBuilt_;
    LoopConfig asBuiltConfig_;  // the configuration and poles the comparison was made for
    PoleChoice asBuiltPoles_ = PoleChoice::Real;
    std::function<void(const std::optional<AsBuiltReport>&)> onAsBuiltChanged_;
    std::optional<ToleranceResult> spread_;
    std::optional<ToleranceSettings> spreadSettings_;
    std::optional<ChargePumpRecord> chargePump_;
    std::optional<ChargePumpParts> chargePumpBuilt_;
    std::optional<ChargePumpToleranceResult> chargePumpSpread_;
};

}  // namespace pw
