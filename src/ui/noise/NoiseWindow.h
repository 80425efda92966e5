#pragma once

// The phase-noise window: the sources' entries (reference, free-running VCO, detector floor,
// the filter's op-amp and temperature, the offset range and the band of the figures), a plot of
// every contributor and the total against a log offset axis, and the integrated figures beside
// it. The entries are the window's own, read with the entry routines and never stored in the
// record. The loop comes from callbacks, as the main window composes them; the filter's parts
// are the schematic window's last calculation, when there is one.

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "core/chargepump/ChargePumpFile.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/noise/FilterNoise.h"
#include "core/noise/NoiseBudget.h"
#include "core/noise/PhaseNoise.h"
#include "core/schematic/FilterNetlist.h"
#include "ui/common/AppServices.h"
#include "ui/common/PictureExport.h"
#include "ui/common/WindowPrint.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pw {

class Canvas;

class NoiseWindow : public QWidget {
    Q_OBJECT

  public:
    NoiseWindow(AppServices& services, std::function<LoopModel()> currentModel,
                std::function<LoopConfig()> currentConfig, std::function<PoleChoice()> currentPoles,
                std::function<std::optional<BuiltParts>()> builtParts, QWidget* parent = nullptr);
    ~NoiseWindow() override;

    // Shows the window and computes the budget from its entries.
    void Open();

    // Reads the entries in order and checks them as the budget's request; at the first that
    // does not parse or breaks its rule the box has been shown and the edit focused, and
    // nothing is returned.
    std::optional<NoiseSources> ReadNoiseEntries();
    // Computes from the entries; true when a new budget replaced the shown one.
    bool CalculateNoise();

    void Redraw();
    // The printed page: the plot and figures with the loop, the date and every input.
    FiledPage PrintPage();
    void PrintPlot();
    void ShowHelp();
    void CloseWindow();
    // The picture as PNG, SVG or PDF, or the curves as CSV (the text of `noise --csv`).
    void ExportPlot();
    // Runs the record's loop for a second with the entries' reference and VCO noise (and the
    // detector floor at its input) and draws the output's spectrum (Welch) over the budget;
    // false when the entries or the run refuse, or the run did not lock.
    bool SimulateSpectrum();
    // The simulated curve on the budget's offsets, when a run has been drawn.
    const std::optional<NoiseCurve>& Simulated() const { return simulated_; }

    void PaintPlot(Canvas& canvas);

    const NoiseAnalysis* Data() const { return data_ ? &*data_ : nullptr; }
    // What the filter's contributors were left out for ("" when they are in).
    const QString& FilterNote() const { return filterNote_; }
    QRect PlotRect() const { return plot_; }
    QRect PrintSource() const;

    static constexpr std::size_t kEntryCount = 12;
    std::array<QLabel*, kEntryCount> labels{};
    std::array<QLineEdit*, kEntryCount> edits{};
    QPushButton* helpButton = nullptr;
    QPushButton* redrawButton = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* simulateButton = nullptr;
    QPushButton* doneButton = nullptr;
    QPlainTextEdit* figuresMemo = nullptr;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void BuildControls();
    void Layout();
    void ConnectHandlers();
    void ShowFigures();
    void Refuse(std::size_t entry, const std::string& why);
    // The plot and the figures under it, as printed and exported.
    Picture FiguresPicture();
    // NoiseWindowChargePump.cpp: the charge-pump loop's budget. ShowLoopKind names the two
    // entries whose meaning differs (the detector's floor and flicker figures of merit there,
    // the detector floor and the op-amp here) and keeps each loop's texts in them.
    void ShowLoopKind(bool chargePump);
    bool CalculateChargePumpNoise(const ChargePumpRecord& r, const NoiseSources& checked);

    AppServices& services_;
    std::function<LoopModel()> currentModel_;
    std::function<LoopConfig()> currentConfig_;
    std::function<PoleChoice()> currentPoles_;
    std::function<std::optional<BuiltParts>()> builtParts_;
    std::optional<NoiseAnalysis> data_;
    std::optional<NoiseCurve> simulated_;
    std::string simulatedLine_;  // the run's figures for the memo
    QString filterNote_;
    QString note_;
    QRect plot_;
    bool chargePumpShown_ = false;
    std::array<double, kEntryCount> lastValues_{};  // the entries as last read
    // The two entries' texts of the loop kind not shown, put back when it is shown again.
    std::array<QString, 2> otherKindTexts_;
};

}  // namespace pw
