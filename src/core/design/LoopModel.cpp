#include "core/design/LoopModel.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <type_traits>

#include "core/design/Detectors.h"

namespace pw {

namespace {

constexpr float kMinusHalfPi = -1.5707964f;

using Complex = std::complex<float>;

// Textbook complex products and quotients with every intermediate rounded to T. The library's
// operators may rescale (division) or take the C99 recovery path for infinities, which would
// change the last bits of the design figures.
// The small helpers are forced inline: the evaluation runs tens of times per search and
// thousands of times per plot, and a call per product doubles its cost.
template <typename T>
[[gnu::always_inline]] inline std::complex<T> Mul(std::complex<T> a, std::complex<T> b) {
    const T re = a.real() * b.real() - a.imag() * b.imag();
    const T im = a.real() * b.imag() + a.imag() * b.real();
    return {re, im};
}

inline bool Finite(std::complex<float> a) {
    return std::isfinite(a.real()) && std::isfinite(a.imag());
}

template <typename T>
[[gnu::always_inline]] inline std::complex<T> PlainDiv(std::complex<T> a, std::complex<T> b) {
    const T den = b.real() * b.real() + b.imag() * b.imag();
    const T re = (a.real() * b.real() + a.imag() * b.imag()) / den;
    const T im = (a.imag() * b.real() - a.real() * b.imag()) / den;
    return {re, im};
}

// The float quotient formed in double; kept out of line so that the common path stays small.
[[gnu::noinline, gnu::cold]] std::complex<float> WideDiv(std::complex<float> a,
                                                         std::complex<float> b) {
    const std::complex<double> q = PlainDiv(std::complex<double>(a.real(), a.imag()),
                                            std::complex<double>(b.real(), b.imag()));
    return {static_cast<float>(q.real()), static_cast<float>(q.imag())};
}

template <typename T>
[[gnu::always_inline]] inline std::complex<T> Div(std::complex<T> a, std::complex<T> b) {
    const std::complex<T> q = PlainDiv(a, b);
    if constexpr (std::is_same_v<T, float>) {
        // The squares and products above leave the float range long before the quotient does
        // (|b| above 1.8e19, or a large gain times a large denominator). Only then is the
        // quotient formed in double, so that every other result keeps its float bits.
        if (!Finite(q) && Finite(a) && Finite(b)) [[unlikely]] {
            return WideDiv(a, b);
        }
    }
    return q;
}

template <typename T>
[[gnu::always_inline]] inline T Mag2(std::complex<T> a) {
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

[[gnu::always_inline]] inline ModelConstants MapConstants(const LoopModel& m, const LoopConfig& cfg,
                                                          PoleChoice poles) {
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

// The response of one evaluation in precision T: LoopResponse for float, the same members in
// double for the wide evaluation.
template <typename T>
struct WideResponse {
    std::complex<T> OpenLoop;
    T OpenLoopMag2 = 0;
    T OpenLoopPhase = 0;
    std::complex<T> ClosedLoop;
    T ClosedLoopMag2 = 0;
    T ClosedLoopPhase = 0;
};
template <typename T>
using Response = std::conditional_t<std::is_same_v<T, float>, LoopResponse, WideResponse<T>>;

template <typename R>
[[gnu::always_inline]] inline void CloseLoop(R& r) {
    using C = decltype(r.OpenLoop);
    using T = typename C::value_type;
    r.ClosedLoop = Div(r.OpenLoop, C(T(1) + r.OpenLoop.real(), r.OpenLoop.imag()));
    r.ClosedLoopMag2 = Mag2(r.ClosedLoop);
}

template <typename T>
constexpr T kPiOf = std::numbers::pi_v<T>;
// -pi/2 as the float evaluation has always used it, and its double.
template <typename T>
constexpr T kMinusHalfPiOf = static_cast<T>(kMinusHalfPi);
template <>
constexpr double kMinusHalfPiOf<double> = -std::numbers::pi / 2.0;

template <typename T>
Response<T> EvaluateADPLL(const LoopModel& m, const LoopConfig& cfg, float f) {
    using C = std::complex<T>;
    const T w = T(2) * kPiOf<T> * static_cast<T>(f);
    // The whole-number product in 64 bits: K up to 2^17 times N up to 2^31 - 1.
    const auto kn = static_cast<T>(static_cast<std::uint64_t>(m.K) * m.ADPLLN);
    const T mf0 = static_cast<T>(m.M) * static_cast<T>(m.ADPLLf0);
    const T ka = cfg.adpllDetector == ADPLLDetector::Exor ? T(2) * mf0 / kn : mf0 / kn;
    Response<T> r;
    r.OpenLoop = Div(C(ka, T(0)), C(T(0), w));
    r.OpenLoopMag2 = Mag2(r.OpenLoop);
    r.OpenLoopPhase = kMinusHalfPiOf<T>;
    CloseLoop(r);
    r.ClosedLoopPhase = std::atan(r.ClosedLoop.imag() / r.ClosedLoop.real());
    return r;
}

template <typename T>
Response<T> Evaluate(const LoopModel& m, const LoopConfig& cfg, PoleChoice poles, float f) {
    if (cfg.category == LoopCategory::ADPLL) {
        return EvaluateADPLL<T>(m, cfg, f);
    }
    using C = std::complex<T>;
    const ModelConstants k = MapConstants(m, cfg, poles);
    const T TA = k.TA, TB = k.TB, TC = k.TC, TD = k.TD, TE = k.TE;
    const T w = T(2) * kPiOf<T> * static_cast<T>(f);
    const T ws = T(2) * kPiOf<T> * static_cast<T>(m.filter.fs);

    C den(T(0), static_cast<T>(m.NEff));
    den = C(den.real() * w, den.imag() * w);
    den = Mul(den, C(static_cast<T>(k.c), w * TA));
    den = Mul(den, C(T(1), w * TC));
    T sectionPhase5 = 0;
    T sectionPhase6 = 0;
    if (k.complexSection) {
        const T re = T(1) - (w / ws) * (w / ws);
        const T im = T(2) * static_cast<T>(m.filter.zeta) * w / ws;
        den = Mul(den, C(re, im));
        sectionPhase5 = -std::atan2(im, re);
    } else {
        den = Mul(den, C(T(1), w * TD));
        den = Mul(den, C(T(1), w * TE));
        sectionPhase5 = -std::atan(w * TD);
        sectionPhase6 = -std::atan(w * TE);
    }
    const T gain = static_cast<T>(m.K0) * static_cast<T>(m.KdEff) * static_cast<T>(m.filter.Ka);
    const C num = Mul(C(gain, T(0)), C(T(1), w * TB));

    Response<T> r;
    r.OpenLoop = Div(num, den);
    r.OpenLoopMag2 = Mag2(r.OpenLoop);
    T phase = kMinusHalfPiOf<T>;
    phase += k.c == 0.0f ? kMinusHalfPiOf<T> : -std::atan(w * TA);
    phase += std::atan(w * TB);
    phase += -std::atan(w * TC);
    phase += sectionPhase5;
    phase += sectionPhase6;
    r.OpenLoopPhase = phase;
    CloseLoop(r);
    r.ClosedLoopPhase = r.OpenLoopPhase - std::atan2(r.OpenLoop.imag(), r.OpenLoop.real() + T(1));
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
    // The detector's output swings between its own levels, which the simulated detector uses
    // too; the filter's limits only clip what follows it. For the ADPLL this is the DPLL
    // detector's figure, which its calculations do not use.
    const float factor = 1.0f / DetectorOf(c.detector).gainDivisor;
    return (p.PDSatP - p.PDSatN) * factor;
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
    return Evaluate<float>(m, cfg, poles, f);
}

WideLoopResponse CalcTransferFunctionsWide(const LoopModel& m, const LoopConfig& cfg,
                                           PoleChoice poles, float f) {
    const Response<double> e = Evaluate<double>(m, cfg, poles, f);
    return {e.OpenLoopMag2, e.OpenLoopPhase, e.ClosedLoopMag2, e.ClosedLoopPhase};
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
