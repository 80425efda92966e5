#pragma once

// The simulation panel's data rules without the widgets: the order in which its entries are
// read, the checks a run must pass (with the message and the edit to focus), the models
// derived from the configuration, the proposed simulated time and the sampling-ratio warning.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/design/DesignChecks.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/PLLParams.h"
#include "core/sim/LoopState.h"
#include "core/sim/PhaseNoiseSynthesis.h"

namespace pw {

inline constexpr const char* kSimulIllegalEntryCaption = "Illegal Entry";
inline constexpr const char* kSimulWarningCaption = "WARNING";
inline constexpr const char* kSimulNothingToPrint =
    "There is nothing to print. Hit the RUN button first.";
inline constexpr const char* kSimulNothingToPrintCaption = "No printing";
inline constexpr const char* kSimulHelpTopic = "ParametersOfPLLSimulation";

// One entry of the panel: its edit and slot as for every window's entries (the member and the
// conversion are the slot's row of the parameter table, EntryRow), its label and caption, and
// whether the ADPLL reads it. f0, df, dphi, T, SNR and NoiseBW are floats; nSamp and ZoomFact
// are unsigned entries, so a typed "4.9" is refused there although the file may hold it.
struct SimulEntry : DesignEntry {
    const char* labelName;
    const char* caption;
    bool readForADPLL;  // false: neither read nor checked for the ADPLL (nSamp)
};

// The entries in reading order (which is also the slot order 0..7).
extern const std::array<SimulEntry, 8> kSimulEntries;

// The entry of a slot (0..7), or nullptr.
const SimulEntry* SimulEntryForSlot(int slot);

// A failed entry read: which entry and the message of its conversion ("Invalid floating
// format" / "Invalid integer format", caption "Format error").
struct SimulReadFailure {
    const SimulEntry* entry;
    const char* message;
};

// Reads the entries from texts as the panel does from its edits: each text is cut to 11
// characters, converted and on success stored with its value; the first failure ends the
// reading. For the ADPLL the nSamp text is skipped and SimulnSamp becomes 1 afterwards.
// `texts` are indexed by slot 0..7.
std::optional<SimulReadFailure> ReadSimulEntries(PLLParams& p, bool isADPLL,
                                                 const std::array<std::string, 8>& texts);

// The same with the texts currently in slots 0..7 (the command-line tool).
std::optional<SimulReadFailure> ReadSimulEntriesFromSlots(PLLParams& p, bool isADPLL);

// The frequency step df the stored simulation entries hold, the offset the acquisition
// estimates take for the pull-in time; 0 when the entries do not read.
double StoredFrequencyStep(const PLLParams& p, bool isADPLL);

// Why a run is refused before anything is changed. `rule` numbers the panel's checks 1..7;
// the further checks (values the models divide by, the size of the run) have rule 0 and may
// have no edit to focus.
struct SimulRefusal {
    int rule = 0;
    std::string message;
    std::string caption = kSimulIllegalEntryCaption;
    const char* focusEdit = nullptr;  // object name, or nullptr
    int focusSlot = -1;
};

// The panel's checks in their order; the first that fails.
std::optional<SimulRefusal> CheckSimulEntries(const PLLParams& p, bool isADPLL);

// The panel's check table as data, for the UI and the tests.
struct SimulRule {
    int number;
    const char* message;
    const char* focusEdit;
    int focusSlot;
};
extern const std::array<SimulRule, 7> kSimulRules;

// Limits of a run. A run whose arrays would exceed kSimulMaxBytes in all, or whose event loop
// would need more than kSimulMaxEvents model events, is refused before anything is allocated.
inline constexpr double kSimulMaxBytes = 2.0 * 1024.0 * 1024.0 * 1024.0;
inline constexpr double kSimulMaxEvents = 4.0e9;
// ADPLL: at most this many K-counter or I/D-counter clocks per reference period.
inline constexpr double kSimulMaxClocksPerPeriod = 100000.0;
// LPLL, DPLL: at most this many oscillator half-turns per sample at the highest frequency the
// oscillator can reach. A typical loop makes about half a turn per sample; the sampled
// detectors walk the half-turns one by one, and they hold the time inside a period in float:
// a sample of a 64-sample period spans some 2.6e5 float steps of that time, so 1e4 half-turns
// still get some 26 steps each, while many more would collapse the edge times onto each other
// (and cost the multiplier two sines each, some 0.3 ms per sample at this limit).
inline constexpr double kSimulMaxHalfTurnsPerSample = 10000.0;
// With noise: the SNR (dB) for which 10^(SNR/10) and its product with the smallest noise
// bandwidth (0.1) stay normal, finite floats, rounded inwards; outside it the noise amplitude
// 1.92 / sqrt(SNRLin * NoiseBW) and the band-limited noise are no longer finite numbers.
inline constexpr float kSimulMinSNR = -360.0f;
inline constexpr float kSimulMaxSNR = 380.0f;
// The refusal's text for an SNR outside kSimulMinSNR..kSimulMaxSNR ("SNR must be in range
// -360..380 dB"), which the SNR entry's tooltip shows too.
std::string SimulSNRRangeMessage();

// Stimulus and panel switches of a run.
struct SimulOptions {
    bool phiStep = false;   // "phi-step" checked, else "f-step"
    bool addNoise = false;  // "Add noise"
    bool filter = true;     // "Filter"; the set-up clears it when nSamp >= 5
    // Degrees either side of the settled phase error that count as lock (LockMeter.h); 0
    // takes the detector's default.
    double lockBand = 0.0;
    // Hz either side of the final frequency within which the oscillator counts as in lock by
    // frequency (the frequency lock time), and the final frequency error allowed for lock; 0:
    // none asked for.
    double lockTolerance = 0.0;
    // The white phase noise at the detector input (LPLL, DPLL): the one-sided density N0 in
    // rad^2/Hz of a continuous white noise added to the phase error the detector sees, drawn
    // afresh every sample (no hold), the textbook's model of a loop's input noise; 0: none.
    double detectorWhiteNoise = 0.0;
    // The reference's and the free-running oscillator's own phase noise (LPLL, DPLL), as
    // one-sided densities against offset (PhaseNoiseSynthesis.h); empty: none. The
    // reference's enters at the detector's input as the white noise above does (through the
    // detector's linear model); the oscillator's is added to its phase, divided by N behind
    // the prescaler.
    PhaseNoiseTable referenceNoise;
    PhaseNoiseTable oscillatorNoise;
    // Keep the (divided) oscillator's phase at every reference period's end (LPLL, DPLL),
    // for the spectrum and the slip statistics of a run (SimulEngine::PeriodPhase).
    bool recordPhase = false;
};

// What the run would allocate, in bytes, and how many events the ADPLL loop would serve or
// steps the sampled loop would take (the multiplier and the EXOR walk every oscillator
// half-turn of a sample, so their steps count the half-turns of a sample that makes more than
// one).
struct SimulSize {
    double periods = 0;  // floor(T * f1), before any conversion
    double bytes = 0;
    double events = 0;
    double samples = 0;  // LPLL, DPLL: samples of the run
};
SimulSize EstimateSimulSize(const PLLParams& p, const LoopConfig& c, const SimulOptions& o);
// A size in memory as the refusals say it: "1.5 GiB", "300 MiB".
std::string FormatBytes(double bytes);

// LPLL, DPLL: the highest frequency the oscillator can reach (Hz; the VCO's own frequency,
// before a prescaler), from f0 (times N with the prescaler), K0 and the control swing
// VCOSatN..VCOSatP around USupMid = (USupP + USupN) / 2, and the oscillator half-turns per
// sample at that frequency (of the divided phase with the prescaler).
struct SimulOscReach {
    double maxFreq = 0;
    double halfTurnsPerSample = 0;
    float supplyMid = 0;  // USupMid, from which the control swing acts
};
SimulOscReach EstimateOscReach(const PLLParams& p, const LoopConfig& c, const SimulOptions& o);

// The checks that keep a run sound whatever the parameter file holds: the SNR when noise is
// added, the counter values and the prescaler the models divide by or take a modulus of,
// finite frequencies and time constants, the oscillator's half-turns per sample, and the size
// bound. Run after CheckSimulEntries.
std::optional<SimulRefusal> CheckSimulRunnable(const PLLParams& p, const LoopConfig& c,
                                               const SimulOptions& o);

// Whether a run adds phase noise besides "Add noise" (the white noise at the detector input,
// the reference's or the oscillator's from a spectrum).
bool AddsPhaseNoise(const SimulOptions& o);

// The one-sided density N0 in rad^2/Hz of a white phase noise given as L in dBc/Hz
// (S_phi = 2 L for small angles), as the budget reads its detector floor.
double DetectorWhiteNoiseDensity(double dbcPerHz);

// The models of a run (LoopState.h), from the configuration: its category, the detector's
// model from the detectors' table, its filter and oscillator, or the ADPLL's K counter and
// I/D counter.
SimulTypes SimulTypesFromConfig(const LoopConfig& c);

// Where the signals of a run rest, (USupP + USupN) / 2, formed in float as the run forms it.
float SupplyMid(const PLLParams& p);

// The configuration's centre-frequency slot: SlotADPLLf0 for the ADPLL, else SlotLDPLLf0.
int CenterFreqSlot(const LoopConfig& c);

// Opening the panel: copies the centre-frequency text into slot 0 (the UI also shows it and
// sets the controls' visibility).
void PrepareSimulSlots(PLLParams& p, const LoopConfig& c);
// Leaving the panel: copies slot 0 back to the centre-frequency slot.
void StoreSimulf0Slot(PLLParams& p, const LoopConfig& c);

// The proposed simulated time 4 / f3db with its text (fixed format, 3 digits, 9 decimals).
struct SimulTProposal {
    bool ok = false;
    float T = 0.0f;
    std::string text;
    std::string error;  // when !ok: why no proposal could be made (T then stays as it is)
};
SimulTProposal ProposeSimulT(const LoopModel& m, const LoopConfig& c, PoleChoice poles);
SimulTProposal ProposeSimulT(const FreqSearch& f3db);
// Applies a proposal: SimulT and slot 4 when ok, nothing otherwise.
void ApplySimulTProposal(PLLParams& p, const SimulTProposal& proposal);

// The sampling-ratio warning's text from what the loop filter's set-up left out.
std::string SamplingRatioWarningText(const FilterSimplification& f);

}  // namespace pw
