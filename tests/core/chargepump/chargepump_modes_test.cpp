// The filter's exact advance in its modes against an independent solution: the drawn ladder's
// state equations written from the parts in this file (C dx/dt = -G x + e1 i, the tuning
// voltage's integral as one more state, the constant current as another), and the augmented
// system's matrix exponential by scaling and squaring of its Taylor series in long double. Also
// the series of phi2 against long-double arithmetic, and the FFT against the direct sum.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "ChargePumpTestSupport.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpFilterModes.h"
#include "core/design/Fft.h"

namespace pw {
namespace {

using test::Synthesiser;
using LMatrix = std::vector<std::vector<long double>>;

LMatrix Multiply(const LMatrix& a, const LMatrix& b) {
    const std::size_t n = a.size();
    LMatrix c(n, std::vector<long double>(n, 0.0L));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t j = 0; j < n; ++j)
                c[i][j] += a[i][k] * b[k][j];
    return c;
}

// e^M: M scaled below a norm of 1/64, 30 Taylor terms, squared back.
LMatrix Exponential(LMatrix m) {
    const std::size_t n = m.size();
    long double norm = 0.0L;
    for (const auto& row : m) {
        long double sum = 0.0L;
        for (long double v : row)
            sum += std::fabs(v);
        norm = std::max(norm, sum);
    }
    int squarings = 0;
    while (norm > 1.0L / 64.0L) {
        norm /= 2.0L;
        ++squarings;
    }
    for (auto& row : m)
        for (long double& v : row)
            v = std::ldexp(v, -squarings);
    LMatrix result(n, std::vector<long double>(n, 0.0L)), term = result;
    for (std::size_t i = 0; i < n; ++i)
        result[i][i] = term[i][i] = 1.0L;
    for (int k = 1; k <= 30; ++k) {
        term = Multiply(term, m);
        for (auto& row : term)
            for (long double& v : row)
                v /= k;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                result[i][j] += term[i][j];
    }
    for (int s = 0; s < squarings; ++s)
        result = Multiply(result, result);
    return result;
}

struct Reference {
    std::vector<long double> voltages;
    long double tuneIntegral = 0.0L;
};

// The ladder from x0 over h with the pump's current i: state (x, integral of Vtune, i).
Reference LadderAdvance(const ChargePumpParts& p, const std::vector<double>& x0, double i,
                        double h) {
    const int n = p.order;
    const std::vector<long double> c = {p.c1, p.c2, p.c3, p.c4};
    LMatrix g(4, std::vector<long double>(4, 0.0L));
    auto link = [&](int a, int b, long double r) {
        g[a][a] += 1.0L / r;
        g[b][b] += 1.0L / r;
        g[a][b] -= 1.0L / r;
        g[b][a] -= 1.0L / r;
    };
    link(0, 1, p.r2);
    if (n >= 3)
        link(0, 2, p.r3);
    if (n >= 4)
        link(2, 3, p.r4);
    const int tune = n == 2 ? 0 : n - 1;
    const std::size_t size = static_cast<std::size_t>(n) + 2;
    LMatrix a(size, std::vector<long double>(size, 0.0L));
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k)
            a[r][k] = -g[r][k] / c[r] * h;
    a[0][n + 1] = h / c[0];  // the current into C1
    a[n][tune] = h;          // d/dt of the integral is Vtune
    const LMatrix e = Exponential(a);
    std::vector<long double> state(size, 0.0L);
    for (int r = 0; r < n; ++r)
        state[r] = x0[r];
    state[n + 1] = i;
    Reference out;
    out.voltages.assign(n, 0.0L);
    for (int r = 0; r < n; ++r)
        for (std::size_t k = 0; k < size; ++k)
            out.voltages[r] += e[r][k] * state[k];
    for (std::size_t k = 0; k < size; ++k)
        out.tuneIntegral += e[n][k] * state[k];
    return out;
}

// dV(tune)/dt of the ladder at capacitor voltages x with the pump's current i.
double LadderSlope(const ChargePumpParts& p, const std::vector<long double>& x, double i) {
    const long double i2 = (x[0] - x[1]) / p.r2;
    if (p.order == 2)
        return static_cast<double>((i - i2) / p.c1);
    const long double i3 = (x[0] - x[2]) / p.r3;
    if (p.order == 3)
        return static_cast<double>(i3 / p.c3);
    const long double i4 = (x[2] - x[3]) / p.r4;
    return static_cast<double>(i4 / p.c4);
}

struct AdvanceCase {
    std::string name;
    int order;
    double h;  // s
    double amps;
};

std::ostream& operator<<(std::ostream& os, const AdvanceCase& c) {
    return os << c.name;
}

class FilterModesTest : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(FilterModesTest, AdvanceMatchesTheLaddersMatrixExponential) {
    const AdvanceCase& c = GetParam();
    const ChargePumpDesign d = DesignChargePump(Synthesiser(c.order));
    ASSERT_TRUE(d.ok) << d.error;
    const ChargePumpFilterModes m = FilterModesOf(d.parts);
    // Capacitors at different voltages, so that every mode is under way.
    const std::vector<double> x0 = {0.31, -0.17, 0.05, 0.42};
    std::array<double, kChargePumpMaxModes> x{};
    for (int i = 0; i < c.order; ++i)
        x[i] = x0[i];
    ChargePumpModalState z = StateOfVoltages(m, x);
    const ChargePumpModeStep step = ModeStepOf(m, c.h);
    const double integral = TuneIntegral(m, step, c.amps, z);
    AdvanceModes(m, step, c.amps, z);
    const auto v = CapacitorVoltages(m, z);
    const Reference ref = LadderAdvance(d.parts, x0, c.amps, c.h);
    for (int i = 0; i < c.order; ++i)
        EXPECT_NEAR(v[i], static_cast<double>(ref.voltages[i]), 1e-12) << "C" << i + 1;
    EXPECT_NEAR(TuneVoltage(m, z), static_cast<double>(ref.voltages[m.tuneIndex]), 1e-12);
    const double scale = std::max(1e-30, std::abs(static_cast<double>(ref.tuneIntegral)));
    EXPECT_NEAR(integral, static_cast<double>(ref.tuneIntegral), 1e-11 * scale);
    // The slope at the end against the ladder's own equations at the exact end state.
    const ChargePumpModalState z0 = StateOfVoltages(m, x);
    const double slope = TuneSlope(m, step, c.amps, z0);
    EXPECT_NEAR(slope, LadderSlope(d.parts, ref.voltages, c.amps), 1e-10 * std::abs(slope) + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Steps, FilterModesTest,
                         ::testing::Values(AdvanceCase{"Order2_1ns_Pumping", 2, 1e-9, 5e-3},
                                           AdvanceCase{"Order2_1us_Idle", 2, 1e-6, 0.0},
                                           AdvanceCase{"Order2_300us_Leaking", 2, 3e-4, -1e-6},
                                           AdvanceCase{"Order3_1ns_Pumping", 3, 1e-9, 5e-3},
                                           AdvanceCase{"Order3_1us_Draining", 3, 1e-6, -5e-3},
                                           AdvanceCase{"Order3_300us_Idle", 3, 3e-4, 0.0},
                                           AdvanceCase{"Order4_10ps_Pumping", 4, 1e-11, 5e-3},
                                           AdvanceCase{"Order4_1us_Pumping", 4, 1e-6, 5e-3},
                                           AdvanceCase{"Order4_1ms_Leaking", 4, 1e-3, 1e-9}),
                         [](const auto& info) { return info.param.name; });

// Mode 0 is the capacitors' charge: a state of equal voltages has no other mode, and the total
// charge moves by exactly the current's charge whatever the other modes do.
TEST(FilterModesTest, ModeZeroIsTheCapacitorsCharge) {
    for (int order = 2; order <= 4; ++order) {
        const ChargePumpDesign d = DesignChargePump(Synthesiser(order));
        ASSERT_TRUE(d.ok) << d.error;
        const ChargePumpFilterModes m = FilterModesOf(d.parts);
        const ChargePumpModalState flat = StateOfVoltages(m, {1.0, 1.0, 1.0, 1.0});
        for (int k = 1; k < order; ++k)
            EXPECT_NEAR(flat[k], 0.0, 1e-15 * std::abs(flat[0])) << "order " << order;
        EXPECT_NEAR(TuneVoltage(m, flat), 1.0, 1e-15);
        ChargePumpModalState z = StateOfVoltages(m, {0.3, -0.2, 0.7, 0.1});
        const double before = CapacitorCharge(m, z);
        AdvanceModes(m, ModeStepOf(m, 2.5e-6), 3e-3, z);
        EXPECT_NEAR(CapacitorCharge(m, z) - before, 3e-3 * 2.5e-6, 1e-15 * std::abs(before))
            << "order " << order;
        for (int k = 1; k < order; ++k)
            EXPECT_GT(m.rate[k], 0.0) << "order " << order;
    }
}

TEST(FilterModesTest, Phi2MatchesLongDoubleArithmetic) {
    for (const double x : {1e-12, 1e-6, 1e-3, 0.01, 0.1, 0.3, 0.4999, 0.5, 0.7, 2.0, 30.0}) {
        const long double lx = x;
        // Where 1 - e^-x loses digits even in long double, its series.
        long double exact = 0.0L;
        if (x < 0.1) {
            long double term = 0.5L;
            for (int n = 0; n < 40; ++n) {
                exact += term;
                term *= -lx / (n + 3);
            }
        } else {
            exact = (lx - 1.0L + std::exp(-lx)) / (lx * lx);
        }
        EXPECT_NEAR(ModePhi2(x), static_cast<double>(exact), 4e-16 * static_cast<double>(exact))
            << x;
        EXPECT_NEAR(ModePhi1(x), static_cast<double>(-std::expm1(-lx) / lx), 4e-16 * ModePhi1(x))
            << x;
    }
    EXPECT_EQ(ModePhi1(0.0), 1.0);
    EXPECT_EQ(ModePhi2(0.0), 0.5);
}

TEST(FftTest, MatchesTheDirectSum) {
    std::mt19937_64 engine(3);
    std::uniform_real_distribution<double> draw(-1.0, 1.0);
    for (const std::size_t n : {1u, 2u, 4u, 8u, 64u, 1024u}) {
        std::vector<std::complex<double>> x(n);
        for (auto& v : x)
            v = {draw(engine), draw(engine)};
        std::vector<std::complex<double>> fast = x;
        ASSERT_TRUE(TransformInPlace(fast));
        double worst = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            std::complex<long double> sum = 0.0L;
            for (std::size_t j = 0; j < n; ++j) {
                const long double angle = -2.0L * std::numbers::pi_v<long double> *
                                          static_cast<long double>((k * j) % n) /
                                          static_cast<long double>(n);
                sum += std::complex<long double>(x[j].real(), x[j].imag()) *
                       std::complex<long double>(std::cos(angle), std::sin(angle));
            }
            worst = std::max(worst, std::abs(std::complex<double>(static_cast<double>(sum.real()),
                                                                  static_cast<double>(sum.imag())) -
                                             fast[k]));
        }
        EXPECT_LT(worst, 1e-13 * static_cast<double>(n)) << n << " points";
    }
    std::vector<std::complex<double>> odd(12, 1.0);
    EXPECT_FALSE(TransformInPlace(odd));
    EXPECT_EQ(odd[3], std::complex<double>(1.0));
}

TEST(FftTest, HannWindowIsPeriodic) {
    const std::vector<double> w = HannWindow(8);
    EXPECT_DOUBLE_EQ(w[0], 0.0);
    EXPECT_DOUBLE_EQ(w[4], 1.0);
    EXPECT_NEAR(w[2], 0.5, 1e-15);
    EXPECT_NEAR(w[1], w[7], 1e-15);
}

}  // namespace
}  // namespace pw
