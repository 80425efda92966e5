// IsParamsFile: an output path is the parameter file however it is spelled, and only then.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/params/OutputPath.h"

namespace pw {
namespace {

namespace fs = std::filesystem;

// Each test works in its own folder, named after the process id and the test, so test programs
// running side by side don't meet. SetUp first removes what an earlier run with the same id may
// have left, and dir_ holds the two files and the empty folder the tests start from.
class OutputPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pw-output-path-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sub");
        std::ofstream(dir_ / "PARAMS.TXT") << "x\n";
        std::ofstream(dir_ / "other.txt") << "x\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(OutputPathTest, TheSameFileUnderAnyNameIsTheParameterFile) {
    const fs::path params = dir_ / "PARAMS.TXT";
    fs::create_hard_link(params, dir_ / "hard.TXT");
    fs::create_symlink(params, dir_ / "soft.TXT");
    // The link's target is relative to the folder holding the link, so it leads to dir_ / "sub"
    // whatever the working folder is.
    fs::create_symlink("sub", dir_ / "subLink");
    const fs::path spellings[] = {params,
                                  dir_ / "sub" / ".." / "PARAMS.TXT",
                                  dir_ / "." / "PARAMS.TXT",
                                  dir_ / "hard.TXT",
                                  dir_ / "soft.TXT",
                                  dir_ / "subLink" / ".." / "PARAMS.TXT"};
    for (const fs::path& p : spellings)
        EXPECT_TRUE(IsParamsFile(p, params)) << p;
    // Relative to the working folder too.
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process. From "sub", "../PARAMS.TXT" is the file in
    // dir_; the old folder is restored before TearDown deletes the one in use.
    fs::current_path(dir_ / "sub");
    EXPECT_TRUE(IsParamsFile("../PARAMS.TXT", params));
    EXPECT_TRUE(IsParamsFile(params, "../soft.TXT"));
    fs::current_path(before);
}

TEST_F(OutputPathTest, AnotherFileOrANewOneIsNot) {
    const fs::path params = dir_ / "PARAMS.TXT";
    EXPECT_FALSE(IsParamsFile(dir_ / "other.txt", params));
    EXPECT_FALSE(IsParamsFile(dir_ / "new.csv", params));
    EXPECT_FALSE(IsParamsFile(dir_ / "sub" / "PARAMS.TXT", params));
    EXPECT_FALSE(IsParamsFile("", params));
    // A copy holds the same bytes but is another file.
    fs::copy_file(params, dir_ / "copy.TXT");
    EXPECT_FALSE(IsParamsFile(dir_ / "copy.TXT", params));
}

TEST_F(OutputPathTest, AParameterFileNotYetThereIsComparedByWhereItWouldBe) {
    const fs::path params = dir_ / "sub" / "new.TXT";
    // Neither path exists, so there is no file identity to compare: "sub/../sub/new.TXT" has to be
    // reduced to "sub/new.TXT" before the two can match.
    EXPECT_TRUE(IsParamsFile(dir_ / "sub" / ".." / "sub" / "new.TXT", params));
    EXPECT_FALSE(IsParamsFile(dir_ / "new.TXT", params));
    // A dangling link leads to the name it would create.
    fs::create_symlink(params, dir_ / "dangling");
    EXPECT_TRUE(IsParamsFile(dir_ / "dangling", params));
}

}  // namespace
}  // namespace pw
