#include "core/sim/SimulSetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/design/Detectors.h"
#include "core/params/Convert.h"
#include "core/params/NumberFormat.h"
#include "core/sim/models/PLLLF.h"

namespace pw {

const std::array<SimulEntry, 8> kSimulEntries = {{
    {{"EditSimulf0", SlotSimulf0}, "stSimulf0", "f0 (Hz)", true},
    {{"EditSimuldf", SlotSimuldf}, "stSimuldf", "df (Hz)", true},
    {{"EditSimuldphi", SlotSimuldphi}, "stSimuldphi", "dphi (deg)", true},
    {{"EditSimulnSamp", SlotSimulnSamp}, "stSimulnSamp", "nSamp", false},
    {{"EditSimulT", SlotSimulT}, "stSimulT", "T (s)", true},
    {{"EditSimulZoomFact", SlotSimulZoomFact}, "stSimulZoomFact", "ZoomFact", true},
    {{"EditSimulSNR", SlotSimulSNR}, "stSimulSNR", "SNR (db)", true},
    {{"EditSimulNoiseBW", SlotSimulNoiseBW}, "stSimulNoiseBW", "NoiseBW (rel)", true},
}};

const std::array<SimulRule, 7> kSimulRules = {{
    {1, "f0 must be > 0", "EditSimulf0", SlotSimulf0},
    {2, "Sum f0 + df must be > 0", "EditSimuldf", SlotSimuldf},
    {3, "dphi must be in range -180..180", "EditSimuldphi", SlotSimuldphi},
    {4, "nSamp must be in range 4..64", "EditSimulnSamp", SlotSimulnSamp},
    {5, "T must be > 0", "EditSimulT", SlotSimulT},
    {6, "ZoomFact must be in range 1..16", "EditSimulZoomFact", SlotSimulZoomFact},
    {7, "NoiseBWRel must be in range 0.1..1", "EditSimulNoiseBW", SlotSimulNoiseBW},
}};

const SimulEntry* SimulEntryForSlot(int slot) {
    for (const SimulEntry& e : kSimulEntries) {
        if (e.slot == slot) {
            return &e;
        }
    }
    return nullptr;
}

std::optional<SimulReadFailure> ReadSimulEntries(PLLParams& p, bool isADPLL,
                                                 const std::array<std::string, 8>& texts) {
    for (const SimulEntry& e : kSimulEntries) {
        if (isADPLL && !e.readForADPLL) {
            continue;
        }
        const ParamSlotRow& row = EntryRow(e);
        if (StoreSlotEntry(p, row, texts[static_cast<std::size_t>(e.slot)])) {
            return SimulReadFailure{&e, InvalidEntryMessage(row.entry)};
        }
    }
    if (isADPLL) {
        p.SimulnSamp = 1;
    }
    return std::nullopt;
}

std::optional<SimulReadFailure> ReadSimulEntriesFromSlots(PLLParams& p, bool isADPLL) {
    std::array<std::string, 8> texts;
    for (int slot = 0; slot < 8; ++slot) {
        texts[static_cast<std::size_t>(slot)] = p.ParamTexts[slot];
    }
    return ReadSimulEntries(p, isADPLL, texts);
}

namespace {

SimulRefusal RefusalOf(const SimulRule& rule) {
    SimulRefusal r;
    r.rule = rule.number;
    r.message = rule.message;
    r.focusEdit = rule.focusEdit;
    r.focusSlot = rule.focusSlot;
    return r;
}

SimulRefusal Refusal(std::string message, const char* focusEdit = nullptr, int slot = -1) {
    SimulRefusal r;
    r.message = std::move(message);
    r.focusEdit = focusEdit;
    r.focusSlot = slot;
    return r;
}

bool IsADPLL(const LoopConfig& c) {
    return c.category == LoopCategory::ADPLL;
}

std::string FormatBytes(double bytes) {
    const double gib = bytes / (1024.0 * 1024.0 * 1024.0);
    if (gib >= 1.0) {
        return FormatGeneral(gib, 3) + " GiB";
    }
    return FormatGeneral(bytes / (1024.0 * 1024.0), 3) + " MiB";
}

}  // namespace

std::optional<SimulRefusal> CheckSimulEntries(const PLLParams& p, bool isADPLL) {
    const float f0 = p.Simulf0;
    if (f0 <= 0.0f)
        return RefusalOf(kSimulRules[0]);
    if (f0 + p.Simuldf <= 0.0f)
        return RefusalOf(kSimulRules[1]);
    if (p.Simuldphi > 180.0f || p.Simuldphi < -180.0f)
        return RefusalOf(kSimulRules[2]);
    if (!isADPLL && (p.SimulnSamp < 4 || p.SimulnSamp > 64))
        return RefusalOf(kSimulRules[3]);
    if (p.SimulT <= 0.0f)
        return RefusalOf(kSimulRules[4]);
    if (p.SimulZoomFact < 1 || p.SimulZoomFact > 16)
        return RefusalOf(kSimulRules[5]);
    if (p.SimulNoiseBW < 0.1f || p.SimulNoiseBW > 1.0f)
        return RefusalOf(kSimulRules[6]);
    return std::nullopt;
}

SimulSize EstimateSimulSize(const PLLParams& p, const LoopConfig& c, const SimulOptions& o) {
    SimulSize s;
    const float f1 = o.phiStep ? p.Simulf0 : p.Simulf0 + p.Simuldf;
    // The run forms the product in float; an overflow to infinity stays infinite here.
    s.periods = std::floor(static_cast<double>(p.SimulT * f1));
    const double P = s.periods;
    double bytes = 9.0 * P * sizeof(float);  // the reference table
    if (o.addNoise) {
        bytes += (4.0 * P + 265.0 + 4.0 * P + 9.0) * sizeof(float);
    }
    double records;
    if (IsADPLL(c)) {
        bytes += (4.0 * P + 2.0) * sizeof(double);  // the edge list
        records = P + 1.0;
        const double perPeriod =
            2.0 * (static_cast<double>(p.M) + p.ADPLLN) * static_cast<double>(p.Simulf0) / f1 + 8.0;
        s.events = P * perPeriod;
    } else {
        const double steps = P * p.SimulnSamp;
        const bool filtered = o.filter && p.SimulnSamp < 5;
        records = (filtered ? std::floor(steps / 4.0) : steps) + 1.0;
        s.events = steps;
    }
    bytes += records * 8.0;  // two floats per record
    s.bytes = bytes;
    return s;
}

std::optional<SimulRefusal> CheckSimulRunnable(const PLLParams& p, const LoopConfig& c,
                                               const SimulOptions& o) {
    if (IsADPLL(c)) {
        if (p.M < 1)
            return Refusal("M must be positive");
        if (p.K < 1)
            return Refusal("K must be positive");
        if (p.ADPLLN < 1)
            return Refusal("N must be positive");
        // The event loop advances its clock times in float steps of a fraction of a period; a
        // step below ~1e-5 would stop advancing a time near 1 and the loop would never end.
        const double f1 = o.phiStep ? p.Simulf0 : static_cast<double>(p.Simulf0) + p.Simuldf;
        const double perPeriod =
            std::max(static_cast<double>(p.M), 2.0 * p.ADPLLN) * p.Simulf0 / f1;
        if (!(perPeriod <= kSimulMaxClocksPerPeriod)) {
            return Refusal(
                "The counter clocks are too fast for the simulation: M * f0 / f1 and "
                "2 * N * f0 / f1 must not exceed " +
                FormatGeneral(kSimulMaxClocksPerPeriod, 6) + " clocks per period");
        }
    } else {
        // N is taken as a signed number by the configuration's check; a huge stored value
        // would make the prescaler's float arithmetic meaningless.
        if (c.oscillator == OscillatorType::VCOScaler && (p.N < 1 || p.N > 2147483647u)) {
            return Refusal("N must be positive");
        }
        if (c.order != 1 && c.filter == LoopFilterType::ActivePI && !(p.Tau1 > 0.0f)) {
            return Refusal("Tau1 must be positive");
        }
        for (float v : {p.Tau1, p.Tau2, p.K0, p.Kd, p.Ka}) {
            if (!std::isfinite(v))
                return Refusal("The loop constants must be finite numbers");
        }
    }
    const SimulSize s = EstimateSimulSize(p, c, o);
    const std::string T = "T = " + FormatGeneral(p.SimulT, 4) + " s";
    if (!std::isfinite(s.bytes) || s.bytes > kSimulMaxBytes) {
        const std::string size =
            std::isfinite(s.bytes) ? FormatBytes(s.bytes) : std::string("more than any memory");
        return Refusal("The simulated time " + T + " needs " + size +
                           " of memory; a run may use at most 2 GiB",
                       "EditSimulT", SlotSimulT);
    }
    if (!std::isfinite(s.events) || s.events > kSimulMaxEvents ||
        s.periods * std::max<std::uint32_t>(p.SimulnSamp, 1) > 4294967295.0) {
        return Refusal("The simulated time " + T + " needs " + FormatGeneral(s.events, 3) +
                           " model steps; a run may take at most " +
                           FormatGeneral(kSimulMaxEvents, 3),
                       "EditSimulT", SlotSimulT);
    }
    return std::nullopt;
}

SimulTypes SimulTypesFromConfig(const LoopConfig& c) {
    SimulTypes t{};
    const std::int32_t lf = c.filter == LoopFilterType::PassiveLL  ? kLFPassiveLL
                            : c.filter == LoopFilterType::ActiveLL ? kLFActiveLL
                                                                   : kLFActivePI;
    const std::int32_t osc = c.oscillator == OscillatorType::VCO ? kOscVCO : kOscVCOScaler;
    const std::int32_t pd = DetectorOf(c).simulCode;
    switch (c.category) {
        case LoopCategory::LPLL:
            t = {kLoopLPLL, pd, lf, osc};
            break;
        case LoopCategory::DPLL:
            t = {kLoopDPLL, pd, lf, osc};
            break;
        case LoopCategory::ADPLL:
            t = {kLoopADPLL, pd, kLFKCounter, kOscIDCounter};
            break;
    }
    return t;
}

int CenterFreqSlot(const LoopConfig& c) {
    return IsADPLL(c) ? SlotADPLLf0 : SlotLDPLLf0;
}

void PrepareSimulSlots(PLLParams& p, const LoopConfig& c) {
    SetSlotText(p, SlotSimulf0, p.ParamTexts[CenterFreqSlot(c)]);
}

void StoreSimulf0Slot(PLLParams& p, const LoopConfig& c) {
    SetSlotText(p, CenterFreqSlot(c), p.ParamTexts[SlotSimulf0]);
}

SimulTProposal ProposeSimulT(const FreqSearch& f3db) {
    SimulTProposal r;
    if (!f3db.ok) {
        r.error = f3db.error.empty() ? std::string("The loop's 3-dB frequency cannot be found")
                                     : f3db.error;
        return r;
    }
    const float T = 4.0f / f3db.f;
    if (!std::isfinite(T) || !(T > 0.0f)) {
        r.error = "The loop's 3-dB frequency gives no usable simulated time";
        return r;
    }
    r.ok = true;
    r.T = T;
    r.text = FormatFixed(T, 3, 9);
    return r;
}

SimulTProposal ProposeSimulT(const LoopModel& m, const LoopConfig& c, PoleChoice poles) {
    return ProposeSimulT(CalcF3db(m, c, poles));
}

void ApplySimulTProposal(PLLParams& p, const SimulTProposal& proposal) {
    if (!proposal.ok) {
        return;
    }
    p.SimulT = proposal.T;
    SetSlotText(p, SlotSimulT, proposal.text.c_str());
}

std::string SamplingRatioWarningText(const PLLParams& p) {
    const std::string ratio = p.LFMinRatio == kLFMinRatioUnbounded
                                  ? std::string("any finite value (a time constant is 0)")
                                  : FormatGeneral(p.LFMinRatio, 3);
    std::string s;
    s += "For the specified values of Tau1 and Tau2 the ratio of\r\n";
    s += "sampling frequency to center frequency should be chosen larger.\r\n";
    s += "This ratio should be larger than ";
    s += ratio;
    s += "\r\nCurrent Simulation uses the default values\r\n";
    s += "\tTau1 = ";
    s += FormatGeneral(p.LFTau1Used, 3);
    s += "\r\n\tTau2 = ";
    s += FormatGeneral(p.LFTau2Used, 3);
    return s;
}

}  // namespace pw
