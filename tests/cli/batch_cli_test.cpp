// phasewright-cli sweep and montecarlo, run as real processes: rows equal single runs of the
// same points, seeds reproduce, --jobs changes nothing, shards merge to the whole, bad input
// is refused before anything runs, and Ctrl-C keeps whole rows.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"

namespace pw::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        lines.push_back(l);
    }
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string s; std::getline(in, s, ',');) {
        f.push_back(s);
    }
    if (!line.empty() && line.back() == ',') {
        f.push_back("");
    }
    return f;
}

class BatchCli : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_EQ(Run("init").exitCode, 0);
    }
};

TEST_F(BatchCli, SweepRowsEqualTheRunsOfEachPointAlone) {
    const CliResult grid = Run("sweep df=50:350:4 --measure freq-error,locked --time 0.01");
    ASSERT_EQ(grid.exitCode, 0) << grid.err;
    const std::vector<std::string> rows = Lines(grid.out);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "index,point,run,seed,df,final_frequency_error_hz,locked,status");
    const char* values[] = {"50", "150", "250", "350"};
    std::set<std::string> errors;
    for (int i = 0; i < 4; ++i) {
        const std::vector<std::string> f = Fields(rows[i + 1]);
        ASSERT_EQ(f.size(), 8u) << rows[i + 1];
        EXPECT_EQ(f[0], std::to_string(i));
        EXPECT_EQ(f[4], values[i]);
        EXPECT_EQ(f[7], "ok");
        errors.insert(f[5]);
        // The same point as a grid of one.
        const std::string v = values[i];
        const CliResult one =
            Run("sweep df=" + v + ":" + v + ":1 --measure freq-error,locked --time 0.01");
        ASSERT_EQ(one.exitCode, 0) << one.err;
        ASSERT_EQ(Lines(one.out).size(), 2u);
        // Run and seed as a run of index 0; key, measures and status as the grid's row.
        const std::vector<std::string> o = Fields(Lines(one.out)[1]);
        EXPECT_EQ(std::vector<std::string>(o.begin() + 4, o.end()),
                  std::vector<std::string>(f.begin() + 4, f.end()))
            << v;
        // The same point stored with `set`, then swept over a key the frequency step ignores.
        ASSERT_EQ(Run("set Simuldf=" + v).exitCode, 0);
        const CliResult stored =
            Run("sweep dphi=0:0:1 --f-step --measure freq-error,locked "
                "--time 0.01");
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        const std::vector<std::string> s = Fields(Lines(stored.out).at(1));
        EXPECT_EQ(s[5], f[5]) << v;
    }
    // The points differ: the key reached the runs.
    EXPECT_EQ(errors.size(), 4u);
}

TEST_F(BatchCli, TwoKeysMakeTheFirstTheOuterAxis) {
    const CliResult r =
        Run("sweep df=100:200:2 SNR=1:100:3:log --noise --measure freq-error "
            "--time 0.005");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> rows = Lines(r.out);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "index,point,run,seed,df,SNR,final_frequency_error_hz,status");
    const char* want[][2] = {{"100", "1"}, {"100", "10"}, {"100", "100"},
                             {"200", "1"}, {"200", "10"}, {"200", "100"}};
    for (int i = 0; i < 6; ++i) {
        const std::vector<std::string> f = Fields(rows[i + 1]);
        EXPECT_EQ(f[4], want[i][0]);
        EXPECT_EQ(f[5], want[i][1]);
    }
}

TEST_F(BatchCli, MonteCarloIsReproducibleFromItsSeedWhateverTheJobs) {
    const std::string args = "montecarlo --runs 6 --measure freq-error --time 0.005 --seed 9";
    const CliResult a = Run(args + " --jobs 1");
    const CliResult b = Run(args + " --jobs 4");
    const CliResult c = Run(args);
    const CliResult other = Run("montecarlo --runs 6 --measure freq-error --time 0.005 --seed 10");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(Lines(a.out).size(), 7u);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.out, c.out);
    EXPECT_NE(a.out, other.out);
    // Each run has a seed of its own, and the noise makes them end differently.
    std::set<std::string> seeds, errors;
    for (std::size_t i = 1; i < Lines(a.out).size(); ++i) {
        const std::vector<std::string> f = Fields(Lines(a.out)[i]);
        seeds.insert(f[3]);
        errors.insert(f[4]);
    }
    EXPECT_EQ(seeds.size(), 6u);
    EXPECT_GT(errors.size(), 3u);
    // The summary is the same whatever the jobs, and holds the hand-checkable count.
    ASSERT_EQ(Run(args + " --jobs 1 --summary s1.csv").exitCode, 0);
    ASSERT_EQ(Run(args + " --jobs 3 --summary s3.csv").exitCode, 0);
    EXPECT_EQ(ReadFile(Path("s1.csv")), ReadFile(Path("s3.csv")));
    const std::vector<std::string> s = Lines(ReadFile(Path("s1.csv")));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0],
              "point,runs,failed,final_frequency_error_hz_count,final_frequency_error_hz_mean,"
              "final_frequency_error_hz_sd,final_frequency_error_hz_p5,"
              "final_frequency_error_hz_p50,final_frequency_error_hz_p95");
    EXPECT_EQ(Fields(s[1])[1], "6");
}

// A summary that cannot be written is refused before anything runs, in the system's words, and
// whatever stood at the path stays.
TEST_F(BatchCli, ASummaryThatCannotBeWrittenIsRefusedBeforeAnyRun) {
    std::filesystem::create_directory(Path("folder"));
    WriteFile("kept.csv", "kept\n");
    std::filesystem::permissions(Path("kept.csv"), std::filesystem::perms::owner_read);
    std::filesystem::create_symlink("PARAMS.TXT", Path("params-link"));
    const std::string params = ReadFile(Path("PARAMS.TXT"));
    const struct {
        const char* target;
        const char* reason;
    } cases[] = {
        {"no-such-folder/s.csv", "No such file or directory"},
        {"folder", "is a folder"},
        {"kept.csv", "Permission denied"},
        {"PARAMS.TXT", "is the parameter file"},
        {"params-link", "is the parameter file"},
        {"./PARAMS.TXT", "is the parameter file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const CliResult r =
            Run(std::string("sweep df=100:200:2 --time 0.002 --jobs 1 --summary ") + c.target);
        EXPECT_EQ(r.exitCode, 2);
        const std::string said = std::string("sweep: --summary ") + c.target + ": " + c.reason;
        EXPECT_EQ(r.err.substr(0, said.size()), said) << r.err;
        EXPECT_NE(r.err.find("; nothing was run\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
    EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));
    EXPECT_EQ(ReadFile(Path("kept.csv")), "kept\n");
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), params);
    // A full device shows only when written: after the rows, with the system's reason.
    const CliResult full = Run("sweep df=100:200:2 --time 0.002 --jobs 1 --summary /dev/full");
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_EQ(full.err, "sweep: --summary /dev/full: cannot be written: No space left on device\n");
    EXPECT_EQ(Lines(full.out).size(), 3u) << full.out;
}

// With no parameter file the batch runs the defaults; a summary named as that file would become
// the file the program reads at its next start, and is refused like the file itself.
TEST_F(BatchCli, ASummaryWhereTheMissingParameterFileBelongsIsRefused) {
    std::filesystem::remove(Path("PARAMS.TXT"));
    const CliResult r = Run("sweep df=100:200:2 --time 0.002 --jobs 1 --summary PARAMS.TXT");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("sweep: --summary PARAMS.TXT: is the parameter file"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("PARAMS.TXT")));
}

TEST_F(BatchCli, ShardsMergeToTheWholeBatch) {
    const std::string args = "sweep df=0:300:4 --runs 2 --noise --measure freq-error --time 0.004";
    const CliResult whole = Run(args);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    std::vector<std::string> merged;
    for (int k = 1; k <= 3; ++k) {
        const CliResult part = Run(args + " --shard " + std::to_string(k) + "/3");
        ASSERT_EQ(part.exitCode, 0) << part.err;
        const std::vector<std::string> l = Lines(part.out);
        ASSERT_EQ(l[0], Lines(whole.out)[0]);
        merged.insert(merged.end(), l.begin() + 1, l.end());
    }
    std::sort(merged.begin(), merged.end(), [](const std::string& x, const std::string& y) {
        return std::stoul(Fields(x)[0]) < std::stoul(Fields(y)[0]);
    });
    std::vector<std::string> want = Lines(whole.out);
    want.erase(want.begin());
    EXPECT_EQ(merged, want);
    EXPECT_EQ(want.size(), 8u);
}

// The rows and the summary as JSON: snake_case keys with the unit, the grid's values as
// numbers, slips whole numbers, locked true or false, null beside a "_reason" for a figure a
// run did not measure, and the layout WriteJson gives a whole value.
TEST_F(BatchCli, JsonHoldsTheRowsAndTheSummaryWithNullsForWhatWasNotMeasured) {
    const CliResult r = Run("montecarlo --runs 3 --time 0.004 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(j.dump(2) + "\n", r.out);
    ASSERT_EQ(j["rows"].size(), 3u);
    EXPECT_EQ(j["rows"][2]["index"], 2);
    const nlohmann::ordered_json& row = j["rows"][0];
    EXPECT_TRUE(row["final_frequency_error_hz"].is_number_float());
    EXPECT_TRUE(row["cycle_slips"].is_number_integer());
    EXPECT_TRUE(row["locked"].is_boolean());
    EXPECT_TRUE(row["seed"].is_number_integer());
    EXPECT_EQ(row["status"], "ok");
    for (const char* m : {"lock_time_s", "phase_error_rms_deg"}) {
        ASSERT_TRUE(row.contains(m)) << m;
        if (row[m].is_null()) {
            EXPECT_TRUE(row[std::string(m) + "_reason"].is_string()) << m;
        } else {
            EXPECT_TRUE(row[m].is_number()) << m;
        }
    }
    ASSERT_EQ(j["summary"].size(), 1u);
    EXPECT_EQ(j["summary"][0]["runs"], 3);
    EXPECT_EQ(j["summary"][0]["locked"]["count"], 3);
    EXPECT_EQ(j["cancelled"], false);
    EXPECT_EQ(r.out.find("nan"), std::string::npos);

    // Every key of a sweep's rows and summary is snake_case, its grid values numbers.
    const CliResult s =
        Run("sweep Kd=0.5:2:2 --runs 2 --noise --time 0.002 --measure phase-rms,lock-time --json");
    ASSERT_EQ(s.exitCode, 0) << s.err;
    const nlohmann::ordered_json k = nlohmann::ordered_json::parse(s.out);
    EXPECT_EQ(k.dump(2) + "\n", s.out);
    ASSERT_EQ(k["rows"].size(), 4u);
    EXPECT_EQ(k["rows"][3]["Kd"], 2.0);
    EXPECT_EQ(k["summary"][1]["Kd"], 2.0);
    const std::function<void(const nlohmann::ordered_json&)> snake =
        [&](const nlohmann::ordered_json& v) {
            if (v.is_array()) {
                for (const auto& e : v) {
                    snake(e);
                }
            } else if (v.is_object()) {
                for (const auto& [key, value] : v.items()) {
                    EXPECT_TRUE(key == "Kd" ||
                                key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") ==
                                    std::string::npos)
                        << key;
                    snake(value);
                }
            }
        };
    snake(k);
    // No rows (an empty shard) is an empty array, still one JSON value.
    const CliResult none = Run("montecarlo --runs 2 --shard 3/3 --time 0.002 --json");
    ASSERT_EQ(none.exitCode, 0) << none.err;
    const nlohmann::ordered_json n = nlohmann::ordered_json::parse(none.out);
    EXPECT_EQ(n.dump(2) + "\n", none.out);
    EXPECT_TRUE(n["rows"].empty());
    EXPECT_TRUE(n["summary"].empty());
}

// The rows as a plain CSV reader takes them (csv.reader, numpy.genfromtxt with names=True):
// one header row, then the same number of fields in every row, numbers or empty, and the
// status as the last column of each.
TEST_F(BatchCli, RowsAreOneHeaderThenNumbersWithTheStatusLast) {
    const CliResult r = Run("sweep Kd=0.5:2:2 SNR=10:30:2 --noise --runs 2 --time 0.002");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> rows = Lines(r.out);
    ASSERT_EQ(rows.size(), 9u);
    const std::vector<std::string> header = Fields(rows[0]);
    EXPECT_EQ(rows[0],
              "index,point,run,seed,Kd,SNR,lock_time_s,cycle_slips,final_frequency_error_hz,"
              "phase_error_rms_deg,locked,status");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> f = Fields(rows[i]);
        ASSERT_EQ(f.size(), header.size()) << rows[i];
        for (std::size_t c = 0; c + 1 < f.size(); ++c) {
            if (f[c].empty()) {
                continue;  // a figure the run did not measure
            }
            std::size_t used = 0;
            EXPECT_NO_THROW((void)std::stod(f[c], &used)) << header[c] << " " << rows[i];
            EXPECT_EQ(used, f[c].size()) << header[c] << " " << rows[i];
        }
        EXPECT_TRUE(f.back() == "ok" || f.back() == "failed") << rows[i];
        EXPECT_TRUE(f[10] == "0" || f[10] == "1") << rows[i];
    }
}

// Shards run apart, summarised by `summary` from their rows in any order: the whole batch's
// --summary byte for byte, and its --json summary too.
TEST_F(BatchCli, TheSummaryOfTheShardsRowsIsTheWholeBatchsSummary) {
    const std::string args = "sweep Kd=0.5:2:3 SNR=10:30:2 --noise --runs 3 --time 0.003";
    const CliResult whole = Run(args + " --summary whole.csv");
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    for (int k = 1; k <= 3; ++k) {
        const std::string shard = std::to_string(k) + "/3";
        const CliResult part = Run(args + " --jobs 2 --shard " + shard);
        ASSERT_EQ(part.exitCode, 0) << part.err;
        WriteFile("shard" + std::to_string(k) + ".csv", part.out);
    }
    const CliResult merged = Run("summary shard3.csv shard1.csv shard2.csv");
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(merged.out, ReadFile(Path("whole.csv")));
    EXPECT_EQ(Lines(merged.out).size(), 7u);
    // The shards printed one after another into one stream.
    WriteFile("joined.csv", ReadFile(Path("shard2.csv")) + ReadFile(Path("shard1.csv")) +
                                ReadFile(Path("shard3.csv")));
    const CliResult joined = Run("summary - < joined.csv");
    EXPECT_EQ(joined.out, ReadFile(Path("whole.csv"))) << joined.err;

    const CliResult wholeJson = Run(args + " --json");
    const CliResult mergedJson = Run("summary shard1.csv shard2.csv shard3.csv --json");
    ASSERT_EQ(mergedJson.exitCode, 0) << mergedJson.err;
    const nlohmann::ordered_json w = nlohmann::ordered_json::parse(wholeJson.out);
    const nlohmann::ordered_json m = nlohmann::ordered_json::parse(mergedJson.out);
    EXPECT_EQ(m["summary"], w["summary"]);
    EXPECT_EQ(m["runs"], 18);

    // A shard missing or given twice is named, and nothing is printed.
    const CliResult missing = Run("summary shard1.csv shard3.csv");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "summary: 6 of the runs 0..17 are missing: index 1, 4, 7, 10, 13, 16\n");
    const CliResult twice = Run("summary shard1.csv shard2.csv shard3.csv shard2.csv");
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_EQ(twice.out, "");
    EXPECT_NE(twice.err.find("index 1, 4, 7, 10, 13, 16 are given twice"), std::string::npos)
        << twice.err;
    const CliResult other = Run("summary shard1.csv whole.csv");
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_NE(other.err.find("whole.csv: the header"), std::string::npos) << other.err;
    const CliResult unread = Run("summary shard1.csv nothing.csv");
    EXPECT_EQ(unread.exitCode, 2);
    EXPECT_EQ(unread.err, "summary: nothing.csv: cannot be read\n");
}

// --lock-band and --lock-tol reach every run as simulate's do: each row's figures are those of
// `simulate` on that point with the same options, and --lock-tol adds the frequency lock time.
TEST_F(BatchCli, LockBandAndToleranceReachEveryRunAsSimulateTakesThem) {
    const CliResult grid =
        Run("sweep df=1000:3000:3 --time 0.005 --lock-band 30 --lock-tol 20 "
            "--measure lock-time,locked,freq-lock-time");
    ASSERT_EQ(grid.exitCode, 0) << grid.err;
    const std::vector<std::string> rows = Lines(grid.out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "index,point,run,seed,df,lock_time_s,locked,frequency_lock_time_s,status");
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::string> f = Fields(rows[i + 1]);
        ASSERT_EQ(f.size(), 9u);
        ASSERT_EQ(Run("set Simuldf=" + f[4]).exitCode, 0);
        const CliResult one =
            Run("simulate --f-step --time 0.005 --lock-band 30 --lock-tol 20 --json");
        ASSERT_EQ(one.exitCode, 0) << one.err;
        const nlohmann::json m = nlohmann::json::parse(one.out)["measures"];
        EXPECT_EQ(m["lock_band_deg"], 30.0);
        EXPECT_EQ(m["lock_tolerance_hz"], 20.0);
        EXPECT_NEAR(std::stod(f[5]), m["lock_time_s"].get<double>(), 1e-12) << f[4];
        EXPECT_NEAR(std::stod(f[7]), m["frequency_lock_time_s"].get<double>(), 1e-12) << f[4];
        EXPECT_EQ(f[6], m["locked"].get<bool>() ? "1" : "0");
    }
    // Without --measure, --lock-tol adds its measure to the default ones.
    const CliResult defaults = Run("montecarlo --runs 2 --time 0.002 --lock-tol 50");
    ASSERT_EQ(defaults.exitCode, 0) << defaults.err;
    EXPECT_NE(Lines(defaults.out).at(0).find(",locked,frequency_lock_time_s,status"),
              std::string::npos)
        << defaults.out;
}

// --csv FILE takes the rows that stdout would hold, byte for byte, and leaves stdout empty;
// --csv - is stdout itself.
TEST_F(BatchCli, CsvFileHoldsTheRowsStdoutWouldHold) {
    const CliResult plain = Run("sweep df=100:300:3 --measure freq-error,locked --time 0.002");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const CliResult file =
        Run("sweep df=100:300:3 --measure freq-error,locked --time 0.002 --csv rows.csv");
    ASSERT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(file.out, "");
    EXPECT_EQ(ReadFile(Path("rows.csv")), plain.out);
    const CliResult dash =
        Run("sweep df=100:300:3 --measure freq-error,locked --time 0.002 --csv -");
    ASSERT_EQ(dash.exitCode, 0) << dash.err;
    EXPECT_EQ(dash.out, plain.out);
    const CliResult mc = Run("montecarlo --runs 3 --time 0.002 --csv mc.csv --summary s.csv");
    ASSERT_EQ(mc.exitCode, 0) << mc.err;
    EXPECT_EQ(mc.out, "");
    EXPECT_EQ(Lines(ReadFile(Path("mc.csv"))).size(), 4u);
    EXPECT_EQ(Lines(ReadFile(Path("s.csv"))).size(), 2u);
}

struct BadCase {
    const char* name;
    const char* args;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchCliBadInput : public BatchCli, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BatchCliBadInput, IsRefusedWithAMessageAndRunsNothing) {
    const CliResult r = Run(GetParam().args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Args, BatchCliBadInput,
    ::testing::Values(
        BadCase{"AxisWithoutCount", "sweep df=0:1", "FROM:TO:COUNT"},
        BadCase{"UnknownKey", "sweep Nonsense=0:1:2", "unknown key"},
        BadCase{"LetterFrom", "sweep df=abc:1:2", "not a finite number"},
        BadCase{"NaNFrom", "sweep df=nan:1:2", "not a finite number"},
        BadCase{"OverflowTo", "sweep df=0:1e999:2", "not a finite number"},
        BadCase{"ZeroCount", "sweep df=0:1:0", "whole number from 1 to 100000"},
        BadCase{"LogBelowZero", "sweep df=-5:5:3:log", "above 0"},
        BadCase{"ThreeKeys", "sweep df=0:1:2 SNR=1:2:2 Kd=1:2:2", "at most 2 keys"},
        BadCase{"KeyTwice", "sweep df=0:1:2 df=3:4:2", "given twice"},
        BadCase{"UnknownMeasure", "sweep df=0:1:2 --measure lock", "unknown measure \"lock\""},
        BadCase{"ShardPastCount", "sweep df=0:1:2 --shard 3/2", "K/N"},
        BadCase{"ShardNotANumber", "sweep df=0:1:2 --shard x", "K/N"},
        BadCase{"NegativeJobs", "sweep df=0:1:2 --jobs -1", "--jobs"},
        BadCase{"ZeroRuns", "sweep df=0:1:2 --runs 0", "--runs"},
        BadCase{"SeedWithExponent", "sweep df=0:1:2 --seed 1e3", "--seed"},
        BadCase{"TooManyPoints", "sweep df=0:1:100000 SNR=1:2:100", "at most 1000000"},
        BadCase{"LineBreakInAxis", "sweep 'df=0:1\n:2'", "df"},
        BadCase{"MonteCarloRunsLetters", "montecarlo --runs abc", "--runs"},
        BadCase{"MonteCarloRunsOverflow", "montecarlo --runs 99999999999999999999999", "--runs"},
        BadCase{"RefusedPoint", "sweep nSamp=0:8:3", "point 0 (nSamp=0) is refused"},
        BadCase{"TimeLetters", "sweep SNR=1:100:2 --noise --time junk",
                "--time: Invalid floating format"},
        BadCase{"RefusedSnr", "sweep SNR=1:1000:2 --noise",
                "point 1 (SNR=1000) is refused: Illegal Entry: SNR"},
        BadCase{"JobsPastTheMemory", "sweep Kd=0.5:2:2 --time 250 --jobs 8",
                "a batch may hold at most 2 GiB; --jobs "},
        BadCase{"SummaryTotalLetters", "summary a.csv --total x", "--total"},
        BadCase{"SimulateNegativeSeed", "simulate --seed -3", "--seed"},
        BadCase{"SimulateSeedOverflow", "simulate --seed 4294967296", "--seed"},
        BadCase{"SimulateEmptySeed", "simulate --seed ''", "--seed"},
        BadCase{"LockBandPastHalfATurn", "sweep df=0:1:2 --lock-band 200", "--lock-band"},
        BadCase{"LockBandEmpty", "montecarlo --runs 2 --lock-band ''", "--lock-band"},
        BadCase{"LockTolZero", "sweep df=0:1:2 --lock-tol 0", "--lock-tol"},
        BadCase{"LockTolLetters", "simulate --lock-tol fast", "--lock-tol"},
        BadCase{"FreqLockTimeWithoutTol", "sweep df=0:1:2 --measure freq-lock-time",
                "needs --lock-tol"},
        BadCase{"CsvEmpty", "sweep df=0:1:2 --csv ''", "--csv: an empty value"},
        BadCase{"CsvEquals", "montecarlo --runs 2 --csv=", "--csv: an empty value"},
        BadCase{"SimulateCsvEmpty", "simulate --csv ''", "--csv: an empty value"},
        BadCase{"BodeCsvEquals", "bode --csv=", "--csv: an empty value"},
        BadCase{"CsvOverTheParameterFile", "sweep df=0:1:2 --csv PARAMS.TXT",
                "is the parameter file"},
        BadCase{"CsvAndSummaryOneFile", "sweep df=0:1:2 --csv a.csv --summary a.csv",
                "the same file"},
        BadCase{"CsvWithJson", "sweep df=0:1:2 --csv a.csv --json", "excludes"}),
    ::testing::PrintToStringParamName());

TEST_F(BatchCli, SimulateSeedSetsTheGeneratorsStartState) {
    const CliResult fresh = Run("simulate --noise --time 0.005 --csv a.csv");
    const CliResult one = Run("simulate --noise --time 0.005 --seed 1 --csv b.csv");
    const CliResult two = Run("simulate --noise --time 0.005 --seed 2 --csv c.csv");
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    ASSERT_EQ(two.exitCode, 0) << two.err;
    EXPECT_EQ(fresh.out, one.out);
    EXPECT_EQ(ReadFile(Path("a.csv")), ReadFile(Path("b.csv")));
    EXPECT_NE(ReadFile(Path("a.csv")), ReadFile(Path("c.csv")));
}

// Ctrl-C during a long batch: exit 130, the rows finished so far are whole and numbered from 0.
TEST_F(BatchCli, InterruptKeepsTheWholeRowsFinishedSoFar) {
    const auto outFile = Path("rows.csv");
    const auto errFile = Path("err.txt");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(dir_.c_str()) != 0)
            ::_exit(99);
        std::FILE* out = std::freopen(outFile.c_str(), "w", stdout);
        std::FILE* err = std::freopen(errFile.c_str(), "w", stderr);
        if (!out || !err)
            ::_exit(99);
        ::execl(PW_CLI_PATH, PW_CLI_PATH, "montecarlo", "--runs", "200000", "--jobs", "2", "--time",
                "0.01", static_cast<char*>(nullptr));
        ::_exit(98);
    }
    // Waits for two rows (a guard against a hang, not a measure of speed).
    for (int i = 0; i < 6000 && Lines(ReadFile(outFile)).size() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(ReadFile(errFile).find("montecarlo: cancelled after"), std::string::npos)
        << ReadFile(errFile);
    const std::string text = ReadFile(outFile);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> rows = Lines(text);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_LT(rows.size(), 200001u);
    const std::size_t columns = Fields(rows[0]).size();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> f = Fields(rows[i]);
        ASSERT_EQ(f.size(), columns) << rows[i];
        EXPECT_EQ(f[0], std::to_string(i - 1));
        EXPECT_EQ(f.back(), "ok");
    }
}

}  // namespace
}  // namespace pw::test
