#include "core/sim/SimulRun.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/params/NumberFormat.h"
#include "core/sim/Reference.h"
#include "core/sim/SimulTypeCodes.h"
#include "core/sim/models/PLLLF.h"
#include "core/sim/models/PLLOsc.h"
#include "core/sim/models/PLLPD.h"

namespace pw {

namespace {

template <class T>
T& Slot(std::unique_ptr<T>& slot, PLLParams* params) {
    if (!slot) {
        slot = std::make_unique<T>(params);
    }
    return *slot;
}

// Replaces a per-run array, releasing the previous one first so that the old and the new
// never occupy memory together.
template <class T>
void Renew(std::vector<T>& v, std::size_t n) {
    std::vector<T>().swap(v);
    v.resize(n);
}

// The loops run in chunks of this many steps (the sampled loop) or of about this many events
// (the event loop); between chunks they look at the guards, check the records just written
// and call the progress callback, so the per-step code carries none of it.
constexpr std::uint32_t kChunkSteps = 4096;
constexpr double kChunkEvents = 65536.0;
// Noise samples band-limited between two calls of the progress callback.
constexpr std::size_t kChunkNoiseSamples = 4096;

// The most events the ADPLL loop serves in one reference period before it gives up: far above
// what a run is admitted with (kSimulMaxClocksPerPeriod K-counter and I/D-counter clocks each,
// and a few reference edges), so that only clock or edge times that stop advancing (a NaN
// edge time serves no event at all) trip it.
constexpr std::uint32_t kMaxEventsPerPeriod =
    static_cast<std::uint32_t>(16.0 * kSimulMaxClocksPerPeriod);

static_assert(kPDMaxHalfTurnsPerSegment > 2.0 * kSimulMaxHalfTurnsPerSample,
              "the detectors' guard must stay far above the half-turns a run is admitted with");

// Whether none of the records in [from, to) is infinite or NaN; without a branch per record so
// that it costs next to nothing beside the loop.
bool AllFinite(const FloatVector* from, const FloatVector* to) {
    unsigned bad = 0;
    for (const FloatVector* v = from; v != to; ++v) {
        bad |= static_cast<unsigned>(!std::isfinite(v->first)) |
               static_cast<unsigned>(!std::isfinite(v->second));
    }
    return bad == 0;
}

}  // namespace

float PhaseErrorDegrees(float theta) {
    // std::remainder is exact, and an error already inside the range is left alone, so no
    // record that needs no wrap changes a bit.
    if (!(theta > 180.0f || theta <= -180.0f) || !std::isfinite(theta)) {
        return theta;
    }
    const float r = std::remainder(theta, 360.0f);
    return r == -180.0f ? 180.0f : r;
}

SimulEngine::SimulEngine(PLLParams* params) : params_(params) {}
SimulEngine::~SimulEngine() = default;

double SimulEngine::RecordSpacing() const {
    const PLLParams& P = *params_;
    if (P.SimulLoopType == kLoopADPLL || Filtered()) {
        return 1.0 / P.Simulf1;
    }
    return 1.0 / (static_cast<double>(P.SimulnSamp) * P.Simulf1);
}

SimulOutcome SimulEngine::Run(const LoopConfig& c, SimulOptions& o,
                              const SimulWarningHandler& onWarning, const SimulProgress& progress) {
    SimulOutcome outcome;
    measures_ = RunMeasures{};
    const bool adpll = c.category == LoopCategory::ADPLL;
    if (auto r = CheckSimulEntries(*params_, adpll)) {
        outcome.refusal = std::move(r);
        return outcome;
    }
    if (auto r = CheckSimulRunnable(*params_, c, o)) {
        outcome.refusal = std::move(r);
        return outcome;
    }
    SetUpRun(c, o);
    SimulStageEnd end = GenerateReference(progress);
    if (end.completed()) {
        InitDetector();
        if (params_->LFWarning) {
            outcome.warned = true;
            outcome.warningText = SamplingRatioWarningText(*params_);
            if (onWarning) {
                onWarning(outcome.warningText, kSimulWarningCaption);
            }
        }
        end = RunLoop(progress);
    }
    outcome.cancelled = end.cancelled;
    outcome.failure = std::move(end.failure);
    return outcome;
}

void SimulEngine::SetUpRun(const LoopConfig& c, SimulOptions& o) {
    PLLParams& P = *params_;
    config_ = c;
    const SimulTypes t = SimulTypesFromConfig(c);
    P.SimulLoopType = t.loop;
    P.SimulPDType = t.pd;
    P.SimulLFType = t.lf;
    P.SimulOSCType = t.osc;

    SetUpStimulus(t, o);
    // The models initialise from the stimulus (Simulf1), so they come after it.
    SetUpLoopFilter(t);
    SetUpOscillator(t);
    const float theta = SetUpDetector(t);
    SetUpStartState(theta, o.phiStep);
}

void SimulEngine::SetUpStimulus(const SimulTypes& t, SimulOptions& o) {
    PLLParams& P = *params_;
    const bool adpll = t.loop == kLoopADPLL;
    P.USupMid = (P.USupP + P.USupN) * 0.5f;
    // The ADPLL records a phase error and a frequency offset, both 0 at rest.
    const float start = adpll ? 0.0f : P.USupMid;
    extremes_ = {start, start, start, start};

    if (o.phiStep) {
        P.Simulf1 = P.Simulf0;
        P.SimuldphiRad = P.Simuldphi * kPiPrime / 180.0f;
    } else {
        P.Simulf1 = P.Simulf0 + P.Simuldf;
    }

    // The K counter's first clock half a clock period into the run.
    if (adpll) {
        P.TNextKClock = P.Simulf1 / (2.0f * static_cast<float>(P.M) * P.Simulf0);
        P.TNextIDClock = 0.0f;
    }

    // Averaging needs exactly four samples per period.
    if (P.SimulnSamp >= 5) {
        o.filter = false;
    }
    options_ = o;
}

void SimulEngine::SetUpLoopFilter(const SimulTypes& t) {
    switch (t.lf) {
        case kLFPassiveLL:
            Slot(lfPassive_, params_).Init();
            break;
        case kLFActiveLL:
            Slot(lfActive_, params_).Init();
            break;
        case kLFActivePI:
            Slot(lfPI_, params_).Init();
            break;
        case kLFKCounter:
        default:
            Slot(lfK_, params_).Init();
            break;
    }
}

void SimulEngine::SetUpOscillator(const SimulTypes& t) {
    PLLParams& P = *params_;
    if (t.loop == kLoopADPLL) {
        Slot(oscID_, params_).Init();
        P.RefEdgeFlag = 0;
        P.DCOEdgeFlag = 0;
        // The DCO edge before the run, from which the first frequency offset is measured.
        const float lead = (t.pd == kPDExor) ? 0.75f : 0.5f;
        P.TDCOEdgePrev = 1.0f - lead * P.Simulf1 / P.Simulf0;
    } else if (t.osc == kOscVCO) {
        Slot(oscVCO_, params_);
    } else {
        Slot(oscVCON_, params_);
    }
}

float SimulEngine::SetUpDetector(const SimulTypes& t) {
    // The oscillator starts at the detector's phase in lock.
    switch (t.pd) {
        case kPDMul:
            Slot(pdMul_, params_);
            return kPiPrime / 2.0f;
        case kPDExor:
            Slot(pdExor_, params_);
            return -kPiPrime / 2.0f;
        case kPDJK:
            Slot(pdJK_, params_);
            return kPiPrime;
        case kPDPFD:
        default:
            Slot(pdPFD_, params_);
            return 0.0f;
    }
}

void SimulEngine::SetUpStartState(float theta, bool phiStep) {
    PLLParams& P = *params_;
    P.Ud = P.UdPrev = P.Uf = P.UfPrev = P.USupMid;
    udAvg_ = ufAvg_ = P.USupMid;
    for (int i = 0; i < 4; ++i) {
        udDelay_[i] = ufDelay_[i] = P.USupMid;
    }

    // A phase step of the reference is the oscillator starting that much behind it; the
    // start phase is kept non-negative.
    if (phiStep) {
        theta -= P.SimuldphiRad;
    }
    if (theta < 0.0f) {
        theta += 2.0f * kPiPrime;
    }
    P.Theta2Start = theta;

    // The first sample runs at the centre frequency.
    P.Theta2End =
        P.Theta2Start + static_cast<double>(2.0f * kPiPrime * P.Simulf0 /
                                            (static_cast<float>(P.SimulnSamp) * P.Simulf1));
}

SimulStageEnd SimulEngine::GenerateReference(const SimulProgress& progress) {
    PLLParams& P = *params_;
    const bool adpll = P.SimulLoopType == kLoopADPLL;
    const bool lpll = P.SimulLoopType == kLoopLPLL;
    const std::int32_t nP = static_cast<std::int32_t>(std::floor(P.SimulT * P.Simulf1));
    P.SimulnPeriods = nP;
    const std::size_t np = static_cast<std::size_t>(std::max(nP, 0));
    workDone_ = 0;
    workTotal_ = static_cast<std::uint64_t>(np) * (adpll ? 1u : P.SimulnSamp) +
                 (options_.addNoise ? RefSampleCount(np) : 0u);
    referenceComplete_ = false;

    Renew(refTable_, kRefRecordSize * np);
    Renew(refEdges_, 0);
    if (options_.addNoise) {
        if (!GenerateNoisyReference(np, lpll, progress)) {
            FloatVectorType().swap(trace_);
            SimulStageEnd end;
            end.cancelled = true;
            return end;
        }
    } else {
        std::vector<float>().swap(noiseRaw_);
        std::vector<float>().swap(refSamples_);
        if (!adpll) {
            FillCleanRecords(refTable_.data(), np, lpll);
        }
    }
    if (adpll) {
        P.RefLevel =
            BuildRefEdges(refEdges_, refTable_.data(), np, static_cast<double>(P.Simuldphi) / 360.0,
                          options_.addNoise, options_.phiStep);
        P.TNextRefEdge = static_cast<float>(refEdges_[0]);
        P.RefEdgeIndex = 0;
    }
    referenceComplete_ = true;
    return {};
}

bool SimulEngine::GenerateNoisyReference(std::size_t periods, bool lpll,
                                         const SimulProgress& progress) {
    PLLParams& P = *params_;
    P.SimulSNRLin = std::pow(10.0f, 0.1f * P.SimulSNR);
    // Uniform noise in +-a has the power a^2 / 3, of which the band-pass keeps the fraction
    // NoiseBW. 1.92^2 / 3 is close to pi^2 / 8, the power of the reference sine of amplitude
    // pi / 2, so the band-limited noise lies SNRLin below it.
    const float amplitude = 1.92f / std::sqrt(P.SimulSNRLin * P.SimulNoiseBW);
    const NoiseFilters filters = DesignNoiseFilters(P.SimulNoiseBW);
    Renew(noiseRaw_, RawNoiseCount(periods));
    DrawWhiteNoise(noiseRaw_.data(), noiseRaw_.size(), amplitude, noise_);
    Renew(refSamples_, RefSampleCount(periods));
    // Sample k of the band-limited noise reads raw values k.. on, so the chunks give the same
    // samples as one call.
    const std::size_t count = refSamples_.size();
    for (std::size_t k = 0; k < count; k += kChunkNoiseSamples) {
        const std::size_t n = std::min(kChunkNoiseSamples, count - k);
        BandLimit(noiseRaw_.data() + k, refSamples_.data() + k, n, filters);
        workDone_ += n;
        if (progress && !progress(workDone_, workTotal_)) {
            return false;
        }
    }
    if (lpll) {
        FillNoisyLPLLRecords(refTable_.data(), periods, refSamples_.data());
    } else {
        AddQuarterSine(refSamples_.data(), refSamples_.size());
        FillNoisyCrossingRecords(refTable_.data(), periods, refSamples_.data(), filters);
    }
    return true;
}

void SimulEngine::InitDetector() {
    PLLParams& P = *params_;
    PDRunInputs run;
    run.RefTable = refTable_.data();
    run.RefPeriods = static_cast<unsigned>(refTable_.size() / kRefRecordSize);
    run.AddNoise = options_.addNoise;
    run.PhiStep = options_.phiStep;
    PD* pd = nullptr;
    switch (P.SimulPDType) {
        case kPDMul:
            pd = pdMul_.get();
            break;
        case kPDExor:
            pd = pdExor_.get();
            break;
        case kPDJK:
            pd = pdJK_.get();
            break;
        case kPDPFD:
        default:
            pd = pdPFD_.get();
            break;
    }
    pd->Attach(run);
    pd->Init();
}

double SimulEngine::LockBand() const {
    if (LockBandAcceptable(options_.lockBand)) {
        return options_.lockBand;
    }
    const PLLParams& P = *params_;
    // The ADPLL's DCO edges fall on the I/D counter's clock, a 2N-th of a period, and jitter
    // by a clock or so in lock: the band takes that in.
    if (P.SimulLoopType == kLoopADPLL && P.ADPLLN > 0) {
        return std::max(DefaultLockBand(P.SimulPDType), 360.0 / static_cast<double>(P.ADPLLN));
    }
    return DefaultLockBand(P.SimulPDType);
}

SimulStageEnd SimulEngine::RunLoop(const SimulProgress& progress) {
    measures_ = RunMeasures{};
    if (!referenceComplete_) {
        FloatVectorType().swap(trace_);
        SimulStageEnd end;
        end.cancelled = true;
        return end;
    }
    if (params_->SimulLoopType == kLoopADPLL) {
        return RunEvents(progress);
    }
    return RunSampled(progress);
}

std::string SimulEngine::CheckRecords(const FloatVector* from, const FloatVector* to) const {
    if (AllFinite(from, to)) {
        return {};
    }
    const PLLParams& P = *params_;
    const bool adpll = P.SimulLoopType == kLoopADPLL;
    const FloatVector* v = from;
    while (std::isfinite(v->first) && std::isfinite(v->second)) {
        ++v;
    }
    const std::size_t record = static_cast<std::size_t>(v - trace_.data());
    const char* name =
        !std::isfinite(v->first) ? (adpll ? "Theta_E" : "Ud") : (adpll ? "delta_f2" : "Uf");
    return std::string(name) + " is no longer a finite number at t = " +
           FormatGeneral(static_cast<double>(record) * RecordSpacing(), 4) + " s (record " +
           std::to_string(record) + "); " +
           (adpll ? "check f0, df and the counters K, M and N"
                  : "check the loop constants Tau1, Tau2, Ka, K0, Kd and the supply USupP, "
                    "USupN");
}

SimulStageEnd SimulEngine::EndStage(SimulStageEnd end, const FloatVector* written) {
    if (end.completed()) {
        measures_ = lockMeter_.Finish(LockBand(), options_.addNoise);
    }
    if (!end.failure.empty()) {
        FloatVectorType().swap(trace_);
    } else if (end.cancelled) {
        trace_.resize(static_cast<std::size_t>(written - trace_.data()));
    }
    return end;
}

template <class PDT, class LFT, class OSCT>
SimulStageEnd SimulEngine::SampledLoop(PDT& pd, LFT* lf, OSCT& osc, const SimulProgress& progress) {
    PLLParams& P = *params_;
    const std::uint32_t steps = P.SimulnSteps;
    const bool filter = options_.filter;
    const bool bypass = config_.order == 1 || P.LFBypass;
    TraceExtremes ex = extremes_;
    FloatVector* out = trace_.data() + 1;
    float udAvg = udAvg_, ufAvg = ufAvg_;
    // The phase error the meter takes once per reference period, at the period's end (a
    // reference edge): a whole turn per period minus the (divided) oscillator's phase there,
    // in degrees. Taken at the same point of every period it carries none of the detector's
    // ripple within the period, and it costs one compare per sample. After the oscillator's
    // step, Theta2Start is its phase at the end of sample k.
    const std::uint32_t nSamp = P.SimulnSamp;
    constexpr double kDegreesPerRadian = 180.0 / kPiD;
    LockMeter::Tally tally = lockMeter_.Start(
        steps / nSamp, 1, 1.0 / static_cast<double>(P.Simulf1), -P.Theta2Start * kDegreesPerRadian);
    std::uint32_t periodEnd = nSamp;
    SimulStageEnd end;
    end.failure = CheckRecords(trace_.data(), out);
    for (std::uint64_t from = 1; from <= steps && end.completed(); from += kChunkSteps) {
        const std::uint32_t last =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(steps, from + kChunkSteps - 1));
        FloatVector* const chunk = out;
        for (std::uint32_t k = static_cast<std::uint32_t>(from); k <= last; ++k) {
            P.SimulStepNo = k;
            pd.Step();
            if (bypass) {
                P.Uf = P.Ud;
            } else {
                lf->Step();
            }
            osc.Step();
            if (k == periodEnd) {
                periodEnd += nSamp;
                // Whole periods so far: the division is meant to drop the fraction.
                const auto periods = k / nSamp;
                if (tally.Add(360.0 * static_cast<double>(periods) -
                              P.Theta2Start * kDegreesPerRadian)) {
                    lockMeter_.Flush(tally);
                }
            }
            FloatVector v;
            if (filter) {
                udAvg = udAvg + P.Ud / 4.0f - udDelay_[3] / 4.0f;
                ufAvg = ufAvg + P.Uf / 4.0f - ufDelay_[3] / 4.0f;
                udDelay_[3] = udDelay_[2];
                udDelay_[2] = udDelay_[1];
                udDelay_[1] = udDelay_[0];
                udDelay_[0] = P.Ud;
                ufDelay_[3] = ufDelay_[2];
                ufDelay_[2] = ufDelay_[1];
                ufDelay_[1] = ufDelay_[0];
                ufDelay_[0] = P.Uf;
                if (k % 4 != 0) {
                    continue;
                }
                v = {udAvg, ufAvg};
            } else {
                v = {P.Ud, P.Uf};
            }
            ex.Widen(v);
            *out++ = v;
        }
        if (const std::uint32_t at = pd.RunawayStep()) {
            end.failure =
                "The oscillator phase stopped advancing at t = " +
                FormatGeneral(static_cast<double>(at) / (static_cast<double>(P.SimulnSamp) *
                                                         static_cast<double>(P.Simulf1)),
                              4) +
                " s (sample " + std::to_string(at) + "): more than " +
                std::to_string(kPDMaxHalfTurnsPerSegment) +
                " half-turns in one part of a sample; check f0, N, K0 and VCOSatN..VCOSatP";
            break;
        }
        end.failure = CheckRecords(chunk, out);
        if (end.failure.empty() && progress && !progress(workDone_ + last, workTotal_)) {
            end.cancelled = true;
        }
    }
    lockMeter_.Flush(tally);
    udAvg_ = udAvg;
    ufAvg_ = ufAvg;
    extremes_ = ex;
    return EndStage(std::move(end), out);
}

SimulStageEnd SimulEngine::RunSampled(const SimulProgress& progress) {
    PLLParams& P = *params_;
    P.SimulnSteps = static_cast<std::uint32_t>(std::max(P.SimulnPeriods, 0)) * P.SimulnSamp;
    const std::size_t records =
        (options_.filter ? P.SimulnSteps / 4 : static_cast<std::size_t>(P.SimulnSteps)) + 1;
    // The whole trace is sized up front; the loop writes records in place.
    FloatVectorType().swap(trace_);
    trace_.resize(records);
    trace_[0] = {P.USupMid, P.USupMid};

    auto withOsc = [&](auto& pd, auto* lf) {
        if (P.SimulOSCType == kOscVCO) {
            return SampledLoop(pd, lf, *oscVCO_, progress);
        }
        return SampledLoop(pd, lf, *oscVCON_, progress);
    };
    auto withLF = [&](auto& pd) {
        switch (P.SimulLFType) {
            case kLFPassiveLL:
                return withOsc(pd, lfPassive_.get());
            case kLFActiveLL:
                return withOsc(pd, lfActive_.get());
            case kLFActivePI:
            default:
                return withOsc(pd, lfPI_.get());
        }
    };
    switch (P.SimulPDType) {
        case kPDMul:
            return withLF(*pdMul_);
        case kPDExor:
            return withLF(*pdExor_);
        case kPDJK:
            return withLF(*pdJK_);
        case kPDPFD:
        default:
            return withLF(*pdPFD_);
    }
}

template <class PDT>
SimulStageEnd SimulEngine::EventLoop(PDT& pd, const SimulProgress& progress) {
    PLLParams& P = *params_;
    LF_KCounter& kc = *lfK_;
    OSC_ID_Counter& idc = *oscID_;
    const std::uint32_t periods = P.SimulnSteps;
    const float kStep = P.Simulf1 / (static_cast<float>(P.M) * P.Simulf0);
    const float idStep = P.Simulf1 / (2.0f * static_cast<float>(P.ADPLLN) * P.Simulf0);
    const double* edges = refEdges_.data();
    const std::uint32_t edgeCount = static_cast<std::uint32_t>(refEdges_.size());
    const float lead = (P.SimulPDType == kPDExor) ? 0.25f : 0.5f;
    const bool phiStep = options_.phiStep;
    // Theta_E unwrapped for the meter: a step of more than half a turn between two periods is
    // the recorded value passing the +-180 deg wrap.
    LockMeter::Tally tally =
        lockMeter_.Start(periods, 1, 1.0 / static_cast<double>(P.Simulf1), 0.0);
    double unwrapped = 0.0;
    float shownBefore = 0.0f;
    FloatVector v{0.0f, 0.0f};
    FloatVector* out = trace_.data() + 1;
    TraceExtremes ex = extremes_;
    constexpr float kNoEdge = std::numeric_limits<float>::infinity();
    // Chunks of about kChunkEvents events, at least one period.
    const double eventsPerPeriod = 1.0 / kStep + 1.0 / idStep + 4.0;
    const std::uint32_t chunkPeriods = static_cast<std::uint32_t>(
        std::clamp(kChunkEvents / eventsPerPeriod, 1.0, static_cast<double>(kChunkSteps)));

    SimulStageEnd end;
    std::uint32_t stalled = 0;  // the period whose events never ended, or 0
    for (std::uint64_t from = 1; from <= periods && end.completed(); from += chunkPeriods) {
        const std::uint32_t last =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(periods, from + chunkPeriods - 1));
        FloatVector* const chunk = out;
        for (std::uint32_t k = static_cast<std::uint32_t>(from); k <= last; ++k) {
            P.SimulStepNo = k;
            std::uint32_t served = 0;
            while (P.TNextKClock < 1.0f || P.TNextIDClock < 1.0f || P.TNextRefEdge < 1.0f) {
                if (++served > kMaxEventsPerPeriod) {
                    stalled = k;
                    break;
                }
                if (P.TNextRefEdge <= P.TNextKClock && P.TNextRefEdge <= P.TNextIDClock) {
                    P.RefLevel ^= 1;
                    P.RefEdgeFlag = 1;
                    pd.StepEvent();
                    const std::uint32_t i = P.RefEdgeIndex;
                    // Past the last edge the reference stays where it is.
                    P.TNextRefEdge =
                        (i + 1 < edgeCount)
                            ? P.TNextRefEdge + static_cast<float>(edges[i + 1] - edges[i])
                            : kNoEdge;
                    P.RefEdgeIndex = i + 1;
                }
                if (P.TNextKClock <= P.TNextRefEdge && P.TNextKClock <= P.TNextIDClock) {
                    kc.Step();
                    P.TNextKClock += kStep;
                }
                if (P.TNextIDClock <= P.TNextRefEdge && P.TNextIDClock <= P.TNextKClock) {
                    idc.Step();
                    if (P.DCOEdgeFlag) {
                        pd.StepEvent();
                    }
                    P.TNextIDClock += idStep;
                }
            }
            P.TNextKClock -= 1.0f;
            P.TNextIDClock -= 1.0f;
            P.TNextRefEdge -= 1.0f;
            if (P.DCOEdgeSeen) {
                v.second = P.Simulf1 / static_cast<float>(P.TDCOEdge - P.TDCOEdgePrev) - P.Simulf0;
                const float frac = static_cast<float>(P.TDCOEdge - std::floor(P.TDCOEdge));
                float theta = (frac - lead) * 360.0f;
                if (phiStep) {
                    theta += P.Simuldphi;
                }
                v.first = PhaseErrorDegrees(theta);
                P.TDCOEdgePrev = P.TDCOEdge;
            }
            P.DCOEdgeSeen = 0;
            double turn = static_cast<double>(v.first) - static_cast<double>(shownBefore);
            turn = turn > 180.0 ? turn - 360.0 : (turn < -180.0 ? turn + 360.0 : turn);
            unwrapped += turn;
            shownBefore = v.first;
            if (tally.Add(unwrapped)) {
                lockMeter_.Flush(tally);
            }
            ex.Widen(v);
            *out++ = v;
            if (stalled != 0) {
                break;
            }
        }
        if (stalled != 0) {
            end.failure =
                "The ADPLL's clock and reference edge times stopped advancing in reference "
                "period " +
                std::to_string(stalled) +
                " (t = " + FormatGeneral(static_cast<double>(stalled - 1) / P.Simulf1, 4) +
                " s): more than " + std::to_string(kMaxEventsPerPeriod) +
                " events in one period; check f0, df and the counters K, M and N";
            break;
        }
        end.failure = CheckRecords(chunk, out);
        if (end.failure.empty() && progress && !progress(workDone_ + last, workTotal_)) {
            end.cancelled = true;
        }
    }
    lockMeter_.Flush(tally);
    extremes_ = ex;
    return EndStage(std::move(end), out);
}

SimulStageEnd SimulEngine::RunEvents(const SimulProgress& progress) {
    PLLParams& P = *params_;
    P.SimulnSteps = static_cast<std::uint32_t>(std::max(P.SimulnPeriods, 0));
    FloatVectorType().swap(trace_);
    trace_.resize(static_cast<std::size_t>(P.SimulnSteps) + 1);
    trace_[0] = {0.0f, 0.0f};
    P.DCOEdgeSeen = 0;
    if (P.SimulPDType == kPDExor) {
        return EventLoop(*pdExor_, progress);
    }
    return EventLoop(*pdJK_, progress);
}

}  // namespace pw
