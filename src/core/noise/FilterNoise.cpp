/*
 * Carries the loop filter's resistor and op-amp noise to the filter output and on to the output
 * phase. The netlist is first prepared so that each source is a current between two nodes; a unit
 * current is then solved for at each offset and its squared response multiplied by the source's
 * own density. FilterNoiseAtUf stops there and returns the densities, while
 * FilterNoiseContributors wraps the same steps in functions for the budget to call. The settings
 * check and the netlist builders belong before either, since the calculation relies on positive
 * resistances and a valid temperature.
 */
#include "core/noise/FilterNoise.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>

namespace pw {

namespace {

// The netlist prepared for the noise analysis: each op-amp's plus input moved behind a 1 ohm
// resistor of its own. An ideal op-amp draws no input current, so a current of e_n / 1 ohm
// injected across that resistor drops exactly e_n between the drawn plus node and the
// amplifier's input, whatever the rest of the circuit: the input noise source in series with
// the plus input, with no voltage source added to the solver. The resistor is not a part of
// the circuit and adds no noise of its own.
struct NoiseCircuit {
    FilterNetlist net;
    struct Source {
        std::string name;
        bool opAmp = false;
        int from = 0;
        int to = 0;
        double resistance = 0.0;  // a resistor's ohms
    };
    std::vector<Source> sources;
};

// Resistors are gathered from the drawn netlist before the 1 ohm ones are added, so the added ones
// never become noise sources.
NoiseCircuit Prepare(const FilterNetlist& n, bool withOpAmps) {
    NoiseCircuit c;
    c.net = n;
    for (const NetElement& e : n.elements)
        if (e.kind == NetElementKind::Resistor)
            c.sources.push_back({e.name, false, e.a, e.b, e.value});
    if (!withOpAmps)
        return c;
    // The count is fixed before the loop appends elements, so only the drawn ones are visited.
    // Elements are reached by index because push_back can move the vector's storage.
    const std::size_t drawn = c.net.elements.size();
    for (std::size_t i = 0; i < drawn; ++i) {
        if (c.net.elements[i].kind != NetElementKind::OpAmp)
            continue;
        const int plus = c.net.elements[i].plus;
        c.net.nodes.push_back(c.net.elements[i].name + " input");
        // The new node is the last one: with nodes 0 to 4 drawn, the first op-amp's input becomes
        // node 5.
        const int behind = static_cast<int>(c.net.nodes.size()) - 1;
        c.net.elements[i].plus = behind;
        c.net.elements.push_back({NetElementKind::Resistor, c.net.elements[i].name + " series",
                                  plus, behind, 0, 0, 1.0});
        c.sources.push_back({c.net.elements[i].name, true, plus, behind, 0.0});
    }
    return c;
}

// |V(Uf)|^2 per ampere injected by source i at f; NaN when the equations are singular.
double UnitResponse(const NoiseCircuit& c, std::size_t i, double f) {
    const std::complex<double> s(0.0, 2.0 * std::numbers::pi * f);
    const std::array<CurrentInjection, 1> one{{{c.sources[i].from, c.sources[i].to, 1.0}}};
    // Ud is held at 0, so the injected 1 A is the only drive and the solved voltage is the
    // transfer impedance from the source to Uf.
    const auto v = SolveNodeVoltages(c.net, s, 0.0, one);
    if (!v)
        return std::numeric_limits<double>::quiet_NaN();
    return std::norm((*v)[static_cast<std::size_t>(c.net.uf)]);
}

// The source's own current density in A^2/Hz: 4kT/R for a resistor, e_n^2 (1 + fc/f) / (1 ohm)^2
// for an op-amp input.
double SourceDensity(const NoiseCircuit::Source& src, const FilterNoiseSettings& s, double f) {
    // A resistor acts as a current source across its own nodes; 1 kohm at 290 K gives 1.6e-23
    // A^2/Hz. The division needs a resistance above zero, which FilterNoiseNetlist checks.
    if (!src.opAmp)
        return 4.0 * kBoltzmannJPerK * s.temperatureK / src.resistance;
    // With 10 nV, a 1 kHz corner and f = 100 Hz this comes to 1e-16 * 11 = 1.1e-15, eleven times
    // the flat density.
    const double en = s.opAmpNv * 1.0e-9;
    return en * en * (1.0 + s.opAmpCornerHz / f);
}

}  // namespace

std::optional<FilterNoiseSettingsFault> FindFilterNoiseSettingsFault(const FilterNoiseSettings& s) {
    // NaN compares false with both limits, so the isfinite test is what refuses it.
    if (!std::isfinite(s.temperatureK) || s.temperatureK <= 0.0 ||
        s.temperatureK > kFilterNoiseMaxKelvin)
        return FilterNoiseSettingsFault{
            FilterNoiseSetting::Temperature,
            "the temperature must be a positive number of kelvin up to " +
                NoiseNumberText(kFilterNoiseMaxKelvin)};
    if (!std::isfinite(s.opAmpNv) || s.opAmpNv < 0.0 || s.opAmpNv > kFilterNoiseMaxOpAmpNv)
        return FilterNoiseSettingsFault{
            FilterNoiseSetting::OpAmpNoise,
            "the op-amp's noise density must be 0 (none) or a positive number of nV/sqrt(Hz) "
            "up to " +
                NoiseNumberText(kFilterNoiseMaxOpAmpNv)};
    if (!std::isfinite(s.opAmpCornerHz) || s.opAmpCornerHz < 0.0 ||
        s.opAmpCornerHz > kNoiseMaxOffsetHz)
        return FilterNoiseSettingsFault{
            FilterNoiseSetting::OpAmpCorner,
            "the op-amp's flicker corner must be 0 (none) or a positive number of Hz up to " +
                NoiseNumberText(kNoiseMaxOffsetHz)};
    return std::nullopt;
}

std::optional<std::string> CheckFilterNoiseSettings(const FilterNoiseSettings& s) {
    if (auto fault = FindFilterNoiseSettingsFault(s))
        return std::move(fault->why);
    return std::nullopt;
}

std::optional<FilterNetlist> FilterNoiseNetlist(const LoopConfig& c, const BuiltParts& parts,
                                                std::string& why) {
    std::optional<FilterNetlist> n = BuildFilterNetlist(c, parts);
    if (!n) {
        why = "the configured loop has no loop filter";
        return std::nullopt;
    }
    for (const NetElement& e : n->elements) {
        // Op-amps are exempt from the value test. For the other parts, the first zero, negative or
        // non-finite value found is refused by name.
        if (e.kind != NetElementKind::OpAmp && !(std::isfinite(e.value) && e.value > 0.0)) {
            why = "the parts do not build the configured filter (" + e.name + " has no value)";
            return std::nullopt;
        }
    }
    return n;
}

std::optional<FilterNetlist> FilterNoiseNetlistFromCapacitors(const PLLParams& p,
                                                              const LoopConfig& c, PoleChoice poles,
                                                              float c1, float c4,
                                                              std::string& why) {
    const ComponentsResult r = CalculateComponents(p, c, poles, c1, c4);
    const std::optional<BuiltParts> parts = BuiltPartsOf(r, c1, c4);
    // No parts means no netlist, so both failures meet in the one test below, and why is written
    // only then.
    std::optional<FilterNetlist> n = parts ? BuildFilterNetlist(c, *parts) : std::nullopt;
    if (!n)
        why = UnbuildableComponentsMessage(r).value_or("the filter cannot be built");
    return n;
}

bool HasOpAmp(const FilterNetlist& n) {
    for (const NetElement& e : n.elements)
        if (e.kind == NetElementKind::OpAmp)
            return true;
    return false;
}

std::optional<std::vector<UfNoise>> FilterNoiseAtUf(const FilterNetlist& n,
                                                    const FilterNoiseSettings& s, double f) {
    const NoiseCircuit c = Prepare(n, s.opAmpNv > 0.0);
    std::vector<UfNoise> out;
    for (std::size_t i = 0; i < c.sources.size(); ++i) {
        // One nodal solve per source; a single singular one discards the whole result, so a caller
        // does not get a partial list.
        const double unit = UnitResponse(c, i, f);
        if (std::isnan(unit))
            return std::nullopt;
        out.push_back(
            {c.sources[i].name, c.sources[i].opAmp, unit * SourceDensity(c.sources[i], s, f)});
    }
    return out;
}

double TuningNoiseToOutput(double k0, double v2PerHz, double f, const NoiseTransfer& t) {
    // Needs f above zero. For k0 = 2 pi * 1e6, v2PerHz = 1e-16, f = 10 kHz and |1 - H|^2 = 1 the
    // result is 100^2 * 1e-16 / 2 = 5e-13, about -123 dBc/Hz.
    const double w = 2.0 * std::numbers::pi * f;
    return k0 * k0 * v2PerHz / (w * w) * t.errorMag2 / 2.0;
}

std::vector<NoiseContributor> FilterNoiseContributors(const FilterNetlist& n, const LoopModel& m,
                                                      const FilterNoiseSettings& s) {
    // The contributors share one prepared circuit, and the shared pointer keeps it alive for as
    // long as one of them exists.
    const auto c = std::make_shared<const NoiseCircuit>(Prepare(n, s.opAmpNv > 0.0));
    const double k0 = static_cast<double>(m.K0);
    std::vector<NoiseContributor> out;
    bool opAmps = false;
    for (std::size_t i = 0; i < c->sources.size(); ++i) {
        if (c->sources[i].opAmp) {
            // Op-amps are only noted here, to be pooled into one contributor after the loop.
            opAmps = true;
            continue;
        }
        out.push_back({c->sources[i].name, [c, i, s, k0](double f, const NoiseTransfer& t) {
                           const double v2 =
                               UnitResponse(*c, i, f) * SourceDensity(c->sources[i], s, f);
                           return TuningNoiseToOutput(k0, v2, f, t);
                       }});
    }
    if (opAmps) {
        // The amplifiers' input noises are independent: their powers at Uf add.
        out.push_back({"Opamp", [c, s, k0](double f, const NoiseTransfer& t) {
                           // A NaN response from one amplifier makes the whole sum NaN.
                           double v2 = 0.0;
                           for (std::size_t i = 0; i < c->sources.size(); ++i)
                               if (c->sources[i].opAmp)
                                   v2 +=
                                       UnitResponse(*c, i, f) * SourceDensity(c->sources[i], s, f);
                           return TuningNoiseToOutput(k0, v2, f, t);
                       }});
    }
    return out;
}

}  // namespace pw
