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
#include <vector>

#include "core/params/ParamFile.h"
#include "core/params/ParamTable.h"

namespace pw::test {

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

    // Makes PARAMS.TXT hold `assignments` (KEY=VALUE separated by spaces) the way a file edited
    // by hand holds them: the configuration keys go through `set`, the texts of the slots are
    // written straight into their lines, so that a value `set` refuses can be stored too.
    // Returns the result of `set`.
    CliResult StoreByHand(const std::string& assignments) const {
        if (!std::filesystem::exists(Path("PARAMS.TXT"))) {
            Run("init");
        }
        std::istringstream words(assignments);
        std::string flags;
        std::vector<std::pair<int, std::string>> texts;
        for (std::string a; words >> a;) {
            const auto eq = a.find('=');
            const ParamSlotRow* row =
                eq == std::string::npos ? nullptr : FindStoredSlot(a.substr(0, eq));
            if (row) {
                texts.emplace_back(row->slot, a.substr(eq + 1));
            } else {
                flags += " " + a;
            }
        }
        CliResult r;
        r.exitCode = 0;
        if (!flags.empty()) {
            r = Run("set" + flags);
        }
        std::vector<std::string> lines;
        std::istringstream file(ReadFile(Path("PARAMS.TXT")));
        for (std::string l; std::getline(file, l);) {
            lines.push_back(l);
        }
        for (const auto& [slot, text] : texts) {
            lines.at(static_cast<std::size_t>(SlotFileLine(slot) - 1)) = text + "\r";
        }
        std::string out;
        for (const std::string& l : lines) {
            out += l + "\n";
        }
        WriteFile("PARAMS.TXT", out);
        return r;
    }

    std::filesystem::path dir_;
};

}  // namespace pw::test
