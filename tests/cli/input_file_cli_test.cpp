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

}  // namespace
}  // namespace pw::test
