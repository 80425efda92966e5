#pragma once

// PARAMS.TXT: the 101-line parameter file, and the data side of loading and saving it.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/params/PLLParams.h"

namespace pw {

inline constexpr const char* kParamsFileName = "PARAMS.TXT";
inline constexpr int kParamsFileLines = 101;

// Writes the 101 lines, each ended by CR LF. The stream state is left for the caller to check.
std::ostream& WriteParams(std::ostream& out, const PLLParams& p);

// Reads the values in file order. Once a read fails the stream stays failed and every later
// member keeps its value. Accepts LF and CR LF line ends.
std::istream& ReadParams(std::istream& in, PLLParams& p);

// A problem found while loading: the 1-based line of the file (0 when it concerns no line),
// the text found there, and a sentence that says what is wrong.
struct ParamProblem {
    int line = 0;
    std::string found;
    std::string message;
};

struct LoadResult {
    bool readFile = false;               // a file was opened and read
    std::optional<ParamProblem> error;   // the file was damaged; the defaults were applied
    std::vector<ParamProblem> warnings;  // accepted with a change (a word cut to 11 characters,
                                         // or before a NUL in it)
    int trailingLine = 0;  // the first line that is not blank after the last item, 0 when none:
                           // not read, and kept by SaveParams
};

// The data side of LoadParams(fromFile): read `file` when fromFile is true and it opens,
// otherwise apply the defaults (a folder, or a file that is there but cannot be read, is
// reported as the problem); then derive every numeric value from its slot. A damaged file
// (a value that does not parse, a short file, a text that does not convert) never throws: the
// result names the first problem and the record holds the defaults. Slot 32 is not touched.
LoadResult LoadParams(PLLParams& p, bool fromFile, const std::filesystem::path& file);

// The same on a stream that holds a file's bytes (readFile is then true).
LoadResult LoadParams(PLLParams& p, std::istream& in);

// What in the record the file cannot hold so that it reads back: a text that is not one word
// (empty, or with white space inside), a font name with a line break. A record loaded from a
// file never has one; SaveParams refuses a record that has.
std::optional<std::string> UnwritableItem(const PLLParams& p);

// Converts every slot with a value into its member, in SlotLoadOrder() and with each slot's
// load conversion (ParamTable.h). Stops at the first slot that does not convert and returns
// its line in the file and its text; the members converted before it keep their new values.
std::optional<ParamProblem> DeriveValues(PLLParams& p);

// The file line (1-based) on which a text slot is stored; 0 for slot 32.
int SlotFileLine(int slot);

// Saves the record so that a failure never destroys the previous file, through ReplaceFile
// (FileReplace.h); what the previous file held after its last item is written after the
// record's items again, byte for byte. A file that cannot be written (read-only) is left as it is
// and reported, and so is a record with an item the file cannot hold (UnwritableItem). Returns the
// error message, with the system's reason, on failure. Drop: a fresh file of the record alone (init
// --force).
enum class TrailingContent { Keep, Drop };
std::optional<std::string> SaveParams(const PLLParams& p, const std::filesystem::path& file,
                                      TrailingContent trailingContent = TrailingContent::Keep);

// Keeps a copy of a damaged parameter file beside it, before anything can replace it with the
// defaults: "<file>.damaged", or the first of "<file>.damaged.1", ".2", ... that is free; an
// earlier copy is never overwritten. The copy is synced and keeps the file's permissions.
struct KeptCopy {
    std::filesystem::path path;  // the copy; empty when none could be made
    std::string error;           // why not (the system's reason)
};
KeptCopy KeepDamagedFile(const std::filesystem::path& file);

// Custom colour texts of the colour dialog: "Color", the letter A + index, "=", six upper-case
// hex digits of the colour value.
std::string CustomColorText(int index, ColorRef color);
std::vector<std::string> CustomColorTexts(const PLLParams& p);
// The reverse: drops the first 7 characters and reads the rest as hex.
std::optional<ColorRef> ParseCustomColorText(std::string_view text);

// Fonts as data: what LoadParams puts into a font and StoreFontPrefs takes from it.
struct FontPrefs {
    std::string faceName;
    int size = 0;
    bool styles[4] = {false, false, false, false};  // bold, italic, underline, strike-out
};
FontPrefs AxisFontPrefs(const PLLParams& p);
FontPrefs PrinterFontPrefs(const PLLParams& p);
void StoreFontPrefs(PLLParams& p, const FontPrefs& axisFont, const FontPrefs& printerFont);

}  // namespace pw
