// The acquisition figures of the command line: simulate's measured lines, --lock-band and
// --json; design's estimates and --json. The JSON is parsed back, so a figure that is not a
// number has to be null.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "CliRunner.h"

namespace pw::test {
namespace {

class AcquisitionCli : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_EQ(Run("init").exitCode, 0);
    }
};

TEST_F(AcquisitionCli, SimulateEndsWithWhatTheRunMeasured) {
    const CliResult r = Run("simulate");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // After the existing summary lines, in this order.
    const std::size_t mean = r.out.find("mean over the last");
    const std::size_t lock = r.out.find("lock: locked at t = ");
    const std::size_t slips = r.out.find("cycle slips: 0\n");
    const std::size_t freq = r.out.find("final frequency error: ");
    ASSERT_NE(mean, std::string::npos) << r.out;
    ASSERT_NE(lock, std::string::npos) << r.out;
    EXPECT_LT(mean, lock);
    EXPECT_LT(lock, slips);
    EXPECT_LT(slips, freq);
    EXPECT_NE(r.out.find("(band +-9 deg)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("rms phase error"), std::string::npos);  // no noise, no rms line
}

TEST_F(AcquisitionCli, JsonCarriesTheFiguresAndMeasuresWithNullsForTheUnmeasured) {
    const CliResult r = Run("simulate --json --lock-band 4.5");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["figures"]["loop"], "LPLL");
    EXPECT_EQ(j["figures"]["frequency_step_hz"], 2000.0);
    EXPECT_EQ(j["figures"]["periods"], 100);
    EXPECT_TRUE(j["measures"]["measured"].get<bool>());
    EXPECT_EQ(j["measures"]["lock_band_deg"], 4.5);
    EXPECT_TRUE(j["measures"]["phase_error_rms_deg"].is_null());  // no noise
    // The default loop settles from a 2 kHz step well inside the run.
    EXPECT_TRUE(j["measures"]["locked"].get<bool>());
    const double t = j["measures"]["lock_time_s"];
    EXPECT_GT(t, 0.0);
    EXPECT_LT(t, j["figures"]["time_s"].get<double>());
}

TEST_F(AcquisitionCli, ABadLockBandIsRefusedWithExitTwo) {
    for (const char* band : {"abc", "", "0", "-3", "nan", "inf", "181", "1e400", "5x"}) {
        SCOPED_TRACE(band);
        const CliResult r = Run(std::string("simulate --lock-band \"") + band + "\"");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("--lock-band"), std::string::npos) << r.err;
    }
}

TEST_F(AcquisitionCli, DesignPrintsTheEstimatesAfterTheFigures) {
    const CliResult r = Run("design");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::size_t wn = r.out.find("natural frequency (rad/s)");
    const std::size_t acq = r.out.find("acquisition:\n");
    ASSERT_NE(acq, std::string::npos) << r.out;
    EXPECT_LT(wn, acq);
    for (const char* line : {"  hold range: -", "  lock-in range: +-", "  lock-in time: ",
                             "  pull-in range: +-", "  pull-in time for df = 2000 Hz: "}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

// Each figure says which approximation it comes from: in brackets under its line in the text,
// as NAME_basis beside it in JSON; an unbounded figure has its reason instead. Which one each
// loop takes: the quasi-stationary beat for the multiplier with a lead-lag, the PFD's hold range
// and its charging filter.
TEST_F(AcquisitionCli, EveryFigureNamesItsApproximation) {
    struct Case {
        const char* setup;
        const char* pullInRange;  // the start of the pull-in range's basis
        const char* pullInTime;
    };
    for (const Case& c : {Case{"set Simuldf=5000", "quasi-stationary", "quasi-stationary drift"},
                          Case{"set category=DPLL detector=PFD Simuldf=20000",
                               "PFD: the hold range", "filter charging"}}) {
        SCOPED_TRACE(c.setup);
        ASSERT_EQ(Run("init --force").exitCode, 0);
        ASSERT_EQ(Run(c.setup).exitCode, 0);
        const CliResult text = Run("design");
        ASSERT_EQ(text.exitCode, 0) << text.err;
        EXPECT_NE(text.out.find(std::string(" Hz\n    [") + c.pullInRange), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find(std::string(" (pull-in)\n    [") + c.pullInTime), std::string::npos)
            << text.out;
        const CliResult r = Run("design --json");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const nlohmann::json a = nlohmann::json::parse(r.out)["acquisition"];
        for (const char* name :
             {"hold_range", "lock_in_range", "lock_in_time", "pull_in_range", "pull_in_time"}) {
            ASSERT_TRUE(a.contains(std::string(name) + "_basis")) << name << "\n" << r.out;
            EXPECT_FALSE(a[std::string(name) + "_basis"].get<std::string>().empty()) << name;
        }
        EXPECT_EQ(a["pull_in_range_basis"].get<std::string>().rfind(c.pullInRange, 0), 0u);
        EXPECT_EQ(a["pull_in_time_basis"].get<std::string>().rfind(c.pullInTime, 0), 0u);
    }
}

// An active PI filter pulls in over its whole hold range: a word and a reason, no number.
TEST_F(AcquisitionCli, AnUnboundedPullInIsAWordAndNullInJson) {
    ASSERT_EQ(Run("set filter=active-pi").exitCode, 0);
    const CliResult text = Run("design");
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("  pull-in range: unbounded ("), std::string::npos) << text.out;
    const CliResult r = Run("design --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_TRUE(j["acquisition"]["pull_in_range_hz"].is_null());
    EXPECT_NE(j["acquisition"]["pull_in_range_hz_reason"].get<std::string>().find("unbounded"),
              std::string::npos);
    EXPECT_GT(j["acquisition"]["hold_range_up_hz"].get<double>(), 0.0);
    EXPECT_FALSE(j["acquisition"].contains("pull_in_range_basis"));
    EXPECT_TRUE(j["figures"].contains("phase_margin_deg"));
}

TEST_F(AcquisitionCli, DesignJsonDoesNotGoWithSave) {
    const CliResult r = Run("design --calc-filter --save --json");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--save"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pw::test
