// The loop's transfer functions as polynomials: evaluated at many frequencies they give the loop
// model's double-precision response, and their roots are roots.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "DesignTestSupport.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopModel.h"
#include "core/design/TransferFunction.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;
using Complex = std::complex<double>;

struct TfCase {
    std::string name;
    LoopConfig c;
    PoleChoice poles;
};

std::ostream& operator<<(std::ostream& os, const TfCase& c) {
    return os << c.name;
}

class TransferFunctionTest : public ::testing::TestWithParam<TfCase> {
  protected:
    LoopModel Designed() const {
        PLLParams p = DefaultParams();
        p.Ka = 2.0f;
        LoopModel m = LoadLoopModel(p, GetParam().c);
        if (GetParam().c.category != LoopCategory::ADPLL && GetParam().c.order > 1) {
            const FilterParamsResult r = CalcFilterParams(m, p, GetParam().c, GetParam().poles);
            EXPECT_EQ(r.outcome, FilterDesignOutcome::Designed) << r.error;
        }
        return m;
    }
};

// |G|, arg G, |H|, arg H from the polynomials against the model's own wide evaluation.
TEST_P(TransferFunctionTest, PolynomialsGiveTheModelsResponse) {
    const LoopModel m = Designed();
    const TfCase& t = GetParam();
    const LoopTransferFunctions tf = LoopTransferFunctionsOf(m, t.c, t.poles);
    int points = 0;
    for (float f = 1.0f; f < 1.0e6f; f *= 1.17f) {
        const Complex s(0.0, 2.0 * M_PI * static_cast<double>(f));
        const WideLoopResponse w = CalcTransferFunctionsWide(m, t.c, t.poles, f);
        const Complex g = tf.G(s), h = tf.H(s);
        EXPECT_NEAR(std::norm(g) / w.OpenLoopMag2, 1.0, 1e-5) << f;
        EXPECT_NEAR(std::norm(h) / w.ClosedLoopMag2, 1.0, 1e-5) << f;
        EXPECT_NEAR(std::remainder(std::arg(g) - w.OpenLoopPhase, 2.0 * M_PI), 0.0, 1e-5) << f;
        EXPECT_NEAR(std::remainder(std::arg(h) - w.ClosedLoopPhase, 2.0 * M_PI), 0.0, 1e-5) << f;
        if (tf.F) {
            // F from the loop's gain, independently of the model: G N s / (K0 Kd).
            const Complex ref = test::ReferenceOpenLoop(m, t.c, t.poles, f) * s *
                                static_cast<double>(m.NEff) /
                                (static_cast<double>(m.K0) * static_cast<double>(m.KdEff));
            EXPECT_LT(std::abs((*tf.F)(s)-ref) / std::abs(ref), 1e-5) << f;
        }
        ++points;
    }
    EXPECT_GT(points, 80);
}

// Every pole is a root of the denominator and every zero one of the numerator, and the gain with
// them rebuilds the function.
TEST_P(TransferFunctionTest, PolesZerosAndGainRebuildTheFunction) {
    const LoopModel m = Designed();
    const LoopTransferFunctions tf = LoopTransferFunctionsOf(m, GetParam().c, GetParam().poles);
    for (const RationalFunction* r : {&tf.G, &tf.H}) {
        const ZerosPolesGain z = ZerosPolesGainOf(*r);
        auto scaleAt = [](const Polynomial& p, Complex s) {
            double sum = 0.0, x = 1.0;
            for (std::size_t i = p.size(); i-- > 0;) {
                sum += std::abs(p[i]) * x;
                x *= std::abs(s);
            }
            return sum;
        };
        ASSERT_EQ(z.poles.size() + 1, r->den.size());
        for (const Complex& p : z.poles)
            EXPECT_LE(std::abs(EvaluatePolynomial(r->den, p)), 1e-9 * scaleAt(r->den, p)) << p;
        for (const Complex& q : z.zeros)
            EXPECT_LE(std::abs(EvaluatePolynomial(r->num, q)), 1e-9 * scaleAt(r->num, q)) << q;
        const Complex s(0.0, 2.0 * M_PI * 1234.5);
        Complex rebuilt(z.gain);
        for (const Complex& q : z.zeros)
            rebuilt *= s - q;
        for (const Complex& p : z.poles)
            rebuilt /= s - p;
        EXPECT_LT(std::abs(rebuilt - (*r)(s)) / std::abs((*r)(s)), 1e-8);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, TransferFunctionTest,
    ::testing::Values(
        TfCase{"Order1", Config(1, LoopFilterType::PassiveLL), PoleChoice::Real},
        TfCase{"Passive2", Config(2, LoopFilterType::PassiveLL), PoleChoice::Real},
        TfCase{"Passive3", Config(3, LoopFilterType::PassiveLL), PoleChoice::Real},
        TfCase{"ActiveLL2", Config(2, LoopFilterType::ActiveLL), PoleChoice::Real},
        TfCase{"ActiveLL3", Config(3, LoopFilterType::ActiveLL), PoleChoice::Real},
        TfCase{"ActiveLL4Complex", Config(4, LoopFilterType::ActiveLL), PoleChoice::Complex},
        TfCase{"ActiveLL5Real", Config(5, LoopFilterType::ActiveLL), PoleChoice::Real},
        TfCase{"PI2", Config(2, LoopFilterType::ActivePI), PoleChoice::Real},
        TfCase{"PI3", Config(3, LoopFilterType::ActivePI), PoleChoice::Real},
        TfCase{"PI4Real", Config(4, LoopFilterType::ActivePI), PoleChoice::Real},
        TfCase{"PI5Complex", Config(5, LoopFilterType::ActivePI), PoleChoice::Complex},
        TfCase{"DpllPfdPI3",
               Config(3, LoopFilterType::ActivePI, LoopCategory::DPLL, DPLLDetector::PFD,
                      OscillatorType::VCOScaler),
               PoleChoice::Real},
        TfCase{"Adpll", Config(1, LoopFilterType::PassiveLL, LoopCategory::ADPLL),
               PoleChoice::Real}),
    [](const auto& info) { return info.param.name; });

TEST(PolynomialRootsTest, KnownRoots) {
    // (s + 1)(s + 2)(s^2 + 2 s + 5) = s^4 + 5 s^3 + 13 s^2 + 19 s + 10; and s (s + 1e5)(s + 1e-3).
    struct Case {
        Polynomial p;
        std::vector<Complex> roots;
    } cases[] = {
        {{1, 5, 13, 19, 10}, {{-1, 2}, {-1, 0}, {-1, -2}, {-2, 0}}},
        {{1, 1e5 + 1e-3, 1e5 * 1e-3, 0}, {{0, 0}, {-1e-3, 0}, {-1e5, 0}}},
        {{0, 0, 2, -6}, {{3, 0}}},
        {{7}, {}},
    };
    for (const Case& c : cases) {
        const auto r = PolynomialRoots(c.p);
        ASSERT_EQ(r.size(), c.roots.size());
        // Each wanted root found once, in any order.
        std::vector<bool> used(r.size(), false);
        for (const Complex& want : c.roots) {
            std::size_t best = 0;
            double dist = INFINITY;
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (!used[i] && std::abs(r[i] - want) < dist) {
                    dist = std::abs(r[i] - want);
                    best = i;
                }
            }
            used[best] = true;
            EXPECT_LT(dist, 1e-9 * std::abs(want) + 1e-12) << want;
        }
    }
}

}  // namespace
}  // namespace pw
