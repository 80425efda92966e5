#pragma once

// Runs the real phasewright-cli in a temporary working folder and captures what it prints.

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pw::testing {

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        // The process id keeps two test runs at once (two build trees) out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("pw-cli-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs `phasewright-cli args` in the test's folder. args is passed to the shell as is.
    CliResult Run(const std::string& args) const {
        const auto outFile = dir_ / ".stdout";
        const auto errFile = dir_ / ".stderr";
        const std::string cmd = "cd '" + dir_.string() + "' && '" PW_CLI_PATH "' " + args + " >'" +
                                outFile.string() + "' 2>'" + errFile.string() + "'";
        const int status = std::system(cmd.c_str());
        CliResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(outFile);
        r.err = ReadFile(errFile);
        return r;
    }

    std::string ReadFile(const std::filesystem::path& p) const {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteFile(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }

    std::filesystem::path dir_;
};

}  // namespace pw::testing
