// phasewright-cli simulate, run as a real process on parameter files in a temporary folder.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"
#include "SignalledRun.h"

namespace pw::test {
namespace {

class SimulateCli : public CliTest {
  protected:
    std::vector<std::string> CsvLines(const std::string& name) const {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(Path(name)));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    void Set(const std::string& assignments) {
        if (!std::filesystem::exists(Path("PARAMS.TXT"))) {
            ASSERT_EQ(Run("init").exitCode, 0);
        }
        // As a hand-edited file holds them: some cases need values `set` refuses.
        const CliResult r = StoreByHand(assignments);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
};

// The file may hold "4.9" for nSamp or ZoomFact (loading truncates it); the run reads the
// panel's texts as typed entries, which refuse it.
TEST_F(SimulateCli, FractionalCountInTheFileIsRefusedAsAnIntegerEntry) {
    struct Case {
        int line;  // of PARAMS.TXT: 23 + slot
        const char* message;
    };
    for (const Case& c : {Case{26, "Format error: Invalid integer format in nSamp (\"4.9\")"},
                          Case{28, "Format error: Invalid integer format in ZoomFact (\"4.9\")"}}) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(Run("init --force").exitCode, 0);
        std::string text = ReadFile(Path("PARAMS.TXT"));
        std::size_t start = 0;
        for (int l = 1; l < c.line; ++l) {
            start = text.find("\r\n", start) + 2;
        }
        text.replace(start, text.find("\r\n", start) - start, "4.9");
        WriteFile("PARAMS.TXT", text);
        const CliResult r = Run("simulate --csv out.csv");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(Path("out.csv")));
    }
}

TEST_F(SimulateCli, DefaultsRunForTheProposedTimeWithTheFilter) {
    const CliResult r = Run("simulate --csv out.csv");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 4 / f3db of the default loop is just under 1 ms: 100 periods at 102 kHz, 4 samples
    // each, averaged over 4.
    EXPECT_NE(r.out.find("T = 0.000986000 s, periods 100, steps 400, records 101"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("mean over the last 10 periods"), std::string::npos);
    const auto lines = CsvLines("out.csv");
    ASSERT_EQ(lines.size(), 102u);
    EXPECT_EQ(lines[0], "t_s,Ud_V,Uf_V");
    EXPECT_EQ(lines[1], "0,2.5,2.5");
    // One record per reference period of 1/102000 s.
    EXPECT_EQ(lines[2].substr(0, lines[2].find(',')), "9.80392157e-06");
    EXPECT_FALSE(std::filesystem::exists(Path("PARAMS.TXT")));  // only read, never written
}

TEST_F(SimulateCli, NoFilterTimeAndStimulusOptions) {
    CliResult r = Run("simulate --no-filter --time 0.0002 --csv out.csv");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("periods 20, steps 80, records 81"), std::string::npos) << r.out;
    EXPECT_EQ(CsvLines("out.csv").size(), 82u);
    r = Run("simulate --phi-step --time 0.0002");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("phase step 90 deg"), std::string::npos) << r.out;
    // With a phase step the reference stays at f0: 20 periods in 0.2 ms.
    EXPECT_NE(r.out.find("periods 20,"), std::string::npos) << r.out;
    EXPECT_NE(Run("simulate --filter --no-filter").exitCode, 0);
}

TEST_F(SimulateCli, LockedLoopSummaryShowsTheControlVoltageOffset) {
    Set("order=2 filter=active-pi");
    const CliResult r = Run("simulate --time 0.01");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 2 pi 2000 / 130000 = 0.0967 V above the centre of 2.5 V.
    EXPECT_NE(r.out.find("mean over the last 102 periods: Ud 2.5 V, Uf 2.5966"), std::string::npos)
        << r.out;
}

struct RefusalCase {
    const char* name;
    const char* set;      // assignments before the run, or ""
    const char* options;  // options of simulate
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class SimulateRefusal : public SimulateCli, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SimulateRefusal, ExitsWithTheMessage) {
    const RefusalCase& c = GetParam();
    if (*c.set)
        Set(c.set);
    const CliResult r = Run(std::string("simulate ") + c.options + " --csv out.csv");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.csv")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimulateRefusal,
    ::testing::Values(
        RefusalCase{"TZero", "", "--time 0", "Illegal Entry: T must be > 0"},
        RefusalCase{"TText", "", "--time abc", "Format error: Invalid floating format in T (s)"},
        RefusalCase{"Phase", "Simuldphi=200", "", "Illegal Entry: dphi must be in range -180..180"},
        RefusalCase{"NSamp", "SimulnSamp=3", "", "nSamp must be in range 4..64"},
        RefusalCase{"Sum", "LDPLLf0=1000 Simuldf=-1000", "", "Sum f0 + df must be > 0"},
        RefusalCase{"AdpllM", "category=ADPLL M=0", "", "M must be positive"},
        RefusalCase{"Huge", "SimulnSamp=64", "--time 100 --no-filter", "T = 100 s needs"},
        RefusalCase{"SizeBeyondCounting", "", "--time 1e38",
                    "Illegal Entry: The simulated time T = 1E38 s needs more memory than can be "
                    "counted; a run may use at most 2 GiB"},
        // The largest K0 the configuration accepts is still far too fast for the loop.
        RefusalCase{"OscillatorFasterThanTheLoop", "K0=1e15", "--time 0.001",
                    "Illegal Entry: The oscillator can reach 3.18E14 Hz, 1.56E9 half-turns per "
                    "sample, and a run may make at most 1E4"},
        RefusalCase{"ControlFarAboveTheSupply", "USupP=2e9 VCOSatP=1.5e9 VCOSatN=1e9",
                    "--time 0.001", "5.07E7 half-turns per sample"},
        // A value the configuration refuses is named as the other commands name it.
        RefusalCase{"ConfigurationRule", "K0=1e16", "--time 0.001",
                    "Illegal entry: K0 must be in range 1e-15..1e15 (K0 = 1e16) in PARAMS.TXT"},
        RefusalCase{"SupplyFarBelow", "USupN=-1e38 detector=JK category=DPLL", "--time 0.001",
                    "USupMid = -5E37 V"},
        RefusalCase{"PrescalerTooFast", "oscillator=VCO+scaler N=100 K0=1e12", "--time 0.001",
                    "(N * f0 = 1E7 Hz, K0 = 1E12"},
        RefusalCase{"NoiseSnrTooLow", "SimulSNR=-450", "--noise --time 0.001",
                    "Illegal Entry: SNR must be in range -360..380 dB"},
        RefusalCase{"NoiseSnrTooHigh", "SimulSNR=1e30", "--noise --time 0.001",
                    "SNR must be in range -360..380 dB"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// Without noise the SNR is neither used nor checked.
TEST_F(SimulateCli, SnrOutsideItsRangeIsFineWithoutNoise) {
    Set("SimulSNR=-450");
    const CliResult r = Run("simulate --time 0.001");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A time constant so large that the filter no longer holds finite numbers: the run fails with
// a message naming the constants, prints no summary and writes no CSV. The value is written
// into the file directly, as any editor could.
TEST_F(SimulateCli, RunWhoseRecordsAreNotFiniteFailsAndShowsNoNumbers) {
    struct Case {
        const char* config;
        int line;  // of PARAMS.TXT: 23 + slot
        const char* value;
    };
    for (const Case& c : {Case{"category=LPLL", 23 + 25, "1e38"},  // Tau1
                          Case{"category=DPLL", 23 + 25, "1e38"}}) {
        SCOPED_TRACE(std::string(c.config) + " line " + std::to_string(c.line));
        ASSERT_EQ(Run("init --force").exitCode, 0);
        Set(c.config);
        std::string text = ReadFile(Path("PARAMS.TXT"));
        std::size_t start = 0;
        for (int l = 1; l < c.line; ++l) {
            start = text.find("\r\n", start) + 2;
        }
        text.replace(start, text.find("\r\n", start) - start, c.value);
        WriteFile("PARAMS.TXT", text);
        const CliResult r = Run("simulate --time 0.001 --csv out.csv");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("Tau1"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("min"), std::string::npos) << r.out;
        for (const char* word : {"nan", "NAN", "inf", "INF"}) {
            EXPECT_EQ((r.out + r.err).find(word), std::string::npos) << r.out << r.err;
        }
        EXPECT_FALSE(std::filesystem::exists(Path("out.csv")));
    }
}

// SIGINT or SIGTERM during a long run: the run stops, "simulate: cancelled" on stderr, exit 130
// and no CSV. The CLI runs as a child process of its own so that the signal reaches it alone;
// the signal goes once the CLI has its handlers, that is once the run is under way.
TEST_F(SimulateCli, SignalDuringTheRunCancelsItCleanly) {
    // Some 2e9 ADPLL events: seconds of work.
    Set("category=ADPLL M=90000");
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const auto errFile = Path("err.txt");
        const SignalledRun run =
            RunAndSignal(dir_, errFile, {"simulate", "--time", "0.2", "--csv", "out.csv"}, signal);
        ASSERT_TRUE(run.caught || run.endedEarly) << "the CLI never caught SIGINT and SIGTERM";
        ASSERT_FALSE(run.endedEarly) << "the run ended before the signal: " << ReadFile(errFile);
        const int status = run.status;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_NE(ReadFile(errFile).find("simulate: cancelled"), std::string::npos)
            << ReadFile(errFile);
        EXPECT_FALSE(std::filesystem::exists(Path("out.csv")));
        EXPECT_EQ(ReadFile(Path("out.txt")), "");
    }
}

TEST_F(SimulateCli, SamplingRatioWarningIsPrintedAndTheRunGoesOn) {
    Set("Tau2=1e-7");
    const CliResult r = Run("simulate --time 0.0005");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("WARNING: For the specified values of Tau1 and Tau2 the ratio of\n"
                         "sampling frequency to center frequency should be chosen larger.\n"
                         "This ratio should be larger than 32\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("records"), std::string::npos);
}

TEST_F(SimulateCli, NoisyRunsOfFreshProcessesAreIdentical) {
    ASSERT_EQ(Run("simulate --noise --time 0.0003 --csv a.csv").exitCode, 0);
    ASSERT_EQ(Run("simulate --noise --time 0.0003 --csv b.csv").exitCode, 0);
    ASSERT_EQ(Run("simulate --time 0.0003 --csv clean.csv").exitCode, 0);
    EXPECT_EQ(ReadFile(Path("a.csv")), ReadFile(Path("b.csv")));
    EXPECT_NE(ReadFile(Path("a.csv")), ReadFile(Path("clean.csv")));
}

TEST_F(SimulateCli, AdpllRunAndProtocol) {
    Set("category=ADPLL adpll-detector=JK");
    const CliResult r = Run("simulate --protocol --time 0.001 --csv out.csv");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("periods 102, steps 102, records 103"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ADPLL Simulation\n"), std::string::npos);
    EXPECT_NE(r.out.find("PD = JK-Flipflop\n"), std::string::npos);
    EXPECT_NE(r.out.find("LF = K-Counter\nOSC = I/D-Counter\n"), std::string::npos);
    EXPECT_NE(r.out.find("Center frequency = 100000 Hz\n"), std::string::npos);
    EXPECT_NE(r.out.find("No noise added"), std::string::npos);
    const auto lines = CsvLines("out.csv");
    ASSERT_EQ(lines.size(), 104u);
    EXPECT_EQ(lines[0], "t_s,Theta_E_deg,delta_f2_Hz");
    EXPECT_EQ(lines[1], "0,0,0");
}

TEST_F(SimulateCli, RunShorterThanOnePeriodIsAnEmptyResult) {
    const CliResult r = Run("simulate --time 0.000001 --csv out.csv");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("periods 0, steps 0, records 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("shorter than one reference period"), std::string::npos);
    EXPECT_EQ(CsvLines("out.csv").size(), 2u);
}

// --linear adds the loop's linear-theory curve as a fourth column and leaves the other three
// as a run without it writes them. The curve ends where loop theory puts the settled loop: for
// a frequency step df the oscillator runs df faster, so Uf = USupMid + 2 pi n df / K0 (the
// closed loop's H(0) = 1), and after a phase step it returns to USupMid.
struct LinearColumnCase {
    const char* name;
    const char* set;
    const char* options;
    const char* header;
    double firstValue;  // at t = 0: the loop at rest (NaN: not checked, see below)
    double finalValue;  // where the curve settles
    double tolerance;
};

void PrintTo(const LinearColumnCase& c, std::ostream* os) {
    *os << c.name;
}

class SimulateLinear : public SimulateCli,
                       public ::testing::WithParamInterface<LinearColumnCase> {};

std::vector<double> CsvRow(const std::string& line) {
    std::vector<double> v;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        v.push_back(std::stod(cell));
    return v;
}

TEST_P(SimulateLinear, AddsTheTheoryColumnAndKeepsTheOthers) {
    const LinearColumnCase& c = GetParam();
    if (*c.set)
        Set(c.set);
    const CliResult plain = Run(std::string("simulate ") + c.options + " --csv plain.csv");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const CliResult lin = Run(std::string("simulate ") + c.options + " --csv lin.csv --linear");
    ASSERT_EQ(lin.exitCode, 0) << lin.err;
    EXPECT_EQ(lin.out, plain.out);  // the summary does not change
    const auto a = CsvLines("plain.csv");
    const auto b = CsvLines("lin.csv");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 10u);
    EXPECT_EQ(b[0], a[0] + "," + c.header);
    for (std::size_t i = 1; i < a.size(); ++i) {
        ASSERT_EQ(b[i].substr(0, a[i].size() + 1), a[i] + ",") << "record " << i;
        ASSERT_EQ(std::count(b[i].begin(), b[i].end(), ','), 3) << b[i];
    }
    const std::vector<double> first = CsvRow(b[1]);
    const std::vector<double> last = CsvRow(b.back());
    if (!std::isnan(c.firstValue)) {
        EXPECT_NEAR(first[3], c.firstValue, c.tolerance);
    }
    EXPECT_NEAR(last[3], c.finalValue, c.tolerance);
    // A curve that moves: somewhere between it stands away from both ends.
    double farthest = 0.0;
    for (std::size_t i = 1; i < b.size(); ++i)
        farthest = std::max(farthest, std::fabs(CsvRow(b[i])[3] - c.finalValue));
    EXPECT_GT(farthest, 10.0 * c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimulateLinear,
    ::testing::Values(
        // 2 pi 2000 / 130000 = 0.096664 V above the centre of 2.5 V.
        LinearColumnCase{"FrequencyStepSettlesOnTheVcoLaw", "order=2 filter=active-pi",
                         "--time 0.01", "Uf_linear_V", 2.5, 2.5 + 0.0966644, 2e-4},
        // The phase step's curve jumps at t = 0 (the active PI's zero gives H an impulse
        // response that starts at 2 zeta wn), so only its end is checked.
        LinearColumnCase{"PhaseStepReturnsToTheCentre", "order=2 filter=active-pi",
                         "--time 0.01 --phi-step", "Uf_linear_V", std::nan(""), 2.5, 2e-4},
        // The ADPLL's DCO ends the frequency step df above f0.
        LinearColumnCase{"AdpllFollowsTheStepInHertz", "category=ADPLL adpll-detector=JK",
                         "--time 0.01 --f-step", "delta_f2_linear_Hz", 0.0, 2000.0, 2.0}),
    [](const ::testing::TestParamInfo<LinearColumnCase>& i) { return std::string(i.param.name); });

TEST_F(SimulateCli, LinearWithoutCsvIsRefused) {
    for (const char* options : {"--linear", "--linear --json", "--linear --protocol"}) {
        SCOPED_TRACE(options);
        const CliResult r = Run(std::string("simulate ") + options);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("--linear: adds the linear-theory column to the CSV, so it needs "
                             "--csv FILE"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(SimulateCli, LinearColumnWithJson) {
    const CliResult r = Run("simulate --time 0.001 --json --csv lin.csv --linear");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"figures\""), std::string::npos) << r.out;
    const auto lines = CsvLines("lin.csv");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "t_s,Ud_V,Uf_V,Uf_linear_V");
}

// A stored T is never passed over without a word: the run takes the panel's proposal (4 / f3db)
// as the panel does when it opens, and says on stderr which T it used and that the stored one
// was not; --time runs the stored value. With --csv - the CSV is all of stdout.
TEST_F(SimulateCli, StoredTimeIsNamedWhenTheProposalIsUsed) {
    Set("SimulT=0.002");
    CliResult r = Run("simulate");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("T = 0.000986000 s,"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("T = 0.000986000 s, 4 / f3db, proposed as the simulation panel does"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the stored T = 0.002 s is not used (--time 0.002 runs it)"),
              std::string::npos)
        << r.err;
    r = Run("simulate --time 0.002");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("T = 0.002 s,"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");

    r = Run("simulate --time 0.002 --csv -");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("t_s,Ud_V,Uf_V\n", 0), 0u) << r.out.substr(0, 200);
    EXPECT_NE(r.err.find("T = 0.002 s,"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("-")));
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

// The run's phase noise beside the budget's: --spectrum writes the locked part's L(f) with the
// budget's total and sources at the same offsets, --json says the averages, the bins'
// confidence and the integrated figures of both; over the band the two agree within 10 %
// (16 samples a period: with 4 the multiplier's loop reads some 4 to 9 % high, its restoring
// force coming at the oscillator's edges).
TEST_F(SimulateCli, SpectrumOfTheRunBesideTheBudget) {
    ASSERT_EQ(Run("init").exitCode, 0);
    ASSERT_EQ(Run("set SimulnSamp=16").exitCode, 0);
    const CliResult r =
        Run("simulate --ref -110 --vco-level -100 --vco-offset 1e4 --time 1 --spectrum "
            "noise-spectrum.csv "
            "--json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = CsvLines("noise-spectrum.csv");
    ASSERT_GT(lines.size(), 100u);
    EXPECT_EQ(lines[0],
              "offset_hz,simulated_dbc_hz,budget_total_dbc_hz,budget_ref_dbc_hz,budget_vco_dbc_hz");
    const nlohmann::json j = nlohmann::json::parse(r.out);
    const nlohmann::json& pn = j.at("phase_noise");
    EXPECT_GE(pn.at("averages").get<int>(), 16);
    EXPECT_GT(pn.at("confidence_90_db").get<double>(), 0.0);
    const double sim = pn.at("phase_rms_deg").get<double>();
    const double budget = pn.at("budget_phase_rms_deg").get<double>();
    EXPECT_NEAR(sim / budget, 1.0, 0.1) << sim << " deg against " << budget;
    EXPECT_NEAR(pn.at("jitter_rms_s").get<double>() / pn.at("budget_jitter_rms_s").get<double>(),
                sim / budget, 1e-9);
}

// The sources are checked as the budget checks them, and the ADPLL takes none.
TEST_F(SimulateCli, PhaseNoiseSourcesAreCheckedAndRefusedForTheAdpll) {
    ASSERT_EQ(Run("init").exitCode, 0);
    CliResult r = Run("simulate --vco-level -100");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--vco-level and --vco-offset give the VCO together"), std::string::npos)
        << r.err;
    r = Run("simulate --ref abc");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--ref: \"abc\" is not a number"), std::string::npos) << r.err;
    // The detector's white noise is a level as the sources' are: read and bounded alike, in
    // simulate and in the batches.
    const struct {
        const char* args;
        const char* said;
    } levels[] = {
        {"simulate --detector-noise abc", "--detector-noise: \"abc\" is not a number"},
        {"simulate --detector-noise 1e400", "--detector-noise: \"1e400\" is not a number"},
        {"simulate --detector-noise 60",
         "--detector-noise: the level must lie between -250 and 50"},
        {"montecarlo --runs 2 --detector-noise -300",
         "--detector-noise: the level must lie between -250 and 50"},
    };
    for (const auto& l : levels) {
        r = Run(l.args);
        EXPECT_EQ(r.exitCode, 2) << l.args;
        EXPECT_NE(r.err.find(l.said), std::string::npos) << l.args << ": " << r.err;
    }
    ASSERT_EQ(Run("set category=ADPLL").exitCode, 0);
    r = Run("simulate --detector-noise -100");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("the ADPLL takes none"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pw::test
