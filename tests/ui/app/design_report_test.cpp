// "Design report..." of the Design menu: the file asked for through the save dialog, the
// report's pages read back with pdftotext; its figures checked against loop theory, its
// protocol against the run it comes from.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../sim/SimulFixture.h"
#include "core/params/NumberFormat.h"
#include "core/sim/Protocol.h"
#include "ui/schematic/SchematicWindow.h"

namespace pw::test {
namespace {

std::string Squeezed(const std::string& line) {
    std::istringstream in(line);
    std::string out;
    for (std::string w; in >> w;)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

bool HasLine(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (Squeezed(l) == Squeezed(line))
            return true;
    return false;
}

double NumberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? std::nan("")
                                   : std::strtod(text.c_str() + at + label.size(), nullptr);
}

// The lines of `text` that are a date and time as the report writes them, year first: "2027-01-04
// 09:07". No day-first or month-first date ("4-1-2027") may stand anywhere.
std::vector<std::string> ReportDates(const std::string& text) {
    static const std::regex iso(R"(\d{4}-\d\d-\d\d \d\d:\d\d)");
    std::vector<std::string> dates;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), iso);
         it != std::sregex_iterator(); ++it)
        dates.push_back(it->str());
    return dates;
}

bool HasAmbiguousDate(const std::string& text) {
    static const std::regex ambiguous(R"((^|[^\d-])\d{1,2}-\d{1,2}-\d{4})");
    return std::regex_search(text, ambiguous);
}

class DesignReport : public SimulFixture {
  protected:
    // The menu item, answered with the file name (or cancelled with an empty one).
    void Report(const QString& file) {
        dialogs.Clear();
        if (!file.isEmpty())
            dialogs.saveAnswers = {file};
        QAction* action = Find<QAction>(window.get(), "designReportAction");
        ASSERT_NE(action, nullptr);
        action->trigger();
    }

    static std::string Tool(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(60000);
        return p.readAllStandardOutput().toStdString();
    }
    static int Pages(const QString& pdf) {
        return static_cast<int>(NumberAfter(Tool("pdfinfo", {pdf}), "Pages:"));
    }
    static std::string Page(const QString& pdf, int page) {
        const QString n = QString::number(page);
        return Tool("pdftotext", {"-layout", "-f", n, "-l", n, pdf, "-"});
    }

    QTemporaryDir dir;
};

TEST_F(DesignReport, WithoutARunHoldsTheDesignAndBodePages) {
    const QString file = dir.filePath("report.pdf");
    Report(file);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(dialogs.saveCalls[0].preset, QStringLiteral("design-report.pdf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    // The first page, the Bode plot and the schematic drawing; no run yet, so no run's page.
    ASSERT_EQ(Pages(file), 3);
    const std::string p1 = Page(file, 1);
    for (const char* line :
         {"PLL type: LPLL", "PD type: Multiplier", "LF type: passive lead-lag", "PLL order: 2"})
        EXPECT_TRUE(HasLine(p1, line)) << line << "\n" << p1;
    // A passive lead-lag second-order loop: zeta = wn / 2 (tau2 + 1 / (wn^2 (tau1 + tau2))).
    const double wn = NumberAfter(p1, "natural frequency (rad/s): ");
    const double zeta = NumberAfter(p1, "damp fact (zeta): ");
    const double tau1 = P().Tau1;
    const double tau2 = P().Tau2;
    ASSERT_TRUE(std::isfinite(wn) && std::isfinite(zeta));
    EXPECT_NEAR(zeta, wn / 2 * (tau2 + 1 / (wn * wn * (tau1 + tau2))), 1e-3);
    const std::string p2 = Page(file, 2);
    EXPECT_NE(p2.find("Bode plot"), std::string::npos);
    // The unit as a reader expects it.
    EXPECT_NE(p2.find("Magnitude [dB]"), std::string::npos) << p2;
    EXPECT_EQ(p2.find("[db]"), std::string::npos) << p2;
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(Page(file, page).find("Protocol"), std::string::npos) << page;
    // The date under the title, today's, year first.
    const std::vector<std::string> dates = ReportDates(p1);
    ASSERT_EQ(dates.size(), 1u) << p1;
    const ProtocolDateTime now = ProtocolNow();
    char today[16];
    std::snprintf(today, sizeof today, "%04d-%02d-%02d", now.year, now.month, now.day);
    EXPECT_EQ(dates[0].substr(0, 10), today);
    EXPECT_FALSE(HasAmbiguousDate(p1)) << p1;
    // The status line says where the report went.
    EXPECT_EQ(
        window->statusLine->currentMessage(),
        QStringLiteral("Design report saved to %1 (3 pages)").arg(QDir::toNativeSeparators(file)));
}

TEST_F(DesignReport, AfterARunHoldsItsProtocol) {
    Configure(Loop::LPLL);
    Open();
    Set("EditSimulT", "0.002");
    Run();
    ASSERT_NE(panel->Display(), nullptr);
    const QString file = dir.filePath("report.pdf");
    Report(file);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_EQ(Pages(file), 4);
    const std::string p4 = Page(file, 4);
    EXPECT_NE(p4.find("Protocol"), std::string::npos) << p4;
    // The protocol's date too, year first.
    EXPECT_EQ(ReportDates(p4).size(), 1u) << p4;
    EXPECT_FALSE(HasAmbiguousDate(p4)) << p4;
    // Every line of the run's protocol but its date, which the report writes its own way.
    const ProtocolDateTime when = ProtocolNow();
    for (const std::string& line :
         ProtocolLines(P(), panel->Engine().Setup().types, true, false, when)) {
        std::string plain;
        for (const char c : line)
            if (c != '\r' && c != '\n')
                plain += c;
        if (plain.empty() || line == ProtocolDateLine(when))
            continue;
        EXPECT_TRUE(HasLine(p4, plain)) << plain << "\n" << p4;
    }
}

// After Calculate the report holds the window's component values, its as-built table in columns
// (each figure's designed and built values standing under their headings, the long ones too)
// and the tolerance spread the window shows, once each.
TEST_F(DesignReport, AfterCalculateHoldsTheSchematicsValuesTheLoopAsBuiltAndTheSpread) {
    auto* schematic = window->findChild<SchematicWindow*>();
    ASSERT_NE(schematic, nullptr);
    schematic->Open();
    Click(schematic, "ButtonSchemaCalculate");
    ASSERT_TRUE(schematic->AsBuilt().has_value());
    ASSERT_TRUE(schematic->Spread().has_value()) << "Calculate spreads with the default entries";
    const QString file = dir.filePath("report.pdf");
    Report(file);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_EQ(Pages(file), 3);
    const std::string p3 = Page(file, 3);
    for (const ComponentRow& row : schematic->ComponentRows())
        EXPECT_TRUE(HasLine(p3, row.designator + ": " + row.value + " " + row.unit))
            << row.designator << "\n"
            << p3;
    // The header's columns, and every row's values under them.
    std::istringstream in(p3);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("designed") != std::string::npos && l.find("as built") != std::string::npos &&
               l.find("deviation") != std::string::npos;
    });
    ASSERT_NE(header, lines.end()) << p3;
    const std::size_t designedColumn = header->find("designed");
    const std::size_t builtColumn = header->find("as built");
    for (const AsBuiltRow& row : schematic->AsBuilt()->rows) {
        SCOPED_TRACE(row.name);
        const auto line = std::find_if(header + 1, lines.end(), [&](const std::string& l) {
            return Squeezed(l).rfind(row.name + " ", 0) == 0;
        });
        ASSERT_NE(line, lines.end()) << p3;
        const std::string designed = FormatGeneral(row.designed, 6);
        const std::string built = FormatGeneral(row.built, 6);
        EXPECT_NEAR(static_cast<double>(line->find(designed, designedColumn - 2)),
                    static_cast<double>(designedColumn), 2.0)
            << *line;
        EXPECT_NEAR(static_cast<double>(line->find(built, builtColumn - 2)),
                    static_cast<double>(builtColumn), 2.0)
            << *line;
    }
    // The spread the window shows: its median of f3db and the draws it was made of.
    EXPECT_NE(p3.find(std::to_string(schematic->Spread()->draws) + " draws"), std::string::npos)
        << p3;
    EXPECT_NE(p3.find(FormatGeneral(schematic->Spread()->f3db.median, 6)), std::string::npos);
    // The acquisition estimates' heading once, not their own "acquisition:" as well.
    const std::string p1 = Page(file, 1);
    EXPECT_NE(p1.find("Acquisition estimates"), std::string::npos);
    EXPECT_EQ(p1.find("acquisition:"), std::string::npos) << p1;
    schematic->hide();
}

TEST_F(DesignReport, CancelWritesNothing) {
    Report(QString());
    EXPECT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(DesignReport, UnwritableFolderIsSaidAndLeavesNoFile) {
    const QString file = dir.filePath("missing/report.pdf");
    Report(file);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.LastMessage().text.contains("could not be written"))
        << dialogs.LastMessage().text.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(window->statusLine->currentMessage(), QStringLiteral("Design report not written"));
}

TEST_F(DesignReport, RefusedDesignIsSaidAndLeavesTheOldFile) {
    const QString file = dir.filePath("report.pdf");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier report");
    }
    P().Tau1 = 0;
    Report(file);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.LastMessage().text.contains("Tau1 must be positive"))
        << dialogs.LastMessage().text.toStdString();
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier report"));
}

}  // namespace
}  // namespace pw::test
