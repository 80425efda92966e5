#pragma once

// Text to number conversions of the entries, and the storing core of the entry routines.
// The widget side (message box, focus) lives in the UI; everything here is plain data.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/params/PLLParams.h"

namespace pw {

inline constexpr const char* kInvalidFloatFormat = "Invalid floating format";
inline constexpr const char* kInvalidIntegerFormat = "Invalid integer format";
inline constexpr const char* kFormatErrorCaption = "Format error";

// The decimal separator the user's locale writes, which the entries take besides ".". Only "."
// until a program sets it (both programs do at start, from the environment); a separator that
// could be read as part of a number (a digit, a sign, "e", a blank) or is not plain ASCII leaves
// "." alone.
void SetUserDecimalSeparator(char separator);
char UserDecimalSeparator();

// The decimal separator of the numeric locale the environment names (LC_ALL, LC_NUMERIC, LANG):
// "," under de_DE. "." when it names none, one this machine does not have, or one whose
// separator is longer than one byte. Changes the C numeric locale for the moment of the call
// only, so call it at start, before any other thread runs.
char EnvironmentDecimalSeparator();

// Floating point: surrounding blanks, optional sign, digits with "." or the user's decimal
// separator, optional exponent. Result rounded to float; values beyond the float range, and
// anything else, give nullopt.
std::optional<float> TextToFloat(std::string_view text);

// The text with the user's decimal separator written as ".", which every locale reads: what a
// record stores, so that PARAMS.TXT written under one locale loads under any other.
std::string WithDecimalPoint(std::string_view text);

// Integer: leading and trailing blanks, optional sign, decimal digits, signed 32-bit range.
std::optional<std::int32_t> TextToInt(std::string_view text);

// A count, a seed, a number of threads as an option or an entry gives it: decimal digits only
// (no sign, no blank, no exponent), at most `maxDigits` of them with any leading zeros, and not
// above `max`. Nothing otherwise; each caller says in its own words what it takes.
inline constexpr std::size_t kAnyDigitCount = static_cast<std::size_t>(-1);
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t max,
                                              std::size_t maxDigits = 20);

// Text to float, then truncated toward zero to a 32-bit integer (4.9 -> 4, -2.5 -> -2).
std::optional<std::int32_t> TextToTruncatedInt(std::string_view text);

// A text from a file or a command line as a message quotes it: control characters as \xNN,
// and cut after kShownTextMax characters with "..." when it is longer. `length` is the length of
// the text it was taken from when only its start was kept (0: text is the whole of it).
inline constexpr std::size_t kShownTextMax = 40;
std::string ShownText(std::string_view text, std::size_t length = 0);

// A path as a message names it: whole up to kShownPathMax characters; a longer one keeps its
// start and its end (where the file's name is) around "...", so that a mistaken path of
// thousands of characters does not fill the screen.
inline constexpr std::size_t kShownPathMax = 160;
std::string ShownPath(const std::filesystem::path& path);

// An entry's text as the routines take it: at most its first 11 characters.
std::string CutEntryText(std::string_view text);

// The storing core of GetEditFloat / GetEditUnsigned: cut the text to 11 characters, convert
// it and on success store the value and the cut text (its decimal separator as ".") into the
// slot. Returns false on success
// and true on failure, in which case value and slot are unchanged.
bool StoreFloatEntry(std::string_view text, float& value, char (&slot)[kParamTextSize]);
bool StoreUnsignedEntry(std::string_view text, std::uint32_t& value, char (&slot)[kParamTextSize]);

// One routine, generic in the type of the value; the type selects the conversion.
inline bool StoreEntry(std::string_view text, float& value, char (&slot)[kParamTextSize]) {
    return StoreFloatEntry(text, value, slot);
}
inline bool StoreEntry(std::string_view text, std::uint32_t& value, char (&slot)[kParamTextSize]) {
    return StoreUnsignedEntry(text, value, slot);
}

// The message a failed entry of that type shows.
inline const char* InvalidFormatMessage(const float&) {
    return kInvalidFloatFormat;
}
inline const char* InvalidFormatMessage(const std::uint32_t&) {
    return kInvalidIntegerFormat;
}

}  // namespace pw
