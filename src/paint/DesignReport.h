#pragma once

// The design report: one PDF to attach to a design review, drawn from values the caller
// gathers (the window from its open windows and last run, the command line from the stored
// record and a fresh run). Its pages, A4 portrait: the configuration and the design values
// with the loop figures; the Bode plot; the schematic with the component values, the loop as
// built and the tolerance spread; the simulation picture with its figures and protocol.
// Text flows onto a further page when a page is full; a picture that does not fit below the
// text starts a page of its own. A section without content is left out: nothing is ever
// written in place of a missing value.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "core/sim/Protocol.h"
#include "core/sim/RunMeasures.h"
#include "paint/Picture.h"

namespace pw {

struct ReportSection {
    std::string heading;
    std::vector<std::string> lines;  // one line each; "" is an empty line
};

struct DesignReportContent {
    std::string title;     // the first line of the first page
    std::string subtitle;  // below it: where the record came from, and when
    std::vector<std::string> configuration;
    std::vector<std::string> design;  // the design values and loop figures
    // The acquisition estimates of the designed loop; empty until they are computed.
    std::vector<std::string> acquisition;
    std::optional<Picture> bode;
    std::optional<Picture> schematic;
    std::vector<std::string> components;  // the component values, as-built table and spread
    std::optional<Picture> simulation;
    std::vector<std::string> simulationSummary;
    // What the run measured of its own acquisition, when the engine filled it.
    std::optional<RunMeasures> runMeasures;
    std::vector<std::string> protocol;
};

// The lines of a text as the report shows them: CR LF or LF ends a line, empty lines at its end
// are dropped.
std::vector<std::string> ReportLines(const std::string& text);

// The date and time the report gives: year, month and day, hours and minutes with their
// leading zeros ("2027-01-04 09:07"), which no reader takes for another day, as "4-1-2027" is
// read as the 4th of January or April the 1st.
std::string ReportDateText(const ProtocolDateTime& t);

// The simulation protocol's lines (ProtocolLines of the run at `when`) as the report shows them:
// each split into its text lines, the date written as ReportDateText.
std::vector<std::string> ReportProtocolLines(const std::vector<std::string>& protocol,
                                             const ProtocolDateTime& when);

// The acquisition estimates as their section shows them: the summary's lines without its own
// "acquisition:" heading, which the section's heading says already, and without the indent
// under it; a qualification of that heading ("dominant second-order approximation ...") stays,
// as the first line, and a summary that says it was not estimated stays whole.
std::vector<std::string> ReportAcquisitionLines(const std::string& summaryText);

// The lines of the run's acquisition measures: none for no value or one that was not
// measured; figures that are not finite numbers are left out, never shown as such.
std::vector<std::string> RunMeasureLines(const std::optional<RunMeasures>& measures);

// The headings of the sections, as the pages show them (tests look for them).
inline constexpr const char* kReportConfigurationHeading = "Configuration";
inline constexpr const char* kReportDesignHeading = "Design values and loop figures";
inline constexpr const char* kReportAcquisitionHeading = "Acquisition estimates";
inline constexpr const char* kReportBodeHeading = "Bode plot";
inline constexpr const char* kReportSchematicHeading = "Schematic";
inline constexpr const char* kReportComponentsHeading = "Components, the loop as built";
inline constexpr const char* kReportSimulationHeading = "Simulation";
inline constexpr const char* kReportMeasuresHeading = "Measured in the run";
inline constexpr const char* kReportProtocolHeading = "Protocol";

// The resolution the pages are laid out in: one page pixel is a picture pixel.
inline constexpr int kReportDpi = kPictureDpi;

// The report as PDF bytes; empty when it could not be drawn. Needs a QGuiApplication.
QByteArray DesignReportPdf(const DesignReportContent& content, int* pageCount = nullptr);

// Writes the report through ReplaceFile (no half file, an old file kept on failure). An empty
// text when it was written, else what went wrong.
QString WriteDesignReport(const QString& path, const DesignReportContent& content,
                          int* pageCount = nullptr);

}  // namespace pw
