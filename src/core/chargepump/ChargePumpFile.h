#pragma once

// The charge-pump loop's stored settings: a small key=value text file beside the parameter file
// ("PARAMS.TXT" -> "PARAMS.TXT.chargepump"), so that PARAMS.TXT keeps its 101 lines and a reader
// that knows nothing of the charge-pump loop sees the voltage loop exactly as before. The file
// also says which loop the program works on (kind=chargepump or kind=voltage); without it the
// voltage loop is the one.
//
// The format: one KEY=VALUE per line, LF or CR LF, blank lines and lines starting with '#'
// ignored; numbers in plain decimal notation with a point, in base units (A, Hz/V, Hz, V, deg).
// A key may be missing (its default stands); an unknown key, a repeated key, a value that does
// not read, or settings that break an entry rule make the file damaged, reported with the line.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/chargepump/ChargePumpBuild.h"
#include "core/chargepump/ChargePumpSettings.h"

namespace pw {

struct ChargePumpRecord {
    bool selected = false;  // kind=chargepump: the program works on this loop
    ChargePumpSettings settings;
    ESeries resistors = ESeries::E96;
    ESeries capacitors = ESeries::E12;
};

// The record of a missing file: the plant and targets of the worked order-3 design (Icp 5 mA,
// Kvco 20 MHz/V, N 200, fPFD 1 MHz, rails 0.5..4.5 V, fc 10 kHz, 50 deg, gamma 1, T31 = T43 =
// 0.25), the voltage loop selected.
ChargePumpRecord DefaultChargePumpRecord();

// "<params file>.chargepump": each parameter file has its own.
std::filesystem::path ChargePumpFileOf(const std::filesystem::path& paramsFile);

// One stored item: its key, its unit and range for a tooltip, its text as written, and the
// reading of a text into a record (the message when the text does not read; the entry rules
// are applied to the whole record afterwards, CheckChargePumpRecord).
struct ChargePumpItem {
    const char* key;
    const char* help;  // "pump current, A (0 < Icp <= 0.1)"
    std::string (*get)(const ChargePumpRecord&);
    std::optional<std::string> (*set)(ChargePumpRecord&, std::string_view);
};

// Every item in file order: kind, then the settings in the order of their entry rules, then the
// preferred-number series of the built parts.
std::span<const ChargePumpItem> ChargePumpItems();

// The item of a key (keys compare exactly), or nothing.
const ChargePumpItem* FindChargePumpItem(std::string_view key);

// Whether the item of `key` takes a number (a sweep can vary it): every item but kind, the lock
// tolerance's unit and the series.
bool IsChargePumpNumberItem(std::string_view key);

// The first entry rule the record's settings break, as "KEY: message", or nothing.
std::optional<std::string> CheckChargePumpRecord(const ChargePumpRecord& r);

// The file's text (LF line ends), every item.
std::string ChargePumpFileText(const ChargePumpRecord& r);

struct ChargePumpFileProblem {
    int line = 0;  // 1-based; 0 when the problem is not on one line (unreadable file)
    std::string message;
};

struct ChargePumpLoad {
    ChargePumpRecord record;  // the defaults when the file is missing or damaged
    bool exists = false;
    std::optional<ChargePumpFileProblem> problem;
};

// Reads the text of a file; the record is the defaults changed by the items it gives.
ChargePumpLoad ParseChargePumpFile(std::string_view text);

// Reads the file beside the parameter file; a missing file gives the defaults.
ChargePumpLoad LoadChargePumpFile(const std::filesystem::path& paramsFile);

// Writes the file beside the parameter file through ReplaceFile. The message on failure.
std::optional<std::string> SaveChargePumpFile(const ChargePumpRecord& r,
                                              const std::filesystem::path& paramsFile);

}  // namespace pw
