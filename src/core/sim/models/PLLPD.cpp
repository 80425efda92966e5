#include "core/sim/models/PLLPD.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/sim/SimulTypeCodes.h"

namespace pw {

namespace {

// Sign of the oscillator square wave in half-turn number m (m = floor(theta / pi)): +1 while
// m is even. m is a whole number held in double; the guard keeps a non-finite phase from
// reaching the integer conversion.
inline float ParitySign(double m) {
    if (!(std::fabs(m) < 9.0e18)) {
        return 1.0f;
    }
    return (static_cast<std::int64_t>(m) & 1) ? -1.0f : 1.0f;
}

// The first rising oscillator edge above phase theta.
inline double NextEdgeAbove(double theta) {
    return kTwoPiD * (std::floor(theta / kTwoPiD) + 1.0);
}

inline float RefQuarter(const PDRunInputs& run, unsigned p, int q) {
    return run.RefTable[static_cast<std::size_t>(p) * kRefRecordSize + kRefQuarterSample + q];
}

// Quarter sample 0 of period 0, the level of a noisy reference at the start of the run. A run
// without periods has no table; it then starts like a clean reference.
inline bool FirstQuarterNonNegative(const PDRunInputs& run) {
    return run.RefTable != nullptr && run.RefPeriods > 0 && RefQuarter(run, 0, 0) >= 0.0f;
}

}  // namespace

unsigned PD::BeginSample() {
    PLLParams& P = *Params;
    const unsigned n = P.SimulnSamp;
    const unsigned km1 = P.SimulStepNo - 1;
    const unsigned p = km1 / n;
    const unsigned r = km1 - p * n;
    P.SampleTStart = static_cast<float>(r) / static_cast<float>(n);
    P.SampleTEnd = P.SampleTStart + 1.0f / static_cast<float>(n);
    PowerOfTwoSamples_ = (n & (n - 1)) == 0;
    SamplesF_ = static_cast<float>(n);
    SampleL_ = P.SampleTEnd - P.SampleTStart;
    PhaseSlope = PerSample(static_cast<float>(P.Theta2End - P.Theta2Start));
    Out = 0.0f;
    return p;
}

void PD::CollectCrossings(unsigned p, float& c1, float& c2) const {
    c1 = -1.0f;
    c2 = -1.0f;
    const float* rec = Run.RefTable + static_cast<std::size_t>(p) * kRefRecordSize + kRefCrossTime;
    const float t0 = Params->SampleTStart;
    const float t1 = Params->SampleTEnd;
    int taken = 0;
    for (int i = 0; i < 4 && taken < 2; ++i) {
        const float t = rec[i];
        // -1 marks an empty entry and never lies in [t0, t1).
        if (t >= t0 && t < t1) {
            (taken == 0 ? c1 : c2) = t;
            ++taken;
        }
    }
}

double PD::StartHalfTurn() {
    const PLLParams& P = *Params;
    if (P.SimulStepNo != 1 && P.Theta2Start == HalfTurnTheta_) {
        return HalfTurnAt_;
    }
    return std::floor(P.Theta2Start / kPiD);
}

void PD::EndHalfTurn(double m) {
    HalfTurnAt_ = m;
    HalfTurnTheta_ = Params->Theta2End;
}

void PD::MarkRunaway() {
    if (RunawayStep_ == 0) {
        RunawayStep_ = std::max<std::uint32_t>(Params->SimulStepNo, 1);
    }
    Params->Theta2End = std::numeric_limits<double>::quiet_NaN();
}

double PD::PhaseAt(float t) const {
    return Params->Theta2Start + static_cast<double>(PhaseSlope * (t - Params->SampleTStart));
}

float PD::TimeAtPhase(double phi) const {
    return Params->SampleTStart + static_cast<float>(phi - Params->Theta2Start) / PhaseSlope;
}

// ---- PD_MUL ----

void PD_MUL::Step() {
    PLLParams& P = *Params;
    const unsigned p = BeginSample();
    const float t0 = P.SampleTStart;
    const float t1 = P.SampleTEnd;
    float d = -1.0f;
    for (float cand : {0.25f, 0.5f, 0.75f}) {
        if (t0 < cand && cand < t1) {
            d = cand;
            break;
        }
    }
    double m = StartHalfTurn();
    if (d > 0.0f) {
        const double thetaD = PhaseAt(d);
        const int q = static_cast<int>(std::floor(4.0f * d));
        IntegrateSegment(t0, P.Theta2Start, d, thetaD, q - 1, p, m);
        IntegrateSegment(d, thetaD, t1, P.Theta2End, q, p, m);
    } else {
        IntegrateSegment(t0, P.Theta2Start, t1, P.Theta2End,
                         static_cast<int>(std::floor(4.0f * t0)), p, m);
    }
    EndHalfTurn(m);
    P.UdPrev = P.Ud;
    P.Ud = Out;
}

void PD_MUL::IntegrateSegment(float ta, double thetaA, float tb, double thetaB, int q, unsigned p,
                              double& m) {
    const PLLParams& P = *Params;
    const float noise = RefQuarter(Run, p, q);
    const float h = 0.05f;
    const float gain = P.Kd * kPi / 4.0f;
    const float twoPi = 2.0f * kPi;
    const float lo = P.PDSatN;
    const float hi = P.PDSatP;
    const float mid = P.USupMid;
    float sum = Out;

    // Trapezoidal walk from a to b: full sub-steps while they end before b, then the rest.
    // The sine at a sub-step's end is reused as the next one's start.
    auto walk = [&](float a, float b) {
        // The times lie inside one period; far outside it s += h would stop advancing.
        if (!(a > -1.0f && b < 2.0f)) {
            MarkRunaway();
            return;
        }
        float s = a;
        float sinS = std::sin(twoPi * s);
        float s2 = s + h;
        while (s2 < b) {
            const float sinS2 = std::sin(twoPi * s2);
            const float v = std::clamp(((sinS + sinS2) * gain + noise) * OscSign + mid, lo, hi);
            sum += PerSample(v * h);
            s += h;
            s2 += h;
            sinS = sinS2;
        }
        const float v =
            std::clamp(((sinS + std::sin(twoPi * b)) * gain + noise) * OscSign + mid, lo, hi);
        sum += PerSample(v * (b - s));
    };

    double b = (m + 1.0) * kPiD;
    int passes = 0;
    while (thetaB > b) {
        if (++passes > kPDMaxHalfTurnsPerSegment) {
            MarkRunaway();
            break;
        }
        OscSign = ParitySign(m);
        const float tbEdge = ta + static_cast<float>(b - thetaA) / PhaseSlope;
        walk(ta, tbEdge);
        ta = tbEdge;
        thetaA = b;
        b += kPiD;
        m += 1.0;
    }
    OscSign = ParitySign(m);
    walk(ta, tb);
    Out = sum;
}

// ---- PD_EXOR ----

void PD_EXOR::Init() {
    PLLParams& P = *Params;
    if (P.SimulLoopType == kLoopADPLL) {
        State = (P.RefLevel != P.DCOLevel) ? 1 : 0;
        P.PDState = State;
        return;
    }
    RefSign = (Run.AddNoise && FirstQuarterNonNegative(Run)) ? 1.0f : -1.0f;
}

void PD_EXOR::IntegrateSegment(float ta, double thetaA, float tb, double thetaB, double& m) {
    const PLLParams& P = *Params;
    double b = (m + 1.0) * kPiD;
    int passes = 0;
    while (thetaB > b) {
        if (++passes > kPDMaxHalfTurnsPerSegment) {
            MarkRunaway();
            break;
        }
        OscSign = ParitySign(m);
        const float tbEdge = ta + static_cast<float>(b - thetaA) / PhaseSlope;
        const float U = (RefSign != OscSign) ? P.PDSatP : P.PDSatN;
        Out += PerSample((tbEdge - ta) * U);
        ta = tbEdge;
        thetaA = b;
        b += kPiD;
        m += 1.0;
    }
    OscSign = ParitySign(m);
    const float U = (RefSign != OscSign) ? P.PDSatP : P.PDSatN;
    Out += PerSample((tb - ta) * U);
}

void PD_EXOR::Step() {
    PLLParams& P = *Params;
    const unsigned p = BeginSample();
    float c1, c2;
    CollectCrossings(p, c1, c2);
    const float t0 = P.SampleTStart;
    const float t1 = P.SampleTEnd;
    double m = StartHalfTurn();
    if (c1 < 0.0f) {
        IntegrateSegment(t0, P.Theta2Start, t1, P.Theta2End, m);
    } else if (c2 < 0.0f) {
        const double th1 = PhaseAt(c1);
        IntegrateSegment(t0, P.Theta2Start, c1, th1, m);
        RefSign = -RefSign;
        IntegrateSegment(c1, th1, t1, P.Theta2End, m);
    } else {
        const double th1 = PhaseAt(c1);
        const double th2 = PhaseAt(c2);
        IntegrateSegment(t0, P.Theta2Start, c1, th1, m);
        RefSign = -RefSign;
        IntegrateSegment(c1, th1, c2, th2, m);
        RefSign = -RefSign;
        IntegrateSegment(c2, th2, t1, P.Theta2End, m);
    }
    EndHalfTurn(m);
    P.UdPrev = P.Ud;
    P.Ud = Out;
}

void PD_EXOR::StepEvent() {
    PLLParams& P = *Params;
    State = (P.RefLevel != P.DCOLevel) ? 1 : 0;
    P.PDState = State;
    P.RefEdgeFlag = 0;
    P.DCOEdgeFlag = 0;
}

// ---- Edge-triggered detectors ----

EdgeEvents PD_Edge::FindEdgeEvents(unsigned p) {
    const PLLParams& P = *Params;
    float c1, c2;
    CollectCrossings(p, c1, c2);
    EdgeEvents ev;

    // The set event: the rising reference crossing of the sample.
    if (c2 >= 0.0f) {
        ev.set = true;
        ev.ts = (RefSign > 0.0f) ? c2 : c1;
    } else if (c1 >= 0.0f) {
        if (RefSign > 0.0f) {
            RefSign = -1.0f;
        } else {
            ev.set = true;
            ev.ts = c1;
            RefSign = 1.0f;
        }
    }

    // The next oscillator edge; the first sample of a run ignores what an earlier run left.
    double E = (P.SimulStepNo == 1) ? NextEdgeAbove(P.Theta2Start) : NextOscEdge;
    const double thetaEnd = P.Theta2End;
    auto reached = [&](double edge) { return edge - EdgeTol < thetaEnd; };

    // Reset events, before and after the set.
    if (ev.set) {
        if (reached(E)) {
            const float te = TimeAtPhase(E);
            E += kTwoPiD;
            if (te >= ev.ts) {
                ev.resetAfter = true;
                ev.ra = te;
            } else {
                ev.resetBefore = true;
                ev.rb = te;
                const double thetaS = PhaseAt(ev.ts);
                E = NextEdgeAbove(thetaS);
                if (reached(E)) {
                    ev.resetAfter = true;
                    ev.ra = ev.ts + static_cast<float>(E - thetaS) / PhaseSlope;
                    E += kTwoPiD;
                }
            }
        }
    } else if (reached(E)) {
        ev.resetBefore = true;
        ev.rb = TimeAtPhase(E);
        E += kTwoPiD;
    }

    // The next edge never lags behind the sample end.
    NextOscEdge = std::max(E, NextEdgeAbove(thetaEnd));
    return ev;
}

// ---- PD_JK ----

void PD_JK::Init() {
    PLLParams& P = *Params;
    if (P.SimulLoopType == kLoopADPLL) {
        State = (P.RefLevel == 1) ? 1 : 0;
        P.PDState = State;
        return;
    }
    if (Run.AddNoise && FirstQuarterNonNegative(Run)) {
        RefSign = 1.0f;
        State = 1;
    } else {
        RefSign = -1.0f;
        State = 0;
    }
}

void PD_JK::Step() {
    PLLParams& P = *Params;
    const unsigned p = BeginSample();
    const EdgeEvents ev = FindEdgeEvents(p);
    const float t0 = P.SampleTStart;
    const float t1 = P.SampleTEnd;
    const float L = t1 - t0;
    float H = 0.0f;
    const bool q1 = State == 1;
    if (ev.set) {
        if (ev.resetBefore && ev.resetAfter) {
            H = q1 ? (ev.rb - t0) + (ev.ra - ev.ts) : ev.ra - ev.ts;
            State = 0;
        } else if (ev.resetBefore) {
            H = q1 ? (ev.rb - t0) + (t1 - ev.ts) : t1 - ev.ts;
            State = 1;
        } else if (ev.resetAfter) {
            H = q1 ? ev.ra - t0 : ev.ra - ev.ts;
            State = 0;
        } else {
            H = q1 ? L : t1 - ev.ts;
            State = 1;
        }
    } else if (ev.resetBefore) {
        H = q1 ? ev.rb - t0 : 0.0f;
        State = 0;
    } else {
        H = q1 ? L : 0.0f;
    }
    Out = PerSample(H * P.PDSatP + (L - H) * P.PDSatN);
    P.UdPrev = P.Ud;
    P.Ud = Out;
    P.PDState = State;
}

void PD_JK::StepEvent() {
    PLLParams& P = *Params;
    if (P.RefEdgeFlag) {
        if (P.RefLevel == 1) {
            State = 1;
        }
        P.RefEdgeFlag = 0;
    }
    if (P.DCOEdgeFlag) {
        if (P.DCOLevel == 1) {
            State = 0;
        }
        P.DCOEdgeFlag = 0;
    }
    P.PDState = State;
}

// ---- PD_PFD ----

void PD_PFD::Init() {
    PLLParams& P = *Params;
    bool up;
    if (Run.AddNoise) {
        up = FirstQuarterNonNegative(Run);
    } else {
        up = Run.PhiStep && P.SimuldphiRad >= 0.0f;
    }
    State = up ? 1 : -1;
    RefSign = up ? 1.0f : -1.0f;
    P.PDState = State;
}

void PD_PFD::Step() {
    PLLParams& P = *Params;
    const unsigned p = BeginSample();
    const EdgeEvents ev = FindEdgeEvents(p);
    const float t0 = P.SampleTStart;
    const float t1 = P.SampleTEnd;
    const float L = t1 - t0;
    const float ts = ev.ts, rb = ev.rb, ra = ev.ra;
    float A = 0.0f;  // UP time
    float B = 0.0f;  // DOWN time
    const int S = State;
    if (ev.set) {
        if (ev.resetBefore && ev.resetAfter) {
            if (S < 0) {
                B = t1 + ts - t0 - ra;
                State = -1;
            } else if (S == 0) {
                B = t1 + ts - rb - ra;
                State = -1;
            } else {
                A = (rb - t0) + (ra - ts);
                State = 0;
            }
        } else if (ev.resetBefore) {
            if (S < 0) {
                B = ts - t0;
                State = 0;
            } else if (S == 0) {
                B = ts - rb;
                State = 0;
            } else {
                A = (rb - t0) + (t1 - ts);
                State = 1;
            }
        } else if (ev.resetAfter) {
            if (S < 0) {
                B = (ts - t0) + (t1 - ra);
                State = -1;
            } else if (S == 0) {
                A = ra - ts;
                State = 0;
            } else {
                A = ra - t0;
                State = 0;
            }
        } else {
            if (S < 0) {
                B = ts - t0;
                State = 0;
            } else if (S == 0) {
                A = t1 - ts;
                State = 1;
            } else {
                A = L;
                State = 1;
            }
        }
    } else if (ev.resetBefore) {
        if (S < 0) {
            B = L;
            State = -1;
        } else if (S == 0) {
            B = t1 - rb;
            State = -1;
        } else {
            A = rb - t0;
            State = 0;
        }
    } else {
        if (S < 0) {
            B = L;
        } else if (S > 0) {
            A = L;
        }
    }
    P.UdPrev = P.Ud;
    P.Ud = ((P.PDSatP - P.USupMid) * A + (P.PDSatN - P.USupMid) * B) *
               static_cast<float>(P.SimulnSamp) +
           P.USupMid;
    P.PFDUpTime = A;
    P.PFDDownTime = B;
    P.PDState = State;
}

}  // namespace pw
