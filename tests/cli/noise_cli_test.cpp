// phasewright-cli noise: the figures and curves of a first-order loop against its closed
// form, the profile file, and every kind of bad input.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace pw::test {
namespace {

constexpr double kPi = std::numbers::pi;

// The defaults at order 1: G = K0 Kd/s with K0 = 130000, Kd = 1, so |H|^2 = 1/(1 + (f/fb)^2)
// with fb = 130000/(2 pi); the centre frequency 100 kHz is the comparison frequency.
constexpr double kFb = 130000.0 / (2.0 * kPi);

class NoiseCliTest : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_EQ(Run("init").exitCode, 0);
        ASSERT_EQ(Run("set order=1").exitCode, 0);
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

TEST_F(NoiseCliTest, CsvCurvesFollowTheClosedLoopOfAFirstOrderLoop) {
    const CliResult r =
        Run("noise --ref -140 --vco-level -100 --vco-offset 1e6 --from 10 "
            "--to 1e7 --points 61 --csv -");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = CsvRows(r.out);
    ASSERT_EQ(rows.size(), 62u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"offset_hz", "ref", "vco", "total"}));
    for (std::size_t k = 1; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 4u);
        const double f = std::stod(rows[k][0]);
        const double x2 = (f / kFb) * (f / kFb);
        const double ref = -140.0 - 10.0 * std::log10(1.0 + x2);
        // The 1/f^2 VCO through |1 - H|^2.
        const double vco = -100.0 + 20.0 * std::log10(1e6 / f) + 10.0 * std::log10(x2 / (1 + x2));
        EXPECT_NEAR(std::stod(rows[k][1]), ref, 2e-3) << f;
        EXPECT_NEAR(std::stod(rows[k][2]), vco, 2e-3) << f;
        const double total = 10.0 * std::log10(std::pow(10.0, ref / 10) + std::pow(10.0, vco / 10));
        EXPECT_NEAR(std::stod(rows[k][3]), total, 2e-3) << f;
    }
}

TEST_F(NoiseCliTest, JsonFiguresEqualTheClosedFormOfTheBand) {
    const CliResult r = Run("noise --ref -130 --band 100:30000 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    const double integral =
        std::pow(10.0, -13.0) * kFb * (std::atan(30000.0 / kFb) - std::atan(100.0 / kFb));
    const double phi = std::sqrt(2.0 * integral);
    EXPECT_NEAR(j["total"]["phase_rms_deg"].get<double>() / (phi * 180.0 / kPi), 1.0, 1e-5);
    EXPECT_NEAR(j["total"]["jitter_rms_s"].get<double>() / (phi / (2.0 * kPi * 1e5)), 1.0, 1e-5);
    EXPECT_DOUBLE_EQ(j["f_out_hz"].get<double>(), 1e5);
    EXPECT_EQ(j["n"].get<int>(), 1);
    ASSERT_EQ(j["contributors"].size(), 1u);
    EXPECT_EQ(j["contributors"][0]["name"], "ref");
    EXPECT_EQ(j["dominant"].size(), 1u);
}

TEST_F(NoiseCliTest, DividerRaisesTheInBandReferenceByTwentyLogN) {
    ASSERT_EQ(Run("set oscillator=VCO+scaler N=100").exitCode, 0);
    const CliResult r = Run("noise --ref -150 --from 1 --to 10 --points 2 --csv -");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = CsvRows(r.out);
    ASSERT_EQ(rows.size(), 3u);
    // fb is now 130000/(2 pi 100) = 207 Hz: at 1 Hz the loop passes N times the reference.
    const double x = 1.0 / (kFb / 100.0);
    EXPECT_NEAR(std::stod(rows[1][1]), -150.0 + 40.0 - 10.0 * std::log10(1 + x * x), 2e-3);
    const CliResult j = Run("noise --ref -150 --json");
    ASSERT_EQ(j.exitCode, 0) << j.err;
    EXPECT_DOUBLE_EQ(nlohmann::json::parse(j.out)["f_out_hz"].get<double>(), 1e7);
}

TEST_F(NoiseCliTest, TextNamesEachContributorAndWhereItDominates) {
    // Flat ref -150 and flat VCO -110: they cross where (f/fb)^2 = 10^-4, at fb/100.
    WriteFile("p.csv", "offset_hz,source,dbc_hz\n1,vco,-110\n");
    const CliResult r = Run("noise --ref -150 --profile p.csv --points 201");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("output carrier: 100000 Hz (N = 1, f_ref = 100000 Hz)"), std::string::npos)
        << r.out;
    for (const char* word : {"\nref ", "\nvco ", "\ntotal ", "dominant (10 Hz to 1E7 Hz):"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word << "\n" << r.out;
    const CliResult j = Run("noise --ref -150 --profile p.csv --points 201 --json");
    const auto dom = nlohmann::json::parse(j.out)["dominant"];
    ASSERT_EQ(dom.size(), 2u);
    EXPECT_EQ(dom[0]["name"], "ref");
    EXPECT_EQ(dom[1]["name"], "vco");
    EXPECT_NEAR(std::log10(dom[0]["to_hz"].get<double>()), std::log10(kFb / 100.0), 0.02);
}

TEST_F(NoiseCliTest, DetectorFigureOfMeritAddsTheComparisonFrequency) {
    // -200 + 10 log10(1e5) = -150 at the detector input: the same as --pd-floor -150.
    const CliResult a = Run("noise --pd-fom -200 --csv - --points 5");
    const CliResult b = Run("noise --pd-floor -150 --csv - --points 5");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(CsvRows(a.out)[0], (std::vector<std::string>{"offset_hz", "pd", "total"}));
}

struct BadCase {
    const char* name;
    const char* setup;  // set arguments first, or ""
    const char* file;   // p.csv content, or nullptr
    const char* args;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class NoiseCliBadInputTest : public CliTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(NoiseCliBadInputTest, ExitsTwoWithAMessageAndPrintsNothing) {
    const BadCase& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    if (*c.setup) {
        ASSERT_EQ(Run(std::string("set ") + c.setup).exitCode, 0);
    }
    if (c.file)
        WriteFile("p.csv", c.file);
    const CliResult r = Run(std::string("noise ") + c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NoiseCliBadInputTest,
    ::testing::Values(
        BadCase{"NoSource", "", nullptr, "", "no noise source"},
        BadCase{"Letters", "", nullptr, "--ref abc", "--ref: \"abc\" is not a number"},
        BadCase{"Empty", "", nullptr, "--ref ''", "--ref: \"\" is not a number"},
        BadCase{"NaN", "", nullptr, "--ref nan", "is not a number"},
        BadCase{"Overflow", "", nullptr, "--ref 1e400", "is not a number"},
        BadCase{"LevelTooHigh", "", nullptr, "--ref 60", "--ref: the level must lie"},
        BadCase{"Junk12", "", nullptr, "--ref 'x7#kQ!pZ2@wL'", "is not a number"},
        BadCase{"NegativeFrom", "", nullptr, "--ref -140 --from -5", "offsets of the range"},
        BadCase{"HugeTo", "", nullptr, "--ref -140 --to 1e20", "offsets of the range"},
        BadCase{"FractionalPoints", "", nullptr, "--ref -140 --points 2.5", "--points"},
        BadCase{"TooManyPoints", "", nullptr, "--ref -140 --points 1e9", "--points"},
        BadCase{"BandWithoutColon", "", nullptr, "--ref -140 --band 100", "F1:F2"},
        BadCase{"BandReversed", "", nullptr, "--ref -140 --band 1e5:10", "band must end above"},
        BadCase{"BandLetters", "", nullptr, "--ref -140 --band 10:x", "--band: \"x\""},
        BadCase{"VcoWithoutOffset", "", nullptr, "--vco-level -100", "--vco-offset"},
        BadCase{"VcoCornerAlone", "", nullptr, "--vco-corner 1000", "--vco-level"},
        BadCase{"VcoNegativeCorner", "", nullptr,
                "--vco-level -100 --vco-offset 1e5 --vco-corner -1", "flicker corner"},
        BadCase{"TwoDetectorFloors", "", nullptr, "--pd-floor -150 --pd-fom -200", "one way"},
        BadCase{"FomOutOfRange", "", nullptr, "--pd-fom -400", "lies outside"},
        BadCase{"BadFref", "", nullptr, "--ref -140 --fref 0", "--fref"},
        BadCase{"HugeFref", "", nullptr, "--ref -140 --fref 1e300", "--fref: the reference"},
        // A denormal frequency once gave an infinite jitter and a success.
        BadCase{"TinyFref", "", nullptr, "--ref -130 --fref 1e-320",
                "--fref: the reference frequency must be at least 1e-06 Hz"},
        BadCase{"TinyFrom", "", nullptr, "--ref -140 --from 1e-310", "at least 1e-06 Hz"},
        BadCase{"TinyBand", "", nullptr, "--ref -140 --band 1e-310:1e3", "at least 1e-06 Hz"},
        BadCase{"TinyVcoOffset", "", nullptr, "--vco-level -100 --vco-offset 1e-310",
                "at least 1e-06 Hz"},
        BadCase{"CsvAndJson", "", nullptr, "--ref -140 --csv --json", "choose one"},
        BadCase{"Adpll", "category=ADPLL", nullptr, "--ref -140", "needs an LPLL or a DPLL"},
        BadCase{"MissingProfile", "", nullptr, "--profile nothere.csv", "cannot open"},
        BadCase{"EmptyProfile", "", "", "--profile p.csv", "the file is empty"},
        BadCase{"ProfileLetters", "", "offset_hz,source,dbc_hz\n10,ref,abc\n", "--profile p.csv",
                "p.csv: line 2: the level \"abc\""},
        // An offset that overflowed the level's interpolation in the analysis, unnamed.
        BadCase{"ProfileTinyOffset", "", "offset_hz,source,dbc_hz\n1e-310,ref,-100\n1e3,ref,-120\n",
                "--profile p.csv", "p.csv: line 2: ref: the offset must be at least 1e-06 Hz"},
        BadCase{"ProfileTwice", "", "offset_hz,source,dbc_hz\n10,ref,-140\n",
                "--ref -140 --profile p.csv", "given in the profile file too"}),
    ::testing::PrintToStringParamName());

TEST_F(NoiseCliTest, IsListedInHelp) {
    const CliResult r = Run("--help");
    EXPECT_NE(r.out.find("noise"), std::string::npos);
    const CliResult sub = Run("noise --help");
    EXPECT_EQ(sub.exitCode, 0);
    for (const char* o : {"--ref", "--vco-level", "--pd-fom", "--profile", "--band", "--json"})
        EXPECT_NE(sub.out.find(o), std::string::npos) << o;
}

}  // namespace
}  // namespace pw::test
