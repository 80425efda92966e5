#pragma once

// One simulation run: the set-up of the models, the reference with optional band-limited
// noise, the sampled loop (LPLL, DPLL) and the event loop (ADPLL), and the recorded trace.
// SimulEngine is the simulation state a window, a command or a batch worker holds: the model
// slots (created on first use and kept), the run's working state (LoopState), the per-run
// arrays, the trace and its extremes. It reads the record and never writes it, so any number
// of engines may run from one record at the same time.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/sim/GaussianNoise.h"
#include "core/sim/LockMeter.h"
#include "core/sim/LoopState.h"
#include "core/sim/NoiseGenerator.h"
#include "core/sim/RunMeasures.h"
#include "core/sim/SimulSetup.h"

namespace pw {

class PD_MUL;
class PD_EXOR;
class PD_JK;
class PD_PFD;
class LF_PassiveLL;
class LF_ActiveLL;
class LF_ActivePI;
class LF_KCounter;
class OSC_VCO;
class OSC_VCO_N;
class OSC_ID_Counter;

// One recorded step: Ud and Uf in volts (LPLL, DPLL), Theta_E in degrees and delta_f2 in
// hertz (ADPLL).
struct FloatVector {
    float first = 0.0f;
    float second = 0.0f;
};
using FloatVectorType = std::vector<FloatVector>;

struct TraceExtremes {
    float Trace1Min = 0.0f;
    float Trace1Max = 0.0f;
    float Trace2Min = 0.0f;
    float Trace2Max = 0.0f;

    // Widens the extremes to take in record v.
    void Widen(const FloatVector& v) {
        Trace1Min = std::min(Trace1Min, v.first);
        Trace1Max = std::max(Trace1Max, v.first);
        Trace2Min = std::min(Trace2Min, v.second);
        Trace2Max = std::max(Trace2Max, v.second);
    }

    // Widens the extremes to take in the records [from, to), to the bit as Widen record by
    // record would, and says whether every value of them is a finite number. The sampled
    // loop's pass over a chunk it has just written (while the chunk is still in the cache), so
    // that the loop itself carries neither the extremes nor the check.
    bool WidenFinite(const FloatVector* from, const FloatVector* to);
};

// What the noise options hand the sampled loop, each pointer at the current sample (period)
// or nullptr when the run has no such part: the white phase noise at the detector input in
// radians per sample, the oscillator's own phase noise as increments of its (divided) phase
// per sample, and where the (divided) oscillator phase at each period's end goes.
struct SampleExtras {
    const float* detectorNoise = nullptr;
    const double* oscNoise = nullptr;
    double* periodPhase = nullptr;
    float kd = 0.0f;            // the detector's gain in V/rad, for the voltage detectors
    float onTimePerRad = 0.0f;  // the PFD: 1 / (2 pi nSamp) reference periods per radian
};

// The ADPLL's phase error in degrees as it is recorded: taken into (-180, 180]. A locked loop
// whose DCO edges jitter around the reference edge then reads a few degrees either side of
// zero instead of jumping between zero and a whole turn. Values that are not finite pass
// through (the run's record check reports them).
float PhaseErrorDegrees(float theta);

// Progress of a run, called every few thousand model steps (and every few thousand noise
// samples while a noisy reference is built) with the work done and the whole work, counted in
// band-limited noise samples plus loop steps (samples, or reference periods for the ADPLL).
// Returning false stops the run; a stop leaves the engine ready for the next run.
using SimulProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// How a stage of a run (the reference, the loop) ended.
//  - completed: the trace holds every record, all of them finite numbers;
//  - cancelled: the progress callback stopped it; the trace holds the records of the chunks run
//    before the stop (record 0 and on, with their extremes), none if the reference was
//    being built;
//  - failed: a guard tripped (a phase or a clock time that no longer advances) or a record
//    was not a finite number; failure says what and when, and the trace is empty.
struct SimulStageEnd {
    bool cancelled = false;
    std::string failure;

    bool completed() const { return !cancelled && failure.empty(); }
};

// What a whole run reports.
struct SimulOutcome {
    std::optional<SimulRefusal> refusal;  // set: nothing ran, nothing changed
    bool warned = false;                  // the sampling-ratio warning was raised
    std::string warningText;
    bool cancelled = false;  // stopped through the progress callback (see SimulStageEnd)
    std::string failure;     // not empty: the run failed and nothing of it may be shown

    bool ok() const { return !refusal; }
    // A trace to show: neither refused, nor cancelled, nor failed.
    bool completed() const { return !refusal && !cancelled && failure.empty(); }
};

// The caption under which a failed run is reported.
inline constexpr const char* kSimulFailedCaption = "Simulation failed";

// Called between the detector's Init and the loop when the sampling-ratio warning is raised
// (text, caption "WARNING"); the run continues when it returns.
using SimulWarningHandler = std::function<void(const std::string& text, const char* caption)>;

class SimulEngine {
  public:
    // The engine reads `record` (which must outlive every run) and writes nothing into it.
    explicit SimulEngine(const PLLParams* record);
    ~SimulEngine();
    SimulEngine(const SimulEngine&) = delete;
    SimulEngine& operator=(const SimulEngine&) = delete;

    // The record the next run reads (a batch worker's engine runs one record after another).
    // What the engine tells of its last run stays its own and does not read the record.
    void SetRecord(const PLLParams* record) { params_ = record; }
    const PLLParams* Record() const { return params_; }

    // The whole run after the entries have been read: the panel's checks, the soundness
    // checks, set-up, reference, detector Init, the warning (through onWarning) and the loop.
    // A refusal leaves models, state, arrays and trace as they were. progress may stop the run.
    SimulOutcome Run(const LoopConfig& c, SimulOptions& o,
                     const SimulWarningHandler& onWarning = {}, const SimulProgress& progress = {});

    // The same stages one by one (for callers that interleave their own steps). SetUpRun
    // derives the run's set-up (the models, the stimulus, the lock band), initialises the
    // models and puts the signals and the oscillator phase at their start; it does no
    // checking, so call the checks of SimulSetup.h first. A loop after a reference that was
    // stopped stops at once.
    void SetUpRun(const LoopConfig& c, SimulOptions& o);
    SimulStageEnd GenerateReference(const SimulProgress& progress = {});
    void InitDetector();
    SimulStageEnd RunLoop(const SimulProgress& progress = {});

    // The trace of the last run and its extremes (valid until the next run).
    const FloatVectorType& Trace() const { return trace_; }
    TraceExtremes Extremes() const { return extremes_; }

    // What the last run was (its models, reference frequency, rest level, periods and steps,
    // lock band), and its whole working state as the run left it.
    const RunSetup& Setup() const { return loop_.run; }
    const LoopState& State() const { return loop_; }
    // The same for a caller that interleaves its own steps between the stages (a test spoils
    // it to see the guards catch it); SetUpRun makes it afresh for every run.
    LoopState& State() { return loop_; }
    // What the loop filter's set-up of the last run left out (the sampling-ratio warning).
    const FilterSimplification& FilterNote() const { return loop_.filter; }

    // Seconds between two records of the last run: 1/f1 with "Filter" or for the ADPLL,
    // else 1/(nSamp*f1).
    double RecordSpacing() const;
    // Whether the last run recorded 4-sample averages.
    bool Filtered() const { return options_.filter && loop_.run.types.loop != LoopCategory::ADPLL; }
    const SimulOptions& Options() const { return options_; }
    // What the last run measured of its own acquisition; measured is false after a refusal,
    // a stop or a failure.
    const RunMeasures& Measures() const { return measures_; }
    // The lock band the last run was measured with, in degrees.
    double LockBand() const { return loop_.run.lockBand; }
    // The frequency tolerance the last run was measured with (Hz), 0 when none was asked for.
    double LockTolerance() const { return loop_.run.lockTolerance; }
    const LoopConfig& Config() const { return config_; }

    // Per-run arrays (see Reference.h); RefEdges holds absolute times in reference periods
    // and is kept in double so that edge times late in long runs keep their fraction.
    const std::vector<float>& NoiseRaw() const { return noiseRaw_; }
    const std::vector<float>& RefSamples() const { return refSamples_; }
    const std::vector<float>& RefTable() const { return refTable_; }
    const std::vector<double>& RefEdges() const { return refEdges_; }
    // With SimulOptions::recordPhase (LPLL, DPLL): the (divided) oscillator's phase at the end
    // of each reference period less the whole turns of the period count, in radians (the
    // negative of the phase error the lock meter takes); empty otherwise.
    const std::vector<double>& PeriodPhase() const { return periodPhase_; }

    // Model slots (nullptr until first use).
    PD_MUL* SlotPD_MUL() const { return pdMul_.get(); }
    PD_EXOR* SlotPD_EXOR() const { return pdExor_.get(); }
    PD_JK* SlotPD_JK() const { return pdJK_.get(); }
    PD_PFD* SlotPD_PFD() const { return pdPFD_.get(); }
    LF_PassiveLL* SlotLF_PassiveLL() const { return lfPassive_.get(); }
    LF_ActiveLL* SlotLF_ActiveLL() const { return lfActive_.get(); }
    LF_ActivePI* SlotLF_ActivePI() const { return lfPI_.get(); }
    LF_KCounter* SlotLF_KCounter() const { return lfK_.get(); }
    OSC_VCO* SlotOSC_VCO() const { return oscVCO_.get(); }
    OSC_VCO_N* SlotOSC_VCO_N() const { return oscVCON_.get(); }
    OSC_ID_Counter* SlotOSC_ID_Counter() const { return oscID_.get(); }

    // The generator the next noisy run draws from; it carries on from run to run. Setting its
    // state first makes a run start from a given seed.
    NoiseGenerator& Noise() { return noise_; }
    const NoiseGenerator& Noise() const { return noise_; }

  private:
    // The parts of SetUpRun, in the order it calls them. SetUpDetector returns the
    // oscillator's start phase before the phase step.
    void SetUpStimulus(SimulOptions& o);
    void SetUpLoopFilter();
    void SetUpOscillator();
    float SetUpDetector();
    // The JK flip-flop's loop at rest: how far its square wave advances the oscillator through
    // the filter up to its edge half a period in, in radians (the oscillator starts that much
    // behind), and Uf and Ud at the end of a period, where the run takes them up.
    struct JKRest {
        double lead = 0.0;
        double ufBefore = 0.0;
        double udBefore = 0.0;
    };
    JKRest JKRestState() const;
    void SetUpStartState(float theta, bool phiStep);
    double LockBandOf(const SimulOptions& o) const;
    // The ADPLL's recorded Theta_E moved by the whole turns that bring a resting loop's
    // settled error into (-180, 180].
    void FoldRestingTurns();
    // The noise, its band-limited samples and the records of a noisy reference.
    // Returns false when progress stopped it.
    bool GenerateNoisyReference(std::size_t periods, bool lpll, const SimulProgress& progress);
    SimulStageEnd RunSampled(const SimulProgress& progress);
    // The noise options' parts of a sampled run: whether the run has any (and then their
    // arrays made and x pointed at them), and the detector noise of periods [from, to).
    bool StartExtras(SampleExtras& x, std::uint32_t periods, std::uint32_t chunkPeriods);
    void PrepareExtras(SampleExtras& x, std::uint32_t from, std::uint32_t to);
    SimulStageEnd RunEvents(const SimulProgress& progress);
    template <class PDT, class LFT, class OSCT>
    SimulStageEnd SampledLoop(PDT& pd, LFT* lf, OSCT& osc, const SimulProgress& progress);
    template <class PDT>
    SimulStageEnd EventLoop(PDT& pd, const SimulProgress& progress);
    // After a chunk of the loop: the failure message when a record in [from, to) of the trace
    // is not a finite number, else empty.
    std::string CheckRecords(const FloatVector* from, const FloatVector* to) const;
    // Ends a loop: a failure empties the trace, a stop keeps the records before `written`.
    SimulStageEnd EndStage(SimulStageEnd end, const FloatVector* written);

    const PLLParams* params_;
    LoopState loop_;
    NoiseGenerator noise_;
    LoopConfig config_;
    SimulOptions options_;

    std::unique_ptr<PD_MUL> pdMul_;
    std::unique_ptr<PD_EXOR> pdExor_;
    std::unique_ptr<PD_JK> pdJK_;
    std::unique_ptr<PD_PFD> pdPFD_;
    std::unique_ptr<LF_PassiveLL> lfPassive_;
    std::unique_ptr<LF_ActiveLL> lfActive_;
    std::unique_ptr<LF_ActivePI> lfPI_;
    std::unique_ptr<LF_KCounter> lfK_;
    std::unique_ptr<OSC_VCO> oscVCO_;
    std::unique_ptr<OSC_VCO_N> oscVCON_;
    std::unique_ptr<OSC_ID_Counter> oscID_;

    std::vector<float> noiseRaw_;
    std::vector<float> refSamples_;
    std::vector<float> refTable_;
    std::vector<double> refEdges_;
    // The noise options' arrays (StartExtras) and the generator of the detector noise.
    std::vector<float> detectorNoise_;
    std::vector<double> referencePhase_;   // the reference's phase noise per sample
    std::vector<double> oscillatorSteps_;  // the oscillator's, as increments per sample
    std::vector<double> periodPhase_;
    std::optional<GaussianNoise> gaussian_;
    double detectorNoiseRms_ = 0.0;

    FloatVectorType trace_;
    TraceExtremes extremes_;
    // The work of the run for the progress callback (see SimulProgress), and whether the
    // reference was built to its end.
    std::uint64_t workDone_ = 0;
    std::uint64_t workTotal_ = 0;
    bool referenceComplete_ = false;
    LockMeter lockMeter_;
    RunMeasures measures_;
};

}  // namespace pw
