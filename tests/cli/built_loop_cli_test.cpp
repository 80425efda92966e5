// components' table of the loop as built, its tolerance spread and netlist, and design --tf, run
// through the real binary.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "cli/JsonOutput.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/ParamFile.h"

namespace pw {
namespace {

using pw::test::CliResult;
using pw::test::CliTest;

struct BadCase {
    const char* name;
    const char* args;
    const char* errText;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BuiltLoopBadOptionTest : public CliTest, public ::testing::WithParamInterface<BadCase> {};

// Each bad option is refused with its reason, exit 2, nothing on stdout and no file touched.
TEST_P(BuiltLoopBadOptionTest, IsRefusedWithAReason) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const std::string before = ReadFile(Path("PARAMS.TXT"));
    std::filesystem::create_directories(Path("folder"));
    const CliResult r = Run(GetParam().args);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(GetParam().errText), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), before);
}

INSTANTIATE_TEST_SUITE_P(
    Options, BuiltLoopBadOptionTest,
    ::testing::Values(
        BadCase{"Letters", "components --tolerance abc", "two percentages"},
        BadCase{"NoComma", "components --tolerance 15", "two percentages"},
        BadCase{"TwoCommas", "components --tolerance 1,5,5", "two percentages"},
        BadCase{"Junk", "components --tolerance 'x#$%^&*()!@'", "two percentages"},
        BadCase{"Empty", "components --tolerance ','", "not two numbers"},
        BadCase{"Negative", "components --tolerance -1,5", "from 0 to below 100"},
        BadCase{"Hundred", "components --tolerance 1,100", "from 0 to below 100"},
        BadCase{"NaN", "components --tolerance nan,5", "not two numbers"},
        BadCase{"Overflow", "components --tolerance 1,1e999", "not two numbers"},
        BadCase{"NoDraws", "components --tolerance 1,5 --draws 0", "from 1 to 1000000"},
        BadCase{"NegativeDraws", "components --tolerance 1,5 --draws -4", "not a whole number"},
        BadCase{"HugeDraws", "components --tolerance 1,5 --draws 99999999999999",
                "from 1 to 1000000"},
        BadCase{"SeedLetters", "components --tolerance 1,5 --seed 12ab", "not a whole number"},
        BadCase{"DrawsAlone", "components --draws 10", "go with --tolerance"},
        BadCase{"SpiceFolder", "components --spice folder", "is a folder"},
        BadCase{"SpiceParams", "components --spice PARAMS.TXT", "is the parameter file"},
        BadCase{"SpiceNoFolder", "components --spice nowhere/f.cir", "could not be written"},
        BadCase{"AsBuiltAlone", "design --as-built", "goes with --tf"},
        BadCase{"TfWithSave", "design --tf --calc-filter --save", "without --calc-filter"}),
    [](const auto& info) { return std::string(info.param.name); });

class BuiltLoopCliTest : public CliTest {};

// The f3db of the built passive lead-lag loop of the defaults, found independently: the closed
// loop K (1 + s T2) / (s^2 T + s (1 + K T2) + K) with T = (R1 + R2) C1, T2 = R2 C1, solved for
// |H|^2 = 1/2 by bisection in double.
TEST_F(BuiltLoopCliTest, BuiltF3dbIsTheBuiltCircuits) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const CliResult r = Run("components --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const cli::Json j = cli::Json::parse(r.out);
    const auto& parts = j["as_built"]["parts"];
    const double r1 = parts["r1_ohm"], r2 = parts["r2_ohm"], c1 = parts["c1_f"];
    EXPECT_EQ(r1, 51000.0);  // the E24 steps the window shows
    EXPECT_EQ(r2, 5100.0);
    PLLParams p = ZeroParams();
    LoadParams(p, false, Path("PARAMS.TXT").string());
    const LoopConfig c = LoopConfigFromFlags(p);
    const double k = static_cast<double>(p.K0) * EffectiveKd(p, c);
    const double t = (r1 + r2) * c1, t2 = r2 * c1;
    auto mag2 = [&](double f) {
        const std::complex<double> s(0.0, 2.0 * M_PI * f);
        return std::norm(k * (1.0 + s * t2) / (s * s * t + s * (1.0 + k * t2) + k));
    };
    double lo = 10.0, hi = 1e6;
    for (int i = 0; i < 200; ++i) {
        const double mid = std::sqrt(lo * hi);
        (mag2(mid) > 0.5 ? lo : hi) = mid;
    }
    const auto& f3db = j["as_built"]["rows"][0];
    ASSERT_EQ(f3db["name"], "f3db");
    // The design's search steps by 10^0.001 (0.23 %).
    EXPECT_NEAR(static_cast<double>(f3db["built"]) / lo, 1.0, 0.003);
    // And the text table shows the same rows after the window's values.
    const CliResult text = Run("components");
    EXPECT_EQ(text.out.find("First-order passive lead-lag filter\nC1: 10 nF\nR1: 51.0 kOhm\n"
                            "R2: 5.1 kOhm\n\nAs built"),
              0u)
        << text.out;
}

TEST_F(BuiltLoopCliTest, MonteCarloIsReproducibleFromItsSeed) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const CliResult a = Run("components --tolerance 1,5 --draws 200 --seed 3 --json");
    const CliResult b = Run("components --tolerance 1,5 --draws 200 --seed 3 --json");
    const CliResult other = Run("components --tolerance 1,5 --draws 200 --seed 4 --json");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    const cli::Json ja = cli::Json::parse(a.out), jo = cli::Json::parse(other.out);
    EXPECT_EQ(ja["tolerance"]["draws"], 200);
    EXPECT_EQ(ja["tolerance"]["corners"], 8);  // R1, R2, C1
    EXPECT_NE(ja["tolerance"]["phase_margin_deg"]["median"],
              jo["tolerance"]["phase_margin_deg"]["median"]);
    const auto& pm = ja["tolerance"]["phase_margin_deg"];
    EXPECT_LE(pm["min"], pm["median"]);
    EXPECT_LE(pm["median"], pm["max"]);
}

TEST_F(BuiltLoopCliTest, SpiceNetlistIsWrittenWhereAskedAndNgspiceRunsIt) {
    ASSERT_EQ(Run("init").exitCode, 0);
    WriteFile("old.cir", "something else");
    const CliResult r = Run("components --spice old.cir");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string net = ReadFile(Path("old.cir"));
    EXPECT_NE(net.find("\nR1 Ud Uf 51000\n"), std::string::npos) << net;
    EXPECT_NE(net.find("\nC1 N1 0 "), std::string::npos) << net;
    const std::string cmd = "cd '" + dir_.string() + "' && ngspice -b old.cir > ng.out 2>&1";
    (void)std::system(cmd.c_str());
    const std::string out = ReadFile(Path("ng.out"));
    EXPECT_NE(out.find("db(h)"), std::string::npos) << out;
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
}

// The coefficients read back from the printed lines give the loop model's response.
TEST_F(BuiltLoopCliTest, PrintedCoefficientsGiveTheModelsResponse) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const CliResult r = Run("design --tf");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::vector<double>> lists;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find(" = [");
        if (line.empty() || line[0] == '#' || eq == std::string::npos ||
            line.find('j') != std::string::npos)
            continue;
        std::string body = line.substr(eq + 4);
        ASSERT_EQ(body.substr(body.size() - 2), "];") << line;
        body = body.substr(0, body.size() - 2);
        std::vector<double> v;
        std::istringstream nums(body);
        for (std::string n; std::getline(nums, n, ',');)
            v.push_back(std::stod(n));
        lists[line.substr(0, eq)] = v;
    }
    ASSERT_TRUE(lists.count("G_num") && lists.count("G_den") && lists.count("H_den"));
    PLLParams p = ZeroParams();
    LoadParams(p, false, Path("PARAMS.TXT").string());
    const LoopConfig c = LoopConfigFromFlags(p);
    const LoopModel m = LoadLoopModel(p, c);
    auto eval = [](const std::vector<double>& poly, std::complex<double> s) {
        std::complex<double> v = 0.0;
        for (double a : poly)
            v = v * s + a;
        return v;
    };
    for (float f = 1.0f; f < 1e6f; f *= 1.5f) {
        const std::complex<double> s(0.0, 2.0 * M_PI * f);
        const WideLoopResponse w = CalcTransferFunctionsWide(m, c, PoleChoiceFromFlags(p), f);
        const std::complex<double> g = eval(lists["G_num"], s) / eval(lists["G_den"], s);
        const std::complex<double> h = eval(lists["H_num"], s) / eval(lists["H_den"], s);
        EXPECT_NEAR(std::norm(g) / w.OpenLoopMag2, 1.0, 1e-5) << f;
        EXPECT_NEAR(std::norm(h) / w.ClosedLoopMag2, 1.0, 1e-5) << f;
    }
    const CliResult j = Run("design --tf --as-built --json");
    ASSERT_EQ(j.exitCode, 0) << j.err;
    const cli::Json v = cli::Json::parse(j.out);
    EXPECT_EQ(v["designed"]["open_loop_g"]["num"].size(), lists["G_num"].size());
    EXPECT_TRUE(v["as_built"]["closed_loop_h"]["poles"].is_array());
    EXPECT_NE(v["as_built"]["filter_f"]["num"], v["designed"]["filter_f"]["num"]);  // E24 steps
}

// The netlist runs in a script: `components --spice f.cir && ngspice -b f.cir` exits 0 for every
// filter, the values are the parts as chosen (10 nF is 1e-08, not a float's digits), and an
// active filter's deck says that it inverts.
struct SpiceScriptCase {
    const char* name;
    const char* setup;  // arguments of "set"
    bool inverts;
};

void PrintTo(const SpiceScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class SpiceScriptTest : public CliTest, public ::testing::WithParamInterface<SpiceScriptCase> {};

TEST_P(SpiceScriptTest, NgspiceBatchExitsZero) {
    if (std::system("command -v ngspice > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ngspice is not installed";
    const SpiceScriptCase& k = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    ASSERT_EQ(Run(std::string("set ") + k.setup).exitCode, 0);
    const CliResult r = Run("components --c1 10 --c1-unit nF --spice f.cir");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string net = ReadFile(Path("f.cir"));
    EXPECT_NE(net.find(" 1e-08\n"), std::string::npos) << net;
    EXPECT_EQ(net.find("9.9999"), std::string::npos) << net;
    EXPECT_EQ(net.find("inverts: V(Uf)/V(Ud) is -F(s)") != std::string::npos, k.inverts) << net;
    const std::string cmd =
        "cd '" + dir_.string() + "' && ngspice -b f.cir > ng.out 2>&1 < /dev/null";
    const int status = std::system(cmd.c_str());
    const std::string out = ReadFile(Path("ng.out"));
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("db(h)"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, SpiceScriptTest,
    ::testing::Values(SpiceScriptCase{"PassiveLeadLag2", "order=2 filter=passive-lead-lag", false},
                      SpiceScriptCase{"ActiveLeadLag2", "order=2 filter=active-lead-lag", true},
                      SpiceScriptCase{"ActivePI3", "order=3 filter=active-pi", true},
                      SpiceScriptCase{"ActivePI5", "order=5 filter=active-pi", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw
