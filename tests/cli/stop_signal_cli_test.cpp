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

#include "cli/CliRunner.h"

namespace pw::test {
namespace {

// Whether the process is the CLI and has its own handlers of SIGINT and SIGTERM: their bits in
// the caught-signal mask of /proc/<pid>/status (a forked child carries the test's handlers
// until it execs).
bool CatchesStopSignals(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream cmdline(proc + "/cmdline", std::ios::binary);
    std::string program;
    std::getline(cmdline, program, '\0');
    if (program != PW_CLI_PATH)
        return false;
    std::ifstream status(proc + "/status");
    const unsigned long long wanted = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) & wanted) == wanted;
    }
    return false;
}

TEST_F(CliTest, SignalDuringTheToleranceDrawsCancelsThem) {
    ASSERT_EQ(Run("init").exitCode, 0);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const auto errFile = Path("err.txt");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::chdir(dir_.c_str()) != 0)
                ::_exit(99);
            std::FILE* out = std::freopen("out.txt", "w", stdout);
            std::FILE* err = std::freopen(errFile.c_str(), "w", stderr);
            if (!out || !err)
                ::_exit(99);
            ::execl(PW_CLI_PATH, PW_CLI_PATH, "components", "--tolerance", "1,5", "--draws",
                    "1000000", "--spice", "net.cir", static_cast<char*>(nullptr));
            ::_exit(98);
        }
        // A bound against a hang, not a measure of speed.
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 30000 && !ended && !CatchesStopSignals(pid); ++i) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!ended && !CatchesStopSignals(pid)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the CLI never caught SIGINT and SIGTERM";
        }
        ASSERT_FALSE(ended) << "the draws ended before the signal: " << ReadFile(errFile);
        ASSERT_EQ(::kill(pid, signal), 0);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_NE(ReadFile(errFile).find("components: cancelled"), std::string::npos)
            << ReadFile(errFile);
        EXPECT_FALSE(std::filesystem::exists(Path("net.cir")));
    }
}

}  // namespace
}  // namespace pw::test
