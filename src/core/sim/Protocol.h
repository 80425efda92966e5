#pragma once

// The printed protocol of a run without the printer: the page geometry of the plot square and
// the text lines below it, with their exact texts (control characters included).

#include <string>
#include <vector>

#include "core/params/PLLParams.h"
#include "core/sim/LoopState.h"
#include "core/sim/RunMeasures.h"
#include "core/sim/SignalAxes.h"

namespace pw {

struct ProtocolDateTime {
    int day = 1, month = 1, year = 2000, hour = 0, minute = 0;
};
ProtocolDateTime ProtocolNow();

// "5-3-2002  9:7\r\n": decimal numbers without leading zeros.
std::string ProtocolDateLine(const ProtocolDateTime& t);

// The text lines in order: loop type, date, detector, filter, oscillator, centre frequency,
// stimulus, noise (one or two lines). The models are the run's (SimulEngine::Setup().types);
// the texts are the record's slots 0, 1, 2, 6, 7.
std::vector<std::string> ProtocolLines(const PLLParams& p, const SimulTypes& models, bool fStep,
                                       bool addNoise, const ProtocolDateTime& when);

// The lines of what the run measured, printed after the lines above: "Lock time = 0.000312 s
// (band +-9 deg)" or "Not locked (band +-9 deg)", "Cycle slips = 2", "Final frequency error =
// 0.01 Hz" and, with noise, "RMS phase error in lock = 1.2 deg". None when nothing was measured.
// A run that never left the band reads "Never left the band (band +-9 deg)"; one not locked
// for a reason beyond the band says it: "Not locked: REASON (band ...)".
// With a frequency tolerance a line "Frequency lock time (+-10 Hz) = 0.0011 s" follows the
// lock line.
std::vector<std::string> ProtocolMeasureLines(const RunMeasures& m, double band, bool addNoise);

// Why a measured run is not in lock, in a few words short enough for the printed protocol's
// column ("rests at -178.8 deg, an unstable balance": off the detector's restoring slope,
// where it balances but does not return to; "drifting through the band"; "frequency not
// within +-20 Hz at the end"), or "never left the band"; empty for a run locked at a time or
// out of the band at its end.
std::string LockVerdictReason(const RunMeasures& m);

// With a frequency tolerance: "within +-10 Hz of its final frequency from t = 0.0011 s",
// "within +-10 Hz of its final frequency from the start", "not within +-10 Hz of its final
// frequency at the end"; empty without one.
std::string FrequencyLockText(const RunMeasures& m);

// The square plot rectangle of the page: W, H page size, hA the height of "Fg" in the axis
// font, hP seven times that height in the printer font.
PlotRect ProtocolPrintRect(int pageWidth, int pageHeight, int hA, int hP);

// Top of each text line: the first at bottom + d with d = leftTitleHeight + 2, each further
// one lower by lineHeight (the height of "Hg" in the printer font).
std::vector<int> ProtocolLineTops(const PlotRect& printRect, int leftTitleHeight, int lineHeight,
                                  int lineCount);

}  // namespace pw
