#pragma once

// The charge-pump loop's sections of the design report, one body for `phasewright-cli report`
// and the main window's "Design report...": the settings, the design, the lines of the parts
// as built (what `components` prints, with the spread when one was asked for), the ladder of the
// built parts and the Bode plot of the designed ones.

#include <string>
#include <vector>

#include "core/chargepump/ChargePumpSummary.h"
#include "paint/DesignReport.h"

namespace pw {

// Fills the sections of `content` (its title and subtitle are the caller's). A picture that
// cannot be drawn is left out, and why is added to `pictureErrors`.
void FillChargePumpReport(const ChargePumpReportText& text, const ChargePumpSettings& s,
                          std::vector<std::string> components, DesignReportContent& content,
                          std::vector<std::string>& pictureErrors);

}  // namespace pw
