// The charge-pump loop's runs with the sources' noise from the command line: --ref and
// --vco-level with --vco-offset in simulate, sweep and montecarlo, the options that loop's run
// cannot represent refused by name, and a Monte Carlo whose every row is its seed's simulate.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "CliRunner.h"

namespace pw {
namespace {

using pw::test::CliResult;
using pw::test::CliTest;
using Json = nlohmann::json;

constexpr const char* kNoise = " --ref -130 --vco-level -110 --vco-offset 1e6";

struct RefusalCase {
    std::string name;
    std::string args;
    std::string said;  // in the message
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ChargePumpNoiseRefusal : public CliTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each is refused before anything runs, with the option named and why.
TEST_P(ChargePumpNoiseRefusal, NamesTheOptionAndWhy) {
    const RefusalCase& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    ASSERT_EQ(Run("set kind=chargepump").exitCode, 0);
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("index,"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Options, ChargePumpNoiseRefusal,
    ::testing::Values(
        RefusalCase{"SimulateCorner", "simulate --vco-level -110 --vco-offset 1e6 --vco-corner 1e3",
                    "--vco-corner: the charge-pump loop's run takes"},
        RefusalCase{"SimulateFloor", "simulate --ref -130 --vco-floor -160",
                    "--vco-floor: the charge-pump loop's run takes"},
        RefusalCase{"SimulateProfile", "simulate --profile noise.csv",
                    "--profile: the charge-pump loop's run takes"},
        RefusalCase{"SimulateDetectorNoise", "simulate --detector-noise -100", "--detector-noise:"},
        RefusalCase{"SimulateSpectrum", "simulate --ref -130 --spectrum s.csv", "--spectrum:"},
        RefusalCase{"SimulateVcoWithoutOffset", "simulate --vco-level -110",
                    "--vco-level and --vco-offset give the VCO together"},
        RefusalCase{"SimulateRefNotANumber", "simulate --ref much", "--ref: "},
        RefusalCase{"MonteCarloWithoutNoise", "montecarlo --runs 2",
                    "a Monte Carlo of identical noiseless runs"},
        RefusalCase{"MonteCarloFloor", "montecarlo --runs 2 --ref -130 --vco-floor -160",
                    "--vco-floor: the charge-pump loop's run takes"},
        RefusalCase{"MonteCarloDetectorNoise",
                    "montecarlo --runs 2 --ref -130 --detector-noise -90", "--detector-noise:"},
        RefusalCase{"SweepSnrNoise", "sweep CPfc=5e3:1e4:2 --noise",
                    "--noise: the band-limited noise of the stored SNR is the sampled loops'"}),
    [](const auto& info) { return info.param.name; });

class ChargePumpNoiseCli : public CliTest {
  protected:
    // The rows of a batch's CSV: the header's names and each row's cells.
    static std::vector<std::vector<std::string>> Rows(const std::string& csv) {
        std::vector<std::vector<std::string>> rows;
        std::istringstream in(csv);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> cells;
            std::istringstream row(line);
            for (std::string cell; std::getline(row, cell, ',');)
                cells.push_back(cell);
            rows.push_back(cells);
        }
        return rows;
    }
};

// Each row of a Monte Carlo is simulate's run from the row's seed: the same rms phase error
// in lock; the rows differ from each other, and the batch gives the same rows on any number
// of threads.
TEST_F(ChargePumpNoiseCli, MonteCarloRowsAreTheirSeedsRuns) {
    ASSERT_EQ(Run("init").exitCode, 0);
    ASSERT_EQ(Run("set kind=chargepump").exitCode, 0);
    const std::string batch = std::string("montecarlo --runs 3 --lock-band 1 --seed 5") + kNoise;
    const CliResult mc = Run(batch + " --jobs 3");
    ASSERT_EQ(mc.exitCode, 0) << mc.err;
    EXPECT_EQ(Run(batch + " --jobs 1").out, mc.out);
    const auto rows = Rows(mc.out);
    ASSERT_EQ(rows.size(), 4u) << mc.out;
    const std::vector<std::string>& header = rows[0];
    std::size_t seedCol = header.size(), rmsCol = header.size();
    for (std::size_t j = 0; j < header.size(); ++j) {
        if (header[j] == "seed")
            seedCol = j;
        if (header[j] == "phase_error_rms_deg")
            rmsCol = j;
    }
    ASSERT_LT(seedCol, header.size());
    ASSERT_LT(rmsCol, header.size());
    std::vector<double> rms;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_FALSE(rows[i][rmsCol].empty()) << mc.out;
        rms.push_back(std::stod(rows[i][rmsCol]));
        const CliResult alone =
            Run("simulate --json --lock-band 1 --seed " + rows[i][seedCol] + std::string(kNoise));
        ASSERT_EQ(alone.exitCode, 0) << alone.err;
        const Json j = Json::parse(alone.out);
        EXPECT_EQ(j["figures"]["ref_floor_dbc_hz"], -130.0);
        EXPECT_EQ(j["figures"]["vco_level_dbc_hz"], -110.0);
        EXPECT_NEAR(j["measures"]["phase_error_rms_deg"].get<double>(), rms.back(),
                    1e-8 * rms.back())
            << "row " << i;
    }
    EXPECT_NE(rms[0], rms[1]);
    EXPECT_NE(rms[1], rms[2]);
}

// A sweep of the loop's keys takes the noise too, and its rows say the rms in lock; without
// noise the rms column stays empty, as for the voltage loops.
TEST_F(ChargePumpNoiseCli, SweepRowsCarryTheRmsOnlyWithNoise) {
    ASSERT_EQ(Run("init").exitCode, 0);
    ASSERT_EQ(Run("set kind=chargepump").exitCode, 0);
    const CliResult quiet = Run("sweep CPfc=5e3:1e4:2 --measure phase-rms,slips --lock-band 1");
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    const CliResult noisy =
        Run(std::string("sweep CPfc=5e3:1e4:2 --measure phase-rms,slips --lock-band 1") + kNoise);
    ASSERT_EQ(noisy.exitCode, 0) << noisy.err;
    const auto q = Rows(quiet.out), n = Rows(noisy.out);
    ASSERT_EQ(q.size(), 3u);
    ASSERT_EQ(n.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(q[i][5], "") << quiet.out;
        ASSERT_FALSE(n[i][5].empty()) << noisy.out;
        EXPECT_GT(std::stod(n[i][5]), 0.0);
    }
    // The detector's error is the sources' noise outside the loop ((S_ref + S_vco / N^2)
    // |1 - H|^2): a wider loop leaves less of it.
    EXPECT_LT(std::stod(n[2][5]), std::stod(n[1][5])) << noisy.out;
}

}  // namespace
}  // namespace pw
