// What stands where the parameter file or a profile should be, when it is not a file: a pipe
// is refused at once (opening it for reading would wait for a writer forever), a loop of links
// is said, never taken for a missing file and so for the defaults.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "cli/CliRunner.h"

namespace pw::test {
namespace {

struct InputCase {
    const char* name;
    const char* args;  // after --params
    const char* message;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class InputNotAFileTest : public CliTest, public ::testing::WithParamInterface<InputCase> {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
        std::filesystem::create_symlink("loopB", Path("loopA"));
        std::filesystem::create_symlink("loopA", Path("loopB"));
        ASSERT_EQ(Run("init").exitCode, 0);
    }
};

TEST_P(InputNotAFileTest, IsRefusedAtOnceWithTheReason) {
    const CliResult r = Run(std::string("--params ") + GetParam().args + " </dev/null");
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputNotAFileTest,
    ::testing::Values(
        InputCase{"FifoShow", "fifo show", "fifo: it is not a file (a pipe"},
        InputCase{"FifoSet", "fifo set Kd=2", "fifo: it is not a file (a pipe"},
        InputCase{"FifoSimulate", "fifo simulate", "fifo: it is not a file (a pipe"},
        InputCase{"LinkLoopShow", "loopA show", "loopA: the file cannot be read (Too many levels"},
        InputCase{"LinkLoopSet", "loopA set Kd=2", "Too many levels of symbolic links"},
        InputCase{"FifoProfile", "PARAMS.TXT noise --profile fifo",
                  "--profile: fifo is not a file (a pipe or a device)"},
        InputCase{"LinkLoopProfile", "PARAMS.TXT noise --profile loopA",
                  "--profile: cannot open loopA (Too many levels"}),
    ::testing::PrintToStringParamName());

// check says the same (exit 1: the check ran and failed).
TEST_F(InputNotAFileTest, CheckSaysWhatIsThere) {
    const CliResult r = Run("--params fifo check");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE((r.out + r.err).find("not a file (a pipe"), std::string::npos) << r.out << r.err;
}

// Content after the last item: check names its line (exit 1), every command still reads the
// items as before, a save keeps it byte for byte, and only init --force starts afresh.
TEST_F(CliTest, ContentAfterTheLastItemIsReportedAndKept) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const std::string items = ReadFile(Path("PARAMS.TXT"));
    const std::string extra = "\r\nNewLoop=1\r\nmore\r\n";
    WriteFile("PARAMS.TXT", items + extra);
    const CliResult check = Run("check");
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("PARAMS.TXT:103: content after the last item is not read"),
              std::string::npos)
        << check.out;
    EXPECT_EQ(Run("show").exitCode, 0);
    ASSERT_EQ(Run("set Kd=3").exitCode, 0);
    const std::string saved = ReadFile(Path("PARAMS.TXT"));
    ASSERT_GE(saved.size(), extra.size());
    EXPECT_EQ(saved.substr(saved.size() - extra.size()), extra);
    EXPECT_NE(Run("show").out.find("\nKd = 3\n"), std::string::npos);
    ASSERT_EQ(Run("init --force").exitCode, 0);
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), items);
    EXPECT_EQ(Run("check").exitCode, 0);
}

}  // namespace
}  // namespace pw::test
