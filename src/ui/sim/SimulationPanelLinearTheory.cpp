// The "Linear theory" box of the simulation panel: made with the panel and placed beside
// "Filter"; checked with a run on screen it has the loop's linear response to that run's step
// computed once (core/sim/LinearOverlay) and hands it to the display, which draws it over the
// second signal. A file of its own so that the overlay is found by its name.

#include <QCheckBox>
#include <QFrame>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "core/sim/LinearOverlay.h"
#include "core/sim/SimulRun.h"
#include "ui/common/AppServices.h"
#include "ui/common/Guard.h"
#include "ui/common/Widgets.h"
#include "ui/sim/SimulationPanel.h"

namespace pw {

void SimulationPanel::BuildLinearBox() {
    linearTheoryCheck = new QCheckBox(QStringLiteral("Linear theory"), &place_);
    linearTheoryCheck->setObjectName("linearTheoryCheck");
    linearTheoryCheck->setFont(ui::ArialBold(13));
    linearTheoryCheck->setChecked(false);
    PlaceLinearBox();
    connect(linearTheoryCheck, &QCheckBox::toggled, this,
            Guarded(services_.dialogs, [this] { cbSimulLinearClick(); }));
}

void SimulationPanel::PlaceLinearBox() {
    if (linearTheoryCheck)
        PlaceFrac(linearTheoryCheck, place_.width(), place_.height(), 0.5, 0.84, 0.45, 0.06);
}

void SimulationPanel::cbSimulLinearClick() {
    ShowLinearTheory();
    clientArea_.update();
}

void SimulationPanel::ShowLinearTheory() {
    if (!display_)
        return;
    const bool on = linearTheoryCheck->isChecked();
    if (on && !display_->HasLinearTheory()) {
        // The record the run read and the engine's own loop: the curve is of the run on
        // screen, not of what the entries say now.
        SimulEngine& engine = Engine();
        LinearTheoryTrace lin =
            LinearTheoryOfRun(services_.params, engine.Config(), engine.Options().phiStep,
                              engine.RecordSpacing(), engine.Trace().size());
        if (lin.failure.empty() && lin.values.size() != engine.Trace().size())
            lin.failure = "the curve does not cover the run";
        display_->SetLinearTheory(
            lin.failure.empty() ? std::move(lin.values) : std::vector<float>(), lin.failure);
    }
    display_->ShowLinearTheory(on);
}

}  // namespace pw
