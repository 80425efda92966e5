// ReplaceFile: a failed write says why and never leaves the old file changed or a temporary
// file behind; a good one replaces the file, keeping its permissions and links.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/params/FileReplace.h"

namespace pw {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, named after the process and the test, so that parallel runs do
// not meet and the folder's listing shows exactly what ReplaceFile left there.
class ReplaceFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pw-replace-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        // The name of a parameterized test contains a slash, so the path can be more than one
        // level deep and the parents have to be created too.
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // A folder without owner rights could not be emptied, so they are added first. The error
        // code keeps both calls from throwing during teardown.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // The empty braces make the end-of-stream iterator. A file that cannot be opened reads as
        // an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const fs::path& p, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is in the file when
        // the function returns.
        std::ofstream(p, std::ios::binary) << text;
    }
    // The names in the folder, sorted: what a failure may have left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        // A directory is listed in no specified order, and the tests compare whole vectors.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

// The text is captured by copy, so the writer can outlive this call. Returning true tells
// ReplaceFile that the content is complete.
FileWriter Text(std::string text) {
    return [text](std::ostream& out) {
        out << text;
        return true;
    };
}

// A writer that writes more than any buffer holds, so that the system sees it before the end.
FileWriter Large() {
    return [](std::ostream& out) {
        const std::string line(1000, 'x');
        // 1000 lines of 1000 characters and a line feed make 1001000 bytes.
        for (int i = 0; i < 1000; ++i) {
            out << line << '\n';
        }
        return true;
    };
}

struct FailureCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> target;  // set up in dir, returns the target
    FileWriter writer;
    const char* error;  // what the error says
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from Test, so the parameter comes in through WithParamInterface
// instead of TestWithParam.
class ReplaceFileFailure : public ReplaceFileTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReplaceFileFailure, SaysWhyAndLeavesTheFolderAsItWas) {
    const FailureCase& c = GetParam();
    // Must precede the target's setup, since one case takes the write permission from this file.
    Write(dir_ / "old.txt", "old");
    const fs::path target = c.target(dir_);
    // Listed after the setup, which may itself add a link or a folder, and before the call, so any
    // new name comes from ReplaceFile.
    const auto before = Names();
    const ReplaceResult r = ReplaceFile(target, c.writer);
    EXPECT_EQ(r.outcome, ReplaceOutcome::Failed);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Read(dir_ / "old.txt"), "old");
}

// On Linux every write to /dev/full fails for lack of space. A short text may sit in the stream's
// buffer until it is flushed, while the large one fails during writing, so both moments are tried.
// The read-only case matters because a rename needs write permission on the folder only and would
// replace such a file without complaint.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileFailure,
    ::testing::Values(FailureCase{"FolderDoesNotExist",
                                  [](const fs::path& d) { return d / "no-such-folder" / "f.txt"; },
                                  Text("new"), "No such file or directory"},
                      FailureCase{"DeviceWithNoSpace",
                                  [](const fs::path&) { return fs::path("/dev/full"); },
                                  Text("new"), "No space left on device"},
                      FailureCase{"LinkToADeviceWithNoSpace",
                                  [](const fs::path& d) {
                                      fs::create_symlink("/dev/full", d / "link.txt");
                                      return d / "link.txt";
                                  },
                                  Large(), "No space left on device"},
                      FailureCase{"ReadOnlyFile",
                                  [](const fs::path& d) {
                                      fs::permissions(d / "old.txt", fs::perms::owner_read);
                                      return d / "old.txt";
                                  },
                                  Text("new"), "read-only"},
                      FailureCase{"AFolderInItsPlace",
                                  [](const fs::path& d) {
                                      fs::create_directories(d / "sub" / "inside");
                                      return d / "sub";
                                  },
                                  Text("new"), "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplaceFileTest, ReplacesAndKeepsPermissionsAndLinks) {
    const fs::path real = dir_ / "real.txt";
    Write(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, dir_ / "link.txt");
    // Called through the link: renaming onto the link's own path would turn it into a regular file
    // and leave real.txt with the old text.
    const ReplaceResult r = ReplaceFile(dir_ / "link.txt", Text("new"));
    ASSERT_EQ(r.outcome, ReplaceOutcome::Replaced) << r.error;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(Read(real), "new");
    // Read and write for the owner and read for the group differ from the usual modes of a newly
    // created file, so a match means they were carried over.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

TEST_F(ReplaceFileTest, CreatesAMissingFile) {
    const ReplaceResult r = ReplaceFile(dir_ / "new.txt", Large());
    ASSERT_EQ(r.outcome, ReplaceOutcome::Replaced) << r.error;
    EXPECT_EQ(Read(dir_ / "new.txt").size(), 1001000u);
    EXPECT_EQ(Names(), std::vector<std::string>{"new.txt"});
}

// A writer returning false gives Abandoned, an outcome apart from Failed, and the text it had
// already sent is dropped.
TEST_F(ReplaceFileTest, AWriterThatGivesUpChangesNothing) {
    Write(dir_ / "f.txt", "old");
    const ReplaceResult r = ReplaceFile(dir_ / "f.txt", [](std::ostream& out) {
        out << "half of it";
        return false;
    });
    EXPECT_EQ(r.outcome, ReplaceOutcome::Abandoned);
    EXPECT_EQ(Read(dir_ / "f.txt"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"f.txt"});
}

// Renaming a temporary file onto a device would put a regular file in its place.
TEST_F(ReplaceFileTest, DevicesAreWrittenInPlace) {
    const ReplaceResult r = ReplaceFile("/dev/null", Large());
    EXPECT_EQ(r.outcome, ReplaceOutcome::Replaced) << r.error;
}

// A write the file system refuses half way (here: the file size limit of the process), not at
// the start: the reason is the system's, and no partial file is left.
TEST_F(ReplaceFileTest, AWriteRefusedHalfWayLeavesNoPartialFile) {
    Write(dir_ / "f.txt", "old");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered, so it can be raised again without privileges. Large writes
    // 1001000 bytes and crosses 100000 on the way.
    small.rlim_cur = 100000;
    // Crossing the limit raises SIGXFSZ, which ends the process by default. Once it is ignored,
    // the write fails with an error instead, so this has to come before the limit is set.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const ReplaceResult r = ReplaceFile(dir_ / "f.txt", Large());
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The signal stays ignored until the limit is back, and both are restored before the checks,
    // because they apply to the whole process, including the test's own output.
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(r.outcome, ReplaceOutcome::Failed);
    EXPECT_EQ(r.error, "File too large");
    EXPECT_EQ(Read(dir_ / "f.txt"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"f.txt"});
}

}  // namespace
}  // namespace pw
