// report: the PDF drawn by the real binary without a display, read back with pdftotext and
// pdftoppm. Its figures are checked against loop theory and the passive lead-lag filter's
// time constants, its texts against the commands whose output it carries, its pictures by
// the colours they are drawn in.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace pw {
namespace {

using pw::test::CliResult;
using pw::test::CliTest;

// Every report is drawn without a display and without a chosen Qt platform: it must find its
// own way.
constexpr const char* kHeadless = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// The words of a line with one blank between them: pdftotext gives the columns' places, not
// their exact run of blanks.
std::string Squeezed(const std::string& line) {
    std::istringstream in(line);
    std::string out;
    for (std::string w; in >> w;)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

bool HasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : Lines(text))
        if (Squeezed(l) == Squeezed(line))
            return true;
    return false;
}

// The number after `label` on its line of `text`; NaN when the label is not there.
double NumberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos)
        return std::nan("");
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

struct Rgb {
    int r, g, b;
};

class ReportCliTest : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_EQ(Run("init").exitCode, 0);
    }

    CliResult Report(const std::string& args) const { return Run(std::string("report ") + args); }

    // `report args` with no display and no Qt platform in its environment.
    CliResult HeadlessReport(const std::string& args) const {
        const auto outFile = Path(".stdout");
        const auto errFile = Path(".stderr");
        const std::string cmd = "cd '" + Path("").string() + "' && " + kHeadless +
                                "'" PW_CLI_PATH "' report " + args + " >'" + outFile.string() +
                                "' 2>'" + errFile.string() + "'";
        const int status = std::system(cmd.c_str());
        CliResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(outFile);
        r.err = ReadFile(errFile);
        return r;
    }

    // Runs a tool in the test's folder and gives its stdout.
    std::string Tool(const std::string& cmd) const {
        const auto outFile = Path(".tool");
        const std::string line =
            "cd '" + Path("").string() + "' && " + cmd + " >'" + outFile.string() + "' 2>/dev/null";
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        return ReadFile(outFile);
    }

    std::string PageText(const std::string& pdf, int page) const {
        return Tool("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) +
                    " '" + pdf + "' -");
    }

    int PageCount(const std::string& pdf) const {
        const std::string info = Tool("pdfinfo '" + pdf + "'");
        return static_cast<int>(NumberAfter(info, "Pages:"));
    }

    // The page as pixels (binary PPM), for colours.
    std::vector<Rgb> PagePixels(const std::string& pdf, int page) const {
        const std::string ppm = Tool("pdftoppm -r 96 -f " + std::to_string(page) + " -l " +
                                     std::to_string(page) + " '" + pdf + "'");
        std::istringstream in(ppm);
        std::string magic;
        int w = 0, h = 0, max = 0;
        in >> magic >> w >> h >> max;
        in.get();
        std::vector<Rgb> pixels;
        if (magic != "P6" || max != 255)
            return pixels;
        for (int i = 0; i < w * h; ++i) {
            const int r = in.get(), g = in.get(), b = in.get();
            if (!in)
                break;
            pixels.push_back({r, g, b});
        }
        return pixels;
    }

    static int Count(const std::vector<Rgb>& pixels, Rgb target, int tol) {
        int n = 0;
        for (const Rgb& p : pixels)
            n += std::abs(p.r - target.r) <= tol && std::abs(p.g - target.g) <= tol &&
                 std::abs(p.b - target.b) <= tol;
        return n;
    }
};

TEST_F(ReportCliTest, HeadlessReportHoldsEveryPartOfTheDesign) {
    const CliResult h = HeadlessReport("design.pdf --tolerance 1,5");
    ASSERT_EQ(h.exitCode, 0) << h.err;
    ASSERT_TRUE(std::filesystem::exists(Path("design.pdf")));
    EXPECT_EQ(ReadFile(Path("design.pdf")).rfind("%PDF-", 0), 0u);
    ASSERT_EQ(PageCount("design.pdf"), 4);
    EXPECT_NE(h.out.find("(4 pages)"), std::string::npos) << h.out;

    // Page 1: the configuration lines and the design figures the design command prints.
    const std::string p1 = PageText("design.pdf", 1);
    for (const char* line : {"PLL type: LPLL", "PD type: Multiplier", "LF type: passive lead-lag",
                             "Oscillator type: VCO", "PLL order: 2"})
        EXPECT_TRUE(HasLine(p1, line)) << line << "\n" << p1;
    const CliResult design = Run("design");
    ASSERT_EQ(design.exitCode, 0);
    for (const std::string& line : Lines(design.out)) {
        // The page's section heading stands for design's own "acquisition:" line, once.
        const std::string shown = line == "acquisition:" ? "Acquisition estimates" : line;
        EXPECT_TRUE(HasLine(p1, shown)) << shown << "\n" << p1;
    }
    EXPECT_FALSE(HasLine(p1, "acquisition:")) << p1;
    // Where the record came from and when, the date year first: "4-1-2027" reads as two days.
    EXPECT_TRUE(
        std::regex_search(p1, std::regex(R"(Parameters: [^;\n]*\.TXT; \d{4}-\d\d-\d\d \d\d:\d\d)")))
        << p1;
    // The Bode page writes the unit as dB.
    const std::string p2 = PageText("design.pdf", 2);
    EXPECT_NE(p2.find("Magnitude [dB]"), std::string::npos) << p2;
    EXPECT_EQ(p2.find("[db]"), std::string::npos) << p2;

    // Page 3: the values and the loop as built, as components prints them.
    const std::string p3 = PageText("design.pdf", 3);
    const CliResult components = Run("components --tolerance 1,5");
    ASSERT_EQ(components.exitCode, 0);
    for (const std::string& line : Lines(components.out))
        EXPECT_TRUE(HasLine(p3, line)) << line << "\n" << p3;

    // The second-order loop of a passive lead-lag filter: K = wn^2 (tau1 + tau2) and
    // zeta = wn / 2 (tau2 + 1 / K). The figures of page 1 and the time constants of page 3
    // must be one loop.
    const double wn = NumberAfter(p1, "natural frequency (rad/s): ");
    const double zeta = NumberAfter(p1, "damp fact (zeta): ");
    const double tau1 = NumberAfter(p3, "Tau1 (s)");
    const double tau2 = NumberAfter(p3, "Tau2 (s)");
    ASSERT_TRUE(std::isfinite(wn) && std::isfinite(zeta) && std::isfinite(tau1) &&
                std::isfinite(tau2));
    const double k = wn * wn * (tau1 + tau2);
    EXPECT_NEAR(zeta, wn / 2 * (tau2 + 1 / k), 1e-3);

    // Page 4: the protocol lines of the run, as simulate prints them, but the date, which the
    // report writes year first.
    const std::string p4 = PageText("design.pdf", 4);
    const CliResult sim = Run("simulate --protocol");
    ASSERT_EQ(sim.exitCode, 0);
    const std::vector<std::string> simLines = Lines(sim.out);
    const auto first = std::find(simLines.begin(), simLines.end(), "LPLL Simulation");
    ASSERT_NE(first, simLines.end()) << sim.out;
    for (auto it = first; it != simLines.end(); ++it) {
        if (std::regex_match(*it, std::regex(R"(\d{1,2}-\d{1,2}-\d{4} +\d{1,2}:\d{1,2})")))
            continue;
        EXPECT_TRUE(HasLine(p4, *it)) << *it << "\n" << p4;
    }
    EXPECT_TRUE(std::regex_search(p4, std::regex(R"(\n *\d{4}-\d\d-\d\d \d\d:\d\d *\n)"))) << p4;
    EXPECT_NE(p4.find("Protocol"), std::string::npos);
}

TEST_F(ReportCliTest, PicturesAreOnTheirPages) {
    const CliResult h = HeadlessReport("design.pdf");
    ASSERT_EQ(h.exitCode, 0) << h.err;
    // The Bode curves: open loop red, closed loop green, only on the Bode page.
    const Rgb red{255, 0, 0};
    const Rgb green{0, 128, 0};
    const std::vector<Rgb> bode = PagePixels("design.pdf", 2);
    ASSERT_FALSE(bode.empty());
    EXPECT_GT(Count(bode, red, 40), 200);
    EXPECT_GT(Count(bode, green, 40), 200);
    const std::vector<Rgb> first = PagePixels("design.pdf", 1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Count(first, red, 40), 0);
    // The schematic drawing's black lines in the upper third of its page.
    const std::vector<Rgb> schematic = PagePixels("design.pdf", 3);
    ASSERT_FALSE(schematic.empty());
    const std::vector<Rgb> top(schematic.begin(), schematic.begin() + schematic.size() / 3);
    EXPECT_GT(Count(top, {0, 0, 0}, 60), 500);
    // The signal display: its frame's background fills much of the page.
    const std::vector<Rgb> sim = PagePixels("design.pdf", 4);
    ASSERT_FALSE(sim.empty());
    int coloured = 0;
    for (const Rgb& p : sim)
        coloured +=
            std::abs(p.r - p.g) > 40 || std::abs(p.g - p.b) > 40 || std::abs(p.r - p.b) > 40;
    EXPECT_GT(coloured, 1000);
}

TEST_F(ReportCliTest, ChosenCapacitorSetsTheResistors) {
    const CliResult h = Report("design.pdf --c1 22 --c1-unit nF");
    ASSERT_EQ(h.exitCode, 0) << h.err;
    const std::string p3 = PageText("design.pdf", 3);
    EXPECT_NE(p3.find("C1: 22 nF"), std::string::npos) << p3;
    // The built filter's time constants are its parts': tau1 = R1 C1, tau2 = R2 C1.
    const double r1 = NumberAfter(p3, "R1: ") * 1e3;
    const double r2 = NumberAfter(p3, "R2: ") * 1e3;
    ASSERT_NE(p3.find("R1: "), std::string::npos);
    const std::regex builtRow(R"(Tau(\d) \(s\) +(\S+) +(\S+))");
    double built[3] = {0, 0, 0};
    for (const std::string& l : Lines(p3)) {
        std::smatch m;
        if (std::regex_search(l, m, builtRow))
            built[std::stoi(m[1])] = std::stod(m[3]);
    }
    EXPECT_NEAR(built[1], r1 * 22e-9, 1e-3 * built[1]);
    EXPECT_NEAR(built[2], r2 * 22e-9, 1e-3 * built[2]);
}

TEST_F(ReportCliTest, FirstOrderLoopHasNoSchematicPicture) {
    ASSERT_EQ(Run("set order=1").exitCode, 0);
    const CliResult h = Report("design.pdf");
    ASSERT_EQ(h.exitCode, 0) << h.err;
    const int pages = PageCount("design.pdf");
    ASSERT_EQ(pages, 4);
    const std::string p3 = PageText("design.pdf", 3);
    EXPECT_NE(p3.find("No filter"), std::string::npos) << p3;
    EXPECT_EQ(p3.find("Schematic"), std::string::npos) << p3;
}

struct BadReport {
    const char* name;
    const char* setup;  // by hand into PARAMS.TXT, or "" for the defaults
    const char* args;
    const char* errText;
};

void PrintTo(const BadReport& c, std::ostream* os) {
    *os << c.name;
}

class ReportBadInputTest : public ReportCliTest, public ::testing::WithParamInterface<BadReport> {};

// Each is refused with a message and exit 2, and leaves an earlier report as it was.
TEST_P(ReportBadInputTest, IsRefusedAndWritesNothing) {
    const BadReport& c = GetParam();
    if (*c.setup) {
        ASSERT_EQ(StoreByHand(c.setup).exitCode, 0);
    }
    std::filesystem::create_directory(Path("folder.pdf"));
    WriteFile("old.pdf", "earlier report");
    const CliResult r = Report(c.args);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.errText), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("old.pdf")), "earlier report");
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder.pdf")));
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(Path("")))
        files += e.path().filename().string()[0] != '.';
    EXPECT_EQ(files, 3);  // PARAMS.TXT, folder.pdf and old.pdf only
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportBadInputTest,
    ::testing::Values(
        BadReport{"Folder", "", "folder.pdf", "is a folder"},
        BadReport{"UnwritableFolder", "", "missing/dir/r.pdf", "could not be written"},
        BadReport{"ParameterFile", "", "PARAMS.TXT", "is the parameter file"},
        // A PDF once went out under this name.
        BadReport{"NotAPdfName", "", "a.txt", "report: a.txt does not end in .pdf"},
        BadReport{"NoExtension", "", "report", "does not end in .pdf"},
        BadReport{"EmptyName", "", "''", "give the name"},
        BadReport{"InvalidDesign", "Tau1=0", "old.pdf", "Tau1 must be positive"},
        BadReport{"AdpllInvalidDesign", "category=ADPLL M=-3", "old.pdf", "M must be positive"},
        BadReport{"LettersForC1", "", "old.pdf --c1 abc", "Invalid floating format"},
        BadReport{"ZeroC1", "", "old.pdf --c1 0", "C1 must be positive"},
        BadReport{"NegativeC1", "", "old.pdf --c1 -5", "C1 must be positive"},
        BadReport{"HugeC1", "", "old.pdf --c1 1e39", "Invalid floating format"},
        BadReport{"NaNC1", "", "old.pdf --c1 nan", "Invalid floating format"},
        BadReport{"BadUnit", "", "old.pdf --c1-unit kF", "kF"},
        BadReport{"BadTolerance", "", "old.pdf --tolerance 5", "--tolerance"},
        BadReport{"DrawsWithoutTolerance", "", "old.pdf --draws 10", "--tolerance"},
        BadReport{"NoFile", "", "", "file is required"}),
    [](const ::testing::TestParamInfo<BadReport>& i) { return std::string(i.param.name); });

TEST_F(ReportCliTest, DamagedParameterFileIsRefused) {
    WriteFile("PARAMS.TXT", "this is not a parameter file\n");
    WriteFile("old.pdf", "earlier report");
    const CliResult r = Report("old.pdf");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("PARAMS.TXT"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("old.pdf")), "earlier report");
}

}  // namespace
}  // namespace pw
