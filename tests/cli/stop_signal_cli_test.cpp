// Ctrl-C (SIGINT) and SIGTERM during components --tolerance, whose draws take seconds: the
// analysis stops between draws, "components: cancelled", exit 130, no netlist. The CLI runs as
// a child process of its own; the signal goes once it catches both signals itself.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "CliRunner.h"
#include "SignalledRun.h"

namespace pw::test {
namespace {

TEST_F(CliTest, SignalDuringTheToleranceDrawsCancelsThem) {
    ASSERT_EQ(Run("init").exitCode, 0);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const auto errFile = Path("err.txt");
        const SignalledRun run = RunAndSignal(
            dir_, errFile,
            {"components", "--tolerance", "1,5", "--draws", "1000000", "--spice", "net.cir"},
            signal);
        ASSERT_TRUE(run.caught || run.endedEarly) << "the CLI never caught SIGINT and SIGTERM";
        ASSERT_FALSE(run.endedEarly) << "the draws ended before the signal: " << ReadFile(errFile);
        const int status = run.status;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_NE(ReadFile(errFile).find("components: cancelled"), std::string::npos)
            << ReadFile(errFile);
        EXPECT_FALSE(std::filesystem::exists(Path("net.cir")));
    }
}

}  // namespace
}  // namespace pw::test
