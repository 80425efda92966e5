#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/design/LinearResponse.h"

namespace pw {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A transfer function and its response worked by hand (inverse Laplace transform).
struct ClosedFormCase {
    std::string name;
    RationalFunction f;
    LinearStimulus stimulus;
    double dt;
    std::size_t count;
    std::function<double(double)> exact;
};

void PrintTo(const ClosedFormCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<ClosedFormCase> ClosedFormCases() {
    const double tau = 2.0e-3;
    const double tau1 = 5.15e-4, tau2 = 1.25e-4;
    std::vector<ClosedFormCase> cases = {
        {"FirstOrderStep",
         {{1.0}, {tau, 1.0}},
         LinearStimulus::Step,
         1e-4,
         200,
         [=](double t) { return 1.0 - std::exp(-t / tau); }},
        {"FirstOrderImpulse",
         {{1.0}, {tau, 1.0}},
         LinearStimulus::Impulse,
         1e-4,
         200,
         [=](double t) { return std::exp(-t / tau) / tau; }},
        // A lead-lag has a direct feed-through: the step starts at tau2/tau1.
        {"LeadLagStep",
         {{tau2, 1.0}, {tau1, 1.0}},
         LinearStimulus::Step,
         2e-5,
         300,
         [=](double t) { return 1.0 - (1.0 - tau2 / tau1) * std::exp(-t / tau1); }},
        {"IntegratorStep",
         {{1.0}, {1.0, 0.0}},
         LinearStimulus::Step,
         0.25,
         40,
         [](double t) { return t; }},
        // Padding zeros in front change nothing.
        {"PaddedFirstOrder",
         {{0.0, 0.0, 1.0}, {0.0, 1.0, 1.0}},
         LinearStimulus::Step,
         0.1,
         50,
         [](double t) { return 1.0 - std::exp(-t); }},
    };
    // Second order, under-, critically and over-damped: wn^2 / (s^2 + 2 zeta wn s + wn^2).
    for (double zeta : {0.3, 1.0, 2.0}) {
        const double wn = 2.0 * kPi * 1000.0;
        cases.push_back(
            {"SecondOrderZeta" + std::to_string(static_cast<int>(zeta * 10)),
             {{wn * wn}, {1.0, 2.0 * zeta * wn, wn * wn}},
             LinearStimulus::Step,
             2e-6,
             3000,
             [=](double t) {
                 if (zeta < 1.0) {
                     const double wd = wn * std::sqrt(1.0 - zeta * zeta);
                     return 1.0 - std::exp(-zeta * wn * t) *
                                      (std::cos(wd * t) + zeta * wn / wd * std::sin(wd * t));
                 }
                 if (zeta == 1.0) {
                     return 1.0 - std::exp(-wn * t) * (1.0 + wn * t);
                 }
                 const double r = wn * std::sqrt(zeta * zeta - 1.0);
                 const double p1 = -zeta * wn + r, p2 = -zeta * wn - r;
                 return 1.0 + (p2 * std::exp(p1 * t) - p1 * std::exp(p2 * t)) / (p1 - p2);
             }});
    }
    // The high-gain second-order loop's closed loop (2 zeta wn s + wn^2) / (s^2 + 2 zeta wn s +
    // wn^2), with coefficients spread over eight decades as a real loop's are.
    const double wn = 2.0 * kPi * 4055.0, zeta = 0.707;
    cases.push_back({"HighGainLoopStep",
                     {{2.0 * zeta * wn, wn * wn}, {1.0, 2.0 * zeta * wn, wn * wn}},
                     LinearStimulus::Step,
                     1e-6,
                     2000,
                     [=](double t) {
                         const double a = zeta * wn, wd = wn * std::sqrt(1.0 - zeta * zeta);
                         return 1.0 -
                                std::exp(-a * t) * (std::cos(wd * t) - a / wd * std::sin(wd * t));
                     }});
    cases.push_back({"HighGainLoopImpulse",
                     {{2.0 * zeta * wn, wn * wn}, {1.0, 2.0 * zeta * wn, wn * wn}},
                     LinearStimulus::Impulse,
                     1e-6,
                     2000,
                     [=](double t) {
                         // The derivative of the step response above.
                         const double a = zeta * wn, wd = wn * std::sqrt(1.0 - zeta * zeta);
                         return std::exp(-a * t) *
                                ((a + a) * std::cos(wd * t) + (wd - a * a / wd) * std::sin(wd * t));
                     }});
    return cases;
}

class LinearResponseClosedForm : public ::testing::TestWithParam<ClosedFormCase> {};

TEST_P(LinearResponseClosedForm, MatchesTheInverseLaplaceTransform) {
    const ClosedFormCase& c = GetParam();
    const LinearResponseResult r = LinearResponse(c.f, c.stimulus, c.dt, c.count);
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    ASSERT_EQ(r.values.size(), c.count);
    double peak = 0.0;
    for (std::size_t k = 0; k < c.count; ++k) {
        peak = std::max(peak, std::fabs(c.exact(k * c.dt)));
    }
    for (std::size_t k = 0; k < c.count; ++k) {
        ASSERT_NEAR(r.values[k], c.exact(k * c.dt), 1e-9 * peak) << "sample " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinearResponseClosedForm, ::testing::ValuesIn(ClosedFormCases()),
                         ::testing::PrintToStringParamName());

// The transition matrix is exact: a coarse time step lands on the same values as a fine one.
TEST(LinearResponse, CoarseAndFineStepsAgreeAtCommonTimes) {
    const double wn = 2.0 * kPi * 500.0;
    const RationalFunction f{{wn * wn}, {1.0, 0.6 * wn, wn * wn}};
    const LinearResponseResult fine = LinearResponse(f, LinearStimulus::Step, 1e-6, 10001);
    const LinearResponseResult coarse = LinearResponse(f, LinearStimulus::Step, 1e-3, 11);
    ASSERT_TRUE(fine.failure.empty() && coarse.failure.empty());
    for (std::size_t k = 0; k < 11; ++k) {
        EXPECT_NEAR(coarse.values[k], fine.values[k * 1000], 1e-9) << k;
    }
}

TEST(LinearResponse, RefusesWhatItCannotAnswer) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Bad {
        const char* what;
        RationalFunction f;
        double dt;
    };
    const std::vector<Bad> cases = {
        {"improper", {{1.0, 0.0, 0.0}, {1.0, 1.0}}, 0.1},
        {"zero denominator", {{1.0}, {0.0, 0.0}}, 0.1},
        {"empty denominator", {{1.0}, {}}, 0.1},
        {"not a number", {{nan}, {1.0, 1.0}}, 0.1},
        {"zero step", {{1.0}, {1.0, 1.0}}, 0.0},
        {"negative step", {{1.0}, {1.0, 1.0}}, -1.0},
        {"infinite step", {{1.0}, {1.0, 1.0}}, std::numeric_limits<double>::infinity()},
        {"order too high", {{1.0}, std::vector<double>(kLinearResponseMaxOrder + 2, 1.0)}, 0.1},
        // A pole at +1 grows past the largest double after about 710 time units.
        {"unstable", {{1.0}, {1.0, -1.0}}, 1.0},
    };
    for (const Bad& b : cases) {
        const LinearResponseResult r = LinearResponse(b.f, LinearStimulus::Step, b.dt, 1000);
        EXPECT_FALSE(r.failure.empty()) << b.what;
        EXPECT_TRUE(r.values.empty()) << b.what;
    }
}

TEST(LinearResponse, ConstantsAndEmptyRequests) {
    const LinearResponseResult gain = LinearResponse({{3.0}, {2.0}}, LinearStimulus::Step, 0.1, 4);
    EXPECT_EQ(gain.values, std::vector<double>(4, 1.5));
    const LinearResponseResult feed =
        LinearResponse({{3.0}, {2.0}}, LinearStimulus::Impulse, 0.1, 4);
    EXPECT_EQ(feed.values, std::vector<double>(4, 0.0));
    const LinearResponseResult none =
        LinearResponse({{1.0}, {1.0, 1.0}}, LinearStimulus::Step, 0.1, 0);
    EXPECT_TRUE(none.failure.empty());
    EXPECT_TRUE(none.values.empty());
    const LinearResponseResult zero =
        LinearResponse({{}, {1.0, 1.0}}, LinearStimulus::Step, 0.1, 3);
    EXPECT_EQ(zero.values, std::vector<double>(3, 0.0));
}

}  // namespace
}  // namespace pw
