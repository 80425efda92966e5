#include "core/design/Acquisition.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/design/FilterDesign.h"

namespace pw {

namespace {

constexpr double kPi = 3.14159265358979323846;

AcquisitionFigure Bounded(double v) {
    AcquisitionFigure f;
    f.bounded = std::isfinite(v);
    f.value = f.bounded ? v : 0.0;
    if (!f.bounded) {
        f.reason = "not a finite number for these constants";
    }
    return f;
}

AcquisitionFigure Unbounded(std::string reason) {
    AcquisitionFigure f;
    f.reason = std::move(reason);
    return f;
}

AcquisitionFigure NotApplicable(std::string reason) {
    AcquisitionFigure f;
    f.applies = false;
    f.reason = std::move(reason);
    return f;
}

bool Usable(double v) {
    return std::isfinite(v) && v > 0.0;
}

void ClassifyOffset(AcquisitionEstimate& e) {
    const double a = std::fabs(e.offset);
    const double hold = e.offset >= 0.0 ? e.holdUp : e.holdDown;
    if (a > hold) {
        e.offsetRegion = "beyond hold";
    } else if (e.lockIn.bounded && a <= e.lockIn.value) {
        e.offsetRegion = "lock-in";
    } else if (!e.pullIn.applies || !e.pullIn.bounded || a <= e.pullIn.value) {
        e.offsetRegion = "pull-in";
    } else {
        e.offsetRegion = "beyond pull-in";
    }
}

}  // namespace

double DetectorPhaseReach(const LoopConfig& c) {
    if (c.category == LoopCategory::LPLL) {
        return 1.0;
    }
    if (c.category == LoopCategory::ADPLL) {
        return c.adpllDetector == ADPLLDetector::Exor ? kPi / 2.0 : kPi;
    }
    switch (c.detector) {
        case DPLLDetector::Exor:
            return kPi / 2.0;
        case DPLLDetector::JK:
            return kPi;
        case DPLLDetector::PFD:
            break;
    }
    return 2.0 * kPi;
}

AcquisitionEstimate EstimateAcquisition(const PLLParams& p, const LoopConfig& c,
                                        const LoopModel& model, double offset) {
    AcquisitionEstimate e;
    e.offset = offset;
    const double k0 = model.K0;
    const double kd = model.KdEff;
    const double n = static_cast<double>(model.NEff);
    const double mid = 0.5 * (static_cast<double>(p.USupP) + static_cast<double>(p.USupN));
    if (!Usable(k0) || !Usable(kd) || !(n >= 1.0) || !std::isfinite(offset)) {
        e.error = "the loop gain K0 * Kd / N is not a positive number";
        return e;
    }
    const bool pi = c.order >= 2 && c.filter == LoopFilterType::ActivePI;
    const bool active = c.order >= 2 && c.filter == LoopFilterType::ActiveLL;
    const bool pfd = c.category == LoopCategory::DPLL && c.detector == DPLLDetector::PFD;
    const double reach = DetectorPhaseReach(c);
    const double ka = active ? static_cast<double>(model.filter.Ka) : 1.0;
    const double tau1 = model.filter.Tau1;
    const double tau2 = model.filter.Tau2;

    // The hold range: the largest static control voltage each stage can hand on, times K0/N.
    // The detector's average output reaches reach*Kd (and never beyond its rails); the filter
    // multiplies it by its DC gain (1, Ka, or without end for the integrator) and an active
    // filter stops at its rails; the VCO stops at its control limits, and below the centre at
    // zero frequency. The PFD's output is open while neither UP nor DOWN is on, so every
    // filter holds its charge and integrates: a passive one stops where its capacitor reaches
    // the detector's rail (never beyond the supply).
    // (Without a filter the PFD drives the VCO itself: its output level is the limit.)
    const bool integrating = pi || (pfd && c.order >= 2);
    const double supplyReach = 0.5 * std::fabs(static_cast<double>(p.USupP) - p.USupN);
    auto side = [&](double detRail, double lfRail, double vcoRail, double floorHz,
                    std::string& limit) {
        double u = std::min(reach * kd, std::fabs(detRail - mid));
        limit = "detector";
        u = integrating ? std::numeric_limits<double>::infinity() : u * ka;
        const double filterRail = (pi || active) ? std::fabs(lfRail - mid)
                                                 : std::min(std::fabs(detRail - mid), supplyReach);
        if ((integrating || active) && filterRail < u) {
            u = filterRail;
            limit = "loop filter";
        }
        if (std::fabs(vcoRail - mid) < u) {
            u = std::fabs(vcoRail - mid);
            limit = "VCO";
        }
        double hz = k0 * u / (2.0 * kPi * n);
        if (floorHz < hz) {
            hz = floorHz;
            limit = "VCO";
        }
        return hz;
    };
    std::string upLimit, downLimit;
    const double f0 = p.LDPLLf0;
    e.holdUp =
        side(p.PDSatP, p.LFSatP, p.VCOSatP, std::numeric_limits<double>::infinity(), upLimit);
    e.holdDown = side(p.PDSatN, p.LFSatN, p.VCOSatN, f0, downLimit);
    e.holdLimit = e.holdUp <= e.holdDown ? upLimit : downLimit;
    e.holdBasis = "static limits of the stages";
    if (!std::isfinite(e.holdUp) || !std::isfinite(e.holdDown)) {
        e.error = "the hold range is not a finite number for these limits";
        return e;
    }
    const double hold = std::min(e.holdUp, e.holdDown);

    if (c.order == 1) {
        // Without a filter the loop is first order: it locks without slipping wherever it
        // holds, in a few time constants 1/K.
        const double gain = k0 * kd / n;
        e.wn = gain;
        e.lockIn = Bounded(hold);
        e.lockIn.basis = "first order: the hold range";
        e.lockInTime = Bounded(2.0 * kPi / gain);
        e.lockInTime.basis = "2 pi N / (K0 Kd)";
        e.pullIn = NotApplicable("a first-order loop locks wherever it holds");
        e.pullInTime = NotApplicable("a first-order loop locks wherever it holds");
        e.ok = true;
        ClassifyOffset(e);
        return e;
    }

    LoopModel m = model;
    m.wn = CalcNaturalFreq(m, c);
    m.zetaLoop = CalcDampingFactor(m, c);
    e.wn = m.wn;
    e.zeta = m.zetaLoop;
    e.secondOrderApproximation = c.order > 2;
    if (!Usable(e.wn) || !Usable(e.zeta)) {
        e.error = "the natural frequency or the damping of the loop is not a positive number";
        return e;
    }
    const double wn = e.wn;
    const double zeta = e.zeta;

    // The filter's gains at DC and at high frequencies, and the pole its charge follows.
    const double fInf =
        c.filter == LoopFilterType::PassiveLL ? tau2 / (tau1 + tau2) : ka * tau2 / tau1;
    const double tauPole = c.filter == LoopFilterType::PassiveLL ? tau1 + tau2 : tau1;
    const double kv = k0 / n;  // rad/s per volt at the divided output

    // Lock-in: the filter's high-frequency gain F(inf) carries the beat straight to the VCO;
    // the loop locks within one beat while the VCO's swing reach * K * F(inf) covers the
    // offset. That is reach * 2 zeta wn for a high-gain loop. Never more than the hold range.
    double lockW;
    if (c.order == 2) {
        lockW = reach * (k0 * kd / n) * fInf;
    } else {
        lockW = reach * 2.0 * zeta * wn;
    }
    e.lockIn = Bounded(std::min(lockW / (2.0 * kPi), hold));
    e.lockIn.basis =
        c.order == 2 ? "one beat: reach K0 Kd F(inf) / N" : "one beat: reach 2 zeta wn";
    e.lockInTime = Bounded(2.0 * kPi / wn);
    e.lockInTime.basis = "2 pi / wn";

    // Pull-in: an integrating filter (active PI) keeps pulling until the hold range stops it;
    // the PFD's output says which way the frequency is off, so it pulls in wherever it holds.
    // The other loops pull in through the small DC part of the beat that the VCO's modulation
    // leaves: over a beat of dw the detector's output g, passed on by F(inf), makes the beat
    // dwell where g pulls it back, which leaves the DC part (K0/N) F(inf) <g^2> / dw. The filter
    // holds that times F(0) against the offset, which it can while
    // dw_P = 2 (K0/N) sqrt(F(0) F(inf) <g^2>). The mean square <g^2> is Kd^2 / 2 for the sine and
    // (swing / 2)^2 / 3 for the EXOR's triangle and the JK's sawtooth alike.
    const double dw = 2.0 * kPi * std::fabs(offset);
    const double halfSwing = 0.5 * std::fabs(static_cast<double>(p.PDSatP) - p.PDSatN);
    const double meanSquare =
        c.category == LoopCategory::LPLL ? 0.5 * kd * kd : halfSwing * halfSwing / 3.0;
    const bool jk = c.category == LoopCategory::DPLL && c.detector == DPLLDetector::JK;
    if (pi) {
        e.pullIn = Unbounded("the integrating filter pulls in over the whole hold range");
    } else if (pfd) {
        e.pullIn = Bounded(hold);
        e.pullIn.basis = "PFD: the hold range";
    } else {
        const double pw = 2.0 * kv * std::sqrt(ka * fInf * meanSquare);
        e.pullIn = Bounded(std::clamp(pw / (2.0 * kPi), e.lockIn.value, hold));
        e.pullIn.basis = "quasi-stationary: 2 (K0/N) sqrt(F(0) F(inf) <g^2>)";
    }

    // Pull-in time for the offset: how long the filter's charge takes to move the VCO onto
    // the reference, then 2 / (zeta wn) for the phase to settle (the transient's envelope
    // falls by e^2 in that time).
    //  - The PFD is on for half of each period on average while the frequencies differ, in the
    //    right direction, and the filter charges toward the detector's level: the PI at a fixed
    //    rate (level - mid) / (2 Tau1), a lead-lag exponentially with its pole Tau over half the
    //    time toward F(0) (level - mid), so that reaching u = dw N / K0 takes
    //    2 Tau ln(U / (U - u)), which grows without end at the rail.
    //  - The other detectors drift as the quasi-stationary DC part above drives the filter,
    //    from the offset to the lock-in range: d(dw)/dt = -(K0/N) d(Uc)/dt with
    //    Tau dUc/dt = F(0) DC(dw) - Uc for a lead-lag, Tau1 dUc/dt = DC(dw) for the PI. The JK
    //    flip-flop also reads the frequency error: while the reference is faster it is set
    //    again before the oscillator's edge comes round, so its duty over a beat averages
    //    1 - f2 / (2 f1), a DC part of (swing / 2) dw / w1 beside the beat's.
    const double settle = 2.0 / (zeta * wn);
    if (pfd) {
        const double level = std::fabs((offset >= 0.0 ? p.PDSatP : p.PDSatN) - mid);
        const double u = dw / kv;
        double charge;
        if (pi) {
            charge = 2.0 * tau1 * u / level;
        } else {
            const double toward = ka * level;
            charge = u < toward ? 2.0 * tauPole * std::log(toward / (toward - u))
                                : std::numeric_limits<double>::infinity();
        }
        e.pullInTime = Bounded(charge + settle);
        e.pullInTime.basis = "filter charging at half duty, + 2 / (zeta wn)";
    } else {
        const double w1 = 2.0 * kPi * (static_cast<double>(p.LDPLLf0) + std::fabs(offset));
        auto dcPart = [&](double beat) {
            double v = kv * fInf * meanSquare / beat;
            if (jk) {
                v += halfSwing * beat / w1;
            }
            return v;
        };
        auto rate = [&](double beat) {
            if (pi) {
                return kv * dcPart(beat) / tau1;
            }
            return (ka * kv * dcPart(beat) - (dw - beat)) / tauPole;
        };
        // The midpoint rule over the drift; a rate that stops anywhere leaves no finite time.
        const double from = std::min(2.0 * kPi * e.lockIn.value, dw);
        constexpr int kSteps = 2000;
        const double h = (dw - from) / kSteps;
        double drift = 0.0;
        for (int i = 0; i < kSteps && std::isfinite(drift); ++i) {
            const double r = rate(from + (i + 0.5) * h);
            drift = r > 0.0 ? drift + h / r : std::numeric_limits<double>::infinity();
        }
        e.pullInTime = Bounded(drift + settle);
        e.pullInTime.basis = "quasi-stationary drift to lock-in, + 2 / (zeta wn)";
    }
    e.ok = true;
    ClassifyOffset(e);
    if (e.offsetRegion == "beyond hold" || e.offsetRegion == "beyond pull-in") {
        e.pullInTime = NotApplicable("the offset lies " + e.offsetRegion.substr(0, 6) + " the " +
                                     e.offsetRegion.substr(7) + " range: the loop does not lock");
    } else if (e.offsetRegion == "lock-in") {
        e.pullInTime = NotApplicable("the offset lies inside the lock-in range");
    }
    return e;
}

AcquisitionEstimate EstimateADPLLAcquisition(const PLLParams& p, const LoopConfig& c,
                                             double offset) {
    AcquisitionEstimate e;
    e.offset = offset;
    const double m = p.M;
    const double k = p.K;
    const double n = p.ADPLLN;
    const double f0 = p.ADPLLf0;
    if (!(m > 0.0) || !(k > 0.0) || !(n > 0.0) || !Usable(f0) || !std::isfinite(offset)) {
        e.error = "the counters M, K, N and f0 must be positive";
        return e;
    }
    (void)c;
    e.holdUp = e.holdDown = m * f0 / (2.0 * k * n);
    e.holdLimit = "counters";
    e.lockIn = NotApplicable("the ADPLL is estimated by its hold range only");
    e.lockInTime = NotApplicable("the ADPLL is estimated by its hold range only");
    e.pullIn = NotApplicable("the ADPLL is estimated by its hold range only");
    e.pullInTime = NotApplicable("the ADPLL is estimated by its hold range only");
    e.offsetRegion = std::fabs(offset) > e.holdUp ? "beyond hold" : "inside hold";
    e.ok = true;
    return e;
}

}  // namespace pw
