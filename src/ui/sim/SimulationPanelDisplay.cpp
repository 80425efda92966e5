// The signal display of the run on screen: made from a finished run (axes, the measured
// figures, the extras), moved along by the scroll bar, painted with every paint of the main
// window's client area, following the plot area when the window is resized, and ended when
// another panel takes the area. Apart from the run because it only reads the run that was
// taken; the mouse over it is PlotNavigation's.

#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWidget>

#include <string>

#include "core/sim/Protocol.h"
#include "core/sim/RunMeasures.h"
#include "core/sim/SimulRun.h"
#include "platform/Screen.h"
#include "ui/common/AppServices.h"
#include "ui/common/FontChoice.h"
#include "ui/sim/ChargePumpRunWorker.h"
#include "ui/sim/RunWorker.h"
#include "ui/sim/SimulationPanel.h"

namespace pw {

void SimulationPanel::CreateDisplay() {
    PLLParams& p = services_.params;
    display_.reset();
    cpShown_.reset();
    const TraceExtremes e = Engine().Extremes();
    const QRect& r = plotRect_;
    SimulEngine& engine = Engine();
    display_ = std::make_unique<SignalDisplay>(
        &p, engine.Setup(), e.Trace1Min, e.Trace1Max, e.Trace2Min, e.Trace2Max, r.left(), r.top(),
        r.right(), r.bottom(), &engine.Trace(), engine.RecordSpacing(), services_.printer);
    if (p.SimulZoomFact != 1) {
        const QSignalBlocker block(&timeScrollBar_);
        timeScrollBar_.setMinimum(0);
        timeScrollBar_.setMaximum(100);
        timeScrollBar_.setValue(0);
    }
    display_->ScaleY();
    display_->ScaleX(timeScrollBar_.value());
    ShowMeasures();
    navigation_->FollowScrollBar(timeScrollBar_.value());
    navigation_->ClearMarks();
    ShowRunExtras();
    resultsValid_ = true;
    clientArea_.update();
}

void SimulationPanel::ShowMeasures() {
    // The figures of the run on screen, which ran on an engine of its own.
    const SimulEngine& engine = Engine();
    const RunMeasures& m = engine.Measures();
    std::string text;
    for (const std::string& line :
         ProtocolMeasureLines(m, engine.LockBand(), engine.Options().addNoise)) {
        text += (text.empty() ? "" : "\n") + line;
    }
    // A run that never left the band has no moment of lock to mark; its figures say so.
    const bool marked = m.measured && m.verdict == LockVerdict::Locked;
    display_->SetAcquisition(marked ? m.lockTime : RunMeasures::kNotMeasured, text);
}

void SimulationPanel::ShowRunExtras() {
    const SimulEngine& engine = Engine();
    display_->SetProtocolMeasures(
        ProtocolMeasureLines(engine.Measures(), engine.LockBand(), engine.Options().addNoise));
    ShowLinearTheory();
}

void SimulationPanel::ScrollBar1Change() {
    if (!resultsValid_ || !display_)
        return;
    navigation_->FollowScrollBar(timeScrollBar_.value());
    display_->ScaleX(timeScrollBar_.value());
    clientArea_.repaint();
}

void SimulationPanel::PaintResult(Canvas& canvas) {
    if (!resultsValid_)
        return;
    if (cpShown_) {
        PaintChargePumpResult(canvas);
    } else if (display_) {
        display_->Paint(canvas, DisplayStyleOf());
        if (!Running())
            display_->PaintMarks(canvas, navigation_->Marks());
    }
    services_.screen.SetCursor(savedCursor_);
}

DisplayStyle SimulationPanel::DisplayStyleOf() const {
    return DisplayStyle{*services_.axisFont, true};
}

void SimulationPanel::SetPlotRect(const QRect& plotRect) {
    if (plotRect == plotRect_)
        return;
    plotRect_ = plotRect;
    if (display_)
        display_->SetScreenRect(plotRect.left(), plotRect.top(), plotRect.right(),
                                plotRect.bottom());
    progress_->Follow(plotRect);
    clientArea_.update();
}

void SimulationPanel::InvalidateResults() {
    resultsValid_ = false;
    navigation_->ClearMarks();
    cursorReadout->hide();
}

void SimulationPanel::BuildNavigation() {
    navigation_ = new PlotNavigation(
        clientArea_, timeScrollBar_, *EditSimulZoomFact, [this] { return NavigablePlot(); }, this);
    cursorReadout = navigation_->Readout();
}

// The mouse reads and moves the plot only while a result is on screen and no run is going.
PlotNavigation::LivePlot SimulationPanel::NavigablePlot() {
    // Without the fonts the main window is going.
    if (!resultsValid_ || !display_ || cpShown_ || Running() || !shownRun_ || !services_.axisFont)
        return {};
    return PlotNavigation::LivePlot{display_.get(), &Engine(), plotRect_,
                                    DisplayStyleOf().axisFont};
}

}  // namespace pw
