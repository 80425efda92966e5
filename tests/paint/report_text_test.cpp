// The acquisition estimates as the report's section shows them: under the section's heading
// the summary's own "acquisition:" heading and its indent go, a qualification of the estimates
// stays as their first line, and a summary that says they were not estimated stays whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/design/Acquisition.h"
#include "core/design/DesignSummary.h"
#include "paint/DesignReport.h"

namespace pw::test {
namespace {

TEST(ReportAcquisition, TheSectionsHeadingStandsOnceAndTheLinesUnderIt) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(ReportAcquisitionLines("acquisition:\r\n  hold range: x\r\n  lock-in range: y\r\n"),
              (Lines{"hold range: x", "lock-in range: y"}));
    EXPECT_EQ(ReportAcquisitionLines("acquisition (dominant second-order approximation from the "
                                     "designed wn and zeta):\r\n  hold range: x\r\n"),
              (Lines{"Dominant second-order approximation from the designed wn and zeta",
                     "hold range: x"}));
    EXPECT_EQ(ReportAcquisitionLines("acquisition: not estimated (no loop)\r\n"),
              (Lines{"acquisition: not estimated (no loop)"}));
    // What the summary writes for an estimate, through the same path.
    AcquisitionEstimate e;
    e.ok = false;
    e.error = "the loop has no crossover";
    EXPECT_EQ(ReportAcquisitionLines(AcquisitionSummaryText(e)),
              (Lines{"acquisition: not estimated (the loop has no crossover)"}));
}

}  // namespace
}  // namespace pw::test
