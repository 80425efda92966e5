// `simulate` on the charge-pump loop: the event-driven run of the stored design, its measures,
// the reference spurs and the trace, held to the linear theory of the designed loop, to a
// spur estimate worked here from the parts, and to the CSV a plain reader takes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "core/chargepump/ChargePumpTestSupport.h"

namespace pw {
namespace {

using pw::test::CliResult;
using pw::test::CliTest;
using Json = nlohmann::json;

class ChargePumpSimulateCli : public CliTest {
  protected:
    void Select(const std::string& settings) {
        ASSERT_EQ(Run("init").exitCode, 0);
        const CliResult r = Run("set kind=chargepump " + settings);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    Json JsonOf(const std::string& args) {
        const CliResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << args << ": " << r.err;
        return r.exitCode == 0 ? Json::parse(r.out) : Json();
    }
    // The CSV's columns by their header names.
    std::map<std::string, std::vector<double>> Columns(const std::string& file) {
        std::ifstream in(Path(file));
        std::string line;
        std::getline(in, line);
        std::vector<std::string> names;
        std::stringstream header(line);
        for (std::string n; std::getline(header, n, ',');)
            names.push_back(n);
        std::map<std::string, std::vector<double>> cols;
        while (std::getline(in, line)) {
            std::stringstream row(line);
            std::string cell;
            for (const std::string& n : names) {
                std::getline(row, cell, ',');
                cols[n].push_back(std::stod(cell));
            }
        }
        return cols;
    }
};

class ChargePumpSimulateOrder : public ChargePumpSimulateCli,
                                public ::testing::WithParamInterface<int> {};

// A jump of one channel stays linear: the simulated output frequency keeps within 2 % of the
// excursion of the linear theory's column, and the lock time to the tolerance lies within 2 % of
// the design's estimate (the step response of the designed H; the run's frequency is the mean
// over each reference period and the pump acts once a period, which puts it a few periods off
// the continuous curve's crossing).
TEST_P(ChargePumpSimulateOrder, SmallJumpFollowsTheDesignedLinearLoop) {
    Select("CPOrder=" + std::to_string(GetParam()));
    const Json design = JsonOf("design --json");
    const Json run = JsonOf("simulate --json --csv run.csv --linear");
    ASSERT_TRUE(run.is_object());
    EXPECT_EQ(run["figures"]["stimulus"], "divider jump");
    EXPECT_EQ(run["figures"]["n_to"].get<double>(), 201.0);
    EXPECT_EQ(run["measures"]["cycle_slips"], 0);
    EXPECT_NEAR(run["measures"]["lock_time_s"].get<double>(),
                design["figures"]["lock_time_s"].get<double>(),
                0.02 * design["figures"]["lock_time_s"].get<double>());
    EXPECT_NEAR(run["measures"]["final_frequency_hz"].get<double>(), 201e6, 1.0);

    auto cols = Columns("run.csv");
    const std::vector<double>& f = cols["f_out_Hz"];
    const std::vector<double>& lin = cols["f_out_linear_Hz"];
    ASSERT_EQ(f.size(), run["figures"]["records"].get<std::size_t>());
    ASSERT_EQ(lin.size(), f.size());
    double excursion = 0.0, worst = 0.0;
    for (std::size_t k = 0; k < f.size(); ++k) {
        excursion = std::max(excursion, std::abs(lin[k] - 200e6));
        worst = std::max(worst, std::abs(f[k] - lin[k]));
    }
    EXPECT_GT(excursion, 1e6);
    EXPECT_LT(worst, 0.02 * excursion);
}

// Leakage alone: the sidebands as the simulated spectrum gives them against a narrowband-FM
// estimate worked here from the designed parts: the leakage's charge made up once a period is
// a current of harmonics 2 IL, through the ladder's impedance and the loop's correction
// Z / (1 + G) to a ripple V_k, a phase deviation beta = Kvco V_k / (k fPFD) and sidebands of
// beta / 2.
TEST_P(ChargePumpSimulateOrder, LeakageSpursMatchTheirEstimate) {
    // The leakage as stored (set), the text's run with it as an option.
    Select("CPOrder=" + std::to_string(GetParam()) + " CPLeakage=2e-9");
    const double leakage = 2e-9;
    const Json design = JsonOf("design --json");
    const Json run = JsonOf("simulate --json --spurs 3");
    EXPECT_EQ(run["figures"]["leakage_a"].get<double>(), leakage);
    ASSERT_TRUE(run["spurs"].is_object()) << run.dump();
    ChargePumpParts parts;
    parts.order = GetParam();
    const Json& p = design["parts"];
    parts.c1 = p["C1_f"];
    parts.r2 = p["R2_ohm"];
    parts.c2 = p["C2_f"];
    parts.r3 = p.value("R3_ohm", 0.0);
    parts.c3 = p.value("C3_f", 0.0);
    parts.r4 = p.value("R4_ohm", 0.0);
    parts.c4 = p.value("C4_f", 0.0);
    ChargePumpSettings s;
    s.icpA = design["settings"]["icp_a"];
    s.kvcoHzPerV = design["settings"]["kvco_hz_per_v"];
    s.n = design["settings"]["n"];
    s.fPfdHz = design["settings"]["f_pfd_hz"];
    const Json& lines = run["spurs"]["lines"];
    ASSERT_EQ(lines.size(), 3u);
    for (int k = 1; k <= 3; ++k) {
        const double w = 2.0 * std::numbers::pi * k * s.fPfdHz;
        const auto z = test::LadderImpedance(parts, test::Complex(0.0, w));
        const auto g = test::HandOpenLoop(parts, s, w);
        const double vk = std::abs(z / (1.0 + g)) * 2.0 * leakage;
        const double dbc = 20.0 * std::log10(s.kvcoHzPerV * vk / (k * s.fPfdHz) / 2.0);
        const Json& l = lines[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(l["harmonic"], k);
        EXPECT_NEAR(l["upper_dbc"].get<double>(), dbc, 0.1) << "k = " << k;
        EXPECT_NEAR(l["lower_dbc"].get<double>(), dbc, 0.1) << "k = " << k;
        EXPECT_NEAR(l["estimate_dbc"].get<double>(), dbc, 0.1) << "k = " << k;
        EXPECT_NEAR(l["ripple_v"].get<double>(), vk, 0.02 * vk) << "k = " << k;
    }
    // The text says the same first line.
    ASSERT_EQ(Run("set CPLeakage=0").exitCode, 0);
    const CliResult text = Run("simulate --leakage 2e-9 --spurs 1");
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("spur k=1 at +-1E6 Hz: "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("lock time to +-1000 Hz: "), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(Orders, ChargePumpSimulateOrder, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return "Order" + std::to_string(info.param); });

// A jump of thirty channels leaves the detector's linear range: its phase error passes whole
// turns, the slips are counted and the lock comes much later than the linear estimate of the
// same jump.
TEST_F(ChargePumpSimulateCli, LargeJumpSlipsAndLocksLaterThanTheLinearLoop) {
    Select("CPOrder=3 CPLockJump=30e6");
    const Json design = JsonOf("design --json");
    const Json run = JsonOf("simulate --json");
    ASSERT_TRUE(run.is_object());
    EXPECT_GT(run["measures"]["cycle_slips"].get<int>(), 0);
    ASSERT_TRUE(run["measures"]["lock_time_s"].is_number()) << run.dump();
    EXPECT_GT(run["measures"]["lock_time_s"].get<double>(),
              1.5 * design["figures"]["lock_time_s"].get<double>());
}

// A jump that is no whole number of channels steps the reference; a phase step is measured
// against its band; the CSV to standard output leaves the summary on stderr.
TEST_F(ChargePumpSimulateCli, StimuliAndTheirOutputs) {
    Select("CPOrder=2");
    const Json ref = JsonOf("simulate --json --jump 250e3");
    EXPECT_EQ(ref["figures"]["stimulus"], "reference step");
    EXPECT_NEAR(ref["figures"]["f_ref_to_hz"].get<double>(), 1e6 + 250e3 / 200.0, 1e-6);
    EXPECT_NEAR(ref["measures"]["target_frequency_hz"].get<double>(), 200.25e6, 1e-3);
    EXPECT_TRUE(ref["spurs"].is_null());
    EXPECT_TRUE(ref["spurs_reason"].is_string());

    const Json phase = JsonOf("simulate --json --phi-step --step-deg 90 --lock-band 5");
    EXPECT_EQ(phase["figures"]["stimulus"], "phase step");
    EXPECT_EQ(phase["measures"]["phase_band_deg"], 5.0);
    ASSERT_TRUE(phase["measures"]["phase_lock_time_s"].is_number()) << phase.dump();
    EXPECT_GT(phase["measures"]["phase_lock_time_s"].get<double>(), 0.0);

    const CliResult csv = Run("simulate --csv -");
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out.rfind("t_s,Vtune_V,phase_error_rad,f_out_Hz,Icp_mean_A\n", 0), 0u);
    EXPECT_NE(csv.err.find("loop: charge-pump PLL"), std::string::npos) << csv.err;
}

// The report's simulation page holds the run `simulate` makes of the same settings: its
// measures and spur lines word for word.
TEST_F(ChargePumpSimulateCli, ReportCarriesTheSimulatedRun) {
    Select("CPOrder=4 CPLeakage=1e-9");
    const CliResult sim = Run("simulate");
    ASSERT_EQ(sim.exitCode, 0) << sim.err;
    const CliResult report = Run("report r.pdf");
    ASSERT_EQ(report.exitCode, 0) << report.err;
    ASSERT_EQ(
        std::system(("pdftotext '" + Path("r.pdf").string() + "' '" + Path("r.txt").string() + "'")
                        .c_str()),
        0);
    const std::string text = ReadFile(Path("r.txt"));
    std::istringstream lines(sim.out);
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("lock time", 0) == 0 || line.rfind("spur k=", 0) == 0 ||
            line.rfind("cycle slips", 0) == 0) {
            EXPECT_NE(text.find(line), std::string::npos) << line;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 6);
}

// sweep over the settings' keys runs each point as simulate runs it: the lock time of each
// bandwidth within 2 % of the design's linear estimate for that bandwidth, the slips of a jump
// beyond the detector's range counted; the voltage loop's keys and noisy runs are refused.
TEST_F(ChargePumpSimulateCli, SweepRunsEachPointAsSimulateDoes) {
    Select("CPOrder=3");
    const CliResult sweep = Run("sweep CPfc=5e3:20e3:3 --measure lock-time,slips");
    ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
    std::istringstream rows(sweep.out);
    std::string line;
    std::getline(rows, line);
    EXPECT_EQ(line, "index,point,run,seed,CPfc,lock_time_s,cycle_slips,status");
    int points = 0;
    while (std::getline(rows, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string c; std::getline(row, c, ',');)
            cells.push_back(c);
        ASSERT_EQ(cells.size(), 8u) << line;
        EXPECT_EQ(cells[7], "ok");
        ASSERT_EQ(Run("set CPfc=" + cells[4]).exitCode, 0);
        const double linear = JsonOf("design --json")["figures"]["lock_time_s"].get<double>();
        EXPECT_NEAR(std::stod(cells[5]), linear, 0.02 * linear) << "fc " << cells[4];
        const Json sim = JsonOf("simulate --json --spurs 0");
        // The row's %.9g of the same figure.
        const double simulated = sim["measures"]["lock_time_s"].get<double>();
        EXPECT_NEAR(std::stod(cells[5]), simulated, 1e-8 * simulated) << "fc " << cells[4];
        EXPECT_EQ(cells[6], "0");
        ++points;
    }
    EXPECT_EQ(points, 3);

    ASSERT_EQ(Run("set CPfc=1e4").exitCode, 0);
    const CliResult jumps = Run("sweep CPLockJump=1e6:30e6:2 --measure slips");
    ASSERT_EQ(jumps.exitCode, 0) << jumps.err;
    EXPECT_NE(jumps.out.find(",30000000,"), std::string::npos) << jumps.out;
    EXPECT_EQ(jumps.out.find(",30000000,0,"), std::string::npos) << jumps.out;

    const CliResult voltageKey = Run("sweep Kd=1:2:2");
    EXPECT_EQ(voltageKey.exitCode, 2);
    EXPECT_NE(voltageKey.err.find("not a number of the charge-pump loop's settings"),
              std::string::npos)
        << voltageKey.err;
    const CliResult noisy = Run("montecarlo --runs 2");
    EXPECT_EQ(noisy.exitCode, 2);
    EXPECT_NE(noisy.err.find("not for the charge-pump loop"), std::string::npos) << noisy.err;
}

// Options of one loop kind are refused on the other, naming the option.
TEST_F(ChargePumpSimulateCli, OptionsOfTheOtherLoopAreRefused) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const CliResult voltage = Run("simulate --leakage 1e-9");
    EXPECT_EQ(voltage.exitCode, 2);
    EXPECT_NE(voltage.err.find("--leakage is for the charge-pump loop only"), std::string::npos)
        << voltage.err;
    ASSERT_EQ(Run("set kind=chargepump").exitCode, 0);
    const CliResult noise = Run("simulate --noise");
    EXPECT_EQ(noise.exitCode, 2);
    EXPECT_NE(noise.err.find("--noise is not for the charge-pump loop"), std::string::npos)
        << noise.err;
    const CliResult bad = Run("simulate --mismatch much");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--mismatch: expected a number"), std::string::npos) << bad.err;
    const CliResult beyond = Run("simulate --leakage 1");
    EXPECT_EQ(beyond.exitCode, 2);
    EXPECT_NE(beyond.err.find("leakage must be smaller than the pump current"), std::string::npos)
        << beyond.err;
    // The stored non-idealities keep their rules.
    for (const char* set : {"CPMismatch=60", "CPLeakage=0.5", "CPResetDelay=1e-6"}) {
        const CliResult r = Run(std::string("set ") + set);
        EXPECT_EQ(r.exitCode, 2) << set;
        EXPECT_NE(r.err.find("nothing was saved"), std::string::npos) << set << ": " << r.err;
    }
}

}  // namespace
}  // namespace pw
