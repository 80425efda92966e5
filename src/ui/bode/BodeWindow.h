#pragma once

// The Bode plot window: open- and closed-loop magnitude and phase of the designed loop over
// whole decades, the range and density entries beside the plot, two summary memos under it.
// It evaluates the loop model, configuration and pole choice it is handed at the moment of each
// computation (the design dialog's); painting only reads the last computation.

#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <string>

#include <cstdint>
#include <functional>
#include <optional>

#include "core/bode/BodeData.h"
#include "core/chargepump/ChargePumpBode.h"
#include "core/chargepump/ChargePumpFile.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/schematic/AsBuilt.h"
#include "ui/common/AppServices.h"

class QCheckBox;
class QLabel;
class QMouseEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pw {

class Canvas;
struct ExportSources;

class BodeWindow : public QWidget {
    Q_OBJECT

  public:
    // `currentModel`, `currentConfig` and `currentPoles` give the design dialog's loop model,
    // configuration and pole buttons as they stand when called. The window is a child window of
    // the design dialog so that it takes input while that dialog is modal.
    BodeWindow(AppServices& services, std::function<LoopModel()> currentModel,
               std::function<LoopConfig()> currentConfig, std::function<PoleChoice()> currentPoles,
               QWidget* parent = nullptr);
    ~BodeWindow() override;

    // Shows the window above the dialog and computes the plot from its entries.
    void Open();

    void CalculateBode();
    bool ReadBodeEntries();                             // true when an entry did not parse
    bool CheckBodeEntries(std::uint32_t& errorNumber);  // true when a rule is broken
    void ShowBodeEntryError(std::uint32_t errorNumber);

    void ButtonBodeDoneClick();
    void ButtonBodeRedrawClick();
    void ButtonBodePrintClick();
    void ButtonBodeHelpClick();
    void ExportPlot();

    // What is printed and exported: the plot and the two summaries as text where the memos
    // stand, on white, without the column of controls: the region PrintSource names down to
    // the memos' bottom, drawn with its top-left corner at the origin.
    QSize PictureSize() const;
    void PaintPicture(Canvas& canvas);

    // The picture: plot area, grids with their labels, titles, frame and curves, or the note
    // while there is nothing to show. The memos are refilled by the window's repaint.
    void FormPaint(Canvas& canvas);
    // The summary memos from the configuration of this moment; an unchanged text is not set
    // again.
    void FillMemos();

    // The loop as built from the schematic window's last "Calculate" (nothing before one, or when
    // its parts build no loop). The "As built" box is enabled only with one; checked, the plot
    // overlays the built loop's response over the same frequencies.
    void SetAsBuilt(std::optional<AsBuiltReport> report);
    void ApplyAsBuiltCheck();
    // The built loop's response drawn over the plot, or nullptr when none is drawn.
    const BodeData* AsBuiltData() const { return asBuiltData_ ? &*asBuiltData_ : nullptr; }

    // The plot's data: the charge-pump loop's while it is the loop worked on, else the
    // design dialog's loop's.
    const BodeData* Data() const;
    // The charge-pump loop the last computation was of, or nothing (a voltage loop).
    const std::optional<ChargePumpRecord>& ChargePumpShown() const { return chargePump_; }
    const BodePlotRect& PlotRect() const { return plot_; }
    // The note the empty plot area shows before the first valid computation.
    QString Note() const { return note_; }
    // The region the printout copies (client pixels).
    QRect PrintSource() const;

    std::uint32_t BodeError = 0;

    QLabel* stBodefMin = nullptr;
    QLineEdit* EditBodefMin = nullptr;
    QLabel* stBodefMax = nullptr;
    QLineEdit* EditBodefMax = nullptr;
    QLabel* stBodeNumPoints = nullptr;
    QLineEdit* EditBodeNumPoints = nullptr;
    QPushButton* ButtonBodeHelp = nullptr;
    QPushButton* ButtonBodeRedraw = nullptr;
    QPushButton* ButtonBodePrint = nullptr;
    QPushButton* ButtonBodeDone = nullptr;
    QPushButton* exportButton = nullptr;
    QCheckBox* asBuiltCheck = nullptr;
    QPlainTextEdit* configMemo = nullptr;
    QPlainTextEdit* frequencyMemo = nullptr;
    // The frequency and both curves' values under the mouse while it hovers over the panes.
    QLabel* cursorReadout = nullptr;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void BuildControls();
    void Layout();
    void LayoutControls();
    void ConnectHandlers();
    void BuildShortcuts();
    void BuildCursorReadout();
    // The readout and the hairline for the mouse at (x, y): shown over the panes of a
    // computation, hidden anywhere else.
    void ShowCursorReadout(int x, int y);
    void BuildAsBuiltControls();
    // Recomputes the overlay from the report, the box and the last valid range.
    void ComputeAsBuilt();
    // BodeWindowChargePump.cpp: the charge-pump loop's plot, from the same entries and rules,
    // of the designed parts; "As built" overlays the parts rounded to the record's series.
    void CalculateChargePumpBode(const ChargePumpRecord& r, bool entriesRead);
    void ComputeChargePumpAsBuilt();
    // The two summaries' texts of the loop shown (configuration, frequencies).
    std::array<std::string, 2> SummaryTexts() const;
    std::array<std::string, 2> ChargePumpSummaryTexts() const;
    void ExportChargePumpCsv(ExportSources& sources);

    AppServices& services_;
    std::function<LoopModel()> currentModel_;
    std::function<LoopConfig()> currentConfig_;
    std::function<PoleChoice()> currentPoles_;
    BodeCalculator calculator_;
    BodePlotRect plot_;
    QSize reference_;  // the default size, which the controls keep their size from
    QString note_;
    std::optional<BodeEntryRule> lastRule_;  // the rule ShowBodeEntryError reports
    std::optional<int> hairlineX_;           // the hovered column, read by the paint
    std::optional<AsBuiltReport> asBuilt_;
    std::optional<BodeData> asBuiltData_;
    // The charge-pump loop's computation: its record, valid range, data in both precisions.
    std::optional<ChargePumpRecord> chargePump_;
    std::optional<BodeRange> chargePumpRange_;
    std::optional<ChargePumpBode> chargePumpBode_;
    std::optional<BodeData> chargePumpData_;
    std::array<std::string, 2> chargePumpTexts_;  // the summaries, made with the computation
};

}  // namespace pw
