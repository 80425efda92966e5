#include "core/sim/models/PLLPD.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pw {

namespace {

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

void PD::Attach(const PDRunInputs& run) {
    Run = run;
    RunawayStep_ = 0;
    Samples_ = Params->SimulnSamp;
    PowerOfTwoSamples_ = (Samples_ & (Samples_ - 1)) == 0;
    SamplesF_ = static_cast<float>(Samples_);
    SampleStarts_.resize(Samples_);
    SampleEnds_.resize(Samples_);
    for (std::uint32_t r = 0; r < Samples_; ++r) {
        SampleStarts_[r] = static_cast<float>(r) / SamplesF_;
        SampleEnds_[r] = SampleStarts_[r] + 1.0f / SamplesF_;
    }
}

// ---- PD_MUL ----

void PD_MUL::Step(SampledSignals& s) {
    SampleFrame f = BeginSample(s);
    const float t0 = f.t0;
    const float t1 = f.t1;
    float d = -1.0f;
    for (float cand : {0.25f, 0.5f, 0.75f}) {
        if (t0 < cand && cand < t1) {
            d = cand;
            break;
        }
    }
    double m = StartHalfTurn(s);
    if (d > 0.0f) {
        const double thetaD = PhaseAt(f, s, d);
        const int q = static_cast<int>(std::floor(4.0f * d));
        IntegrateSegment(f, s, t0, s.Theta2Start, d, thetaD, q - 1, m);
        IntegrateSegment(f, s, d, thetaD, t1, s.Theta2End, q, m);
    } else {
        IntegrateSegment(f, s, t0, s.Theta2Start, t1, s.Theta2End,
                         static_cast<int>(std::floor(4.0f * t0)), m);
    }
    EndHalfTurn(s, m);
    s.UdPrev = s.Ud;
    s.Ud = f.out;
}

void PD_MUL::IntegrateSegment(SampleFrame& f, SampledSignals& s, float ta, double thetaA, float tb,
                              double thetaB, int q, double& m) {
    const PLLParams& P = *Params;
    const float noise = RefQuarter(Run, f.period, q);
    const float h = 0.05f;
    const float gain = P.Kd * kPi / 4.0f;
    const float twoPi = 2.0f * kPi;
    const float lo = P.PDSatN;
    const float hi = P.PDSatP;
    const float mid = Setup->supplyMid;
    float sum = f.out;
    float oscSign = 1.0f;

    // Trapezoidal walk from a to b: full sub-steps while they end before b, then the rest.
    // The sine at a sub-step's end is reused as the next one's start.
    auto walk = [&](float a, float b) {
        // The times lie inside one period; far outside it s += h would stop advancing.
        if (!(a > -1.0f && b < 2.0f)) {
            s.Theta2End = MarkRunaway(s.step);
            return;
        }
        float x = a;
        float sinX = std::sin(twoPi * x);
        float x2 = x + h;
        while (x2 < b) {
            const float sinX2 = std::sin(twoPi * x2);
            const float v = std::clamp(((sinX + sinX2) * gain + noise) * oscSign + mid, lo, hi);
            sum += PerSample(f, v * h);
            x += h;
            x2 += h;
            sinX = sinX2;
        }
        const float v =
            std::clamp(((sinX + std::sin(twoPi * b)) * gain + noise) * oscSign + mid, lo, hi);
        sum += PerSample(f, v * (b - x));
    };

    double b = (m + 1.0) * kPiD;
    int passes = 0;
    while (thetaB > b) {
        if (++passes > kPDMaxHalfTurnsPerSegment) {
            s.Theta2End = MarkRunaway(s.step);
            break;
        }
        oscSign = ParitySign(m);
        const float tbEdge = ta + static_cast<float>(b - thetaA) / f.slope;
        walk(ta, tbEdge);
        ta = tbEdge;
        thetaA = b;
        b += kPiD;
        m += 1.0;
    }
    oscSign = ParitySign(m);
    walk(ta, tb);
    f.out = sum;
}

// ---- PD_EXOR ----

void PD_EXOR::Init() {
    RefSign = (Run.AddNoise && FirstQuarterNonNegative(Run)) ? 1.0f : -1.0f;
}

void PD_EXOR::InitEvents(EventSignals& e) {
    State = (e.RefLevel != e.DCOLevel) ? 1 : 0;
    e.PDState = State;
}

void PD_EXOR::StepEvent(EventSignals& e) {
    State = (e.RefLevel != e.DCOLevel) ? 1 : 0;
    e.PDState = State;
    e.RefEdgeFlag = false;
    e.DCOEdgeFlag = false;
}

// ---- Edge-triggered detectors ----

EdgeEvents PD_Edge::FindEdgeEvents(const SampleFrame& f, const SampledSignals& s) {
    float c1, c2;
    CollectCrossings(f, c1, c2);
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
    double E = (s.step == 1) ? NextEdgeAbove(s.Theta2Start) : NextOscEdge;
    const double thetaEnd = s.Theta2End;
    auto reached = [&](double edge) { return edge - EdgeTol < thetaEnd; };

    // Reset events, before and after the set.
    if (ev.set) {
        if (reached(E)) {
            const float te = TimeAtPhase(f, s, E);
            E += kTwoPiD;
            if (te >= ev.ts) {
                ev.resetAfter = true;
                ev.ra = te;
            } else {
                ev.resetBefore = true;
                ev.rb = te;
                const double thetaS = PhaseAt(f, s, ev.ts);
                E = NextEdgeAbove(thetaS);
                if (reached(E)) {
                    ev.resetAfter = true;
                    ev.ra = ev.ts + static_cast<float>(E - thetaS) / f.slope;
                    E += kTwoPiD;
                }
            }
        }
    } else if (reached(E)) {
        ev.resetBefore = true;
        ev.rb = TimeAtPhase(f, s, E);
        E += kTwoPiD;
    }

    // The next edge never lags behind the sample end.
    NextOscEdge = std::max(E, NextEdgeAbove(thetaEnd));
    return ev;
}

// ---- PD_JK ----

void PD_JK::Init() {
    if (Run.AddNoise && FirstQuarterNonNegative(Run)) {
        RefSign = 1.0f;
        State = 1;
    } else {
        RefSign = -1.0f;
        State = 0;
    }
}

void PD_JK::InitEvents(EventSignals& e) {
    State = (e.RefLevel == 1) ? 1 : 0;
    e.PDState = State;
}

void PD_JK::Step(SampledSignals& s) {
    const SampleFrame f = BeginSample(s);
    const EdgeEvents ev = FindEdgeEvents(f, s);
    const float t0 = f.t0;
    const float t1 = f.t1;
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
    s.UdPrev = s.Ud;
    s.Ud = PerSample(f, H * Params->PDSatP + (L - H) * Params->PDSatN);
}

void PD_JK::StepEvent(EventSignals& e) {
    if (e.RefEdgeFlag) {
        if (e.RefLevel == 1) {
            State = 1;
        }
        e.RefEdgeFlag = false;
    }
    if (e.DCOEdgeFlag) {
        if (e.DCOLevel == 1) {
            State = 0;
        }
        e.DCOEdgeFlag = false;
    }
    e.PDState = State;
}

// ---- PD_PFD ----

void PD_PFD::Init() {
    bool up;
    if (Run.AddNoise) {
        up = FirstQuarterNonNegative(Run);
    } else {
        up = Run.PhiStep && Setup->dphiRad >= 0.0f;
    }
    State = up ? 1 : -1;
    RefSign = up ? 1.0f : -1.0f;
}

void PD_PFD::Step(SampledSignals& s) {
    const PLLParams& P = *Params;
    const SampleFrame f = BeginSample(s);
    const EdgeEvents ev = FindEdgeEvents(f, s);
    const float t0 = f.t0;
    const float t1 = f.t1;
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
    const float mid = Setup->supplyMid;
    s.UdPrev = s.Ud;
    s.Ud = ((P.PDSatP - mid) * A + (P.PDSatN - mid) * B) * static_cast<float>(P.SimulnSamp) + mid;
    s.PFDUpTime = A;
    s.PFDDownTime = B;
}

}  // namespace pw
