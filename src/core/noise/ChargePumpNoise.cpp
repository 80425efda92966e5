/*
 * Builds the output phase-noise budget of a charge-pump loop from its part values, settings and
 * source levels. AnalyseChargePumpNoise checks the parts, then the sources, and only then gives
 * AnalyseTransferBudget a callback for the loop's transfer at an offset, together with the list of
 * contributors. Each contributor is a function of the offset and that transfer; the resistor ones
 * solve the network again at each offset they are asked for. Failures inside these functions
 * travel as NaN, not as an error text.
 */
#include "core/noise/ChargePumpNoise.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/chargepump/ChargePumpFigures.h"
#include "core/noise/FilterNoise.h"
#include "core/noise/TransferBudget.h"

namespace pw {

std::optional<std::string> CheckChargePumpNoiseSources(const ChargePumpNoiseSources& n) {
    if (!std::isfinite(n.pfdFloorDbc) || n.pfdFloorDbc < kNoiseMinDbc ||
        n.pfdFloorDbc > kNoiseMaxDbc)
        return std::string("the detector's floor figure of merit must be a finite level in dBc/Hz");
    if (n.pfdFlickerDbc && (!std::isfinite(*n.pfdFlickerDbc) || *n.pfdFlickerDbc < -400.0 ||
                            *n.pfdFlickerDbc > kNoiseMaxDbc))
        return std::string(
            "the detector's flicker figure of merit must be a finite level in dBc/Hz");
    // Zero kelvin is accepted here, because ChargePumpNoiseContributors takes it as leaving the
    // resistors out.
    if (!std::isfinite(n.temperatureK) || n.temperatureK < 0.0 ||
        n.temperatureK > kFilterNoiseMaxKelvin)
        return std::string("the temperature must lie between 0 and 10000 K");
    return std::nullopt;
}

NoiseTransfer ChargePumpNoiseTransferAt(const ChargePumpParts& p, const ChargePumpSettings& s,
                                        double offsetHz) {
    NoiseTransfer t;
    t.n = s.n;
    const auto g = OpenLoopAt(p, s, std::complex<double>(0.0, 2.0 * std::numbers::pi * offsetHz));
    // Without an open-loop gain both magnitudes become NaN, so a level computed from them cannot
    // pass for a real number.
    if (!g) {
        t.errorMag2 = t.closedMag2 = std::numeric_limits<double>::quiet_NaN();
        return t;
    }
    // With H = G / (1 + G), 1 - H is 1 / (1 + G), and std::norm is already the squared magnitude.
    // For G = -j, |1 + G|^2 is 2, so both results are 0.5.
    t.closedMag2 = std::norm(*g / (1.0 + *g));
    t.errorMag2 = 1.0 / std::norm(1.0 + *g);
    t.ok = std::isfinite(t.closedMag2) && std::isfinite(t.errorMag2);
    return t;
}

std::optional<std::vector<ResistorNoise>> ResistorNoiseAtTune(const ChargePumpParts& p,
                                                              double temperatureK, double f) {
    const auto gains = ResistorGainsAt(p, std::complex<double>(0.0, 2.0 * std::numbers::pi * f));
    if (!gains)
        return std::nullopt;
    std::vector<ResistorNoise> out;
    // A 1 kohm resistor at 290 K starts as 4kTR = 1.6e-17 V^2/Hz; the squared gain then scales it
    // to the tuning node.
    for (const ResistorGain& g : *gains)
        out.push_back({g.name, 4.0 * kBoltzmannJPerK * temperatureK * g.ohms * std::norm(g.gain)});
    return out;
}

std::vector<NoiseContributor> ChargePumpNoiseContributors(const ChargePumpParts& p,
                                                          const ChargePumpSettings& s,
                                                          const ChargePumpNoiseSources& n) {
    std::vector<NoiseContributor> list;
    const double fPfd = s.fPfdHz;
    const double floorAtInput = DetectorFloorFromFom(n.pfdFloorDbc, fPfd);
    list.push_back(
        InputReferredContributor("pfd", [floorAtInput](double) { return floorAtInput; }));
    if (n.pfdFlickerDbc) {
        // The part that does not depend on the offset is worked out once. With -260 and a 10 MHz
        // comparison frequency it is -260 + 140 = -120 dBc/Hz, which the function below takes to
        // -160 at 10 kHz.
        const double at1Hz = *n.pfdFlickerDbc + 20.0 * std::log10(fPfd);
        list.push_back(InputReferredContributor(
            "pfd_flicker", [at1Hz](double f) { return at1Hz - 10.0 * std::log10(f); }));
    }
    if (n.reference)
        list.push_back(InputReferredContributor("ref", n.reference));
    if (n.vco)
        list.push_back(VcoContributor("vco", n.vco));
    if (n.temperatureK > 0.0) {
        const double k0 = 2.0 * std::numbers::pi * s.kvcoHzPerV;
        const int resistors = p.order - 1;  // R2, then R3 and R4 as the order has them
        for (int i = 0; i < resistors; ++i) {
            const std::string name = "R" + std::to_string(i + 2);
            // The parts are captured by value, since the contributor may be called after this
            // function's arguments are gone. Index i relies on ResistorNoiseAtTune listing R2
            // first.
            list.push_back({name, [p, i, k0, t = n.temperatureK](double f, const NoiseTransfer& x) {
                                const auto v = ResistorNoiseAtTune(p, t, f);
                                if (!v)
                                    return std::numeric_limits<double>::quiet_NaN();
                                return TuningNoiseToOutput(
                                    k0, (*v)[static_cast<std::size_t>(i)].v2PerHz, f, x);
                            }});
        }
    }
    return list;
}

NoiseAnalysis AnalyseChargePumpNoise(const ChargePumpParts& p, const ChargePumpSettings& s,
                                     const ChargePumpNoiseSources& n, const NoiseRange& range,
                                     const NoiseBand& band) {
    if (const auto why = CheckParts(p)) {
        NoiseAnalysis a;
        a.error = *why;
        return a;
    }
    if (const auto why = CheckChargePumpNoiseSources(n)) {
        NoiseAnalysis a;
        a.error = *why;
        return a;
    }
    return AnalyseTransferBudget([&](double f) { return ChargePumpNoiseTransferAt(p, s, f); },
                                 OutputFrequencyHz(s), ChargePumpNoiseContributors(p, s, n), range,
                                 band);
}

}  // namespace pw
