#include "core/design/LoopModel.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/design/Detectors.h"

namespace pw {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kMinusHalfPi = -1.5707964f;

using Complex = std::complex<float>;

// Textbook complex products and quotients with every intermediate rounded to float. The
// library's operators may rescale (division) or take the C99 recovery path for infinities,
// which would change the last bits of the design figures.
Complex Mul(Complex a, Complex b) {
    const float re = a.real() * b.real() - a.imag() * b.imag();
    const float im = a.real() * b.imag() + a.imag() * b.real();
    return {re, im};
}

Complex Div(Complex a, Complex b) {
    const float den = b.real() * b.real() + b.imag() * b.imag();
    const float re = (a.real() * b.real() + a.imag() * b.imag()) / den;
    const float im = (a.imag() * b.real() - a.real() * b.imag()) / den;
    return {re, im};
}

float Mag2(Complex a) {
    return a.real() * a.real() + a.imag() * a.imag();
}

// The five model time constants and the form of the second section.
struct ModelConstants {
    float TA = 0.0f;
    float TB = 0.0f;
    float TC = 0.0f;
    float TD = 0.0f;
    float TE = 0.0f;
    bool complexSection = false;
    float c = 1.0f;  // 0 for the active PI (a true integrator), 1 otherwise
};

ModelConstants MapConstants(const LoopModel& m, const LoopConfig& cfg, PoleChoice poles) {
    const FilterConstants& f = m.filter;
    ModelConstants k;
    const bool passive = cfg.filter == LoopFilterType::PassiveLL;
    switch (cfg.order) {
        case 2:
            k.TA = passive ? f.Tau1 + f.Tau2 : f.Tau1;
            k.TB = f.Tau2;
            break;
        case 3:
            if (passive) {
                // 1 + s*S + s^2*Tau1*Tau3 factored into (1 + s*TA)(1 + s*TC).
                const float s = f.Tau1 + f.Tau2 + f.Tau3;
                k.TA = (s + std::sqrt(s * s - 4.0f * f.Tau1 * f.Tau3)) / 2.0f;
                k.TB = f.Tau2 + f.Tau3;
                k.TC = f.Tau1 * f.Tau3 / k.TA;
            } else {
                k.TA = f.Tau1;
                k.TB = f.Tau2 + f.Tau3;
                k.TC = f.Tau3;
            }
            break;
        case 4:
            k.TA = f.Tau1;
            k.TB = f.Tau2;
            k.TD = f.Tau4;
            k.TE = f.Tau5;
            k.complexSection = poles == PoleChoice::Complex;
            break;
        case 5:
            k.TA = f.Tau1;
            k.TB = f.Tau2 + f.Tau3;
            k.TC = f.Tau3;
            k.TD = f.Tau4;
            k.TE = f.Tau5;
            k.complexSection = poles == PoleChoice::Complex;
            break;
        default:  // order 1: no filter
            break;
    }
    k.c = (cfg.filter == LoopFilterType::ActivePI && cfg.order != 1) ? 0.0f : 1.0f;
    return k;
}

void CloseLoop(LoopResponse& r) {
    r.ClosedLoop = Div(r.OpenLoop, Complex(1.0f + r.OpenLoop.real(), r.OpenLoop.imag()));
    r.ClosedLoopMag2 = Mag2(r.ClosedLoop);
}

LoopResponse EvaluateADPLL(const LoopModel& m, const LoopConfig& cfg, float f) {
    const float w = 2.0f * kPi * f;
    // The whole-number product in 64 bits: K up to 2^17 times N up to 2^31 - 1.
    const auto kn = static_cast<float>(static_cast<std::uint64_t>(m.K) * m.ADPLLN);
    const float mf0 = static_cast<float>(m.M) * m.ADPLLf0;
    const float ka = cfg.adpllDetector == ADPLLDetector::Exor ? 2.0f * mf0 / kn : mf0 / kn;
    LoopResponse r;
    r.OpenLoop = Div(Complex(ka, 0.0f), Complex(0.0f, w));
    r.OpenLoopMag2 = Mag2(r.OpenLoop);
    r.OpenLoopPhase = kMinusHalfPi;
    CloseLoop(r);
    r.ClosedLoopPhase = std::atan(r.ClosedLoop.imag() / r.ClosedLoop.real());
    return r;
}

// The bounded form of the search. Each step evaluates the model anew at a float frequency.
template <typename ValueAt>
FreqSearch Search(const ValueAt& v, float threshold, const char* what) {
    FreqSearch s;
    char buf[200];
    auto fail = [&](const char* why) {
        s.ok = false;
        s.error = std::string(what) + " search failed: " + why;
        return s;
    };
    // Evaluates v at s.f; false when the search has to give up.
    float value = 0.0f;
    const char* failure = nullptr;
    auto eval = [&]() {
        if (!(s.f >= kSearchMinFreq && s.f <= kSearchMaxFreq)) {
            std::snprintf(buf, sizeof buf,
                          "no crossing between %g Hz and %g Hz; check the loop gain, the "
                          "divider and the time constants",
                          static_cast<double>(kSearchMinFreq), static_cast<double>(kSearchMaxFreq));
            failure = buf;
            return false;
        }
        if (s.evaluations >= kSearchMaxEvaluations) {
            std::snprintf(buf, sizeof buf, "no result after %d evaluations", s.evaluations);
            failure = buf;
            return false;
        }
        ++s.evaluations;
        value = v(s.f);
        if (std::isnan(value)) {
            std::snprintf(buf, sizeof buf,
                          "the loop response is not a number at %g Hz; check the loop gain, the "
                          "divider and the time constants",
                          static_cast<double>(s.f));
            failure = buf;
            return false;
        }
        return true;
    };

    static const float kStep1 = static_cast<float>(std::pow(10.0, 0.1));
    static const float kStep2 = static_cast<float>(std::pow(10.0, 0.01));
    static const float kStep3 = static_cast<float>(std::pow(10.0, 0.001));

    s.f = 1.0f;
    if (!eval())
        return fail(failure);
    if (value > threshold) {
        while (value > threshold) {
            s.f = 10.0f * s.f;
            if (!eval())
                return fail(failure);
        }
    } else {
        while (value < threshold) {
            s.f = 0.1f * s.f;
            if (!eval())
                return fail(failure);
        }
        s.f = 10.0f * s.f;
        if (!eval())
            return fail(failure);
    }
    while (value < threshold) {
        s.f = s.f / kStep1;
        if (!eval())
            return fail(failure);
    }
    while (value > threshold) {
        s.f = s.f * kStep2;
        if (!eval())
            return fail(failure);
    }
    while (value < threshold) {
        s.f = s.f / kStep3;
        if (!eval())
            return fail(failure);
    }
    s.ok = true;
    return s;
}

}  // namespace

float EffectiveKa(const PLLParams& p, const LoopConfig& c) {
    if (c.order == 1 || c.filter != LoopFilterType::ActiveLL) {
        return 1.0f;
    }
    return p.Ka;
}

float EffectiveKd(const PLLParams& p, const LoopConfig& c) {
    if (c.category == LoopCategory::LPLL) {
        return p.Kd;
    }
    // For the ADPLL this is the DPLL detector's figure, which its calculations do not use.
    const float factor = 1.0f / DetectorOf(c.detector).gainDivisor;
    return (p.LFSatP - p.LFSatN) * factor;
}

std::uint32_t EffectiveN(const PLLParams& p, const LoopConfig& c) {
    return c.oscillator == OscillatorType::VCOScaler ? p.N : 1u;
}

LoopModel LoadLoopModel(const PLLParams& p, const LoopConfig& c) {
    LoopModel m;
    m.NEff = EffectiveN(p, c);
    m.KdEff = EffectiveKd(p, c);
    m.ADPLLf0 = p.ADPLLf0;
    m.M = p.M;
    m.K = p.K;
    m.ADPLLN = p.ADPLLN;
    m.K0 = p.K0;
    RefreshFilterConstants(m, p, c);
    return m;
}

void RefreshFilterConstants(LoopModel& m, const PLLParams& p, const LoopConfig& c) {
    m.filter = FilterConstantsOf(p);
    m.filter.Ka = EffectiveKa(p, c);
}

LoopResponse CalcTransferFunctions(const LoopModel& m, const LoopConfig& cfg, PoleChoice poles,
                                   float f) {
    if (cfg.category == LoopCategory::ADPLL) {
        return EvaluateADPLL(m, cfg, f);
    }
    const ModelConstants k = MapConstants(m, cfg, poles);
    const float w = 2.0f * kPi * f;
    const float ws = 2.0f * kPi * m.filter.fs;

    Complex den(0.0f, static_cast<float>(m.NEff));
    den = Complex(den.real() * w, den.imag() * w);
    den = Mul(den, Complex(k.c, w * k.TA));
    den = Mul(den, Complex(1.0f, w * k.TC));
    float sectionPhase5 = 0.0f;
    float sectionPhase6 = 0.0f;
    if (k.complexSection) {
        const float re = 1.0f - (w / ws) * (w / ws);
        const float im = 2.0f * m.filter.zeta * w / ws;
        den = Mul(den, Complex(re, im));
        sectionPhase5 = -std::atan2(im, re);
    } else {
        den = Mul(den, Complex(1.0f, w * k.TD));
        den = Mul(den, Complex(1.0f, w * k.TE));
        sectionPhase5 = -std::atan(w * k.TD);
        sectionPhase6 = -std::atan(w * k.TE);
    }
    const float gain = m.K0 * m.KdEff * m.filter.Ka;
    const Complex num = Mul(Complex(gain, 0.0f), Complex(1.0f, w * k.TB));

    LoopResponse r;
    r.OpenLoop = Div(num, den);
    r.OpenLoopMag2 = Mag2(r.OpenLoop);
    float phase = kMinusHalfPi;
    phase += k.c == 0.0f ? kMinusHalfPi : -std::atan(w * k.TA);
    phase += std::atan(w * k.TB);
    phase += -std::atan(w * k.TC);
    phase += sectionPhase5;
    phase += sectionPhase6;
    r.OpenLoopPhase = phase;
    CloseLoop(r);
    r.ClosedLoopPhase = r.OpenLoopPhase - std::atan2(r.OpenLoop.imag(), r.OpenLoop.real() + 1.0f);
    return r;
}

FreqSearch CalcCrossoverFreq(const LoopModel& m, const LoopConfig& c, PoleChoice poles) {
    return Search([&](float f) { return CalcTransferFunctions(m, c, poles, f).OpenLoopMag2; }, 1.0f,
                  "Crossover frequency");
}

FreqSearch CalcF3db(const LoopModel& m, const LoopConfig& c, PoleChoice poles) {
    return Search([&](float f) { return CalcTransferFunctions(m, c, poles, f).ClosedLoopMag2; },
                  0.5f, "3-dB frequency");
}

}  // namespace pw
