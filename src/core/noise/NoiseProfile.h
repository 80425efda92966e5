#pragma once

// A phase-noise profile: single-sideband levels L(f) in dBc/Hz at offsets f from the carrier,
// given as points. Between points the level is linear in log10(f) and dB, i.e. a power law
// S(f) = 10^(L/10) ~ f^a on each segment; below the first and above the last point it is held
// flat at the end level. Everything here is double precision.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

struct NoisePoint {
    double offsetHz = 0.0;
    double dbcHz = 0.0;
};

// Levels a profile point may have: outside this a level is a typing error, not a source.
inline constexpr double kNoiseMinDbc = -250.0;
inline constexpr double kNoiseMaxDbc = 50.0;
// Offsets a profile point may have; beyond these no loop of this program is analysed. Below
// the smallest one the ratio of two offsets (the level's interpolation, the integration's
// grid) could overflow a double.
inline constexpr double kNoiseMinOffsetHz = 1.0e-6;
inline constexpr double kNoiseMaxOffsetHz = 1.0e15;
// A profile file is refused beyond this many points or bytes (a mistaken file, not a profile).
inline constexpr std::size_t kNoiseMaxProfilePoints = 10000;
inline constexpr std::size_t kNoiseMaxProfileBytes = 1 << 20;

// The end of a message about an offset or a frequency that is not one the budget works with:
// "a positive number of Hz up to 1e+15", or for a positive one below kNoiseMinOffsetHz
// "at least 1e-06 Hz".
std::string NoiseOffsetRuleText(double offsetHz);

// Why the points cannot make a profile, or nothing: at least one point, offsets from
// kNoiseMinOffsetHz to kNoiseMaxOffsetHz and strictly increasing, levels finite and within
// kNoiseMinDbc..kNoiseMaxDbc. The message names the point by its number (1-based).
std::optional<std::string> CheckNoisePoints(const std::vector<NoisePoint>& points);

class NoiseProfile {
  public:
    // points must pass CheckNoisePoints (throws std::invalid_argument with its message).
    explicit NoiseProfile(std::vector<NoisePoint> points);
    // A flat profile.
    static NoiseProfile Flat(double dbcHz);

    // L(f) in dBc/Hz for f > 0.
    double LevelAt(double offsetHz) const;
    const std::vector<NoisePoint>& Points() const { return points_; }

  private:
    std::vector<NoisePoint> points_;
};

// A number as the user types it: the user's decimal separator or ".", optional sign and
// exponent, surrounding blanks ignored; nothing when the text is not exactly one finite
// number.
std::optional<double> ParseNoiseNumber(std::string_view text);

// A number as the budget's messages and files write it: printf's %g, six significant digits.
std::string NoiseNumberText(double v);
// A typed text as a message quotes it: in double quotes, its first 24 characters with each
// unprintable one as '?', "..." when there were more.
std::string QuotedNoiseText(std::string_view text);

// The profile file: comma-separated, first line the header "offset_hz,source,dbc_hz", then
// one point per line: offset in Hz, source name, level in dBc/Hz. Lines may end in CR LF;
// empty lines and lines starting with '#' are skipped. Each source's points stand in
// increasing offset order (they may be interleaved with other sources' lines).
struct ProfileFile {
    std::map<std::string, NoiseProfile> profiles;  // by source name
};
struct ProfileFileResult {
    std::optional<ProfileFile> file;
    std::string error;  // when !file: "line N: ..." or what is wrong with the whole file
};
// knownSources: the source names the file may use.
ProfileFileResult ParseProfileFile(std::string_view text,
                                   const std::vector<std::string>& knownSources);

}  // namespace pw
