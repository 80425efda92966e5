#include "cli/RunSpectrum.h"

#include <cmath>
#include <ostream>

#include "core/design/LoopModel.h"
#include "core/noise/NoiseProfile.h"

namespace pw::cli {

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

std::string Field(double dbc) {
    return std::isfinite(dbc) ? NoiseNumberText(dbc) : std::string();
}

}  // namespace

std::optional<RunSpectrumReport> MakeRunSpectrum(const PLLParams& p, const LoopConfig& c,
                                                 const SimulEngine& engine,
                                                 std::vector<NoiseContributor> sources,
                                                 std::ostream& err) {
    const RunMeasures& m = engine.Measures();
    if (!m.measured || !m.locked) {
        err << "phase noise: the run did not lock, so it has no spectrum of a locked loop; "
               "give it a longer --time or a smaller step\n";
        return std::nullopt;
    }
    const double f1 = engine.Setup().f1;
    const double n = static_cast<double>(EffectiveN(p, c));
    RunSpectrumReport r;
    const std::vector<double> locked = LockedOutputPhase(engine, n, r.fromSeconds);
    r.simulated = WelchPhaseSpectrum(locked, f1);
    if (r.simulated.offsetHz.empty()) {
        err << "phase noise: the locked part of the run (" << locked.size()
            << " reference periods) is too short for a spectrum of 16 averages\n";
        return std::nullopt;
    }
    r.outputHz = n * f1;
    // From ten bins, where the window's leakage of the lowest offsets no longer shows, to a
    // tenth of the reference, below where the phase looked at once a period takes in the
    // noise above the Nyquist frequency.
    r.band = {10.0 * r.simulated.binHz, f1 / 10.0};
    const LoopModel model = LoadLoopModel(p, c);
    const PoleChoice poles = PoleChoiceFromFlags(p);
    r.budgetTotal.name = "total";
    for (const NoiseContributor& s : sources) {
        r.budget.push_back({s.name, {}});
    }
    double simPower = 0.0;
    double budgetPower = 0.0;
    for (std::size_t k = 0; k < r.simulated.offsetHz.size(); ++k) {
        const double f = r.simulated.offsetHz[k];
        const NoiseTransfer t = NoiseTransferAt(model, c, poles, f);
        double total = 0.0;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const double d = t.ok ? sources[i].outputDensity(f, t) : std::nan("");
            total += d;
            r.budget[i].dbcHz.push_back(10.0 * std::log10(d));
        }
        r.budgetTotal.dbcHz.push_back(10.0 * std::log10(total));
        if (f >= r.band.fromHz && f <= r.band.toHz) {
            simPower += 2.0 * std::pow(10.0, r.simulated.dbcHz[k] / 10.0) * r.simulated.binHz;
            budgetPower += 2.0 * total * r.simulated.binHz;
        }
    }
    r.simulatedRmsDeg = std::sqrt(simPower) * kDegreesPerRadian;
    r.budgetRmsDeg = std::sqrt(budgetPower) * kDegreesPerRadian;
    return r;
}

Json RunSpectrumJson(const RunSpectrumReport& r) {
    const PhaseSpectrum& s = r.simulated;
    Json j;
    j["method"] = "Welch, periodic Hann window, half overlap, linear trend removed per segment";
    j["from_s"] = r.fromSeconds;
    j["segment_periods"] = s.segment;
    j["averages"] = s.averages;
    j["equivalent_averages"] = s.equivalentAverages;
    j["bin_hz"] = s.binHz;
    j["confidence_90_db"] = s.halfWidthDb;
    j["band_from_hz"] = r.band.fromHz;
    j["band_to_hz"] = r.band.toHz;
    const double toJitter = 1.0 / (2.0 * 180.0 * r.outputHz);
    j["phase_rms_deg"] = FiniteOrNull(r.simulatedRmsDeg);
    j["jitter_rms_s"] = FiniteOrNull(r.simulatedRmsDeg * toJitter);
    j["budget_phase_rms_deg"] = FiniteOrNull(r.budgetRmsDeg);
    j["budget_jitter_rms_s"] = FiniteOrNull(r.budgetRmsDeg * toJitter);
    return j;
}

void WriteRunSpectrumCsv(std::ostream& out, const RunSpectrumReport& r) {
    out << "offset_hz,simulated_dbc_hz,budget_total_dbc_hz";
    for (const NoiseCurve& c : r.budget) {
        out << ",budget_" << c.name << "_dbc_hz";
    }
    out << "\n";
    for (std::size_t k = 0; k < r.simulated.offsetHz.size() && out; ++k) {
        out << NoiseNumberText(r.simulated.offsetHz[k]) << "," << Field(r.simulated.dbcHz[k]) << ","
            << Field(r.budgetTotal.dbcHz[k]);
        for (const NoiseCurve& c : r.budget) {
            out << "," << Field(c.dbcHz[k]);
        }
        out << "\n";
    }
}

}  // namespace pw::cli
