/*
 * Takes a prepared run through the simulation, then the linear theory at its records, then the
 * spur measurement, gathering everything in one outcome. The later stages follow a completed run,
 * so a failed or cancelled one returns at once with their fields at the defaults. Both simulations
 * watch the same cancel flag and report against one total.
 */
#include "core/chargepump/ChargePumpRunOutcome.h"

namespace pw {

bool SpursWanted(const PreparedChargePumpRun& prepared, const ChargePumpRunRequest& request) {
    return request.spurHarmonics > 0 && HasRippleCurrent(prepared.run.options);
}

ChargePumpRunOutcome RunPreparedChargePump(
    const PreparedChargePumpRun& prepared, const ChargePumpRunRequest& request,
    const std::atomic<bool>* cancel,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress) {
    ChargePumpRunOutcome o;
    o.prepared = prepared;
    o.request = request;
    const auto periods = static_cast<std::uint64_t>(prepared.run.options.periods);
    const bool spurs = SpursWanted(prepared, request);
    // Fixed before the first run so that the scale does not shift midway: 1000 periods with spurs
    // give 2000, the run filling 0 to 1000 and the spurs the rest.
    const std::uint64_t total = spurs ? 2 * periods : periods;
    ChargePumpRunControl control;
    control.cancel = cancel;
    if (progress)
        control.progress = [&](std::int64_t done, std::int64_t) {
            progress(static_cast<std::uint64_t>(done), total);
        };
    o.result = RunChargePump(prepared.run, control);
    if (!o.result.ok || o.result.cancelled) {
        o.cancelled = o.result.cancelled;
        return o;
    }
    const ChargePumpLinearOverlay overlay = LinearOverlayOf(prepared.run);
    if (overlay.ok)
        o.linear = LinearColumnsOf(prepared.run, o.result, overlay);
    else
        o.linearError = overlay.error;
    if (!spurs)
        return o;
    ChargePumpRunControl spurControl;
    spurControl.cancel = cancel;
    if (progress)
        spurControl.progress = [&](std::int64_t done, std::int64_t of) {
            // The spur run's own count, scaled onto the second half.
            const double f = of > 0 ? static_cast<double>(done) / static_cast<double>(of) : 0.0;
            progress(periods + static_cast<std::uint64_t>(f * static_cast<double>(periods)), total);
        };
    o.spurs = MeasureChargePumpSpurs(SpurRequestOf(prepared, request), spurControl);
    // Set once the measurement has returned, even a cancelled one; the run and its linear columns
    // stay in the outcome.
    o.spursMeasured = true;
    o.cancelled = o.spurs.cancelled;
    return o;
}

}  // namespace pw
