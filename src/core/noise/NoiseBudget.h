#pragma once

// The phase-noise budget as a caller asks for it, in one plain value: the sources (the
// reference, the free-running VCO, the detector floor, or a profile file for any of them), the
// comparison frequency, the curves' offsets and the band of the figures, and the settings of the
// loop filter's own noise. One check refuses a request with the first fault it finds and names
// the part at fault, so that each caller words it and points at its entry or option; a request
// that passes gives the contributors of the sources. The phase-noise window and the command
// line both fill one, so a source means the same in both and is refused for the same reason.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/noise/FilterNoise.h"
#include "core/noise/PhaseNoise.h"
#include "core/schematic/FilterNetlist.h"

namespace pw {

// The sources' names, as the profile file, the curves' columns and the figures name them.
inline constexpr const char* kNoiseRefName = "ref";
inline constexpr const char* kNoiseVcoName = "vco";
inline constexpr const char* kNoisePdName = "pd";

// The curves' offsets of a request that gives none.
inline constexpr NoiseRange kNoiseDefaultRange{10.0, 1.0e7, 121};

// One number of the request. The window's entry routine refuses a text that is not a number
// before anything is checked; the command line reads its options first but reports one that is
// not a number only where the checks come to it, so it hands such an option on unread.
struct NoiseValue {
    bool given = false;
    std::optional<double> number;  // nothing when given as a text that is not a number

    static NoiseValue Of(double v) { return {true, v}; }
    static NoiseValue Unread() { return {true, std::nullopt}; }
};

// Which of several faults a request reports: the comparison frequency first, then the command
// line checks the curves' offsets and the band, the filter's settings and the sources; the
// window its entries as they stand, the sources first and the band last.
enum class NoiseCheckOrder { GridFirst, SourcesFirst };

struct NoiseBudgetRequest {
    NoiseCheckOrder order = NoiseCheckOrder::GridFirst;

    // The comparison frequency; when not given, the loop's centre frequency.
    NoiseValue fRefHz;
    double centreHz = 0.0;

    // The curves' offsets (log-spaced, `points` a whole number) and the band of the figures;
    // a band not given is the curves' range.
    NoiseValue fromHz;
    NoiseValue toHz;
    NoiseValue points;
    NoiseValue bandFromHz;
    NoiseValue bandToHz;

    // The loop filter's resistors and op-amps; one not given keeps its default.
    NoiseValue temperatureK;
    NoiseValue opAmpNv;
    NoiseValue opAmpCornerHz;

    // The profile file's text (see ParseProfileFile; sources ref, vco, pd). Given without a
    // text: the caller could not read the file.
    bool profileGiven = false;
    std::optional<std::string> profileText;

    // The flat reference level at the detector input, dBc/Hz.
    NoiseValue refDbc;
    // The VCO as LeesonVco: level and offset together; the corner (0 when not given) and the
    // floor (none when not given) optional.
    NoiseValue vcoLevelDbc;
    NoiseValue vcoOffsetHz;
    NoiseValue vcoCornerHz;
    NoiseValue vcoFloorDbc;
    // The detector floor at its input, dBc/Hz, or as a figure of merit (DetectorFloorFromFom).
    NoiseValue pdFloorDbc;
    NoiseValue pdFomDbc;
};

// The part of the request a refusal is about.
enum class NoiseField {
    FRef,
    From,
    To,
    Points,
    BandFrom,
    BandTo,
    Temperature,
    OpAmpNoise,
    OpAmpCorner,
    Profile,
    Ref,
    VcoLevel,
    VcoOffset,
    VcoCorner,
    VcoFloor,
    PdFloor,
    PdFom,
    Sources,  // the request as a whole
};

enum class NoiseProblem {
    Unreadable,       // given but not read: a text that is not a number, a file not read
    OutOfRange,       // a level outside kNoiseMinDbc..kNoiseMaxDbc
    Rule,             // why says which rule it breaks
    GivenTwice,       // given and in the profile file too
    VcoIncomplete,    // a part of the VCO without both its level and its offset
    DetectorTwoWays,  // both a floor and a figure of merit for the detector
    NoSource,         // nothing to make a budget of
};

struct NoiseRefusal {
    NoiseField field = NoiseField::Sources;
    NoiseProblem problem = NoiseProblem::Rule;
    std::string why;  // a sentence in lower case, empty for Unreadable
    // The VCO's level and its offset are read together: when neither is a number, the
    // refusal names the level and this the offset.
    std::optional<NoiseField> alsoUnreadable;
};

// The range a source's level must lie in, as the messages say it.
std::string NoiseLevelRangeText();

// The sentence of a refusal that reads alike from every caller but for how each names its
// entries (`nameOf`: "--vco-level" on the command line, "vco_level" in Python; empty for a
// source the caller does not offer): a level out of range, a source given twice, the VCO given
// in part, the detector's floor given two ways, no source at all. Nothing for an unreadable
// text or a broken rule, which each caller words with its own entries.
std::optional<std::string> NoiseRefusalSentence(
    const NoiseRefusal& r, const std::function<std::string(NoiseField)>& nameOf);

// A request that passed its checks: the figures' settings resolved and the sources made.
struct NoiseSources {
    double fRefHz = 0.0;
    NoiseRange range;
    NoiseBand band;
    FilterNoiseSettings filter;
    std::vector<NoiseContributor> contributors;  // ref, vco, pd: those the request gives
};

struct NoiseSourcesResult {
    std::optional<NoiseSources> sources;
    NoiseRefusal refusal;  // when !sources
};

// Checks the request in its order and makes its sources.
NoiseSourcesResult MakeNoiseSources(const NoiseBudgetRequest& r);

struct NoiseBudget {
    NoiseAnalysis analysis;
    bool filterIncluded = false;  // the filter's resistors (and op-amps) are contributors
    bool filterHasOpAmp = false;  // the drawn filter has op-amps, their noise left out or not
};

// The budget of the loop with the sources and, when given, the drawn filter's own noise after
// them (FilterNoiseContributors).
NoiseBudget AnalyseNoiseBudget(const LoopModel& m, const LoopConfig& c, PoleChoice poles,
                               const NoiseSources& s, const FilterNetlist* filter);

}  // namespace pw
