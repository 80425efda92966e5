#pragma once

// What the computing commands print when the loop the program works on is the charge-pump PLL
// (kind=chargepump in the settings file beside the parameter file): each command opens with one
// call of ChooseChargePump and, when it is selected, hands over to its function here. Text and
// --json; the JSON keys are snake_case with their unit (fc_Hz, phase_margin_deg, lock_time_s).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/chargepump/ChargePumpBuild.h"
#include "core/chargepump/ChargePumpFile.h"
#include "core/chargepump/ChargePumpSummary.h"

namespace pw::cli {

struct ChargePumpChoice {
    bool failed = false;    // the settings file is damaged (reported on err)
    bool selected = false;  // kind=chargepump
    ChargePumpRecord record;
};

// Reads the settings file beside the parameter file. A missing file selects the voltage loop.
ChargePumpChoice ChooseChargePump(Context& ctx);

// Refuses an option that only the voltage loop takes; true when `given` is false.
bool RefuseVoltageOption(Context& ctx, bool given, const char* option);

// The `set` assignments whose keys are the charge-pump settings' (kind, CP...).
bool IsChargePumpKey(const std::string& assignment);
// Applies them to the stored settings and saves the file when they all read and the rules hold.
// Returns false (with the message on err) otherwise; nothing is saved then.
bool AssignChargePumpItems(Context& ctx, const std::vector<std::string>& assignments, bool save);

// The settings as `show` lists them ("key = value"), when the file exists.
void ShowChargePumpItems(Context& ctx);

int RunChargePumpDesign(Context& ctx, const ChargePumpRecord& r, bool json);

struct ChargePumpComponentsRequest {
    bool json = false;
    std::optional<ChargePumpToleranceSettings> tolerance;
    // Writes the netlist where --spice said; empty without --spice.
    std::function<bool(const std::string& netlist)> writeSpice;
};
int RunChargePumpComponents(Context& ctx, const ChargePumpRecord& r,
                            const ChargePumpComponentsRequest& q);

struct ChargePumpBodeRequest {
    std::optional<std::string> fMin, fMax, points;
    std::string csv;  // --csv FILE, "-" for stdout; empty: no CSV
    bool json = false;
};
int RunChargePumpBode(Context& ctx, const ChargePumpRecord& r, const ChargePumpBodeRequest& q);

struct ChargePumpNoiseRequest {
    std::optional<std::string> ref;       // flat reference level, dBc/Hz
    std::optional<std::string> vcoLevel;  // Leeson VCO: level at offset, corner, floor
    std::optional<std::string> vcoOffset;
    std::optional<std::string> vcoCorner;
    std::optional<std::string> vcoFloor;
    std::optional<std::string> pdFom;      // L_norm of the detector and pump, dBc/Hz
    std::optional<std::string> pdFlicker;  // L_1/f, dBc/Hz
    std::optional<std::string> from, to, points, band, temperature;
    std::string csv;  // --csv FILE, "-" for stdout; empty: no CSV
    bool json = false;
};
int RunChargePumpNoise(Context& ctx, const ChargePumpRecord& r, const ChargePumpNoiseRequest& q);

}  // namespace pw::cli
