#include "cli/RunNoiseSources.h"

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "core/noise/NoiseProfile.h"
#include "core/noise/PhaseNoise.h"
#include "core/noise/SourceSpectrum.h"

namespace pw::cli {

namespace {

NoiseValue Read(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    if (const auto v = ParseNoiseNumber(*text)) {
        return NoiseValue::Of(*v);
    }
    return NoiseValue::Unread();
}

const char* OptionName(NoiseField f) {
    switch (f) {
        case NoiseField::Profile:
            return "--profile";
        case NoiseField::Ref:
            return "--ref";
        case NoiseField::VcoLevel:
            return "--vco-level";
        case NoiseField::VcoOffset:
            return "--vco-offset";
        case NoiseField::VcoCorner:
            return "--vco-corner";
        case NoiseField::VcoFloor:
            return "--vco-floor";
        default:
            return "the noise sources";
    }
}

const std::optional<std::string>& TextOf(const RunNoiseOptions& o, NoiseField f) {
    static const std::optional<std::string> none;
    switch (f) {
        case NoiseField::Profile:
            return o.profile;
        case NoiseField::Ref:
            return o.ref;
        case NoiseField::VcoLevel:
            return o.vcoLevel;
        case NoiseField::VcoOffset:
            return o.vcoOffset;
        case NoiseField::VcoCorner:
            return o.vcoCorner;
        case NoiseField::VcoFloor:
            return o.vcoFloor;
        default:
            return none;
    }
}

std::string RefusalText(const RunNoiseOptions& o, const NoiseRefusal& r) {
    const std::string option = OptionName(r.field);
    switch (r.problem) {
        case NoiseProblem::Unreadable:
            if (r.field == NoiseField::Profile) {
                return "--profile: cannot read " + o.profile.value_or("");
            }
            return option + ": " + QuotedNoiseText(TextOf(o, r.field).value_or("")) +
                   " is not a number";
        default:
            break;
    }
    // A run offers no detector floor of its own: those sources are not named.
    const auto nameOf = [](NoiseField f) {
        return f == NoiseField::PdFloor || f == NoiseField::PdFom ? std::string()
                                                                  : std::string(OptionName(f));
    };
    if (auto sentence = NoiseRefusalSentence(r, nameOf))
        return *sentence;
    return option + ": " + r.why;
}

}  // namespace

void AddRunNoiseOptions(CLI::App& sub, RunNoiseOptions& o) {
    const char* group = "Phase noise of the run (the budget's sources, as noise takes them)";
    sub.add_option(
           "--ref", o.ref,
           "Reference phase noise at the detector input, flat, dBc/Hz: synthesised as "
           "a time series of that spectrum and added to the phase error (the charge-pump loop: "
           "Gaussian jitter of the reference's edges, the floor over 0..fPFD/2)")
        ->group(group);
    sub.add_option("--vco-level", o.vcoLevel,
                   "Free-running VCO (Leeson's form): the 1/f^2 part's level in dBc/Hz at "
                   "--vco-offset; synthesised and added to the oscillator's phase (the charge-pump "
                   "loop: white frequency noise held over each reference period)")
        ->group(group);
    sub.add_option("--vco-offset", o.vcoOffset, "Offset of --vco-level in Hz")->group(group);
    sub.add_option("--vco-corner", o.vcoCorner,
                   "VCO flicker corner in Hz (1/f^3 below it; default 0, none; not for the "
                   "charge-pump loop)")
        ->group(group);
    sub.add_option("--vco-floor", o.vcoFloor,
                   "VCO far-out floor in dBc/Hz (default none; not for the charge-pump loop)")
        ->group(group);
    sub.add_option("--profile", o.profile,
                   "Profile file as noise takes it (CSV offset_hz,source,dbc_hz; sources ref, "
                   "vco, pd; power-law segments between the points); pd joins the reference; not "
                   "for the charge-pump loop")
        ->group(group);
}

std::optional<RunNoise> MakeRunNoise(const RunNoiseOptions& o, double centreHz, double toHz,
                                     std::ostream& err) {
    NoiseBudgetRequest r;
    r.order = NoiseCheckOrder::SourcesFirst;
    r.centreHz = centreHz;
    if (o.profile) {
        r.profileGiven = true;
        std::ifstream in(*o.profile, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            r.profileText = text.str();
        }
    }
    r.refDbc = Read(o.ref);
    r.vcoLevelDbc = Read(o.vcoLevel);
    r.vcoOffsetHz = Read(o.vcoOffset);
    r.vcoCornerHz = Read(o.vcoCorner);
    r.vcoFloorDbc = Read(o.vcoFloor);
    const NoiseSourcesResult made = MakeNoiseSources(r);
    if (!made.sources) {
        err << RefusalText(o, made.refusal) << "\n";
        return std::nullopt;
    }
    RunNoise out;
    out.sources = *made.sources;
    const RunSourceSpectra spectra = RunSourceSpectraOf(out.sources.contributors, toHz);
    out.reference = {spectra.reference.offsetHz, spectra.reference.densityRad2};
    out.oscillator = {spectra.oscillator.offsetHz, spectra.oscillator.densityRad2};
    return out;
}

std::optional<ChargePumpSimNoise> MakeChargePumpRunNoise(const RunNoiseOptions& o, double centreHz,
                                                         std::ostream& err) {
    ChargePumpSimNoise noise;
    if (!o.AnyGiven())
        return noise;
    const char* why =
        ": the charge-pump loop's run takes the reference's flat floor (--ref) and the VCO's "
        "1/f^2 level (--vco-level with --vco-offset) only";
    if (o.vcoCorner) {
        err << "--vco-corner" << why << "; a flicker region has no form in it\n";
        return std::nullopt;
    }
    if (o.vcoFloor) {
        err << "--vco-floor" << why << "; the VCO's far-out floor has no form in it\n";
        return std::nullopt;
    }
    if (o.profile) {
        err << "--profile" << why << "; a profile's segments have no form in it\n";
        return std::nullopt;
    }
    // The budget's own reading and checks, so that a level means what it means to `noise`.
    const std::optional<RunNoise> made = MakeRunNoise(o, centreHz, centreHz, err);
    if (!made)
        return std::nullopt;
    if (o.ref)
        noise.referenceFloorDbcHz = ParseNoiseNumber(*o.ref);
    if (o.vcoLevel && o.vcoOffset) {
        noise.vcoLevelDbcHz = ParseNoiseNumber(*o.vcoLevel);
        noise.vcoOffsetHz = ParseNoiseNumber(*o.vcoOffset).value_or(noise.vcoOffsetHz);
    }
    return noise;
}

}  // namespace pw::cli
