#pragma once

// The phase-noise sources of a run (`simulate`): the options the budget's command takes for
// the reference, the VCO and the profile file, made into the budget's sources by the budget's
// own checks (MakeNoiseSources), and from those the spectrum tables the run synthesises its
// noise from, so that a run and `noise` take a source to mean the same.

#include <iosfwd>
#include <optional>
#include <string>

#include "cli/Cli.h"
#include "core/noise/NoiseBudget.h"
#include "core/sim/PhaseNoiseSynthesis.h"

namespace pw::cli {

struct RunNoiseOptions {
    std::optional<std::string> ref;
    std::optional<std::string> vcoLevel;
    std::optional<std::string> vcoOffset;
    std::optional<std::string> vcoCorner;
    std::optional<std::string> vcoFloor;
    std::optional<std::string> profile;

    bool AnyGiven() const {
        return ref || vcoLevel || vcoOffset || vcoCorner || vcoFloor || profile;
    }
};

// --ref, --vco-level, --vco-offset, --vco-corner, --vco-floor and --profile, as `noise` takes them.
void AddRunNoiseOptions(CLI::App& sub, RunNoiseOptions& o);

struct RunNoise {
    NoiseSources sources;        // the budget's contributors "ref", "vco", "pd" as given
    PhaseNoiseTable reference;   // at the detector input: the reference and the profile's pd
    PhaseNoiseTable oscillator;  // the free-running VCO
};

// The sources and tables up to `toHz` (the run's Nyquist frequency), or nothing with the
// reason on `err`.
std::optional<RunNoise> MakeRunNoise(const RunNoiseOptions& o, double centreHz, double toHz,
                                     std::ostream& err);

}  // namespace pw::cli
