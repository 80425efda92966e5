#include "core/sim/SimulRun.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/sim/Reference.h"
#include "core/sim/SimulTypeCodes.h"
#include "core/sim/models/PLLLF.h"
#include "core/sim/models/PLLOsc.h"
#include "core/sim/models/PLLPD.h"

namespace pw {

namespace {

std::uint32_t gNoiseState = 1;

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

}  // namespace

std::uint32_t NoiseRandom() {
    gNoiseState = 22695477u * gNoiseState + 1u;
    return (gNoiseState >> 16) & 0x7fffu;
}
std::uint32_t NoiseGeneratorState() {
    return gNoiseState;
}
void SetNoiseGeneratorState(std::uint32_t x) {
    gNoiseState = x;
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
                              const SimulWarningHandler& onWarning) {
    SimulOutcome outcome;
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
    GenerateReference();
    InitDetector();
    if (params_->LFWarning) {
        outcome.warned = true;
        outcome.warningText = SamplingRatioWarningText(*params_);
        if (onWarning) {
            onWarning(outcome.warningText, kSimulWarningCaption);
        }
    }
    RunLoop();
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

void SimulEngine::GenerateReference() {
    PLLParams& P = *params_;
    const bool adpll = P.SimulLoopType == kLoopADPLL;
    const bool lpll = P.SimulLoopType == kLoopLPLL;
    const std::int32_t nP = static_cast<std::int32_t>(std::floor(P.SimulT * P.Simulf1));
    P.SimulnPeriods = nP;
    const std::size_t np = static_cast<std::size_t>(std::max(nP, 0));

    Renew(refTable_, kRefRecordSize * np);
    Renew(refEdges_, 0);
    if (options_.addNoise) {
        GenerateNoisyReference(np, lpll);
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
}

void SimulEngine::GenerateNoisyReference(std::size_t periods, bool lpll) {
    PLLParams& P = *params_;
    P.SimulSNRLin = std::pow(10.0f, 0.1f * P.SimulSNR);
    // Uniform noise in +-a has the power a^2 / 3, of which the band-pass keeps the fraction
    // NoiseBW. 1.92^2 / 3 is close to pi^2 / 8, the power of the reference sine of amplitude
    // pi / 2, so the band-limited noise lies SNRLin below it.
    const float amplitude = 1.92f / std::sqrt(P.SimulSNRLin * P.SimulNoiseBW);
    const NoiseFilters filters = DesignNoiseFilters(P.SimulNoiseBW);
    Renew(noiseRaw_, RawNoiseCount(periods));
    DrawWhiteNoise(noiseRaw_.data(), noiseRaw_.size(), amplitude);
    Renew(refSamples_, RefSampleCount(periods));
    BandLimit(noiseRaw_.data(), refSamples_.data(), refSamples_.size(), filters);
    if (lpll) {
        FillNoisyLPLLRecords(refTable_.data(), periods, refSamples_.data());
    } else {
        AddQuarterSine(refSamples_.data(), refSamples_.size());
        FillNoisyCrossingRecords(refTable_.data(), periods, refSamples_.data(), filters);
    }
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

void SimulEngine::RunLoop() {
    if (params_->SimulLoopType == kLoopADPLL) {
        RunEvents();
    } else {
        RunSampled();
    }
}

template <class PDT, class LFT, class OSCT>
void SimulEngine::SampledLoop(PDT& pd, LFT* lf, OSCT& osc) {
    PLLParams& P = *params_;
    const std::uint32_t steps = P.SimulnSteps;
    const bool filter = options_.filter;
    const bool bypass = config_.order == 1 || P.LFBypass;
    TraceExtremes ex = extremes_;
    FloatVector* out = trace_.data() + 1;
    float udAvg = udAvg_, ufAvg = ufAvg_;
    for (std::uint32_t k = 1; k <= steps; ++k) {
        P.SimulStepNo = k;
        pd.Step();
        if (bypass) {
            P.Uf = P.Ud;
        } else {
            lf->Step();
        }
        osc.Step();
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
    udAvg_ = udAvg;
    ufAvg_ = ufAvg;
    extremes_ = ex;
}

void SimulEngine::RunSampled() {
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
            SampledLoop(pd, lf, *oscVCO_);
        } else {
            SampledLoop(pd, lf, *oscVCON_);
        }
    };
    auto withLF = [&](auto& pd) {
        switch (P.SimulLFType) {
            case kLFPassiveLL:
                withOsc(pd, lfPassive_.get());
                break;
            case kLFActiveLL:
                withOsc(pd, lfActive_.get());
                break;
            case kLFActivePI:
            default:
                withOsc(pd, lfPI_.get());
                break;
        }
    };
    switch (P.SimulPDType) {
        case kPDMul:
            withLF(*pdMul_);
            break;
        case kPDExor:
            withLF(*pdExor_);
            break;
        case kPDJK:
            withLF(*pdJK_);
            break;
        case kPDPFD:
        default:
            withLF(*pdPFD_);
            break;
    }
}

template <class PDT>
void SimulEngine::EventLoop(PDT& pd) {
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
    FloatVector v{0.0f, 0.0f};
    FloatVector* out = trace_.data() + 1;
    TraceExtremes ex = extremes_;
    constexpr float kNoEdge = std::numeric_limits<float>::infinity();

    for (std::uint32_t k = 1; k <= periods; ++k) {
        P.SimulStepNo = k;
        while (P.TNextKClock < 1.0f || P.TNextIDClock < 1.0f || P.TNextRefEdge < 1.0f) {
            if (P.TNextRefEdge <= P.TNextKClock && P.TNextRefEdge <= P.TNextIDClock) {
                P.RefLevel ^= 1;
                P.RefEdgeFlag = 1;
                pd.StepEvent();
                const std::uint32_t i = P.RefEdgeIndex;
                // Past the last edge the reference stays where it is.
                P.TNextRefEdge = (i + 1 < edgeCount)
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
            if (theta > 360.0f) {
                theta -= 360.0f;
            }
            v.first = theta;
            P.TDCOEdgePrev = P.TDCOEdge;
        }
        P.DCOEdgeSeen = 0;
        ex.Widen(v);
        *out++ = v;
    }
    extremes_ = ex;
}

void SimulEngine::RunEvents() {
    PLLParams& P = *params_;
    P.SimulnSteps = static_cast<std::uint32_t>(std::max(P.SimulnPeriods, 0));
    FloatVectorType().swap(trace_);
    trace_.resize(static_cast<std::size_t>(P.SimulnSteps) + 1);
    trace_[0] = {0.0f, 0.0f};
    P.DCOEdgeSeen = 0;
    if (P.SimulPDType == kPDExor) {
        EventLoop(*pdExor_);
    } else {
        EventLoop(*pdJK_);
    }
}

}  // namespace pw
