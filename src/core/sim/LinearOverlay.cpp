#include "core/sim/LinearOverlay.h"

#include <cmath>

#include "core/design/LinearResponse.h"
#include "core/design/LoopModel.h"
#include "core/design/TransferFunction.h"
#include "core/sim/SimulSetup.h"

namespace pw {

LinearTheoryTrace LinearTheoryOfRun(const PLLParams& p, const LoopConfig& c, bool phiStep,
                                    double recordSpacing, std::size_t count) {
    LinearTheoryTrace out;
    const LoopModel m = LoadLoopModel(p, c);
    const LoopTransferFunctions tf = LoopTransferFunctionsOf(m, c, PoleChoiceFromFlags(p));
    const LinearResponseResult r = LinearResponse(
        tf.H, phiStep ? LinearStimulus::Impulse : LinearStimulus::Step, recordSpacing, count);
    if (!r.failure.empty()) {
        out.failure = "The linear response cannot be drawn: " + r.failure;
        return out;
    }

    const double twoPi = 2.0 * 3.14159265358979323846;
    const double dphi = static_cast<double>(p.Simuldphi) * twoPi / 360.0;
    // The drive of H: the oscillator's frequency change per unit of H's response, in rad/s.
    const double drive = phiStep ? dphi : twoPi * static_cast<double>(p.Simuldf);
    double scale = 0.0, rest = 0.0;
    if (c.category == LoopCategory::ADPLL) {
        scale = drive / twoPi;  // hertz
    } else {
        if (!(p.K0 > 0.0f) || !std::isfinite(p.K0)) {
            out.failure = "The linear response cannot be drawn: K0 must be a positive number";
            return out;
        }
        const double n = static_cast<double>(EffectiveN(p, c));
        scale = n * drive / static_cast<double>(p.K0);
        rest = static_cast<double>(SupplyMid(p));
    }
    out.values.resize(r.values.size());
    for (std::size_t k = 0; k < r.values.size(); ++k) {
        const double v = rest + scale * r.values[k];
        if (!std::isfinite(static_cast<float>(v))) {
            out.values.clear();
            out.failure = "The linear response cannot be drawn: it leaves the range of numbers";
            return out;
        }
        out.values[k] = static_cast<float>(v);
    }
    return out;
}

}  // namespace pw
