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
    const bool integrating = pi || pfd;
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
        e.lockInTime = Bounded(2.0 * kPi / gain);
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
    const double gain = k0 * kd * ka / n;  // K0 Kd F(0) / N, rad/s

    // Lock-in: the filter's high-frequency gain F(inf) carries the beat straight to the VCO;
    // the loop locks within one beat while the VCO's swing reach * K * F(inf) covers the
    // offset. That is reach * 2 zeta wn for a high-gain loop. Never more than the hold range.
    double lockW;
    if (c.order == 2) {
        const double fInf =
            c.filter == LoopFilterType::PassiveLL ? tau2 / (tau1 + tau2) : ka * tau2 / tau1;
        lockW = reach * (k0 * kd / n) * fInf;
    } else {
        lockW = reach * 2.0 * zeta * wn;
    }
    e.lockIn = Bounded(std::min(lockW / (2.0 * kPi), hold));
    e.lockInTime = Bounded(2.0 * kPi / wn);

    // Pull-in: an integrating filter (active PI) keeps pulling until the hold range stops it;
    // the PFD's output says which way the frequency is off, so it pulls in wherever it holds.
    // The other loops pull in through the small DC part of the beat the VCO's modulation
    // leaves: the quasi-stationary result (4 sqrt 2 / pi) sqrt(zeta wn K - wn^2) for the
    // multiplier, scaled by the detector's reach for the digital detectors.
    const double dw = 2.0 * kPi * std::fabs(offset);
    if (pi) {
        e.pullIn = Unbounded("the integrating filter pulls in over the whole hold range");
    } else if (pfd) {
        e.pullIn = Bounded(hold);
    } else {
        const double r = reach * zeta * wn * gain - wn * wn;
        if (!(r > 0.0)) {
            e.pullIn = Bounded(e.lockIn.value);
        } else {
            const double pw = (4.0 * std::sqrt(2.0) / kPi) * std::sqrt(r);
            e.pullIn = Bounded(std::clamp(pw / (2.0 * kPi), e.lockIn.value, hold));
        }
    }

    // Pull-in time for the offset: (pi^2/16) dw^2 / (zeta wn^3) for the sinusoidal detector
    // (over reach for the digital ones, whose beat leaves a larger DC part); the PFD drives the
    // filter with about half its peak output all the way, so its frequency moves at
    // reach/2 * wn^2 per second.
    // Pulling in ends with a lock-in, so it never takes less than T_L.
    if (pfd) {
        e.pullInTime = Bounded(std::max(dw / (0.5 * reach * wn * wn), e.lockInTime.value));
    } else {
        e.pullInTime = Bounded(std::max(
            (kPi * kPi / 16.0) * dw * dw / (reach * zeta * wn * wn * wn), e.lockInTime.value));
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
