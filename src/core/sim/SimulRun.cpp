#include "core/sim/SimulRun.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/design/LoopModel.h"
#include "core/params/NumberFormat.h"
#include "core/sim/Reference.h"
#include "core/sim/models/PLLLF.h"
#include "core/sim/models/PLLOsc.h"
#include "core/sim/models/PLLPD.h"

namespace pw {

namespace {

// The model of a slot, made on first use; it is pointed at the record of the run being set up
// (an engine may run one record after another).
template <class T>
T& Slot(std::unique_ptr<T>& slot, const PLLParams* params, const RunSetup* setup) {
    if (!slot) {
        slot = std::make_unique<T>(params, setup);
    }
    slot->Params = params;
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

// Widens ex by the records in [from, to), one after the other.
void WidenBy(TraceExtremes& ex, const FloatVector* from, const FloatVector* to) {
    for (const FloatVector* v = from; v != to; ++v) {
        ex.Widen(*v);
    }
}

}  // namespace

// Each lane of the vectors takes its records in order as Widen does (minps and maxps pick as
// std::min and std::max do); where two lanes end on equal values of different bits (+0 and
// -0) the records are taken one by one, as only their order tells which of the two Widen keeps.
bool TraceExtremes::WidenFinite(const FloatVector* from, const FloatVector* to) {
    TraceExtremes& ex = *this;
#if defined(__SSE2__)
    static_assert(sizeof(FloatVector) == 2 * sizeof(float), "a record is two floats");
    const std::size_t count = static_cast<std::size_t>(to - from);
    const float* f = reinterpret_cast<const float*>(from);
    // Lanes 0 and 2 hold first values, 1 and 3 second values: two records per vector.
    __m128 lo = _mm_setr_ps(ex.Trace1Min, ex.Trace2Min, ex.Trace1Min, ex.Trace2Min);
    __m128 hi = _mm_setr_ps(ex.Trace1Max, ex.Trace2Max, ex.Trace1Max, ex.Trace2Max);
    // x - x is 0 for a finite x and NaN for an infinity or a NaN; the sum stays 0 while all are.
    __m128 zero = _mm_setzero_ps();
    std::size_t i = 0;
    // Four records a turn: the second pair goes into the lanes after the first, so each lane
    // still takes its records in order.
    for (; i + 4 <= count; i += 4) {
        const __m128 v = _mm_loadu_ps(f + 2 * i);
        const __m128 w = _mm_loadu_ps(f + 2 * i + 4);
        lo = _mm_min_ps(w, _mm_min_ps(v, lo));
        hi = _mm_max_ps(w, _mm_max_ps(v, hi));
        zero = _mm_add_ps(zero, _mm_add_ps(_mm_sub_ps(v, v), _mm_sub_ps(w, w)));
    }
    for (; i + 2 <= count; i += 2) {
        const __m128 v = _mm_loadu_ps(f + 2 * i);
        lo = _mm_min_ps(v, lo);
        hi = _mm_max_ps(v, hi);
        zero = _mm_add_ps(zero, _mm_sub_ps(v, v));
    }
    alignas(16) float l[4];
    alignas(16) float h[4];
    alignas(16) float z[4];
    _mm_store_ps(l, lo);
    _mm_store_ps(h, hi);
    _mm_store_ps(z, zero);
    bool finite = z[0] == 0.0f && z[1] == 0.0f && z[2] == 0.0f && z[3] == 0.0f;
    const auto sameBits = [](float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    };
    const bool ties =
        (l[0] == l[2] && !sameBits(l[0], l[2])) || (l[1] == l[3] && !sameBits(l[1], l[3])) ||
        (h[0] == h[2] && !sameBits(h[0], h[2])) || (h[1] == h[3] && !sameBits(h[1], h[3]));
    if (ties) {
        WidenBy(ex, from, to);
    } else {
        ex.Trace1Min = std::min(l[0], l[2]);
        ex.Trace2Min = std::min(l[1], l[3]);
        ex.Trace1Max = std::max(h[0], h[2]);
        ex.Trace2Max = std::max(h[1], h[3]);
        if (i < count) {
            ex.Widen(from[i]);
        }
    }
    if (i < count) {
        finite = finite && std::isfinite(from[i].first) && std::isfinite(from[i].second);
    }
    return finite;
#else
    WidenBy(ex, from, to);
    return AllFinite(from, to);
#endif
}

float PhaseErrorDegrees(float theta) {
    // std::remainder is exact, and an error already inside the range is left alone, so no
    // record that needs no wrap changes a bit.
    if (!(theta > 180.0f || theta <= -180.0f) || !std::isfinite(theta)) {
        return theta;
    }
    const float r = std::remainder(theta, 360.0f);
    return r == -180.0f ? 180.0f : r;
}

SimulEngine::SimulEngine(const PLLParams* record) : params_(record) {}
SimulEngine::~SimulEngine() = default;

double SimulEngine::RecordSpacing() const {
    const RunSetup& r = loop_.run;
    if (r.types.loop == LoopCategory::ADPLL || Filtered()) {
        return 1.0 / r.f1;
    }
    return 1.0 / (static_cast<double>(r.nSamp) * r.f1);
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
        if (loop_.filter.warned) {
            outcome.warned = true;
            outcome.warningText = SamplingRatioWarningText(loop_.filter);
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
    config_ = c;
    // Every run starts from a fresh state; nothing of an earlier run carries over.
    loop_ = LoopState{};
    loop_.run.types = SimulTypesFromConfig(c);
    loop_.run.nSamp = params_->SimulnSamp;

    SetUpStimulus(o);
    // The models initialise from the stimulus (f1), so they come after it.
    SetUpLoopFilter();
    SetUpOscillator();
    const float theta = SetUpDetector();
    SetUpStartState(theta, o.phiStep);
    loop_.run.lockBand = LockBandOf(o);
    loop_.run.lockTolerance = LockToleranceAcceptable(o.lockTolerance) ? o.lockTolerance : 0.0;
    // The sampled loops' error at rest is minus the oscillator's start phase there; the
    // ADPLL's Theta_E is 0 at rest.
    loop_.run.restPhase = loop_.run.types.loop == LoopCategory::ADPLL
                              ? 0.0
                              : -static_cast<double>(theta) * 180.0 / kPiD;
}

void SimulEngine::SetUpStimulus(SimulOptions& o) {
    const PLLParams& P = *params_;
    RunSetup& r = loop_.run;
    const bool adpll = r.types.loop == LoopCategory::ADPLL;
    r.supplyMid = SupplyMid(P);
    // The ADPLL records a phase error and a frequency offset, both 0 at rest.
    const float start = adpll ? 0.0f : r.supplyMid;
    extremes_ = {start, start, start, start};

    if (o.phiStep) {
        r.f1 = P.Simulf0;
        r.dphiRad = P.Simuldphi * kPiPrime / 180.0f;
    } else {
        r.f1 = P.Simulf0 + P.Simuldf;
    }

    // The K counter's first clock half a clock period into the run.
    if (adpll) {
        loop_.events.TNextKClock = r.f1 / (2.0f * static_cast<float>(P.M) * P.Simulf0);
        loop_.events.TNextIDClock = 0.0f;
    }

    // Averaging needs exactly four samples per period.
    if (P.SimulnSamp >= 5) {
        o.filter = false;
    }
    options_ = o;
}

void SimulEngine::SetUpLoopFilter() {
    const RunSetup* s = &loop_.run;
    switch (loop_.run.types.lf) {
        case LFModel::PassiveLL:
            loop_.filter = Slot(lfPassive_, params_, s).Init();
            break;
        case LFModel::ActiveLL:
            loop_.filter = Slot(lfActive_, params_, s).Init();
            break;
        case LFModel::ActivePI:
            loop_.filter = Slot(lfPI_, params_, s).Init();
            break;
        case LFModel::KCounter:
            loop_.filter = Slot(lfK_, params_, s).Init();
            break;
    }
}

void SimulEngine::SetUpOscillator() {
    const PLLParams& P = *params_;
    const RunSetup* s = &loop_.run;
    switch (loop_.run.types.osc) {
        case OscModel::IDCounter: {
            EventSignals& e = loop_.events;
            Slot(oscID_, params_, s).Init(e);
            e.RefEdgeFlag = false;
            e.DCOEdgeFlag = false;
            // The DCO edge before the run, from which the first frequency offset is measured.
            const float lead = (s->types.pd == PDModel::Exor) ? 0.75f : 0.5f;
            e.TDCOEdgePrev = 1.0f - lead * s->f1 / P.Simulf0;
            break;
        }
        case OscModel::VCO:
            Slot(oscVCO_, params_, s).Init();
            break;
        case OscModel::VCOScaler:
            Slot(oscVCON_, params_, s).Init();
            break;
    }
}

float SimulEngine::SetUpDetector() {
    const RunSetup* s = &loop_.run;
    // The oscillator starts at the detector's phase in lock.
    switch (s->types.pd) {
        case PDModel::Multiplier:
            Slot(pdMul_, params_, s);
            return kPiPrime / 2.0f;
        case PDModel::Exor:
            Slot(pdExor_, params_, s);
            return -kPiPrime / 2.0f;
        case PDModel::JK:
            Slot(pdJK_, params_, s);
            if (s->types.loop == LoopCategory::ADPLL) {
                return kPiPrime;
            }
            return kPiPrime - static_cast<float>(JKRestState().lead);
        case PDModel::PFD:
            break;
    }
    Slot(pdPFD_, params_, s);
    return 0.0f;
}

SimulEngine::JKRest SimulEngine::JKRestState() const {
    const PLLParams& P = *params_;
    const RunSetup& r = loop_.run;
    const std::uint32_t n = std::max<std::uint32_t>(r.nSamp, 1);
    const double high = static_cast<double>(P.PDSatP) - r.supplyMid;
    const double low = static_cast<double>(P.PDSatN) - r.supplyMid;
    // At rest the flip-flop is high for the first half of each period and low for the second:
    // each sample's Ud, from the rest level, is its share of the two.
    std::vector<double> u(n + 1);
    for (std::uint32_t k = 1; k <= n; ++k) {
        const double h = std::clamp(0.5 * n - static_cast<double>(k - 1), 0.0, 1.0);
        u[k] = h * high + (1.0 - h) * low;
    }
    u[0] = u[n];
    // Uf over that square wave once it repeats: the filter's difference equation
    // y_k = -A1 y_(k-1) + B0 u_k + B1 u_(k-1), started where it ends (a lead-lag), or, for the
    // PI filter's integrator, with the mean that leaves the VCO at the centre frequency.
    // Without a filter Uf is Ud.
    std::vector<double> y(n + 1);
    const LF* lf = nullptr;
    if (config_.order != 1 && !loop_.filter.bypassed) {
        switch (r.types.lf) {
            case LFModel::PassiveLL:
                lf = lfPassive_.get();
                break;
            case LFModel::ActiveLL:
                lf = lfActive_.get();
                break;
            case LFModel::ActivePI:
            case LFModel::KCounter:
                lf = lfPI_.get();
                break;
        }
    }
    if (lf == nullptr) {
        y = u;
    } else {
        const double pole = -static_cast<double>(lf->A1);
        double power = 1.0;
        double mean = 0.0;
        for (std::uint32_t k = 1; k <= n; ++k) {
            y[k] = pole * y[k - 1] + lf->B0 * u[k] + lf->B1 * u[k - 1];
            power *= pole;
            mean += y[k] / n;
        }
        // y_k = s_k + pole^k y_0 with s the run from y_0 = 0.
        const bool integrates = !(std::fabs(1.0 - power) > 1e-9);
        const double y0 = integrates ? -mean : y[n] / (1.0 - power);
        double grow = 1.0;
        for (std::uint32_t k = 0; k <= n; ++k) {
            y[k] += grow * y0;
            grow *= pole;
        }
    }
    JKRest rest;
    rest.ufBefore = r.supplyMid + y[n];
    rest.udBefore = r.supplyMid + u[n];
    // The oscillator runs that much faster over the high half, then slower. Its rising edge
    // must still fall half a period after the reference's, so it starts behind pi by what the
    // samples up to there add; each sample's advance is set by the Uf before it, and the run's
    // first sample runs at the centre frequency.
    const std::uint32_t whole = n / 2;
    const double part = 0.5 * n - whole;
    double excess = 0.0;
    for (std::uint32_t k = 1; k + 1 <= whole; ++k) {
        excess += y[k];
    }
    if (whole >= 1) {
        excess += part * y[whole];
    }
    const double divider = r.types.osc == OscModel::VCOScaler ? static_cast<double>(P.N) : 1.0;
    rest.lead = excess * static_cast<double>(P.K0) / (static_cast<double>(n) * r.f1 * divider);
    return rest;
}

void SimulEngine::SetUpStartState(float theta, bool phiStep) {
    const PLLParams& P = *params_;
    const RunSetup& r = loop_.run;
    SampledSignals& s = loop_.sampled;
    s.Ud = s.UdPrev = s.Uf = s.UfPrev = r.supplyMid;
    // The JK flip-flop's loop starts as it runs at rest, its filter where the square wave has
    // left it at the end of a period.
    if (r.types.pd == PDModel::JK && r.types.loop != LoopCategory::ADPLL) {
        const JKRest rest = JKRestState();
        s.Ud = s.UdPrev = static_cast<float>(rest.udBefore);
        s.Uf = s.UfPrev = static_cast<float>(rest.ufBefore);
    }
    SampleAverages& a = loop_.averages;
    a.ud = a.uf = r.supplyMid;
    for (int i = 0; i < 4; ++i) {
        a.udDelay[i] = a.ufDelay[i] = r.supplyMid;
    }

    // A phase step of the reference is the oscillator starting that much behind it; the
    // start phase is kept non-negative.
    if (phiStep) {
        theta -= r.dphiRad;
    }
    if (theta < 0.0f) {
        theta += 2.0f * kPiPrime;
    }
    s.Theta2Start = theta;

    // The first sample runs at the centre frequency.
    s.Theta2End = s.Theta2Start + static_cast<double>(2.0f * kPiPrime * P.Simulf0 /
                                                      (static_cast<float>(P.SimulnSamp) * r.f1));
}

double SimulEngine::LockBandOf(const SimulOptions& o) const {
    if (LockBandAcceptable(o.lockBand)) {
        return o.lockBand;
    }
    const PDModel pd = loop_.run.types.pd;
    // The ADPLL's DCO edges fall on the I/D counter's clock, a 2N-th of a period, and jitter
    // by a clock or so in lock: the band takes that in.
    if (loop_.run.types.loop == LoopCategory::ADPLL && params_->ADPLLN > 0) {
        return std::max(DefaultLockBand(pd), 360.0 / static_cast<double>(params_->ADPLLN));
    }
    return DefaultLockBand(pd);
}

SimulStageEnd SimulEngine::GenerateReference(const SimulProgress& progress) {
    const PLLParams& P = *params_;
    RunSetup& r = loop_.run;
    const bool adpll = r.types.loop == LoopCategory::ADPLL;
    const bool lpll = r.types.loop == LoopCategory::LPLL;
    const std::int32_t nP = static_cast<std::int32_t>(std::floor(P.SimulT * r.f1));
    r.periods = nP;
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
        EventSignals& e = loop_.events;
        e.RefLevel =
            BuildRefEdges(refEdges_, refTable_.data(), np, static_cast<double>(P.Simuldphi) / 360.0,
                          options_.addNoise, options_.phiStep);
        e.TNextRefEdge = static_cast<float>(refEdges_[0]);
        e.RefEdgeIndex = 0;
    }
    referenceComplete_ = true;
    return {};
}

bool SimulEngine::GenerateNoisyReference(std::size_t periods, bool lpll,
                                         const SimulProgress& progress) {
    const PLLParams& P = *params_;
    RunSetup& r = loop_.run;
    r.snrLin = std::pow(10.0f, 0.1f * P.SimulSNR);
    // Uniform noise in +-a has the power a^2 / 3, of which the band-pass keeps the fraction
    // NoiseBW. 1.92^2 / 3 is close to pi^2 / 8, the power of the reference sine of amplitude
    // pi / 2, so the band-limited noise lies SNRLin below it.
    const float amplitude = 1.92f / std::sqrt(r.snrLin * P.SimulNoiseBW);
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
    PDRunInputs run;
    run.RefTable = refTable_.data();
    run.RefPeriods = static_cast<unsigned>(refTable_.size() / kRefRecordSize);
    run.AddNoise = options_.addNoise;
    run.PhiStep = options_.phiStep;
    const bool events = loop_.run.types.loop == LoopCategory::ADPLL;
    switch (loop_.run.types.pd) {
        case PDModel::Multiplier:
            pdMul_->Attach(run);
            pdMul_->Init();
            break;
        case PDModel::Exor:
            pdExor_->Attach(run);
            if (events) {
                pdExor_->InitEvents(loop_.events);
            } else {
                pdExor_->Init();
            }
            break;
        case PDModel::JK:
            pdJK_->Attach(run);
            if (events) {
                pdJK_->InitEvents(loop_.events);
            } else {
                pdJK_->Init();
            }
            break;
        case PDModel::PFD:
            pdPFD_->Attach(run);
            pdPFD_->Init();
            break;
    }
}

SimulStageEnd SimulEngine::RunLoop(const SimulProgress& progress) {
    measures_ = RunMeasures{};
    if (!referenceComplete_) {
        FloatVectorType().swap(trace_);
        SimulStageEnd end;
        end.cancelled = true;
        return end;
    }
    if (loop_.run.types.loop == LoopCategory::ADPLL) {
        return RunEvents(progress);
    }
    return RunSampled(progress);
}

std::string SimulEngine::CheckRecords(const FloatVector* from, const FloatVector* to) const {
    if (AllFinite(from, to)) {
        return {};
    }
    const bool adpll = loop_.run.types.loop == LoopCategory::ADPLL;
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
        LockCriteria c;
        c.band = LockBand();
        c.noise = options_.addNoise || AddsPhaseNoise(options_);
        c.restPhase = loop_.run.restPhase;
        c.halfRange = DetectorHalfRange(loop_.run.types.pd);
        if (loop_.run.lockTolerance > 0.0) {
            c.frequencyTolerance = loop_.run.lockTolerance;
        }
        measures_ = lockMeter_.Finish(c);
    }
    if (!end.failure.empty()) {
        FloatVectorType().swap(trace_);
    } else if (end.cancelled) {
        trace_.resize(static_cast<std::size_t>(written - trace_.data()));
    }
    return end;
}

namespace {

// Degrees from the centre of a turn to where the detector's next one begins: half a turn, or a
// whole one for the PFD, whose output keeps its sign over two.
double SlipBoundary(PDModel pd) {
    return pd == PDModel::PFD ? 360.0 : 180.0;
}

// A phase n (radians) at the detector's input, taken in the detector's linear model: for a
// voltage detector Kd n on its output; for the PFD the on-time a phase error n gives, spread
// over the samples of a period.
template <class PDT>
inline void AddDetectorNoise(const PDT&, SampledSignals& s, float n, const SampleExtras& x) {
    if constexpr (std::is_same_v<PDT, PD_PFD>) {
        if (n > 0.0f) {
            s.PFDUpTime += n * x.onTimePerRad;
        } else {
            s.PFDDownTime -= n * x.onTimePerRad;
        }
    } else {
        s.Ud += x.kd * n;
    }
}

// The samples of reference periods [from, to) of the sampled loop: each sample the detector,
// the filter (or, bypassed, Ud itself) and the oscillator, then the record (every sample, or
// with `filter` every fourth the mean of the last four), and at each period's end the phase
// error for the lock meter: a whole turn per period minus the (divided) oscillator's phase
// there, in degrees. Taken at the same point of every period (a reference edge) it carries
// none of the detector's ripple within the period; after the oscillator's step, Theta2Start
// is its phase at the end of the sample. Returns where the next record goes.
//
// The loop's chunks, guards and reports stay outside, and nothing in here calls out of it, so
// that the signals, the averages and the lock meter's tally live in registers from one sample
// to the next, as they would in a loop written out by hand for one set of models. `bypass` and
// `filter` are fixed for a run and cost no test per sample as template arguments; the trace is
// written through `out` alone, so its stores cannot be taken to change what the models read.
//
// `extras` adds what the noise options ask for (SampleExtras); without it the loop is the
// one every run without them has always taken.
template <bool bypass, bool filter, bool extras, class PDT, class LFT, class OSCT>
[[gnu::noinline]] FloatVector* RunPeriods(PDT& pd, LFT* lf, OSCT& osc, std::uint32_t nSamp,
                                          std::uint32_t from, std::uint32_t to,
                                          SampledSignals& signals, SampleAverages& averages,
                                          LockMeter& meter, LockMeter::Tally& tally,
                                          FloatVector* __restrict out, SampleExtras& x) {
    constexpr double kDegreesPerRadian = 180.0 / kPiD;
    SampledSignals s = signals;
    SampleAverages a = averages;
    LockMeter::Tally t = tally;
    for (std::uint32_t p = from; p < to; ++p) {
        s.period = p;
        for (std::uint32_t r = 0; r < nSamp; ++r) {
            s.sampleInPeriod = r;
            ++s.step;
            pd.Step(s);
            if constexpr (extras) {
                if (x.detectorNoise) {
                    AddDetectorNoise(pd, s, *x.detectorNoise++, x);
                }
            }
            if constexpr (bypass) {
                s.Uf = s.Ud;
            } else {
                lf->Step(s);
            }
            osc.Step(s);
            if constexpr (extras) {
                if (x.oscNoise) {
                    s.Theta2End += *x.oscNoise++;
                }
            }
            if constexpr (filter) {
                a.ud = a.ud + s.Ud / 4.0f - a.udDelay[3] / 4.0f;
                a.uf = a.uf + s.Uf / 4.0f - a.ufDelay[3] / 4.0f;
                a.udDelay[3] = a.udDelay[2];
                a.udDelay[2] = a.udDelay[1];
                a.udDelay[1] = a.udDelay[0];
                a.udDelay[0] = s.Ud;
                a.ufDelay[3] = a.ufDelay[2];
                a.ufDelay[2] = a.ufDelay[1];
                a.ufDelay[1] = a.ufDelay[0];
                a.ufDelay[0] = s.Uf;
                if (s.step % 4 == 0) {
                    *out++ = {a.ud, a.uf};
                }
            } else {
                *out++ = {s.Ud, s.Uf};
            }
        }
        if constexpr (extras) {
            if (x.periodPhase) {
                *x.periodPhase++ = s.Theta2Start - kTwoPiD * static_cast<double>(p + 1);
            }
        }
        // p + 1 whole periods so far.
        if (t.Add(360.0 * static_cast<double>(p + 1) - s.Theta2Start * kDegreesPerRadian)) {
            meter.Flush(t);
        }
    }
    signals = s;
    averages = a;
    tally = t;
    return out;
}

}  // namespace

template <class PDT, class LFT, class OSCT>
SimulStageEnd SimulEngine::SampledLoop(PDT& pd, LFT* lf, OSCT& osc, const SimulProgress& progress) {
    const RunSetup& run = loop_.run;
    const std::uint32_t nSamp = run.nSamp;
    const std::uint32_t periods = run.steps / nSamp;
    const bool filter = options_.filter;
    const bool bypass = config_.order == 1 || loop_.filter.bypassed;
    FloatVector* out = trace_.data() + 1;
    SampledSignals& s = loop_.sampled;
    constexpr double kDegreesPerRadian = 180.0 / kPiD;
    LockMeter::Tally tally =
        lockMeter_.Start(periods, 1, 1.0 / static_cast<double>(run.f1),
                         -s.Theta2Start * kDegreesPerRadian, SlipBoundary(run.types.pd));
    // Chunks of whole periods, about kChunkSteps samples.
    const std::uint32_t chunkPeriods = std::max<std::uint32_t>(1, kChunkSteps / nSamp);
    SampleExtras extra;
    const bool extras = StartExtras(extra, periods, chunkPeriods);
    s.step = 0;
    SimulStageEnd end;
    end.failure = CheckRecords(trace_.data(), out);
    for (std::uint32_t first = 0; first < periods && end.completed(); first += chunkPeriods) {
        const std::uint32_t endPeriod = std::min(periods, first + chunkPeriods);
        FloatVector* const chunk = out;
        using Yes = std::true_type;
        using No = std::false_type;
        if (extras) {
            PrepareExtras(extra, first, endPeriod);
            auto runPeriods = [&](auto bypassed, auto filtered) {
                return RunPeriods<decltype(bypassed)::value, decltype(filtered)::value, true>(
                    pd, lf, osc, nSamp, first, endPeriod, s, loop_.averages, lockMeter_, tally, out,
                    extra);
            };
            out = bypass ? (filter ? runPeriods(Yes{}, Yes{}) : runPeriods(Yes{}, No{}))
                         : (filter ? runPeriods(No{}, Yes{}) : runPeriods(No{}, No{}));
        } else {
            auto runPeriods = [&](auto bypassed, auto filtered) {
                return RunPeriods<decltype(bypassed)::value, decltype(filtered)::value, false>(
                    pd, lf, osc, nSamp, first, endPeriod, s, loop_.averages, lockMeter_, tally, out,
                    extra);
            };
            out = bypass ? (filter ? runPeriods(Yes{}, Yes{}) : runPeriods(Yes{}, No{}))
                         : (filter ? runPeriods(No{}, Yes{}) : runPeriods(No{}, No{}));
        }
        // The extremes and the records' check over the chunk just written, still in cache.
        const bool finite = extremes_.WidenFinite(chunk, out);
        if (const std::uint32_t at = pd.RunawayStep()) {
            end.failure =
                "The oscillator phase stopped advancing at t = " +
                FormatGeneral(static_cast<double>(at) /
                                  (static_cast<double>(run.nSamp) * static_cast<double>(run.f1)),
                              4) +
                " s (sample " + std::to_string(at) + "): more than " +
                std::to_string(kPDMaxHalfTurnsPerSegment) +
                " half-turns in one part of a sample; check f0, N, K0 and VCOSatN..VCOSatP";
            break;
        }
        if (!finite) {
            end.failure = CheckRecords(chunk, out);
        }
        if (end.failure.empty() && progress && !progress(workDone_ + s.step, workTotal_)) {
            end.cancelled = true;
        }
    }
    lockMeter_.Flush(tally);
    return EndStage(std::move(end), out);
}

bool SimulEngine::StartExtras(SampleExtras& x, std::uint32_t periods, std::uint32_t chunkPeriods) {
    const RunSetup& run = loop_.run;
    x = SampleExtras{};
    std::vector<double>().swap(periodPhase_);
    std::vector<double>().swap(referencePhase_);
    std::vector<double>().swap(oscillatorSteps_);
    const bool white = options_.detectorWhiteNoise > 0.0;
    const bool reference = !options_.referenceNoise.empty();
    const bool oscillator = !options_.oscillatorNoise.empty();
    if (!white && !reference && !oscillator && !options_.recordPhase) {
        return false;
    }
    // Seeded from the reference noise's generator, which then moves on by one draw, so that
    // a seed reproduces the run and the next run of a window draws afresh.
    const std::uint64_t seed = 0x5eedULL << 32 | noise_.State();
    if (white || reference || oscillator) {
        noise_.Next();
    }
    const double sampleHz = static_cast<double>(run.nSamp) * static_cast<double>(run.f1);
    const std::size_t steps = static_cast<std::size_t>(periods) * run.nSamp;
    if (reference) {
        referencePhase_ =
            SynthesisePhaseNoise(options_.referenceNoise, sampleHz, steps, seed ^ 0x1ULL);
    }
    if (oscillator) {
        oscillatorSteps_ =
            SynthesisePhaseNoise(options_.oscillatorNoise, sampleHz, steps, seed ^ 0x2ULL);
        // Increments of the divided phase, the last first so that each reads its predecessor.
        const double n = static_cast<double>(EffectiveN(*params_, config_));
        for (std::size_t k = oscillatorSteps_.size(); k-- > 1;) {
            oscillatorSteps_[k] = (oscillatorSteps_[k] - oscillatorSteps_[k - 1]) / n;
        }
        if (!oscillatorSteps_.empty()) {
            oscillatorSteps_[0] /= n;
        }
        x.oscNoise = oscillatorSteps_.data();
    }
    if (white || reference) {
        gaussian_.emplace(seed);
        // Continuous white noise of one-sided density N0, averaged over a sample of dt
        // seconds: variance N0 / (2 dt).
        detectorNoiseRms_ = std::sqrt(options_.detectorWhiteNoise * sampleHz / 2.0);
        Renew(detectorNoise_, static_cast<std::size_t>(chunkPeriods) * run.nSamp);
        x.kd = EffectiveKd(*params_, config_);
        x.onTimePerRad = static_cast<float>(1.0 / (kTwoPiD * static_cast<double>(run.nSamp)));
    }
    if (options_.recordPhase) {
        Renew(periodPhase_, periods);
    }
    x.periodPhase = options_.recordPhase ? periodPhase_.data() : nullptr;
    return true;
}

void SimulEngine::PrepareExtras(SampleExtras& x, std::uint32_t from, std::uint32_t to) {
    const bool white = options_.detectorWhiteNoise > 0.0;
    if (!white && referencePhase_.empty()) {
        return;
    }
    const std::size_t n = static_cast<std::size_t>(to - from) * loop_.run.nSamp;
    const std::size_t first = static_cast<std::size_t>(from) * loop_.run.nSamp;
    for (std::size_t i = 0; i < n; ++i) {
        double v = white ? detectorNoiseRms_ * gaussian_->Normal() : 0.0;
        if (!referencePhase_.empty()) {
            v += referencePhase_[first + i];
        }
        detectorNoise_[i] = static_cast<float>(v);
    }
    x.detectorNoise = detectorNoise_.data();
}

SimulStageEnd SimulEngine::RunSampled(const SimulProgress& progress) {
    RunSetup& r = loop_.run;
    r.steps = static_cast<std::uint32_t>(std::max(r.periods, 0)) * r.nSamp;
    const std::size_t records =
        (options_.filter ? r.steps / 4 : static_cast<std::size_t>(r.steps)) + 1;
    // The whole trace is sized up front; the loop writes records in place.
    FloatVectorType().swap(trace_);
    trace_.resize(records);
    trace_[0] = {r.supplyMid, r.supplyMid};

    auto withOsc = [&](auto& pd, auto* lf) {
        if (r.types.osc == OscModel::VCO) {
            return SampledLoop(pd, lf, *oscVCO_, progress);
        }
        return SampledLoop(pd, lf, *oscVCON_, progress);
    };
    auto withLF = [&](auto& pd) {
        switch (r.types.lf) {
            case LFModel::PassiveLL:
                return withOsc(pd, lfPassive_.get());
            case LFModel::ActiveLL:
                return withOsc(pd, lfActive_.get());
            case LFModel::ActivePI:
            case LFModel::KCounter:
                break;
        }
        return withOsc(pd, lfPI_.get());
    };
    switch (r.types.pd) {
        case PDModel::Multiplier:
            return withLF(*pdMul_);
        case PDModel::Exor:
            return withLF(*pdExor_);
        case PDModel::JK:
            return withLF(*pdJK_);
        case PDModel::PFD:
            break;
    }
    return withLF(*pdPFD_);
}

template <class PDT>
SimulStageEnd SimulEngine::EventLoop(PDT& pd, const SimulProgress& progress) {
    const PLLParams& P = *params_;
    const RunSetup& run = loop_.run;
    EventSignals& e = loop_.events;
    LF_KCounter& kc = *lfK_;
    OSC_ID_Counter& idc = *oscID_;
    const std::uint32_t periods = run.steps;
    const float kStep = run.f1 / (static_cast<float>(P.M) * P.Simulf0);
    const float idStep = run.f1 / (2.0f * static_cast<float>(P.ADPLLN) * P.Simulf0);
    const double* edges = refEdges_.data();
    const std::uint32_t edgeCount = static_cast<std::uint32_t>(refEdges_.size());
    const float lead = (run.types.pd == PDModel::Exor) ? 0.25f : 0.5f;
    const bool phiStep = options_.phiStep;
    // Theta_E unwrapped: the DCO edge's place in its reference period gives the error within a
    // turn, and the reference's periods against the DCO's rising edges (its whole turns) give
    // the turns, counted from the first edge so that a run that slips no turn records the
    // error as the edge gives it. The meter takes the unwrapped error; the trace too, folded
    // by whole turns at the end only when the loop rests (FoldRestingTurns).
    LockMeter::Tally tally = lockMeter_.Start(periods, 1, 1.0 / static_cast<double>(run.f1), 0.0,
                                              SlipBoundary(run.types.pd));
    double unwrapped = 0.0;
    bool firstEdge = true;
    std::int64_t turnsAtFirst = 0;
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
            e.period = k;
            std::uint32_t served = 0;
            while (e.TNextKClock < 1.0f || e.TNextIDClock < 1.0f || e.TNextRefEdge < 1.0f) {
                if (++served > kMaxEventsPerPeriod) {
                    stalled = k;
                    break;
                }
                if (e.TNextRefEdge <= e.TNextKClock && e.TNextRefEdge <= e.TNextIDClock) {
                    e.RefLevel ^= 1;
                    e.RefEdgeFlag = true;
                    pd.StepEvent(e);
                    const std::uint32_t i = e.RefEdgeIndex;
                    // Past the last edge the reference stays where it is.
                    e.TNextRefEdge =
                        (i + 1 < edgeCount)
                            ? e.TNextRefEdge + static_cast<float>(edges[i + 1] - edges[i])
                            : kNoEdge;
                    e.RefEdgeIndex = i + 1;
                }
                if (e.TNextKClock <= e.TNextRefEdge && e.TNextKClock <= e.TNextIDClock) {
                    kc.Step(e);
                    e.TNextKClock += kStep;
                }
                if (e.TNextIDClock <= e.TNextRefEdge && e.TNextIDClock <= e.TNextKClock) {
                    idc.Step(e);
                    if (e.DCOEdgeFlag) {
                        pd.StepEvent(e);
                    }
                    e.TNextIDClock += idStep;
                }
            }
            e.TNextKClock -= 1.0f;
            e.TNextIDClock -= 1.0f;
            e.TNextRefEdge -= 1.0f;
            if (e.DCOEdgeSeen) {
                v.second = run.f1 / static_cast<float>(e.TDCOEdge - e.TDCOEdgePrev) - P.Simulf0;
                const float frac = static_cast<float>(e.TDCOEdge - std::floor(e.TDCOEdge));
                float theta = (frac - lead) * 360.0f;
                if (phiStep) {
                    theta += P.Simuldphi;
                }
                const std::int64_t turns = static_cast<std::int64_t>(std::floor(e.TDCOEdge)) -
                                           static_cast<std::int64_t>(e.DCORisingEdges);
                if (firstEdge) {
                    turnsAtFirst = turns;
                    firstEdge = false;
                }
                const std::int64_t slipped = turns - turnsAtFirst;
                v.first = slipped == 0 ? theta : theta + 360.0f * static_cast<float>(slipped);
                unwrapped = static_cast<double>(theta) + 360.0 * static_cast<double>(slipped);
                e.TDCOEdgePrev = e.TDCOEdge;
            }
            e.DCOEdgeSeen = false;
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
                " (t = " + FormatGeneral(static_cast<double>(stalled - 1) / run.f1, 4) +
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
    SimulStageEnd stage = EndStage(std::move(end), out);
    if (stage.completed() && measures_.locked) {
        FoldRestingTurns();
    }
    return stage;
}

void SimulEngine::FoldRestingTurns() {
    // The whole turns that put the settled error into (-180, 180]: a loop resting a turn or
    // more from where it started reads about 0 there, as it would without the slips. Only
    // where it rests: a slipping or unlocked run keeps the error it has, unbroken.
    const double turns = std::ceil((measures_.settledPhase - 180.0) / 360.0);
    if (turns == 0.0 || !std::isfinite(turns)) {
        return;
    }
    const float shift = static_cast<float>(360.0 * turns);
    // The start record (0 at rest) stays where it is.
    float lo = trace_.front().first;
    float hi = lo;
    for (std::size_t i = 1; i < trace_.size(); ++i) {
        trace_[i].first -= shift;
        lo = std::min(lo, trace_[i].first);
        hi = std::max(hi, trace_[i].first);
    }
    extremes_.Trace1Min = lo;
    extremes_.Trace1Max = hi;
}

SimulStageEnd SimulEngine::RunEvents(const SimulProgress& progress) {
    RunSetup& r = loop_.run;
    r.steps = static_cast<std::uint32_t>(std::max(r.periods, 0));
    FloatVectorType().swap(trace_);
    trace_.resize(static_cast<std::size_t>(r.steps) + 1);
    trace_[0] = {0.0f, 0.0f};
    loop_.events.DCOEdgeSeen = false;
    if (r.types.pd == PDModel::Exor) {
        return EventLoop(*pdExor_, progress);
    }
    return EventLoop(*pdJK_, progress);
}

}  // namespace pw
