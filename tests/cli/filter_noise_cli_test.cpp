// phasewright-cli noise with the loop filter's own noise: the resistors as components builds
// them, their level at the output against a hand-worked divider through the second-order loop's
// closed form, the temperature and the op-amp options, and bad input.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace pw::test {
namespace {

using Cx = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kK = 1.380649e-23;

class FilterNoiseCliTest : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_EQ(Run("init").exitCode, 0);
    }
    // "KEY = VALUE" lines of show.
    std::map<std::string, double> Shown() const {
        std::map<std::string, double> v;
        std::istringstream in(Run("show").out);
        for (std::string line; std::getline(in, line);) {
            const auto eq = line.find(" = ");
            if (eq == std::string::npos)
                continue;
            try {
                v[line.substr(0, eq)] = std::stod(line.substr(eq + 3));
            } catch (...) {
            }
        }
        return v;
    }
    // "R1: 51.0 kOhm" rows of components, in ohms.
    double PartOhms(const std::string& out, const std::string& name) const {
        const auto at = out.find("\n" + name + ": ");
        EXPECT_NE(at, std::string::npos) << name << " in\n" << out;
        std::istringstream in(out.substr(at + name.size() + 3));
        double v = 0.0;
        std::string unit;
        in >> v >> unit;
        if (unit == "kOhm")
            return v * 1e3;
        if (unit == "MOhm")
            return v * 1e6;
        EXPECT_EQ(unit, "Ohm");
        return v;
    }
};

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream f(line);
        for (std::string x; std::getline(f, x, ',');)
            fields.push_back(x);
        rows.push_back(fields);
    }
    return rows;
}

struct PassiveCase {
    const char* name;
    const char* capacitor;  // components/noise options
    double c1Farads;
    const char* noiseOptions;
    double kelvin;
};

void PrintTo(const PassiveCase& c, std::ostream* os) {
    *os << c.name;
}

class PassiveFilterNoiseCli : public FilterNoiseCliTest,
                              public ::testing::WithParamInterface<PassiveCase> {};

// The defaults: a second-order passive lead-lag loop, G = K0 Kd (1 + s T2)/(N s (1 + s (T1 + T2))).
// R1 (Ud to Uf) and R2 + C1 (Uf to ground) as components prints them; R1's source 4kT R1 reaches
// Uf through Z2/(R1 + Z2), R2's through R1/(R1 + Z2), and the output level is
// K0^2 S_v / (2 pi f)^2 |1/(1 + G)|^2 / 2.
TEST_P(PassiveFilterNoiseCli, ResistorsReachTheOutputThroughTheVcoGainAndTheErrorTransfer) {
    const PassiveCase& k = GetParam();
    const auto v = Shown();
    const CliResult parts = Run(std::string("components ") + k.capacitor);
    ASSERT_EQ(parts.exitCode, 0) << parts.err;
    const double r1 = PartOhms(parts.out, "R1");
    const double r2 = PartOhms(parts.out, "R2");
    const CliResult r = Run(std::string("noise --ref -150 --from 1 --to 1e7 --points 36 --csv - ") +
                            k.capacitor + " " + k.noiseOptions);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = CsvRows(r.out);
    ASSERT_EQ(rows.size(), 37u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"offset_hz", "ref", "R1", "R2", "total"}));
    const double k0 = v.at("K0"), kd = v.at("Kd"), n = v.at("N");
    const double t1 = v.at("Tau1"), t2 = v.at("Tau2");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double f = std::stod(rows[i][0]);
        const Cx s(0.0, 2.0 * kPi * f);
        const Cx g = k0 * kd * (1.0 + s * t2) / (n * s * (1.0 + s * (t1 + t2)));
        const double err2 = std::norm(1.0 / (1.0 + g));
        const Cx z2 = r2 + 1.0 / (s * k.c1Farads);
        const double four = 4.0 * kK * k.kelvin;
        const double sv[2] = {four * r1 * std::norm(z2 / (r1 + z2)),
                              four * r2 * std::norm(r1 / (r1 + z2))};
        for (int j = 0; j < 2; ++j) {
            const double want = k0 * k0 * sv[j] / std::norm(s) * err2 / 2.0;
            EXPECT_NEAR(std::stod(rows[i][2 + j]), 10.0 * std::log10(want), 2e-3)
                << "R" << j + 1 << " at " << f;
        }
        double total = 0.0;
        for (int j = 1; j <= 3; ++j)
            total += std::pow(10.0, std::stod(rows[i][j]) / 10.0);
        EXPECT_NEAR(std::stod(rows[i][4]), 10.0 * std::log10(total), 1.5e-3) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PassiveFilterNoiseCli,
                         ::testing::Values(PassiveCase{"StoredC1", "", 10e-9, "", 290.0},
                                           PassiveCase{"TypedC1", "--c1 47 --c1-unit nF", 47e-9, "",
                                                       290.0},
                                           PassiveCase{"Cold", "--c1 2.2 --c1-unit nF", 2.2e-9,
                                                       "--temperature 77", 77.0}),
                         ::testing::PrintToStringParamName());

// The active PI filter with its Sallen-Key section: the op-amps' contributor follows e_n^2
// (6.02 dB for twice the density), the resistors follow the temperature and not e_n, and 0
// leaves the op-amps out.
TEST_F(FilterNoiseCliTest, OpAmpAndTemperatureScaleTheirOwnContributorsOnly) {
    ASSERT_EQ(Run("set order=4 filter=active-pi").exitCode, 0);
    const std::string base = "noise --ref -150 --points 7 --csv - ";
    const CliResult a = Run(base);
    const CliResult b = Run(base + "--opamp-noise 20 --temperature 580");
    const CliResult none = Run(base + "--opamp-noise 0");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    ASSERT_EQ(none.exitCode, 0) << none.err;
    const auto ra = CsvRows(a.out), rb = CsvRows(b.out), rn = CsvRows(none.out);
    EXPECT_EQ(ra[0], (std::vector<std::string>{"offset_hz", "ref", "R1", "R2", "R4", "R5", "Opamp",
                                               "total"}));
    EXPECT_EQ(rn[0],
              (std::vector<std::string>{"offset_hz", "ref", "R1", "R2", "R4", "R5", "total"}));
    for (std::size_t i = 1; i < ra.size(); ++i) {
        EXPECT_EQ(ra[i][1], rb[i][1]) << "the reference does not depend on the filter's noise";
        for (int j = 2; j <= 5; ++j)
            EXPECT_NEAR(std::stod(rb[i][j]) - std::stod(ra[i][j]), 10.0 * std::log10(2.0), 1.5e-3);
        EXPECT_NEAR(std::stod(rb[i][6]) - std::stod(ra[i][6]), 20.0 * std::log10(2.0), 1.5e-3);
        for (int j = 1; j <= 5; ++j)
            EXPECT_EQ(rn[i][j], ra[i][j]);
    }
    const CliResult text = Run("noise --ref -150 --opamp-noise 4.5 --opamp-corner 1000");
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(
        text.out.find("loop filter: as built from C1 = 10 nF, C4 = 10 nF; resistors at 290 K, "
                      "op-amp 4.5 nV/rtHz (1/f below 1000 Hz)\n"),
        std::string::npos)
        << text.out;
    for (const char* row : {"\nR1 ", "\nR5 ", "\nOpamp ", "\ntotal "})
        EXPECT_NE(text.out.find(row), std::string::npos) << row;
}

// The figures integrate the same densities: the total's phase variance is the sum of the
// contributors' variances, filter resistors included.
TEST_F(FilterNoiseCliTest, JsonCarriesTheFilterAndTheTotalIsThePowerSum) {
    const CliResult r = Run("noise --vco-level -90 --vco-offset 1e4 --band 100:1e6 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["contributors"].size(), 3u);
    EXPECT_EQ(j["contributors"][1]["name"], "R1");
    EXPECT_EQ(j["contributors"][2]["name"], "R2");
    double sum = 0.0;
    for (const auto& c : j["contributors"])
        sum += std::pow(c["phase_rms_deg"].get<double>(), 2);
    EXPECT_NEAR(j["total"]["phase_rms_deg"].get<double>() / std::sqrt(sum), 1.0, 1e-9);
    EXPECT_EQ(j["loop_filter"]["included"], true);
    EXPECT_TRUE(j["loop_filter"]["note"].is_null());
    EXPECT_EQ(j["loop_filter"]["temperature_k"], 290.0);
    EXPECT_TRUE(j["loop_filter"]["opamp_noise_nv_rthz"].is_null()) << "a passive filter";
    EXPECT_NEAR(j["loop_filter"]["c1_farads"].get<double>(), 10e-9, 1e-15);
}

// A loop with no filter, or a stored C1 that builds none, keeps the other sources' budget and
// says why the filter is missing.
TEST_F(FilterNoiseCliTest, WithoutABuiltFilterTheOtherSourcesRemainAndTheReasonIsShown) {
    ASSERT_EQ(Run("set order=1").exitCode, 0);
    CliResult r = Run("noise --ref -140 --points 5 --csv -");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(CsvRows(r.out)[0], (std::vector<std::string>{"offset_hz", "ref", "total"}));
    r = Run("noise --ref -140 --points 5");
    EXPECT_NE(r.out.find("loop filter: none (order 1 has no loop filter)\n"), std::string::npos)
        << r.out;

    ASSERT_EQ(Run("set order=2 C1Val=1e30").exitCode, 0);
    r = Run("noise --ref -140 --points 5 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["contributors"].size(), 1u);
    EXPECT_EQ(j["loop_filter"]["included"], false);
    EXPECT_NE(j["loop_filter"]["note"].get<std::string>().find("no part can be chosen"),
              std::string::npos);
    // The filter joins the sources given; alone it is no budget.
    ASSERT_EQ(Run("set C1Val=10").exitCode, 0);
    r = Run("noise");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("no noise source"), std::string::npos);
}

struct BadCase {
    const char* name;
    const char* setup;
    const char* args;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class FilterNoiseCliBadInput : public FilterNoiseCliTest,
                               public ::testing::WithParamInterface<BadCase> {};

TEST_P(FilterNoiseCliBadInput, ExitsTwoWithAMessageAndPrintsNothing) {
    const BadCase& c = GetParam();
    if (*c.setup) {
        ASSERT_EQ(Run(std::string("set ") + c.setup).exitCode, 0);
    }
    const CliResult r = Run(std::string("noise --ref -140 ") + c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FilterNoiseCliBadInput,
    ::testing::Values(
        BadCase{"TemperatureLetters", "", "--temperature abc", "--temperature: \"abc\" is not"},
        BadCase{"TemperatureEmpty", "", "--temperature ''", "is not a number"},
        BadCase{"TemperatureNaN", "", "--temperature nan", "is not a number"},
        BadCase{"TemperatureOverflow", "", "--temperature 1e400", "is not a number"},
        BadCase{"TemperatureZero", "", "--temperature 0", "positive number of kelvin"},
        BadCase{"TemperatureNegative", "", "--temperature -3", "positive number of kelvin"},
        BadCase{"TemperatureHuge", "", "--temperature 1e9", "positive number of kelvin"},
        BadCase{"OpAmpNegative", "", "--opamp-noise -1", "noise density"},
        BadCase{"OpAmpHuge", "", "--opamp-noise 1e12", "noise density"},
        BadCase{"OpAmpLetters", "", "--opamp-noise x", "--opamp-noise: \"x\""},
        BadCase{"CornerInfinite", "", "--opamp-corner inf", "is not a number"},
        BadCase{"CornerNegative", "", "--opamp-corner -5", "flicker corner"},
        BadCase{"C1Letters", "", "--c1 xyz", "Format error"},
        BadCase{"C1Negative", "", "--c1 -5", "C1 must be positive"},
        BadCase{"C1Unbuildable", "", "--c1 1e30", "no part can be chosen"},
        BadCase{"C1UnitUnknown", "", "--c1-unit bogus", "--c1-unit"},
        BadCase{"C4Zero", "order=4 filter=active-pi", "--c4 0", "C4 must be positive"},
        BadCase{"C1WithoutFilter", "order=1", "--c1 10", "has no loop filter"}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw::test
