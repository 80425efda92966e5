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

#include "cli/ChargePumpOutput.h"
#include "cli/Cli.h"
#include "cli/CsvTarget.h"
#include "cli/DesignEntryCheck.h"
#include "cli/JsonOutput.h"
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
    std::string csv;  // --csv FILE, "-" for stdout; empty: the table
    bool json = false;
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

// The range and the axis limits, the lines above the table (and beside a CSV).
void PrintBodeLimits(std::ostream& os, const BodeData& d) {
    const std::string range = G(d.DecadeStart) + " Hz to " + G(d.DecadeEnd) + " Hz, " +
                              std::to_string(d.NumDecades) + " decades, " +
                              std::to_string(d.NumPoints) + " points";
    const std::string mag = G(d.DbTop) + " dB to " + G(d.DbBottom) + " dB";
    const std::string phase = G(d.PhaseTop) + " deg to " + G(d.PhaseBottom) + " deg";
    os << "range: " << range << "\nmagnitude axis: " << mag << "\nphase axis: " << phase << "\n";
}

// The axis limits and the points as a table.
void PrintBodeTable(std::ostream& os, const BodeData& d) {
    PrintBodeLimits(os, d);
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

// --json: the limits and every point, the same points as the CSV's rows.
Json BodeJson(const BodeData& d) {
    Json j;
    j["f_start_hz"] = FiniteOrNull(d.DecadeStart);
    j["f_end_hz"] = FiniteOrNull(d.DecadeEnd);
    j["decades"] = d.NumDecades;
    j["points_total"] = d.NumPoints;
    j["magnitude_top_db"] = FiniteOrNull(d.DbTop);
    j["magnitude_bottom_db"] = FiniteOrNull(d.DbBottom);
    j["phase_top_deg"] = FiniteOrNull(d.PhaseTop);
    j["phase_bottom_deg"] = FiniteOrNull(d.PhaseBottom);
    Json points = Json::array();
    float f = d.DecadeStart;
    for (std::uint32_t k = 0; k < d.NumPoints; ++k) {
        points.push_back(Json{{"f_hz", FiniteOrNull(f)},
                              {"open_loop_db", FiniteOrNull(d.BodeOpenDb[k])},
                              {"open_loop_deg", FiniteOrNull(d.BodeOpenPhase[k])},
                              {"closed_loop_db", FiniteOrNull(d.BodeClosedDb[k])},
                              {"closed_loop_deg", FiniteOrNull(d.BodeClosedPhase[k])}});
        f = f * d.FreqFactor;
    }
    j["points"] = std::move(points);
    return j;
}

int Run(Context& ctx, const Options& o) {
    if (const ChargePumpChoice cp = ChooseChargePump(ctx); cp.failed || cp.selected) {
        return cp.failed
                   ? kExitUsage
                   : RunChargePumpBode(ctx, cp.record, {o.fMin, o.fMax, o.points, o.csv, o.json});
    }
    if (o.json && o.csv == kCsvStdout) {
        *ctx.err << "--json and --csv -: choose one, or give --csv a file name\n";
        return kExitUsage;
    }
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
    const BodeData& d = *calc.Data();
    if (!o.csv.empty()) {
        // The same text the window exports; the limits are the lines beside it.
        if (!WriteCsvTarget(ctx, "--csv", o.csv, [&](std::ostream& os) {
                WriteBodeCsv(os, d);
                return true;
            })) {
            return kExitUsage;
        }
        if (!o.json) {
            PrintBodeLimits(SummaryStream(ctx, o.csv), d);
        }
    }
    if (o.json) {
        WriteJson(*ctx.out, BodeJson(d));
    } else if (o.csv.empty()) {
        PrintBodeTable(*ctx.out, d);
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
        AddCsvOption(sub, o->csv,
                     "the points (f_Hz, open- and closed-loop dB and deg; the limits are the "
                     "lines printed beside, or --json)");
        sub.add_flag("--json", o->json,
                     "Print the range, the axis limits and the points as one JSON object");
        return [o](Context& ctx) { return Run(ctx, *o); };
    },
});

}  // namespace
}  // namespace pw::cli
