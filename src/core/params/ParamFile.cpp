#include "core/params/ParamFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <system_error>
#include <variant>

#include "core/params/Convert.h"
#include "core/params/FileReplace.h"
#include "core/params/InputFile.h"
#include "core/params/ParamTable.h"
#include "core/params/ParamsLock.h"

namespace pw {

namespace {

// The 22 flags take lines 1 to 22; the text slots follow.
constexpr int kFirstTextLine = 23;

// The characters that end a word: those the "C" locale calls white space. Fixed here rather
// than asked of std::isspace, so that a file reads the same in every locale.
bool IsFileSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// How much of a word, name or number is kept to be shown in a message, and one more to know
// that there was more. A damaged file can hold a word of any length; reading keeps no more than
// this, so that neither memory nor the message grows with it.
constexpr std::size_t kShownMax = kShownTextMax;

// Reads values off a stream the way the file is laid out, counting lines so that a problem can
// be named by its line. Once a read fails, the stream is failed and nothing more is stored.
// Characters come straight from the stream buffer: a damaged file may hold hundreds of
// megabytes, and a sentry per character would make skipping them slow.
class FieldReader {
  public:
    FieldReader(std::istream& in, std::vector<ParamProblem>* warnings)
        : in_(in), buf_(in.rdbuf()), warnings_(warnings) {
        if (!buf_) {
            in_.setstate(std::ios::failbit);
        }
    }

    void Unsigned(std::uint32_t& value) {
        std::int64_t v = 0;
        if (Number(false, v)) {
            value = static_cast<std::uint32_t>(v);
        }
    }
    void Signed(std::int32_t& value) {
        std::int64_t v = 0;
        if (Number(true, v)) {
            value = static_cast<std::int32_t>(v);
        }
    }
    // Colours are read as unsigned 32-bit numbers and kept bit for bit in the signed ColorRef;
    // WriteParams writes them back unsigned, so a value above 2^31 reads back as itself.
    void Colour(ColorRef& value) {
        std::int64_t v = 0;
        if (Number(false, v)) {
            value = static_cast<ColorRef>(static_cast<std::uint32_t>(v));
        }
    }

    void Word(char (&slot)[kParamTextSize]) {
        if (!in_) {
            return;
        }
        SkipWhiteSpace();
        const int line = line_;
        std::string word;  // its first kShownMax + 1 characters
        std::size_t length = 0;
        int c;
        while ((c = Peek()) != EOF && !IsFileSpace(c)) {
            Bump();
            if (word.size() <= kShownMax) {
                word += static_cast<char>(c);
            }
            ++length;
        }
        if (length == 0) {
            Fail(line, "", "the file ends before this line; a text was expected");
            return;
        }
        std::string text = word.substr(0, kParamTextMax);
        if (length > static_cast<std::size_t>(kParamTextMax)) {
            Warn(line, word,
                 "the text \"" + ShownText(word, length) +
                     "\" is longer than 11 characters and was cut to \"" + ShownText(text) + "\"");
        }
        // The record holds texts up to their first NUL and writes them so; what follows a NUL
        // would be lost on the next save, and a text that starts with one would be an empty
        // line, after which every later line would be read one slot off.
        const std::size_t nul = text.find('\0');
        if (nul == 0) {
            Fail(line, ShownText(word, length),
                 "the text starts with a NUL character, which a text cannot hold");
            return;
        }
        if (nul != std::string::npos) {
            text.resize(nul);
            Warn(line, word,
                 "the text \"" + ShownText(word, length) +
                     "\" holds a NUL character and was cut before it to \"" + ShownText(text) +
                     "\"");
        }
        std::memset(slot, 0, kParamTextSize);
        std::memcpy(slot, text.data(), text.size());
    }

    // The rest of the current line, at most 31 characters of it.
    void DiscardRestOfLine() {
        if (!in_) {
            return;
        }
        for (int n = 0;; ++n) {
            const int c = Bump();
            if (c == EOF) {
                Fail(line_, "", "the file ends too early");
                return;
            }
            if (c == '\n') {
                ++line_;
                return;
            }
            if (n >= kFaceNameMax) {
                Fail(line_, "", "unexpected text after the printer font size");
                return;
            }
        }
    }

    // A whole line as a face name: up to the line end, without a CR before it.
    void FaceName(char (&name)[kFaceNameSize]) {
        if (!in_) {
            return;
        }
        const int line = line_;
        std::string s;  // its first kShownMax + 1 characters
        std::size_t length = 0;
        int last = EOF;
        int c;
        while ((c = Bump()) != EOF && c != '\n') {
            if (s.size() <= kShownMax) {
                s += static_cast<char>(c);
            }
            ++length;
            last = c;
        }
        if (c == EOF && length == 0) {
            Fail(line, "", "the file ends before this line; a font name was expected");
            return;
        }
        if (c == '\n') {
            ++line_;
        }
        if (last == '\r') {
            if (s.size() == length) {
                s.pop_back();
            }
            --length;
        }
        if (length > static_cast<std::size_t>(kFaceNameMax)) {
            Fail(line, ShownText(s, length), "the font name is longer than 31 characters");
            return;
        }
        SetFaceName(name, s.c_str());
    }

    const std::optional<ParamProblem>& Problem() const { return problem_; }

  private:
    int Peek() {
        std::char_traits<char>::int_type c;
        try {
            c = buf_->sgetc();
        } catch (const std::exception&) {
            // The buffer reports a failed read (a folder opened as a file) by throwing.
            Fail(line_, "", "the file cannot be read");
            return EOF;
        }
        if (c == std::char_traits<char>::eof()) {
            in_.setstate(std::ios::eofbit);
            return EOF;
        }
        return std::char_traits<char>::to_int_type(static_cast<char>(c));
    }
    int Bump() {
        const int c = Peek();
        if (c != EOF) {
            buf_->sbumpc();
        }
        return c;
    }

    void SkipWhiteSpace() {
        int c;
        while ((c = Peek()) != EOF && IsFileSpace(c)) {
            if (Bump() == '\n') {
                ++line_;
            }
        }
    }

    // Skips white space and reads a decimal number that stops at the first character that
    // cannot continue it; fails on no digits, a sign an unsigned value cannot take, or a value
    // outside 32 bits.
    bool Number(bool allowNegative, std::int64_t& out) {
        if (!in_) {
            return false;
        }
        SkipWhiteSpace();
        const int line = line_;
        std::string text;
        bool negative = false;
        int c = Peek();
        if (c == '+' || c == '-') {
            negative = c == '-';
            text += static_cast<char>(Bump());
        }
        std::int64_t v = 0;
        int digits = 0;
        bool overflow = false;
        while ((c = Peek()) != EOF && c >= '0' && c <= '9') {
            Bump();
            if (overflow && text.size() > kShownMax) {
                // Enough to show; the number fails and nothing after it is read.
                break;
            }
            text += static_cast<char>(c);
            v = v * 10 + (c - '0');
            if (v > 0xFFFFFFFFLL) {
                overflow = true;
                v = 0xFFFFFFFFLL + 1;
            }
            ++digits;
        }
        if (digits == 0) {
            if (Peek() == EOF && text.empty()) {
                Fail(line, "", "the file ends before this line; a number was expected");
            } else {
                Fail(line, ShownText(text + RestOfToken()), "a whole number was expected");
            }
            return false;
        }
        if (negative) {
            v = -v;
        }
        const std::int64_t lo = allowNegative ? std::numeric_limits<std::int32_t>::min() : 0;
        const std::int64_t hi = allowNegative ? std::numeric_limits<std::int32_t>::max()
                                              : std::numeric_limits<std::uint32_t>::max();
        if (overflow || v < lo || v > hi || (negative && !allowNegative)) {
            Fail(line, ShownText(text),
                 allowNegative ? "the number is outside the 32-bit range"
                               : "a whole number of at least 0 was expected");
            return false;
        }
        out = v;
        return true;
    }

    std::string RestOfToken() {
        std::string s;
        int c;
        while (s.size() <= kShownMax && (c = Peek()) != EOF && !IsFileSpace(c)) {
            s += static_cast<char>(Bump());
        }
        return s;
    }

    void Warn(int line, const std::string& found, std::string message) {
        if (warnings_) {
            warnings_->push_back({line, ShownText(found), std::move(message)});
        }
    }

    void Fail(int line, std::string found, std::string message) {
        if (!problem_) {
            problem_ = ParamProblem{line, std::move(found), std::move(message)};
        }
        in_.setstate(std::ios::failbit);
    }

  public:
    // After the last item: the rest of its line is skipped, and the bytes that follow are what
    // the file holds beyond its items. `firstLine` is the line of the first of them that is not
    // blank, 0 when there is none.
    std::string Trailing(int& firstLine) {
        firstLine = 0;
        std::string rest;
        if (!in_) {
            return rest;
        }
        int c = Bump();
        while (c != EOF && c != '\n') {
            c = Bump();
        }
        int line = line_ + 1;
        for (c = Bump(); c != EOF; c = Bump()) {
            rest += static_cast<char>(c);
            if (c == '\n') {
                ++line;
            } else if (firstLine == 0 && !IsFileSpace(c)) {
                firstLine = line;
            }
        }
        return rest;
    }

  private:
    std::istream& in_;
    std::streambuf* buf_;
    std::vector<ParamProblem>* warnings_;
    int line_ = 1;
    std::optional<ParamProblem> problem_;
};

std::istream& ReadParamsImpl(std::istream& in, PLLParams& p, std::vector<ParamProblem>* warnings,
                             std::optional<ParamProblem>* problem, std::string* trailing = nullptr,
                             int* trailingLine = nullptr) {
    FieldReader r(in, warnings);
    for (const ParamFlagRow& f : ParamFlagRows()) {
        r.Unsigned(p.*f.member);
    }
    for (ParamSlot slot : SlotFileOrder()) {
        r.Word(p.ParamTexts[slot]);
    }
    for (ColorRef& c : p.ItemColor) {
        r.Colour(c);
    }
    for (ColorRef& c : p.CustomColors) {
        r.Colour(c);
    }
    r.Signed(p.PenWidth[0]);
    r.Signed(p.PenWidth[1]);
    r.Signed(p.AxisFontSize);
    r.Signed(p.PrinterFontSize);
    r.DiscardRestOfLine();
    r.FaceName(p.AxisFontName);
    r.FaceName(p.PrinterFontName);
    for (std::uint32_t& s : p.AxisFontStyle) {
        r.Unsigned(s);
    }
    for (std::uint32_t& s : p.PrinterFontStyle) {
        r.Unsigned(s);
    }
    if (problem) {
        *problem = r.Problem();
    }
    if (trailing && !r.Problem()) {
        int line = 0;
        *trailing = r.Trailing(line);
        if (trailingLine) {
            *trailingLine = line;
        }
    }
    return in;
}

// A slot's number text with the user's decimal separator as "."; other texts stay byte for byte.
void KeepWithDecimalPoint(PLLParams& p, int slot) {
    const std::string pointed = WithDecimalPoint(p.ParamTexts[slot]);
    if (pointed != p.ParamTexts[slot]) {
        SetSlotText(p, slot, pointed.c_str());
    }
}

// Converts a slot's text into its member with the row's load conversion; false when the text
// does not convert, and the member is then unchanged. Kept and unused slots convert nothing.
// A number written with the user's decimal separator keeps it as "." from then on, so that the
// file is saved readable under every locale.
bool LoadSlotValue(PLLParams& p, const ParamSlotRow& row) {
    const char* text = p.ParamTexts[row.slot];
    switch (row.load) {
        case SlotLoad::Float: {
            const auto v = TextToFloat(text);
            if (v) {
                p.*std::get<float PLLParams::*>(row.member) = *v;
                KeepWithDecimalPoint(p, row.slot);
            }
            return v.has_value();
        }
        case SlotLoad::TruncatedFloat: {
            const auto v = TextToTruncatedInt(text);
            if (v) {
                p.*std::get<std::uint32_t PLLParams::*>(row.member) =
                    static_cast<std::uint32_t>(*v);
                KeepWithDecimalPoint(p, row.slot);
            }
            return v.has_value();
        }
        case SlotLoad::Integer: {
            const auto v = TextToInt(text);
            if (!v) {
                return false;
            }
            if (std::holds_alternative<std::uint32_t PLLParams::*>(row.member)) {
                p.*std::get<std::uint32_t PLLParams::*>(row.member) =
                    static_cast<std::uint32_t>(*v);
            } else {
                p.*std::get<std::int32_t PLLParams::*>(row.member) = *v;
            }
            return true;
        }
        case SlotLoad::Kept:
        case SlotLoad::Unused:
            break;
    }
    return true;
}

// Flags and font styles must be 0 or 1, and each flag group must have exactly one flag set;
// anything else would leave the dialogs with no or two buttons checked.
std::optional<ParamProblem> CheckFlags(const PLLParams& p) {
    const std::span<const ParamFlagRow> flags = ParamFlagRows();
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const std::uint32_t v = p.*flags[i].member;
        if (v > 1) {
            return ParamProblem{static_cast<int>(i) + 1, std::to_string(v),
                                std::string("the flag ") + flags[i].name + " must be 0 or 1"};
        }
    }
    const int groups[][2] = {{0, 2},   {2, 5},   {5, 10},  {10, 13},
                             {13, 16}, {16, 18}, {18, 20}, {20, 22}};
    for (const auto& g : groups) {
        int set = 0;
        for (int i = g[0]; i < g[1]; ++i) {
            set += static_cast<int>(p.*flags[i].member);
        }
        if (set != 1) {
            return ParamProblem{g[0] + 1, "",
                                std::string("exactly one of the flags ") + flags[g[0]].name +
                                    " to " + flags[g[1] - 1].name + " (lines " +
                                    std::to_string(g[0] + 1) + " to " + std::to_string(g[1]) +
                                    ") must be 1"};
        }
    }
    for (int k = 0; k < 4; ++k) {
        if (p.AxisFontStyle[k] > 1 || p.PrinterFontStyle[k] > 1) {
            const bool axis = p.AxisFontStyle[k] > 1;
            return ParamProblem{(axis ? 94 : 98) + k,
                                std::to_string(axis ? p.AxisFontStyle[k] : p.PrinterFontStyle[k]),
                                "a font style must be 0 or 1"};
        }
    }
    return std::nullopt;
}

}  // namespace

std::ostream& WriteParams(std::ostream& out, const PLLParams& p) {
    const auto line = [&out](const auto& v) { out << v << "\r\n" << std::flush; };
    for (const ParamFlagRow& f : ParamFlagRows()) {
        line(p.*f.member);
    }
    for (ParamSlot slot : SlotFileOrder()) {
        line(p.ParamTexts[slot]);
    }
    // Unsigned, as they are read: a value above 2^31 reads back as itself.
    for (ColorRef c : p.ItemColor) {
        line(static_cast<std::uint32_t>(c));
    }
    for (ColorRef c : p.CustomColors) {
        line(static_cast<std::uint32_t>(c));
    }
    line(p.PenWidth[0]);
    line(p.PenWidth[1]);
    line(p.AxisFontSize);
    line(p.PrinterFontSize);
    line(p.AxisFontName);
    line(p.PrinterFontName);
    for (std::uint32_t s : p.AxisFontStyle) {
        line(s);
    }
    for (std::uint32_t s : p.PrinterFontStyle) {
        line(s);
    }
    return out;
}

std::istream& ReadParams(std::istream& in, PLLParams& p) {
    return ReadParamsImpl(in, p, nullptr, nullptr);
}

int SlotFileLine(int slot) {
    const std::span<const ParamSlot> order = SlotFileOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == slot) {
            return kFirstTextLine + static_cast<int>(i);
        }
    }
    return 0;
}

std::optional<ParamProblem> DeriveValues(PLLParams& p) {
    for (ParamSlot slot : SlotLoadOrder()) {
        const ParamSlotRow& row = ParamSlotRowOf(slot);
        if (!LoadSlotValue(p, row)) {
            const char* text = p.ParamTexts[slot];
            const char* what =
                row.load == SlotLoad::Integer ? "a valid whole number" : "a valid number";
            return ParamProblem{SlotFileLine(slot), ShownText(text),
                                "\"" + ShownText(text) + "\" is not " + what};
        }
    }
    return std::nullopt;
}

LoadResult LoadParams(PLLParams& p, std::istream& in) {
    LoadResult result;
    result.readFile = true;
    PLLParams read = p;
    std::optional<ParamProblem> problem;
    std::string trailing;
    ReadParamsImpl(in, read, &result.warnings, &problem, &trailing, &result.trailingLine);
    if (!problem) {
        problem = CheckFlags(read);
    }
    if (!problem) {
        problem = DeriveValues(read);
    }
    if (!problem) {
        p = read;
        return result;
    }
    result.trailingLine = 0;
    result.error = problem;
    result.error->message += "; the built-in defaults are used instead";
    result.warnings.clear();
    ApplyDefaults(p);
    DeriveValues(p);  // the defaults always convert
    return result;
}

LoadResult LoadParams(PLLParams& p, bool fromFile, const std::filesystem::path& file) {
    LoadResult result;
    std::ifstream in;
    if (fromFile) {
        // Only a missing file means the defaults; whatever else is there and cannot be read
        // (a loop of links, no permission) is said. A pipe is refused before it is opened for
        // reading, which would wait for a writer.
        const InputFileCheck there = CheckInputFile(file);
        if (there.kind == InputFileKind::Folder) {
            result.error = ParamProblem{0, "", "it is a folder, not a parameter file"};
        } else if (there.kind == InputFileKind::NotRegular) {
            result.error = ParamProblem{
                0, "", "it is not a file (a pipe, a device or a socket), not a parameter file"};
        } else if (there.kind == InputFileKind::Unreadable) {
            result.error = ParamProblem{0, "", "the file cannot be read (" + there.error + ")"};
        } else if (there.kind == InputFileKind::Regular) {
            in.open(file, std::ios::in | std::ios::binary);
            const int openError = errno;
            if (in.is_open()) {
                return LoadParams(p, in);
            }
            result.error = ParamProblem{
                0, "", std::string("the file cannot be read (") + std::strerror(openError) + ")"};
        }
        if (result.error) {
            result.error->message += "; the built-in defaults are used instead";
        }
    }
    ApplyDefaults(p);
    DeriveValues(p);  // the defaults always convert
    return result;
}

std::optional<std::string> UnwritableItem(const PLLParams& p) {
    for (ParamSlot slot : SlotFileOrder()) {
        const std::string_view text = p.ParamTexts[slot];
        std::size_t words = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!IsFileSpace(text[i]) && (i == 0 || IsFileSpace(text[i - 1]))) {
                ++words;
            }
        }
        if (words != 1) {
            return std::string("the text of ") + ParamSlotRowOf(slot).key + " (\"" +
                   ShownText(text) + "\") is not one word";
        }
    }
    const auto lineBreak = [](const char* name) { return std::strchr(name, '\n') != nullptr; };
    if (lineBreak(p.AxisFontName)) {
        return "the axis font name holds a line break";
    }
    if (lineBreak(p.PrinterFontName)) {
        return "the printer font name holds a line break";
    }
    return std::nullopt;
}

std::optional<std::string> SaveParams(const PLLParams& p, const std::filesystem::path& file,
                                      TrailingContent trailingContent) {
    namespace fs = std::filesystem;
    const fs::path given = file.empty() ? fs::path(kParamsFileName) : file;
    std::error_code ec;
    const bool existed = fs::exists(fs::symlink_status(given, ec));
    const auto failure = [&](const std::string& why) -> std::optional<std::string> {
        // Where there was no file, there is no previous one to speak of.
        return "Could not save the parameters to " + ShownPath(given) + ": " + why +
               (existed ? ". The previous file is unchanged." : ".");
    };
    if (const auto why = UnwritableItem(p)) {
        return failure(*why);
    }
    const ParamsFileLock lock = ParamsFileLock::Acquire(given);
    if (lock.Failure()) {
        return failure(*lock.Failure());
    }
    // What the file holds after its items (written by a later version, or by hand) is not the
    // record's to drop: it is written back after them.
    std::string trailing;
    if (trailingContent == TrailingContent::Keep &&
        CheckInputFile(given).kind == InputFileKind::Regular) {
        std::ifstream old(given, std::ios::in | std::ios::binary);
        PLLParams scratch = ZeroParams();
        std::optional<ParamProblem> problem;
        ReadParamsImpl(old, scratch, nullptr, &problem, &trailing);
    }
    const ReplaceResult r = ReplaceFile(given, [&p, &trailing](std::ostream& out) {
        WriteParams(out, p);
        out << trailing;
        return true;
    });
    if (r.outcome != ReplaceOutcome::Replaced) {
        return failure(r.error);
    }
    return std::nullopt;
}

KeptCopy KeepDamagedFile(const std::filesystem::path& file) {
    const auto why = [](int error) { return KeptCopy{{}, std::strerror(error)}; };
    // Without blocking: a pipe in the file's place would wait for a writer. Only a regular
    // file is copied.
    const int in = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        return why(errno);
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(in);
        return why(e);
    }
    // O_EXCL: a name that is taken, by an earlier copy or anything else, is passed over.
    constexpr int kMaxCopies = 1000;
    std::filesystem::path copy;
    int out = -1;
    for (int n = 0; n < kMaxCopies && out < 0; ++n) {
        copy = file;
        copy += n == 0 ? std::string(".damaged") : ".damaged." + std::to_string(n);
        out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
        if (out < 0 && errno != EEXIST) {
            const int e = errno;
            ::close(in);
            return why(e);
        }
    }
    if (out < 0) {
        ::close(in);
        return {{}, "there are " + std::to_string(kMaxCopies) + " copies already"};
    }
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno != EINTR) {
                error = errno;
            } else if (w > 0) {
                done += w;
            }
        }
        if (error != 0) {
            break;
        }
    }
    if (error == 0 && ::fsync(out) != 0) {
        error = errno;
    }
    if (::close(out) != 0 && error == 0) {
        error = errno;
    }
    ::close(in);
    if (error != 0) {
        ::unlink(copy.c_str());
        return why(error);
    }
    return {copy, {}};
}

std::string CustomColorText(int index, ColorRef color) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Color%c=%06X", 'A' + index,
                  static_cast<unsigned>(color) & 0xFFFFFFu);
    return buf;
}

std::vector<std::string> CustomColorTexts(const PLLParams& p) {
    std::vector<std::string> texts;
    texts.reserve(kCustomColorCount);
    for (int i = 0; i < kCustomColorCount; ++i) {
        texts.push_back(CustomColorText(i, p.CustomColors[i]));
    }
    return texts;
}

std::optional<ColorRef> ParseCustomColorText(std::string_view text) {
    if (text.size() <= 7) {
        return std::nullopt;
    }
    const std::string_view hex = text.substr(7);
    if (hex.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t v = 0;
    for (char c : hex) {
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else {
            return std::nullopt;
        }
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return static_cast<ColorRef>(v);
}

namespace {
FontPrefs MakeFontPrefs(const char* name, std::int32_t size, const std::uint32_t* styles) {
    FontPrefs f;
    f.faceName = name;
    f.size = size;
    for (int k = 0; k < 4; ++k) {
        f.styles[k] = styles[k] != 0;
    }
    return f;
}
}  // namespace

FontPrefs AxisFontPrefs(const PLLParams& p) {
    return MakeFontPrefs(p.AxisFontName, p.AxisFontSize, p.AxisFontStyle);
}

FontPrefs PrinterFontPrefs(const PLLParams& p) {
    return MakeFontPrefs(p.PrinterFontName, p.PrinterFontSize, p.PrinterFontStyle);
}

void StoreFontPrefs(PLLParams& p, const FontPrefs& axisFont, const FontPrefs& printerFont) {
    for (int k = 0; k < 4; ++k) {
        p.AxisFontStyle[k] = axisFont.styles[k] ? 1 : 0;
        p.PrinterFontStyle[k] = printerFont.styles[k] ? 1 : 0;
    }
    SetFaceName(p.AxisFontName, axisFont.faceName.c_str());
    SetFaceName(p.PrinterFontName, printerFont.faceName.c_str());
    p.AxisFontSize = axisFont.size;
    p.PrinterFontSize = printerFont.size;
}

}  // namespace pw
