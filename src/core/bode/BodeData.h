#pragma once

// The Bode computation: the frequency grid over whole decades, the end-point responses, the
// axis limits and the five response vectors, plus the grid lines and labels as data. The
// window only maps these to pixels and draws them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/bode/LogAxis.h"
#include "core/design/DesignChecks.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/PLLParams.h"

namespace pw {

// The three entries of the window in reading order: EditBodefMin, EditBodefMax (floats),
// EditBodeNumPoints (unsigned).
std::span<const DesignEntry> BodeEntries();

struct BodeEntryRule {
    std::uint32_t code;  // BodeError, 1 to 4
    const char* message;
    const char* focus;  // object name of the edit that gets the focus
};

// Rules 1 to 4 in order ("fMin must be positive", ..., "NumPoints must be positive"); the
// first broken one, or nothing.
std::optional<BodeEntryRule> CheckBodeEntries(const PLLParams& p);

// The same rules as a list in checking order, for the entries' tooltips.
std::span<const BodeEntryRule> BodeEntryRules();

struct BodeRange {
    float fMin = 0.0f;  // Hz
    float fMax = 0.0f;  // Hz
    std::uint32_t pointsPerDecade = 0;
};

// A computation is refused above this many points: the five vectors of a larger one would
// not fit in memory (NumPoints is otherwise only bounded by the 32-bit entry).
inline constexpr std::uint64_t kBodeMaxPoints = 1000000;

struct BodeData {
    float DecadeStart = 0.0f;
    float DecadeEnd = 0.0f;
    int NumDecades = 0;
    std::uint32_t NumPoints = 0;
    LoopResponse StartResponse;
    LoopResponse EndResponse;
    float MagMax = 0.0f;  // squared magnitudes
    float MagMin = 0.0f;
    float PhaseMax = 0.0f;  // degrees
    float PhaseMin = 0.0f;
    float MagTop = 0.0f;  // powers of ten of squared magnitude
    float MagBottom = 0.0f;
    float PhaseTop = 0.0f;  // multiples of 90 degrees
    float PhaseBottom = 0.0f;
    float DbTop = 0.0f;
    float DbBottom = 0.0f;
    float LogDecadeStart = 0.0f;
    float LogDecadeEnd = 0.0f;
    float FreqFactor = 0.0f;
    std::uint32_t PointsPerDecade = 0;
    // NumPoints values each, index k the same frequency in all five, every one finite: where
    // |G|^2 leaves the float range the point comes from the double evaluation
    // (CalcTransferFunctionsWide), and a response that is not an ordinary number even there
    // makes the computation fail with a message naming the frequency.
    std::vector<float> BodeLogFreq;
    std::vector<float> BodeOpenDb;
    std::vector<float> BodeOpenPhase;  // degrees
    std::vector<float> BodeClosedDb;
    std::vector<float> BodeClosedPhase;  // degrees
};

// The largest power of ten not above f, and the smallest not below f (f > 0), stepping the
// exponent from 10^0; each power is the float nearest to 10^k, so a typed 0.01 is its own
// decade.
float DecadeBelow(float f);
float DecadeAbove(float f);

struct BodeComputation {
    bool ok = false;
    std::string error;  // too many points, or a range that is not positive and finite
    BodeData data;
};

// The axis limits from the end points' phases (open, closed at both ends, degrees) and squared
// magnitudes: the phase pane on multiples of 90 degrees, the magnitude pane on decades of the
// squared magnitude, each with room where an end lies on its limit or the pane has no span.
// `wide`: an end's squared magnitude lies beyond the float range. Every Bode computation takes
// its axes from here, so all loops' plots have the same axes for the same ends. `flatOpenLoop`:
// the open loop is -90 degrees at every frequency (first order, ADPLL), so a limit on it moves
// one step outward.
void SetBodeAxisLimits(BodeData& d, const std::array<float, 4>& phases,
                       const std::array<double, 4>& mags, bool wide, bool flatOpenLoop = false);

// Steps 2 to 12 of the computation on a valid range. A magnitude pane whose limits coincide is
// widened by a decade on each side; the constant -90 degrees of a first-order or ADPLL open loop
// moves its phase limit 90 degrees outward, so that the curve is not drawn on the frame.
BodeComputation ComputeBode(const LoopModel& m, const LoopConfig& c, PoleChoice poles,
                            const BodeRange& range);

// The window's side of CalculateBode: remembers the last valid range and density, so that after
// an invalid entry the plot is recomputed over that range.
class BodeCalculator {
  public:
    struct Outcome {
        std::optional<BodeEntryRule> entryError;  // a broken rule to report (then continued)
        bool computed = false;                    // data() holds a new computation
        std::string error;  // why nothing was computed (no valid range yet, too many points)
    };

    // entriesRead: ReadBodeEntries succeeded (the values in p are the ones just typed). When
    // they pass the rules they become the valid range; in every case the computation runs on
    // the valid range, if one exists.
    Outcome Calculate(bool entriesRead, const PLLParams& p, const LoopModel& m, const LoopConfig& c,
                      PoleChoice poles);

    const std::optional<BodeRange>& LastValidRange() const { return range_; }
    // The last computation, or nullptr before the first.
    const BodeData* Data() const { return data_ ? &*data_ : nullptr; }

  private:
    std::optional<BodeRange> range_;
    std::optional<BodeData> data_;
};

// The plot rectangle for a window of W x H pixels.
struct BodePlotRect {
    int PlotLeft = 0;
    int PlotRight = 0;
    int PlotTop = 0;
    int PlotBottom = 0;
    int PlotMiddle = 0;
};
BodePlotRect BodePlotRectFor(int width, int height);

// y = offset + slope * value for each axis.
struct BodeMapping {
    float DbSlope = 0.0f;
    float DbOffset = 0.0f;
    float DegSlope = 0.0f;
    float DegOffset = 0.0f;
    float LogFreqSlope = 0.0f;
    float LogFreqOffset = 0.0f;
};
BodeMapping MapBodeAxes(const BodeData& d, const BodePlotRect& r);

// Where a grid label stands against its line: centred on it, or, on the line the two panes
// share, with its lower edge on the line (magnitude) or its upper edge (phase).
enum class BodeLabelPlace { Centred, Above, Below };

// A horizontal grid line of either pane.
struct BodeGridLine {
    float value = 0.0f;  // dB or degrees
    bool thick = false;  // pen width 2
    bool labelled = false;
    std::string label;  // value + 0.1, fixed, no decimals, 3 significant digits
    BodeLabelPlace place = BodeLabelPlace::Centred;
};

// Magnitude lines every 10 dB from DbTop down; multiples of 20 thick and labelled, the lowest
// line's label above it.
std::vector<BodeGridLine> MagnitudeGridLines(float dbTop, float dbBottom);

// Phase lines every 90 degrees from PhaseTop down, all thin and labelled, the top line's label
// below it.
std::vector<BodeGridLine> PhaseGridLines(float phaseTop, float phaseBottom);

// The frequency grid of a computation (LogAxis.h).
BodeFreqGrid FrequencyGridLines(const BodeData& d);

}  // namespace pw
