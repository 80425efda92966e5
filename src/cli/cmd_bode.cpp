// bode: "Plot Bode" of the filter design dialog and the Bode window's computation. The design
// entries are read and checked and the frequency parameters computed first, as the button
// does; then the Bode entries (stored, or typed with --fmin, --fmax, --points) are read and
// checked, and the points and axis limits are printed.

#include <iomanip>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "core/bode/BodeCsv.h"
#include "core/bode/BodeData.h"
#include "core/design/ADPLLDesign.h"
#include "core/design/DesignChecks.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/Convert.h"
#include "core/params/NumberFormat.h"

namespace pw::cli {
namespace {

struct Options {
    std::optional<std::string> fMin;
    std::optional<std::string> fMax;
    std::optional<std::string> points;
    bool csv = false;
};

std::string G(float v) {
    return FormatGeneral(v, 6);
}

// What "Plot Bode" computes before the window opens: the frequency parameters of the design.
bool CalcDesignFrequencies(Context& ctx, StoredRecord& stored, LoopModel& m) {
    PLLParams& p = stored.params;
    if (stored.IsADPLL()) {
        const ADPLLFrequencyResult r = CalcADPLLFrequencyParams(m, p, stored.config);
        if (!r.error.empty()) {
            *ctx.err << r.error << "\n";
            return false;
        }
        return true;
    }
    const FrequencyParamsResult r = CalcFrequencyParams(m, p, stored.config, stored.poles);
    if (!r.ok) {
        *ctx.err << r.error << "\n";
        return false;
    }
    return true;
}

// The Bode window's entries: what is typed, else what it was filled with.
bool StoreBodeEntries(Context& ctx, const Options& o, PLLParams& p) {
    const auto entries = BodeEntries();
    const std::optional<std::string>* typed[] = {&o.fMin, &o.fMax, &o.points};
    const char* const names[] = {"--fmin", "--fmax", "--points"};
    for (std::size_t i = 0; i < entries.size() && i < std::size(typed); ++i) {
        const DesignEntry& e = entries[i];
        const std::optional<std::string> text =
            *typed[i] ? FitOptionText(ctx, names[i], e, **typed[i])
                      : std::optional<std::string>(p.ParamTexts[e.slot]);
        if (!text) {
            return false;
        }
        if (StoreDesignEntry(p, e, text->c_str())) {
            ReportDesignFormatError(ctx, e, *text);
            return false;
        }
    }
    return true;
}

// The axis limits and the points as a table.
void PrintBodeTable(std::ostream& os, const BodeData& d) {
    const std::string range = G(d.DecadeStart) + " Hz to " + G(d.DecadeEnd) + " Hz, " +
                              std::to_string(d.NumDecades) + " decades, " +
                              std::to_string(d.NumPoints) + " points";
    const std::string mag = G(d.DbTop) + " dB to " + G(d.DbBottom) + " dB";
    const std::string phase = G(d.PhaseTop) + " deg to " + G(d.PhaseBottom) + " deg";
    os << "range: " << range << "\nmagnitude axis: " << mag << "\nphase axis: " << phase << "\n";
    os << std::setw(14) << "f [Hz]" << std::setw(14) << "open [dB]" << std::setw(14) << "open [deg]"
       << std::setw(14) << "closed [dB]" << std::setw(14) << "closed [deg]"
       << "\n";
    // The frequencies are accumulated exactly as the computation did.
    float f = d.DecadeStart;
    for (std::uint32_t k = 0; k < d.NumPoints; ++k) {
        for (const std::string& col : {G(f), G(d.BodeOpenDb[k]), G(d.BodeOpenPhase[k]),
                                       G(d.BodeClosedDb[k]), G(d.BodeClosedPhase[k])})
            os << std::setw(14) << col;
        os << "\n";
        f = f * d.FreqFactor;
    }
}

int Run(Context& ctx, const Options& o) {
    std::optional<StoredRecord> stored = LoadCheckedRecord(ctx, RecordRules::Configuration);
    if (!stored ||
        !ReadAndCheckDesignEntries(ctx, stored->params,
                                   stored->IsADPLL() ? DesignPanel::ADPLL : DesignPanel::LDPLL)) {
        return kExitUsage;
    }
    PLLParams& p = stored->params;
    LoopModel m = LoadLoopModel(p, stored->config);
    if (!CalcDesignFrequencies(ctx, *stored, m) || !StoreBodeEntries(ctx, o, p)) {
        return kExitUsage;
    }
    BodeCalculator calc;
    const BodeCalculator::Outcome out = calc.Calculate(true, p, m, stored->config, stored->poles);
    if (out.entryError) {
        *ctx.err << kIllegalEntryCaption << ": " << out.entryError->message << "\n";
        return kExitUsage;
    }
    if (!out.computed) {
        *ctx.err << out.error << "\n";
        return kExitUsage;
    }
    if (o.csv) {
        // The same text the windows export.
        WriteBodeCsv(*ctx.out, *calc.Data());
    } else {
        PrintBodeTable(*ctx.out, *calc.Data());
    }
    return kExitOk;
}

const CommandRegistrar kBode({
    "bode",
    "Bode data of the designed loop: open- and closed-loop magnitude (dB) and phase (deg) over "
    "whole decades, and the axis limits",
    [](CLI::App& sub) {
        auto o = std::make_shared<Options>();
        sub.add_option("--fmin", o->fMin, "Lower frequency limit in Hz (fmin entry)");
        sub.add_option("--fmax", o->fMax, "Upper frequency limit in Hz (fmax entry)");
        sub.add_option("--points", o->points, "Points per decade (Pts/Dec entry)");
        sub.add_flag("--csv", o->csv, "Comma-separated values, the limits as # lines");
        return [o](Context& ctx) { return Run(ctx, *o); };
    },
});

}  // namespace
}  // namespace pw::cli
