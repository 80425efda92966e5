#pragma once

// The Sweep window: one or two simulation keys over their ranges, the measure to plot, the
// runs per point with or without noise; Run starts the batch on the batch runner's threads and
// the window stays responsive, a timer on its own thread taking the delivered rows, the
// progress and the end. The result is a plot of the measure against the first key (a curve
// per value of the second), printable and exportable; the CSV is the rows `sweep` writes for
// the same grid. The record is copied when Run is pressed: a batch never touches the shared
// record, and what the main window does meanwhile does not change a running sweep.

#include <QSize>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/batch/BatchRunner.h"
#include "core/batch/SweepPlan.h"
#include "paint/SweepPaint.h"
#include "ui/common/AppServices.h"
#include "ui/common/WindowPrint.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pw {

class Canvas;
class SweepPlotView;

class SweepWindow : public QWidget {
    Q_OBJECT

  public:
    // `currentRecord` gives the record as it stands when Run is pressed.
    SweepWindow(AppServices& services, std::function<PLLParams()> currentRecord,
                QWidget* parent = nullptr);
    ~SweepWindow() override;

    void Open();

    void StartSweep();
    void CancelSweep();
    // The printed page: the plot with the loop, keys, measure, runs, noise and seed.
    FiledPage PrintPage() const;
    void PrintPlot();
    void ExportPlot();
    void CloseWindow();

    // The plan of the entries as they stand; on a bad entry its message has been shown, the
    // edit focused, and nothing is returned.
    std::optional<SweepPlan> ReadSweepEntries();

    bool Running() const { return running_; }
    // Waits for a running batch to end and takes its last rows (tests; closing).
    void WaitForEnd();
    // Takes what the batch delivered so far (what the timer does).
    void Poll();

    const std::vector<BatchResult>& Rows() const { return rows_; }
    const std::optional<SweepPlan>& Plan() const { return plan_; }
    bool Cancelled() const { return cancelled_; }

    SweepPlotInput PlotInput() const;
    QSize PictureSize() const;
    void PaintPicture(Canvas& canvas) const;
    // The rows as CSV, header first.
    std::string CsvText() const;
    SweepPlotView* PlotView() const { return plotView_; }

    QComboBox* key1List = nullptr;
    QLineEdit* key1FromEdit = nullptr;
    QLineEdit* key1ToEdit = nullptr;
    QLineEdit* key1CountEdit = nullptr;
    QCheckBox* key1LogCheck = nullptr;
    QCheckBox* key2Check = nullptr;
    QComboBox* key2List = nullptr;
    QLineEdit* key2FromEdit = nullptr;
    QLineEdit* key2ToEdit = nullptr;
    QLineEdit* key2CountEdit = nullptr;
    QCheckBox* key2LogCheck = nullptr;
    QComboBox* measureList = nullptr;
    QLineEdit* runsEdit = nullptr;
    QCheckBox* noiseCheck = nullptr;
    QCheckBox* keepCurvesCheck = nullptr;
    QLineEdit* seedEdit = nullptr;
    QLineEdit* lockBandEdit = nullptr;
    QPushButton* runButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* doneButton = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* statusLabel = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The key lists of the loop the program works on: the voltage loop's keys, or the
    // charge-pump loop's settings while its file selects it (looked at on every Open).
    void ShowLoopKeys();
    bool chargePumpKeys_ = false;
    void BuildControls();
    void SetRunning(bool running);
    void Finish();
    // Makes the checked plan the shown one: the plot starts afresh (or keeps its curves).
    void Adopt();
    void ShowProgress(std::size_t done, std::size_t total);
    bool Refuse(QWidget* focus, const QString& text);
    // The colour key's texts of the current sweep's curves: its loop, and key 2's value.
    std::vector<std::string> CurveNames(const std::vector<SweepCurve>& curves) const;

    AppServices& services_;
    std::function<PLLParams()> currentRecord_;
    SweepPlotView* plotView_ = nullptr;
    QTimer* timer_ = nullptr;

    std::optional<SweepPlan> plan_;
    std::vector<BatchResult> rows_;  // delivered, in the order of the run list
    bool cancelled_ = false;
    // Curves of earlier sweeps kept under the new one ("Keep curves"), with their key texts:
    // the same sweep over another configuration of the loop, side by side.
    std::vector<SweepCurve> kept_;
    std::vector<std::string> keptNames_;
    std::string label_;     // the current sweep's loop, for the key when curves are kept
    bool running_ = false;  // from Run until the rows of the ended batch are taken

    // Shared with the batch's sink (under lock_).
    std::mutex lock_;
    std::vector<BatchResult> pending_;
    std::string refusal_;               // the first refused point, when the check failed
    std::optional<SweepPlan> next_;     // the plan being checked, until adopted
    std::atomic<bool> checked_{false};  // every point passed: rows may come
    std::size_t total_ = 0;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> ended_{false};
    BatchEnd end_;
    std::thread worker_;
    std::chrono::steady_clock::time_point start_;
};

// The plot area of the window: paints the window's picture.
class SweepPlotView : public QWidget {
    Q_OBJECT

  public:
    explicit SweepPlotView(SweepWindow& window);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SweepWindow& window_;
};

// The loop of a record in a few words for the colour key: "DPLL with PFD".
std::string SweepLoopLabel(const PLLParams& p);

}  // namespace pw
