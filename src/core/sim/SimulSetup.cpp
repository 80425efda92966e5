#include "core/sim/SimulSetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/design/Detectors.h"
#include "core/params/Convert.h"
#include "core/params/NumberFormat.h"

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

std::string SimulSNRRangeMessage() {
    return "SNR must be in range " + FormatGeneral(kSimulMinSNR, 3) + ".." +
           FormatGeneral(kSimulMaxSNR, 3) + " dB";
}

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

// A figure of a message; a value beyond the float range is said in words, never shown as
// "inf" or "nan".
std::string Figure(double v, int digits) {
    if (std::isfinite(v)) {
        return FormatGeneral(v, digits);
    }
    if (std::isnan(v)) {
        return "not a number";
    }
    return v > 0 ? "more than 3.4E38" : "less than -3.4E38";
}

// The multiplier and the EXOR walk the oscillator's half-turns inside a sample; the
// edge-triggered detectors take at most two edges of it.
bool WalksHalfTurns(const LoopConfig& c) {
    const PDModel pd = DetectorOf(c).simulModel;
    return pd == PDModel::Multiplier || pd == PDModel::Exor;
}

}  // namespace

std::string FormatBytes(double bytes) {
    const double gib = bytes / (1024.0 * 1024.0 * 1024.0);
    if (gib >= 1.0) {
        return FormatGeneral(gib, 3) + " GiB";
    }
    return FormatGeneral(bytes / (1024.0 * 1024.0), 3) + " MiB";
}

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

SimulOscReach EstimateOscReach(const PLLParams& p, const LoopConfig& c, const SimulOptions& o) {
    // As OSC::StepVCO: UCtl is clamped to VCOSatN..VCOSatP, the gain acts on UCtl - USupMid,
    // and a frequency that would be negative is replaced by a hundredth of the centre.
    constexpr double kTwoPi = 6.283185307179586;
    const double n = c.oscillator == OscillatorType::VCOScaler ? static_cast<double>(p.N) : 1.0;
    const float mid = SupplyMid(p);
    const float f1 = o.phiStep ? p.Simulf0 : p.Simulf0 + p.Simuldf;
    const double centre = kTwoPi * n * p.Simulf0;
    const double k0 = p.K0;
    const double up = centre + (static_cast<double>(p.VCOSatP) - mid) * k0;
    const double down = centre + (static_cast<double>(p.VCOSatN) - mid) * k0;
    double omega = std::max({up, down, 0.01 * centre});
    if (std::isnan(up) || std::isnan(down)) {
        omega = std::numeric_limits<double>::quiet_NaN();
    }
    SimulOscReach r;
    r.maxFreq = omega / kTwoPi;
    r.supplyMid = mid;
    r.halfTurnsPerSample =
        omega / (kTwoPi / 2.0 * static_cast<double>(p.SimulnSamp) * static_cast<double>(f1) * n);
    return r;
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
        s.samples = steps;
        s.events = steps;
        if (WalksHalfTurns(c)) {
            const double h = EstimateOscReach(p, c, o).halfTurnsPerSample;
            if (!(h <= 1.0)) {
                s.events = steps * h;
            }
        }
    }
    bytes += records * 8.0;  // two floats per record
    s.bytes = bytes;
    return s;
}

std::optional<SimulRefusal> CheckSimulRunnable(const PLLParams& p, const LoopConfig& c,
                                               const SimulOptions& o) {
    if (o.addNoise && !(p.SimulSNR >= kSimulMinSNR && p.SimulSNR <= kSimulMaxSNR)) {
        return Refusal(SimulSNRRangeMessage(), "EditSimulSNR", SlotSimulSNR);
    }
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
        if (!std::isfinite(s.bytes)) {
            return Refusal("The simulated time " + T +
                               " needs more memory than can be counted; a run may use at most "
                               "2 GiB",
                           "EditSimulT", SlotSimulT);
        }
        return Refusal("The simulated time " + T + " needs " + FormatBytes(s.bytes) +
                           " of memory; a run may use at most 2 GiB",
                       "EditSimulT", SlotSimulT);
    }
    double halfTurns = 0.0;
    if (!IsADPLL(c)) {
        // The sampled detectors walk the oscillator's half-turns one by one inside a sample.
        const SimulOscReach reach = EstimateOscReach(p, c, o);
        halfTurns = reach.halfTurnsPerSample;
        if (!(halfTurns <= kSimulMaxHalfTurnsPerSample)) {
            const bool scaler = c.oscillator == OscillatorType::VCOScaler;
            return Refusal(
                "The oscillator can reach " + Figure(reach.maxFreq, 3) + " Hz, " +
                Figure(halfTurns, 3) + " half-turns per sample, and a run may make at most " +
                FormatGeneral(kSimulMaxHalfTurnsPerSample, 3) + " (" +
                (scaler ? "N * f0 = " + Figure(static_cast<double>(p.N) * p.Simulf0, 4)
                        : "f0 = " + Figure(p.Simulf0, 4)) +
                " Hz, K0 = " + Figure(p.K0, 4) +
                " over the control swing VCOSatN..VCOSatP = " + Figure(p.VCOSatN, 4) + ".." +
                Figure(p.VCOSatP, 4) + " V from USupMid = " + Figure(reach.supplyMid, 4) +
                " V): lower K0 or f0, or narrow VCOSatN..VCOSatP around USupMid = (USupP + "
                "USupN) / 2");
        }
    }
    if (!std::isfinite(s.events) || s.events > kSimulMaxEvents ||
        s.periods * std::max<std::uint32_t>(p.SimulnSamp, 1) > 4294967295.0) {
        const std::string walked = s.events > s.samples && halfTurns > 1.0
                                       ? " (" + FormatGeneral(s.samples, 3) + " samples of up to " +
                                             FormatGeneral(halfTurns, 3) +
                                             " oscillator half-turns each)"
                                       : std::string();
        return Refusal("The simulated time " + T + " needs " + FormatGeneral(s.events, 3) +
                           " model steps" + walked + "; a run may take at most " +
                           FormatGeneral(kSimulMaxEvents, 3),
                       "EditSimulT", SlotSimulT);
    }
    return std::nullopt;
}

bool AddsPhaseNoise(const SimulOptions& o) {
    return o.detectorWhiteNoise > 0.0 || !o.referenceNoise.empty() || !o.oscillatorNoise.empty();
}

double DetectorWhiteNoiseDensity(double dbcPerHz) {
    return 2.0 * std::pow(10.0, dbcPerHz / 10.0);
}

SimulTypes SimulTypesFromConfig(const LoopConfig& c) {
    SimulTypes t;
    t.loop = c.category;
    t.pd = DetectorOf(c).simulModel;
    if (c.category == LoopCategory::ADPLL) {
        t.lf = LFModel::KCounter;
        t.osc = OscModel::IDCounter;
        return t;
    }
    t.lf = c.filter == LoopFilterType::PassiveLL  ? LFModel::PassiveLL
           : c.filter == LoopFilterType::ActiveLL ? LFModel::ActiveLL
                                                  : LFModel::ActivePI;
    t.osc = c.oscillator == OscillatorType::VCO ? OscModel::VCO : OscModel::VCOScaler;
    return t;
}

float SupplyMid(const PLLParams& p) {
    return (p.USupP + p.USupN) * 0.5f;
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
    // Below half a nanosecond the fixed text reads 0, which the T entry refuses ("T must be > 0"):
    // a loop that fast gets its time in exponent form, which fits the entry as well.
    const std::optional<float> shown = TextToFloat(r.text);
    if (!(shown && *shown > 0.0f)) {
        r.text = FormatGeneral(T, 4);
    }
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

std::string SamplingRatioWarningText(const FilterSimplification& f) {
    const std::string ratio = f.minRatio == kLFMinRatioUnbounded
                                  ? std::string("any finite value (a time constant is 0)")
                                  : FormatGeneral(f.minRatio, 3);
    std::string s;
    s += "For the specified values of Tau1 and Tau2 the ratio of\r\n";
    s += "sampling frequency to center frequency should be chosen larger.\r\n";
    s += "This ratio should be larger than ";
    s += ratio;
    s += "\r\nCurrent Simulation uses the default values\r\n";
    s += "\tTau1 = ";
    s += FormatGeneral(f.tau1Used, 3);
    s += "\r\n\tTau2 = ";
    s += FormatGeneral(f.tau2Used, 3);
    return s;
}

double StoredFrequencyStep(const PLLParams& p, bool isADPLL) {
    PLLParams q = p;
    if (ReadSimulEntriesFromSlots(q, isADPLL)) {
        return 0.0;
    }
    return q.Simuldf;
}

}  // namespace pw
