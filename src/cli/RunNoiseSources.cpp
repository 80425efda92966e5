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
        case NoiseProblem::OutOfRange:
            return option + ": the level " + NoiseLevelRangeText();
        case NoiseProblem::VcoIncomplete:
            return "--vco-level and --vco-offset give the VCO together (--vco-corner and "
                   "--vco-floor are optional)";
        case NoiseProblem::NoSource:
            return "no noise source: give --ref, --vco-level with --vco-offset or --profile";
        default:
            break;
    }
    return option + ": " + r.why;
}

}  // namespace

void AddRunNoiseOptions(CLI::App& sub, RunNoiseOptions& o) {
    const char* group = "Phase noise of the run (the budget's sources, as noise takes them)";
    sub.add_option("--ref", o.ref,
                   "Reference phase noise at the detector input, flat, dBc/Hz: synthesised as "
                   "a time series of that spectrum and added to the phase error")
        ->group(group);
    sub.add_option("--vco-level", o.vcoLevel,
                   "Free-running VCO (Leeson's form): the 1/f^2 part's level in dBc/Hz at "
                   "--vco-offset; synthesised and added to the oscillator's phase")
        ->group(group);
    sub.add_option("--vco-offset", o.vcoOffset, "Offset of --vco-level in Hz")->group(group);
    sub.add_option("--vco-corner", o.vcoCorner,
                   "VCO flicker corner in Hz (1/f^3 below it; default 0, none)")
        ->group(group);
    sub.add_option("--vco-floor", o.vcoFloor, "VCO far-out floor in dBc/Hz (default none)")
        ->group(group);
    sub.add_option("--profile", o.profile,
                   "Profile file as noise takes it (CSV offset_hz,source,dbc_hz; sources ref, "
                   "vco, pd; power-law segments between the points); pd joins the reference")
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

}  // namespace pw::cli
