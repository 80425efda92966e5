// What the commands write never takes the place of the parameter file, and a write that fails
// (standard output on a full disk) never ends in success.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "CaseNames.h"
#include "cli/CliRunner.h"
#include "core/design/RecordKeys.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamsLock.h"

namespace pw::test {
namespace {

struct OverwriteCase {
    const char* name;
    const char* args;     // run after init of PARAMS.TXT (and of a.TXT, linked as l.TXT)
    const char* message;  // what the refusal says
};

void PrintTo(const OverwriteCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputOverParamsTest : public CliTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OutputOverParamsTest, IsRefusedAndTheFileStaysAsItWas) {
    const OverwriteCase& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    ASSERT_EQ(Run("--params a.TXT init").exitCode, 0);
    ASSERT_EQ(Run("set Kd=2").exitCode, 0);
    std::filesystem::create_directories(Path("sub"));
    std::filesystem::create_symlink("a.TXT", Path("l.TXT"));
    const std::string params = ReadFile(Path("PARAMS.TXT"));
    const std::string a = ReadFile(Path("a.TXT"));
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), params);
    EXPECT_EQ(ReadFile(Path("a.TXT")), a);
    EXPECT_EQ(Run("check").exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputOverParamsTest,
    ::testing::Values(
        OverwriteCase{"SimulateCsv", "simulate --csv PARAMS.TXT",
                      "--csv: PARAMS.TXT is the parameter file"},
        OverwriteCase{"SimulateLinearCsv", "simulate --linear --csv ./sub/../PARAMS.TXT",
                      "is the parameter file"},
        OverwriteCase{"SimulateCsvOfParamsOption", "--params a.TXT simulate --csv a.TXT",
                      "--csv: a.TXT is the parameter file"},
        OverwriteCase{"SimulateCsvThroughLink", "--params a.TXT simulate --csv l.TXT",
                      "--csv: l.TXT is the parameter file"},
        OverwriteCase{"SpiceThroughLink", "--params l.TXT components --spice a.TXT",
                      "--spice: a.TXT is the parameter file"},
        OverwriteCase{"SpiceAbsolute", "components --spice \"$PWD/PARAMS.TXT\"",
                      "is the parameter file"},
        OverwriteCase{"SpiceFolder", "components --spice sub", "--spice: sub is a folder"}),
    ::testing::PrintToStringParamName());

// Every command that prints, with its standard output on a full disk: the failure and its
// reason are told and the exit code is 2, where it used to be 0.
struct FullDiskCase {
    const char* name;
    const char* args;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
    *os << c.name;
}

class FullOutputTest : public CliTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullOutputTest, ExitsTwoWithTheSystemsReason) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const std::string cmd = "cd '" + dir_.string() + "' && '" PW_CLI_PATH "' " + GetParam().args +
                            " >/dev/full 2>'" + Path("err").string() + "'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(ReadFile(Path("err"))
                  .find("the output could not be written: No space left on "
                        "device"),
              std::string::npos)
        << ReadFile(Path("err"));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FullOutputTest,
    ::testing::Values(FullDiskCase{"BodeCsv", "bode --csv"}, FullDiskCase{"Show", "show"},
                      FullDiskCase{"Check", "check"}, FullDiskCase{"Design", "design"},
                      FullDiskCase{"Components", "components"},
                      FullDiskCase{"Simulate", "simulate"},
                      FullDiskCase{"SimulateJson", "simulate --json"},
                      FullDiskCase{"Sweep", "sweep Kd=1:2:40"},
                      FullDiskCase{"Noise", "noise --ref -140"}, FullDiskCase{"Help", "--help"},
                      FullDiskCase{"Version", "--version"}),
    ::testing::PrintToStringParamName());

TEST_F(FullOutputTest, AFullStandardErrorStillFailsTheExitCode) {
    ASSERT_EQ(Run("init").exitCode, 0);
    // set succeeds and warns that the value was shortened.
    ASSERT_EQ(Run("set Kd=1234567890123").exitCode, 0);
    const std::string cmd = "cd '" + dir_.string() +
                            "' && '" PW_CLI_PATH "' set Kd=1234567890123 2>/dev/full >/dev/null";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// Two saves at once: eight `set` processes started together, each changing its own item,
// lose none of the eight changes, round after round.
TEST_F(CliTest, ConcurrentSetsKeepEveryChange) {
    const std::pair<const char*, const char*> items[] = {
        {"Kd", "1.1"},       {"K0", "1001"},    {"Tau1", "0.0011"}, {"Tau2", "0.00011"},
        {"Simulf0", "1001"}, {"Simuldf", "11"}, {"N", "2"},         {"SimulT", "0.011"}};
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(Run("init --force").exitCode, 0);
        std::string script = "cd '" + dir_.string() + "' && { ";
        for (const auto& [key, value] : items)
            script += "'" PW_CLI_PATH "' set " + std::string(key) + "=" + value + " & ";
        script += "wait; }";
        ASSERT_EQ(std::system(script.c_str()), 0);
        const std::string shown = Run("show").out;
        for (const auto& [key, value] : items)
            EXPECT_NE(shown.find("\n" + std::string(key) + " = " + value + "\n"), std::string::npos)
                << "round " << round << ": " << key << " lost";
    }
}

TEST_F(CliTest, InitInAMissingFolderSpeaksOfNoPreviousFile) {
    const CliResult r = Run("--params nodir/x.TXT init");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("nodir/x.TXT: No such file or directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("previous file"), std::string::npos) << r.err;
}

// A path of thousands of characters is named by its start and its end, not echoed whole.
TEST_F(CliTest, AVeryLongPathIsShortenedInMessages) {
    std::string path;
    while (path.size() < 5000)
        path += "d/";
    path += "x.TXT";
    for (const char* command : {"show", "set Kd=1", "init"}) {
        const CliResult r = Run("--params '" + path + "' " + command);
        EXPECT_EQ(r.exitCode, 2) << command;
        EXPECT_LT(r.err.size(), 600u) << command << ": " << r.err;
        EXPECT_NE(r.err.find("d/d/...d/d/"), std::string::npos) << command << ": " << r.err;
        EXPECT_NE(r.err.find("/x.TXT"), std::string::npos) << command << ": " << r.err;
    }
}

// A lock that is not given up in time ends the wait with a message, and nothing is saved: for
// every command that reads the file and saves it. Without --save, design reads without waiting.
struct HeldLockCase {
    const char* name;
    const char* setup;  // run before the lock is taken
    const char* args;
    int exitCode;
};

void PrintTo(const HeldLockCase& c, std::ostream* os) {
    *os << c.name;
}

class HeldLockTest : public CliTest, public ::testing::WithParamInterface<HeldLockCase> {};

TEST_P(HeldLockTest, SavingCommandsGiveUpAndSaveNothing) {
    const HeldLockCase& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    if (*c.setup) {
        ASSERT_EQ(Run(c.setup).exitCode, 0);
    }
    const std::string before = ReadFile(Path("PARAMS.TXT"));
    const ParamsFileLock held = ParamsFileLock::Acquire(Path("PARAMS.TXT"));
    ASSERT_FALSE(held.Failure());
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const bool waited =
        r.err.find("PARAMS.TXT is being changed by another program") != std::string::npos;
    EXPECT_EQ(waited, c.exitCode == 2) << r.err;
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), before);
}

const HeldLockCase kHeldLockCases[] = {
    {"set", "", "set Kd=3", 2},
    {"design_save", "", "design --calc-filter --save", 2},
    {"adpll_save", "set category=ADPLL", "adpll --calc-params --save", 2},
    {"design_without_save_reads", "", "design --calc-filter", 0},  // last: the one that reads
};

INSTANTIATE_TEST_SUITE_P(Commands, HeldLockTest, ::testing::ValuesIn(kHeldLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The race the lock is for: another program changes the file while a saving command runs. The
// command must read the file only once it holds the lock, so that its save keeps that change; a
// lock taken only around the save would write back the record it read before.
class ChangeWhileWaitingTest : public CliTest,
                               public ::testing::WithParamInterface<HeldLockCase> {};

TEST_P(ChangeWhileWaitingTest, SavingCommandsKeepIt) {
    const HeldLockCase& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    if (*c.setup) {
        ASSERT_EQ(Run(c.setup).exitCode, 0);
    }
    std::optional<CliResult> r;
    std::thread command;
    {
        const ParamsFileLock held = ParamsFileLock::Acquire(Path("PARAMS.TXT"));
        ASSERT_FALSE(held.Failure());
        command = std::thread([&] { r = Run(c.args); });
        // Time for the command to read the file if it did so before taking the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        PLLParams p;
        ASSERT_FALSE(LoadParams(p, true, Path("PARAMS.TXT")).error);
        ASSERT_TRUE(AssignItems(p, {"SimulT=0.125"}).Ok());
        ASSERT_FALSE(SaveParams(p, Path("PARAMS.TXT")));
    }
    command.join();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode, 0) << r->err;
    const CliResult shown = Run("show");
    EXPECT_NE(shown.out.find("SimulT = 0.125\n"), std::string::npos) << shown.out;
}

INSTANTIATE_TEST_SUITE_P(Commands, ChangeWhileWaitingTest,
                         ::testing::ValuesIn(kHeldLockCases, kHeldLockCases + 3),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw::test
