/*
 * Turns a noise request of optional, possibly unreadable values into checked sources, and runs the
 * loop's noise analysis on them. MakeNoiseSources passes the request through a row of check steps
 * that fill one NoiseSources between them, and stops at the first refusal. NoiseRefusalSentence
 * words some of those refusals with the caller's own field names. AnalyseNoiseBudget adds the
 * filter's contributors, when a filter is given, to the accepted ones and analyses the whole. Some
 * steps read what earlier ones stored, so their order matters.
 */
#include "core/noise/NoiseBudget.h"

#include <cmath>
#include <utility>

#include "core/noise/NoiseProfile.h"

namespace pw {

namespace {

using Refusal = std::optional<NoiseRefusal>;

NoiseRefusal Refuse(NoiseField field, NoiseProblem problem, std::string why = {}) {
    return {field, problem, std::move(why), std::nullopt};
}

Refusal Unreadable(NoiseField field, const NoiseValue& v) {
    if (v.given && !v.number)
        return Refuse(field, NoiseProblem::Unreadable);
    return std::nullopt;
}

// A value past its Unreadable check.
double ValueOr(const NoiseValue& v, double fallback) {
    return v.given ? *v.number : fallback;
}

bool LevelInRange(double dbc) {
    return !(dbc < kNoiseMinDbc || dbc > kNoiseMaxDbc);
}

Refusal CheckFRef(const NoiseBudgetRequest& r, NoiseSources& s) {
    if (auto bad = Unreadable(NoiseField::FRef, r.fRefHz))
        return bad;
    s.fRefHz = ValueOr(r.fRefHz, r.centreHz);
    if (r.fRefHz.given && !IsNoiseOffset(s.fRefHz))
        return Refuse(NoiseField::FRef, NoiseProblem::Rule,
                      "the reference frequency must be " + NoiseOffsetRuleText(s.fRefHz));
    return std::nullopt;
}

Refusal CheckRange(const NoiseBudgetRequest& r, NoiseSources& s) {
    const std::pair<NoiseField, const NoiseValue*> typed[] = {
        {NoiseField::From, &r.fromHz}, {NoiseField::To, &r.toHz}, {NoiseField::Points, &r.points}};
    for (const auto& [field, value] : typed)
        if (auto bad = Unreadable(field, *value))
            return bad;
    const double points = ValueOr(r.points, kNoiseDefaultRange.points);
    // The fraction and the limits are tested while the count is still a double, which keeps the
    // later cast to an integer in range. 2.5 fails the floor comparison, and so does NaN, as it
    // equals nothing; infinity passes it but exceeds the maximum.
    if (points != std::floor(points) || points < 2.0 || points > kNoiseMaxPoints)
        return Refuse(NoiseField::Points, NoiseProblem::Rule,
                      "a whole number from 2 to " + std::to_string(kNoiseMaxPoints));
    s.range = {ValueOr(r.fromHz, kNoiseDefaultRange.fromHz),
               ValueOr(r.toHz, kNoiseDefaultRange.toHz), static_cast<std::uint32_t>(points)};
    // A refused range is blamed on its start only when the start is itself no valid offset;
    // otherwise the end is marked, whatever the reason.
    if (auto why = CheckNoiseRange(s.range))
        return Refuse(IsNoiseOffset(s.range.fromHz) ? NoiseField::To : NoiseField::From,
                      NoiseProblem::Rule, std::move(*why));
    return std::nullopt;
}

Refusal CheckBand(const NoiseBudgetRequest& r, NoiseSources& s) {
    if (auto bad = Unreadable(NoiseField::BandFrom, r.bandFromHz))
        return bad;
    if (auto bad = Unreadable(NoiseField::BandTo, r.bandToHz))
        return bad;
    // A missing band edge takes the range's, so CheckRange has to run before this. With a range of
    // 100 Hz to 1 MHz and only a band start of 1 kHz, the band is 1 kHz to 1 MHz.
    s.band = {ValueOr(r.bandFromHz, s.range.fromHz), ValueOr(r.bandToHz, s.range.toHz)};
    if (auto why = CheckNoiseBand(s.band))
        return Refuse(IsNoiseOffset(s.band.fromHz) ? NoiseField::BandTo : NoiseField::BandFrom,
                      NoiseProblem::Rule, std::move(*why));
    return std::nullopt;
}

Refusal CheckFilterSettings(const NoiseBudgetRequest& r, NoiseSources& s) {
    const std::pair<NoiseField, const NoiseValue*> typed[] = {
        {NoiseField::Temperature, &r.temperatureK},
        {NoiseField::OpAmpNoise, &r.opAmpNv},
        {NoiseField::OpAmpCorner, &r.opAmpCornerHz}};
    for (const auto& [field, value] : typed)
        if (auto bad = Unreadable(field, *value))
            return bad;
    // Each missing setting keeps the default already held in s.filter, so the check that follows
    // sees a full set even when nothing was given.
    s.filter.temperatureK = ValueOr(r.temperatureK, s.filter.temperatureK);
    s.filter.opAmpNv = ValueOr(r.opAmpNv, s.filter.opAmpNv);
    s.filter.opAmpCornerHz = ValueOr(r.opAmpCornerHz, s.filter.opAmpCornerHz);
    if (auto fault = FindFilterNoiseSettingsFault(s.filter)) {
        const NoiseField field =
            fault->setting == FilterNoiseSetting::Temperature  ? NoiseField::Temperature
            : fault->setting == FilterNoiseSetting::OpAmpNoise ? NoiseField::OpAmpNoise
                                                               : NoiseField::OpAmpCorner;
        return Refuse(field, NoiseProblem::Rule, std::move(fault->why));
    }
    return std::nullopt;
}

// The sources' part of the check, with the profile file's profiles at hand.
class SourceCheck {
  public:
    // Keeps references only, so the request and the sources must outlive the object; CheckSources
    // uses it for a single Run.
    SourceCheck(const NoiseBudgetRequest& r, NoiseSources& s) : r_(r), s_(s) {}

    // Profile goes first because the other steps look into the parsed file. The rest add
    // contributors in the order reference, VCO, detector, and each adds at most one.
    Refusal Run() {
        if (auto bad = Profile())
            return bad;
        if (auto bad = Reference())
            return bad;
        if (auto bad = Vco())
            return bad;
        if (auto bad = Detector())
            return bad;
        // Filter noise is added later, in AnalyseNoiseBudget, so it does not count here: a request
        // with filter settings alone is refused.
        if (s_.contributors.empty())
            return Refuse(NoiseField::Sources, NoiseProblem::NoSource, "no noise source is given");
        return std::nullopt;
    }

  private:
    Refusal Profile() {
        if (!r_.profileGiven)
            return std::nullopt;
        if (!r_.profileText)
            return Refuse(NoiseField::Profile, NoiseProblem::Unreadable);
        ProfileFileResult parsed =
            ParseProfileFile(*r_.profileText, {kNoiseRefName, kNoiseVcoName, kNoisePdName});
        if (!parsed.file)
            return Refuse(NoiseField::Profile, NoiseProblem::Rule, std::move(parsed.error));
        file_ = std::move(parsed.file);
        return std::nullopt;
    }

    std::optional<NoiseProfile> FromFile(const char* name) const {
        if (!file_)
            return std::nullopt;
        const auto it = file_->profiles.find(name);
        if (it == file_->profiles.end())
            return std::nullopt;
        // Returned as a copy, so the level function built from it does not depend on file_, which
        // goes away with this object.
        return it->second;
    }

    // A source in the profile file as a level against offset.
    static NoiseLevel ProfileLevel(NoiseProfile p) {
        return [p = std::move(p)](double f) { return p.LevelAt(f); };
    }
    static NoiseLevel FlatLevel(double dbc) {
        return [dbc](double) { return dbc; };
    }

    Refusal Reference() {
        const auto profile = FromFile(kNoiseRefName);
        // The clash with the file is tested before the typed number is read, so an unreadable
        // level that is also in the file is reported as given twice.
        if (r_.refDbc.given && profile)
            return Refuse(NoiseField::Ref, NoiseProblem::GivenTwice,
                          "the reference is given in the profile file too");
        if (r_.refDbc.given) {
            if (auto bad = Unreadable(NoiseField::Ref, r_.refDbc))
                return bad;
            if (!LevelInRange(*r_.refDbc.number))
                return Refuse(NoiseField::Ref, NoiseProblem::OutOfRange,
                              "the reference level " + NoiseLevelRangeText());
            Add(InputReferredContributor(kNoiseRefName, FlatLevel(*r_.refDbc.number)));
        } else if (profile) {
            Add(InputReferredContributor(kNoiseRefName, ProfileLevel(*profile)));
        }
        return std::nullopt;
    }

    Refusal Vco() {
        const auto profile = FromFile(kNoiseVcoName);
        const NoiseValue* const parts[] = {&r_.vcoLevelDbc, &r_.vcoOffsetHz, &r_.vcoCornerHz,
                                           &r_.vcoFloorDbc};
        // One typed value out of the four counts as a typed VCO, so even a lone corner frequency
        // clashes with a VCO in the profile file.
        const bool leeson = r_.vcoLevelDbc.given || r_.vcoOffsetHz.given || r_.vcoCornerHz.given ||
                            r_.vcoFloorDbc.given;
        if (leeson && profile)
            return Refuse(NoiseField::VcoLevel, NoiseProblem::GivenTwice,
                          "the VCO is given in the profile file too");
        if (!leeson) {
            if (profile)
                Add(VcoContributor(kNoiseVcoName, ProfileLevel(*profile)));
            return std::nullopt;
        }
        // The refusal marks the missing one of the pair. If neither is given, for instance with
        // only a floor, it marks the level.
        if (!r_.vcoLevelDbc.given || !r_.vcoOffsetHz.given)
            return Refuse(r_.vcoLevelDbc.given ? NoiseField::VcoOffset : NoiseField::VcoLevel,
                          NoiseProblem::VcoIncomplete,
                          "the VCO needs its level and the level's offset together");
        // In LeesonParameter's order.
        const NoiseField fields[] = {NoiseField::VcoLevel, NoiseField::VcoOffset,
                                     NoiseField::VcoCorner, NoiseField::VcoFloor};
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            if (auto bad = Unreadable(fields[i], *parts[i])) {
                // When level and offset are both unreadable, one refusal carries both fields, so
                // the caller can report them together.
                if (i == 0 && Unreadable(fields[1], *parts[1]))
                    bad->alsoUnreadable = fields[1];
                return bad;
            }
        }
        // Level and offset are known to be given and readable by now, so they are read directly. A
        // missing corner becomes 0, while a missing floor leaves the struct's own default.
        LeesonVco v;
        v.levelDbc = *r_.vcoLevelDbc.number;
        v.offsetHz = *r_.vcoOffsetHz.number;
        v.cornerHz = ValueOr(r_.vcoCornerHz, 0.0);
        if (r_.vcoFloorDbc.given)
            v.floorDbc = *r_.vcoFloorDbc.number;
        if (auto fault = FindLeesonFault(v))
            return Refuse(fields[static_cast<std::size_t>(fault->parameter)], NoiseProblem::Rule,
                          std::move(fault->why));
        Add(VcoContributor(kNoiseVcoName, [v](double f) { return LeesonLevelAt(v, f); }));
        return std::nullopt;
    }

    Refusal Detector() {
        const auto profile = FromFile(kNoisePdName);
        const NoiseValue& floor = r_.pdFloorDbc;
        const NoiseValue& fom = r_.pdFomDbc;
        // The three ways to state the detector, a floor, a figure of merit and a profile, exclude
        // one another, and each clash is refused before a number is read.
        if (floor.given && fom.given)
            return Refuse(NoiseField::PdFloor, NoiseProblem::DetectorTwoWays,
                          "the detector floor is given as a floor and as a figure of merit");
        if ((floor.given || fom.given) && profile)
            return Refuse(floor.given ? NoiseField::PdFloor : NoiseField::PdFom,
                          NoiseProblem::GivenTwice,
                          "the detector floor is given in the profile file too");
        if (floor.given) {
            if (auto bad = Unreadable(NoiseField::PdFloor, floor))
                return bad;
            if (!LevelInRange(*floor.number))
                return Refuse(NoiseField::PdFloor, NoiseProblem::OutOfRange,
                              "the detector floor " + NoiseLevelRangeText());
            Add(InputReferredContributor(kNoisePdName, FlatLevel(*floor.number)));
        } else if (fom.given) {
            if (auto bad = Unreadable(NoiseField::PdFom, fom))
                return bad;
            // Uses the reference frequency stored by CheckFRef. A figure of -220 at 1 MHz gives
            // -220 + 60 = -160 dBc/Hz. It is this resulting floor that must lie in range, not the
            // figure itself, hence a reason that spells out both frequency and floor.
            const double level = DetectorFloorFromFom(*fom.number, s_.fRefHz);
            if (!LevelInRange(level))
                return Refuse(NoiseField::PdFom, NoiseProblem::Rule,
                              "the floor it gives at " + NoiseNumberText(s_.fRefHz) + " Hz, " +
                                  NoiseNumberText(level) + " dBc/Hz, lies outside " +
                                  NoiseNumberText(kNoiseMinDbc) + " to " +
                                  NoiseNumberText(kNoiseMaxDbc) + " dBc/Hz");
            Add(InputReferredContributor(kNoisePdName, FlatLevel(level)));
        } else if (profile) {
            Add(InputReferredContributor(kNoisePdName, ProfileLevel(*profile)));
        }
        return std::nullopt;
    }

    void Add(NoiseContributor c) { s_.contributors.push_back(std::move(c)); }

    const NoiseBudgetRequest& r_;
    NoiseSources& s_;
    std::optional<ProfileFile> file_;
};

Refusal CheckSources(const NoiseBudgetRequest& r, NoiseSources& s) {
    return SourceCheck(r, s).Run();
}

}  // namespace

std::optional<std::string> NoiseRefusalSentence(
    const NoiseRefusal& r, const std::function<std::string(NoiseField)>& nameOf) {
    // The problems worded here depend on what the caller calls its fields. Unreadable and Rule end
    // in an empty result, which leaves their wording to the caller.
    switch (r.problem) {
        case NoiseProblem::OutOfRange:
            return nameOf(r.field) + ": the level " + NoiseLevelRangeText();
        case NoiseProblem::GivenTwice:
            return nameOf(r.field) + ": " + r.why;
        case NoiseProblem::VcoIncomplete:
            return nameOf(NoiseField::VcoLevel) + " and " + nameOf(NoiseField::VcoOffset) +
                   " give the VCO together (" + nameOf(NoiseField::VcoCorner) + " and " +
                   nameOf(NoiseField::VcoFloor) + " are optional)";
        case NoiseProblem::DetectorTwoWays:
            return nameOf(NoiseField::PdFloor) + " and " + nameOf(NoiseField::PdFom) +
                   ": give the detector floor one way";
        case NoiseProblem::NoSource: {
            std::vector<std::string> offered;
            for (const NoiseField f : {NoiseField::Ref, NoiseField::VcoLevel, NoiseField::PdFloor,
                                       NoiseField::PdFom, NoiseField::Profile}) {
                std::string name = nameOf(f);
                if (name.empty())
                    continue;
                if (f == NoiseField::VcoLevel)
                    name += " with " + nameOf(NoiseField::VcoOffset);
                offered.push_back(std::move(name));
            }
            std::string list;
            // Three names join as "A, B or C": the second has i + 1 = 2, not 3, and gets a comma,
            // while the third gets the "or". A single name stands alone.
            for (std::size_t i = 0; i < offered.size(); ++i)
                list += (i == 0 ? "" : i + 1 == offered.size() ? " or " : ", ") + offered[i];
            return "no noise source: give " + list;
        }
        case NoiseProblem::Unreadable:
        case NoiseProblem::Rule:
            break;
    }
    return std::nullopt;
}

std::string NoiseLevelRangeText() {
    return "must lie between " + NoiseNumberText(kNoiseMinDbc) + " and " +
           NoiseNumberText(kNoiseMaxDbc) + " dBc/Hz";
}

NoiseSourcesResult MakeNoiseSources(const NoiseBudgetRequest& r) {
    using Step = Refusal (*)(const NoiseBudgetRequest&, NoiseSources&);
    // Both orders hold the same steps and differ only in which refusal comes first. In each,
    // CheckFRef precedes CheckSources, which needs the reference frequency for a figure of merit,
    // and CheckRange precedes CheckBand.
    const Step gridFirst[] = {CheckFRef, CheckRange, CheckBand, CheckFilterSettings, CheckSources};
    const Step sourcesFirst[] = {CheckFRef, CheckSources, CheckFilterSettings, CheckRange,
                                 CheckBand};
    const Step* steps = r.order == NoiseCheckOrder::GridFirst ? gridFirst : sourcesFirst;
    NoiseSourcesResult result;
    NoiseSources s;
    // The length of gridFirst serves for both arrays, so a step added to one must be added to the
    // other.
    for (std::size_t i = 0; i < std::size(gridFirst); ++i) {
        if (auto bad = steps[i](r, s)) {
            result.refusal = std::move(*bad);
            return result;
        }
    }
    result.sources = std::move(s);
    return result;
}

NoiseBudget AnalyseNoiseBudget(const LoopModel& m, const LoopConfig& c, PoleChoice poles,
                               const NoiseSources& s, const FilterNetlist* filter) {
    NoiseBudget b;
    // A copy, because the filter's contributors are appended while the caller's sources stay
    // unchanged and can be analysed again.
    std::vector<NoiseContributor> contributors = s.contributors;
    if (filter) {
        const std::vector<NoiseContributor> own = FilterNoiseContributors(*filter, m, s.filter);
        // filterIncluded tells whether the filter gave contributors, filterHasOpAmp what the
        // circuit contains; the second can be true with the op-amp noise set to 0. Without a
        // filter both keep their defaults.
        b.filterIncluded = !own.empty();
        b.filterHasOpAmp = HasOpAmp(*filter);
        contributors.insert(contributors.end(), own.begin(), own.end());
    }
    b.analysis = AnalysePhaseNoise(m, c, poles, s.fRefHz, contributors, s.range, s.band);
    return b;
}

}  // namespace pw
