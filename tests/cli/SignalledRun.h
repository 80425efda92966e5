#pragma once

// A CLI command stopped by a signal while it runs: the CLI in a child process of its own (so
// that the signal reaches it alone), stdout into out.txt and stderr into a file of the test's,
// signalled once it catches SIGINT and SIGTERM itself, that is once its run is under way.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace pw::test {

// Whether the process is the CLI and has its own handlers of SIGINT and SIGTERM: their bits in
// the caught-signal mask of /proc/<pid>/status (a forked child carries the test's handlers
// until it execs). The CLI sets them up right before its run and takes them down after it.
inline bool CatchesStopSignals(pid_t pid) {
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

struct SignalledRun {
    bool caught = false;      // the CLI caught the stop signals before it ended
    bool endedEarly = false;  // it ended before the signal could be sent
    int status = 0;           // waitpid's status once it ended
};

// Runs `args` (the command's words after the program) in `dir` and sends `signal` once the
// CLI catches the stop signals. A CLI that never does is killed after a bound against a hang
// (not a measure of speed).
inline SignalledRun RunAndSignal(const std::filesystem::path& dir,
                                 const std::filesystem::path& errFile,
                                 const std::vector<const char*>& args, int signal) {
    SignalledRun r;
    const pid_t pid = ::fork();
    if (pid < 0)
        return r;
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0)
            ::_exit(99);
        std::FILE* out = std::freopen("out.txt", "w", stdout);
        std::FILE* err = std::freopen(errFile.c_str(), "w", stderr);
        if (!out || !err)
            ::_exit(99);
        std::vector<char*> argv{const_cast<char*>(PW_CLI_PATH)};
        for (const char* a : args)
            argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        ::execv(PW_CLI_PATH, argv.data());
        ::_exit(98);
    }
    for (int i = 0; i < 30000 && !r.endedEarly && !CatchesStopSignals(pid); ++i) {
        r.endedEarly = ::waitpid(pid, &r.status, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (r.endedEarly)
        return r;
    r.caught = CatchesStopSignals(pid);
    ::kill(pid, r.caught ? signal : SIGKILL);
    ::waitpid(pid, &r.status, 0);
    return r;
}

}  // namespace pw::test
