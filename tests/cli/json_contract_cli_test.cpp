// One convention for every command's --json, checked over all of them on several loops: keys
// are snake_case ([a-z0-9_], units in lower case: f3db_hz), no number is written as a string,
// yes/no are booleans, and each null has a text beside it, under its key with _reason.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "cli/JsonOutput.h"

namespace pw {
namespace {

using pw::test::CliResult;
using pw::test::CliTest;

struct JsonCase {
    const char* name;
    const char* setup;  // arguments of "set" ("" for the defaults)
    const char* command;
};

void PrintTo(const JsonCase& c, std::ostream* os) {
    *os << c.name;
}

// Keys that name a yes/no and must hold a boolean.
bool IsYesNoKey(const std::string& key) {
    static const std::regex yesNo(
        "ok|locked|measured|estimated|noise|filtered|included|beyond|"
        "file_exists|second_order_approximation");
    return std::regex_match(key, yesNo);
}

void CheckConvention(const cli::Json& j, const std::string& path, std::vector<std::string>& bad) {
    static const std::regex snake("[a-z0-9_]+");
    static const std::regex number(R"(\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*)");
    if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i)
            CheckConvention(j[i], path + "[" + std::to_string(i) + "]", bad);
        return;
    }
    if (!j.is_object())
        return;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const std::string at = path + "." + key;
        const cli::Json& v = it.value();
        if (!std::regex_match(key, snake))
            bad.push_back(at + ": the key is not snake_case");
        if (v.is_string() && std::regex_match(v.get<std::string>(), number))
            bad.push_back(at + ": a number written as a string");
        if (IsYesNoKey(key) && !v.is_boolean())
            bad.push_back(at + ": a yes/no that is not a boolean");
        if (v.is_null()) {
            const auto reason = j.find(key + "_reason");
            if (reason == j.end() || !reason->is_string() || reason->get<std::string>().empty())
                bad.push_back(at + ": null without a reason beside it");
        }
        CheckConvention(v, at, bad);
    }
}

class JsonContractTest : public CliTest, public ::testing::WithParamInterface<JsonCase> {};

TEST_P(JsonContractTest, KeepsTheConvention) {
    const JsonCase& k = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    if (*k.setup) {
        const CliResult s = Run(std::string("set ") + k.setup);
        ASSERT_EQ(s.exitCode, 0) << s.err;
    }
    const CliResult r = Run(k.command);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(cli::Json::accept(r.out)) << r.out;
    std::vector<std::string> bad;
    CheckConvention(cli::Json::parse(r.out), "", bad);
    for (const std::string& b : bad)
        ADD_FAILURE() << b;
}

// Every command that prints results has --json; the loops reach the nulls (first order: no
// damping; active PI: an unbounded pull-in; no noise: no rms phase error; the ADPLL's own
// figures) as well as the numbers.
INSTANTIATE_TEST_SUITE_P(
    Commands, JsonContractTest,
    ::testing::Values(
        JsonCase{"Design", "", "design --json"},
        JsonCase{"DesignFirstOrder", "order=1", "design --json"},
        JsonCase{"DesignActivePI", "filter=active-pi", "design --json"},
        JsonCase{"DesignCalcFilter", "", "design --calc-filter --json"},
        JsonCase{"DesignCalcFilterOrder4Complex", "order=4 filter=active-pi poles=complex",
                 "design --calc-filter --json"},
        JsonCase{"DesignTransferFunctions", "", "design --tf --as-built --json"},
        JsonCase{"Components", "", "components --json --tolerance 1,5 --draws 20"},
        JsonCase{"ComponentsOrder5", "order=5 filter=active-pi",
                 "components --json --tolerance 1,5 --draws 20"},
        JsonCase{"Simulate", "", "simulate --json"},
        JsonCase{"SimulateNoise", "", "simulate --noise --json"},
        JsonCase{"SimulateADPLL", "category=ADPLL", "simulate --json"},
        JsonCase{"SimulateChargePump", "kind=chargepump", "simulate --json"},
        JsonCase{"SimulateChargePumpSpurs", "kind=chargepump CPOrder=4",
                 "simulate --json --leakage 1e-9 --mismatch 3 --phi-step"},
        JsonCase{"SimulatePhaseNoise", "",
                 "simulate --ref -110 --vco-level -100 --vco-offset 1e4 --time 0.2 --json"},
        JsonCase{"SimulateDetectorNoise", "", "simulate --detector-noise -100 --json"},
        JsonCase{"Noise", "", "noise --ref -140 --vco-level -100 --vco-offset 1e5 --json"},
        JsonCase{"NoiseActivePI", "order=3 filter=active-pi", "noise --ref -140 --json"},
        JsonCase{"NoiseFirstOrder", "order=1", "noise --ref -140 --json"},
        JsonCase{"Bode", "", "bode --points 5 --json"},
        JsonCase{"Adpll", "category=ADPLL", "adpll --json"},
        JsonCase{"AdpllCalcParams", "category=ADPLL", "adpll --calc-params --json"},
        JsonCase{"Show", "C1Unit=nF", "show --json"}, JsonCase{"Check", "", "check --json"}),
    [](const auto& info) { return std::string(info.param.name); });

// The convention's check itself catches each kind of break.
TEST(JsonConvention, CatchesEachBreak) {
    struct Bad {
        const char* json;
        const char* found;
    };
    for (const Bad& b :
         {Bad{R"({"Tau1": 1})", "not snake_case"}, Bad{R"({"f3db_Hz": 1})", "not snake_case"},
          Bad{R"({"fs_hz": "20000.00"})", "number written as a string"},
          Bad{R"({"locked": 1})", "not a boolean"},
          Bad{R"({"a": {"zeta": null}})", "null without a reason"},
          Bad{R"({"zeta": null, "zeta_reason": ""})", "null without a reason"}}) {
        std::vector<std::string> bad;
        CheckConvention(cli::Json::parse(b.json), "", bad);
        ASSERT_EQ(bad.size(), 1u) << b.json;
        EXPECT_NE(bad[0].find(b.found), std::string::npos) << bad[0];
    }
    std::vector<std::string> none;
    CheckConvention(cli::Json::parse(R"({"zeta": null, "zeta_reason": "first order", "n": [1]})"),
                    "", none);
    EXPECT_TRUE(none.empty());
}

// A command's JSON on stdout stays apart from a CSV: --json with --csv - is refused.
TEST_F(CliTest, JsonAndCsvToStandardOutputAreRefused) {
    for (const char* command : {"bode --json --csv -", "noise --ref -140 --json --csv -"}) {
        const CliResult r = Run(command);
        EXPECT_EQ(r.exitCode, 2) << command;
        EXPECT_EQ(r.out, "") << command;
        EXPECT_NE(r.err.find("choose one"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace pw
