#include "core/params/ParamTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "TestRecords.h"
#include "core/params/Convert.h"
#include "core/params/ParamFile.h"

namespace pw {
namespace {

namespace fs = std::filesystem;
using test::DefaultParams;

using P = PLLParams;
using L = SlotLoad;
using E = SlotEntry;

// What each key of the file is, written out from the record and the file layout rather than
// taken from the table under test: its line, the member it fills and how it converts.
struct KeyCase {
    const char* key;
    int line;
    SlotMember member;
    SlotLoad load;
    SlotEntry entry;
};

const std::vector<KeyCase>& KeyCases() {
    static const std::vector<KeyCase> cases = {
        {"Simulf0", 23, &P::Simulf0, L::Float, E::Float},
        {"Simuldf", 24, &P::Simuldf, L::Float, E::Float},
        {"Simuldphi", 25, &P::Simuldphi, L::Float, E::Float},
        {"SimulnSamp", 26, &P::SimulnSamp, L::TruncatedFloat, E::Unsigned},
        {"SimulT", 27, &P::SimulT, L::Float, E::Float},
        {"SimulZoomFact", 28, &P::SimulZoomFact, L::TruncatedFloat, E::Unsigned},
        {"SimulSNR", 29, &P::SimulSNR, L::Float, E::Float},
        {"SimulNoiseBW", 30, &P::SimulNoiseBW, L::Float, E::Float},
        {"LDPLLf0", 31, &P::LDPLLf0, L::Float, E::Float},
        {"slot9", 32, {}, L::Kept, E::None},
        {"Kd", 33, &P::Kd, L::Float, E::Float},
        {"PDSatP", 34, &P::PDSatP, L::Float, E::Float},
        {"PDSatN", 35, &P::PDSatN, L::Float, E::Float},
        {"LFSatP", 36, &P::LFSatP, L::Float, E::Float},
        {"LFSatN", 37, &P::LFSatN, L::Float, E::Float},
        {"K0", 38, &P::K0, L::Float, E::Float},
        {"N", 39, &P::N, L::Integer, E::Unsigned},
        {"VCOSatP", 40, &P::VCOSatP, L::Float, E::Float},
        {"VCOSatN", 41, &P::VCOSatN, L::Float, E::Float},
        {"ADPLLf0", 42, &P::ADPLLf0, L::Float, E::Float},
        {"slot20", 43, {}, L::Kept, E::None},
        {"USupP", 44, &P::USupP, L::Float, E::Float},
        {"USupN", 45, &P::USupN, L::Float, E::Float},
        {"f3db", 46, &P::f3db, L::Float, E::Float},
        {"Ka", 47, &P::Ka, L::Float, E::Float},
        {"Tau1", 48, &P::Tau1, L::Float, E::Float},
        {"Tau2", 49, &P::Tau2, L::Float, E::Float},
        {"Tau3", 50, &P::Tau3, L::Float, E::Float},
        {"Tau4", 51, &P::Tau4, L::Float, E::Float},
        {"Tau5", 52, &P::Tau5, L::Float, E::Float},
        {"fs", 53, &P::fs, L::Float, E::Float},
        {"zeta", 54, &P::zeta, L::Float, E::Float},
        {"fH", 55, &P::fH, L::Float, E::Float},
        {"M", 56, &P::M, L::Integer, E::Unsigned},
        {"K", 57, &P::K, L::Integer, E::Unsigned},
        {"ADPLLN", 58, &P::ADPLLN, L::Integer, E::Unsigned},
        {"BodefMin", 59, &P::BodefMin, L::Float, E::Float},
        {"BodefMax", 60, &P::BodefMax, L::Float, E::Float},
        {"BodeNumPoints", 61, &P::BodeNumPoints, L::Integer, E::Unsigned},
        {"C1Val", 62, &P::C1Val, L::Float, E::Float},
        {"C1Unit", 63, &P::C1Unit, L::Integer, E::Signed},
        {"C4Val", 64, &P::C4Val, L::Float, E::Float},
        {"C4Unit", 65, &P::C4Unit, L::Integer, E::Signed},
    };
    return cases;
}

// The order in which loading converts the slots; a file with two bad texts reports the one
// that comes first here, which is not always the earlier line.
const char* const kLoadOrderKeys[] = {"Simulf0",
                                      "Simuldf",
                                      "Simuldphi",
                                      "SimulnSamp",
                                      "SimulT",
                                      "SimulZoomFact",
                                      "SimulSNR",
                                      "SimulNoiseBW",
                                      "USupP",
                                      "USupN",
                                      "Kd",
                                      "PDSatP",
                                      "PDSatN",
                                      "LFSatP",
                                      "LFSatN",
                                      "VCOSatP",
                                      "VCOSatN",
                                      "K0",
                                      "N",
                                      "LDPLLf0",
                                      "ADPLLf0",
                                      "Tau1",
                                      "Tau2",
                                      "Tau3",
                                      "Tau4",
                                      "Tau5",
                                      "fs",
                                      "zeta",
                                      "Ka",
                                      "f3db",
                                      "K",
                                      "M",
                                      "ADPLLN",
                                      "fH",
                                      "BodefMin",
                                      "BodefMax",
                                      "BodeNumPoints",
                                      "C1Val",
                                      "C1Unit",
                                      "C4Val",
                                      "C4Unit"};

bool HasValue(const ParamSlotRow& row) {
    return row.load != L::Kept && row.load != L::Unused;
}

// The member's value as a double, whatever its type.
double ValueOf(const PLLParams& p, const SlotMember& member) {
    return std::visit(
        [&](auto m) -> double {
            if constexpr (std::is_same_v<decltype(m), std::monostate>) {
                return 0.0;
            } else {
                return static_cast<double>(p.*m);
            }
        },
        member);
}

// Puts the value of `member` in `from` into `to`, so that two records can be compared whole
// apart from the one member a step is meant to change.
void CopyMember(PLLParams& to, const PLLParams& from, const SlotMember& member) {
    std::visit(
        [&](auto m) {
            if constexpr (!std::is_same_v<decltype(m), std::monostate>) {
                to.*m = from.*m;
            }
        },
        member);
}

bool SameRecord(const PLLParams& a, const PLLParams& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ParamTable, HasOneRowPerSlotInSlotOrder) {
    const auto rows = ParamSlotRows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kParamSlotCount));
    std::set<std::string> keys;
    for (int s = 0; s < kParamSlotCount; ++s) {
        EXPECT_EQ(rows[s].slot, s);
        EXPECT_EQ(&ParamSlotRowOf(s), &rows[s]);
        EXPECT_TRUE(keys.insert(rows[s].key).second) << "key twice: " << rows[s].key;
    }
    EXPECT_STREQ(ParamSlotRowOf(SlotUnused32).key, "slot32");
    EXPECT_EQ(ParamSlotRowOf(SlotUnused32).load, L::Unused);
    // The unused slot is not in the file, so it has no key to set.
    EXPECT_EQ(FindStoredSlot("slot32"), nullptr);
    EXPECT_EQ(FindStoredSlot("Nonsense"), nullptr);
    EXPECT_EQ(FindStoredSlot("kd"), nullptr) << "keys are case-sensitive";
}

TEST(ParamTable, EveryStoredKeyHasItsLineMemberAndConversions) {
    ASSERT_EQ(KeyCases().size(), SlotFileOrder().size());
    std::set<int> slots;
    for (const KeyCase& k : KeyCases()) {
        SCOPED_TRACE(k.key);
        const ParamSlotRow* row = FindStoredSlot(k.key);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(slots.insert(row->slot).second);
        EXPECT_EQ(SlotFileLine(row->slot), k.line);
        EXPECT_EQ(SlotFileOrder()[k.line - 23], row->slot);
        EXPECT_TRUE(row->member == k.member);
        EXPECT_EQ(row->load, k.load);
        EXPECT_EQ(row->entry, k.entry);
    }
    EXPECT_EQ(slots.count(SlotUnused32), 0u);
}

TEST(ParamTable, LoadOrderIsTheOrderOfConversion) {
    std::vector<std::string> keys;
    for (ParamSlot s : SlotLoadOrder()) {
        keys.push_back(ParamSlotRowOf(s).key);
    }
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(kLoadOrderKeys), std::end(kLoadOrderKeys)));
    int withValue = 0;
    for (const ParamSlotRow& row : ParamSlotRows()) {
        withValue += HasValue(row) ? 1 : 0;
    }
    EXPECT_EQ(static_cast<std::size_t>(withValue), SlotLoadOrder().size());
}

TEST(ParamTable, FlagsAreTheFirst22LinesOfTheFile) {
    const auto flags = ParamFlagRows();
    ASSERT_EQ(flags.size(), 22u);
    std::set<std::string> names;
    PLLParams p = ZeroParams();
    for (std::size_t i = 0; i < flags.size(); ++i) {
        EXPECT_TRUE(names.insert(flags[i].name).second) << flags[i].name;
        p.*flags[i].member = static_cast<std::uint32_t>(100 + i);
    }
    // Each flag is written on its own line: 100 on line 1 to 121 on line 22.
    std::ostringstream out;
    WriteParams(out, p);
    std::istringstream in(out.str());
    std::string line;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, std::to_string(100 + i) + "\r") << flags[i].name;
    }
    EXPECT_STREQ(flags[0].name, "Simulfstep");
    EXPECT_TRUE(flags[2].member == &P::ConfigLPLL);
    EXPECT_STREQ(flags[21].name, "FiltDesignComplexPoles");
    EXPECT_TRUE(flags[21].member == &P::FiltDesignComplexPoles);
}

// Loading converts "4.9" and "-1" by the slot's conversion into exactly the slot's member.
TEST(ParamTable, LoadingConvertsEachSlotIntoItsMemberOnly) {
    const PLLParams base = DefaultParams();
    for (const KeyCase& k : KeyCases()) {
        if (k.load == L::Kept) {
            continue;
        }
        SCOPED_TRACE(k.key);
        const ParamSlot slot = FindStoredSlot(k.key)->slot;
        for (const char* text : {"4.9", "-1"}) {
            SCOPED_TRACE(text);
            PLLParams p = base;
            SetSlotText(p, slot, text);
            const auto problem = DeriveValues(p);
            const bool fraction = std::strcmp(text, "4.9") == 0;
            if (k.load == L::Integer && fraction) {
                ASSERT_TRUE(problem);
                EXPECT_EQ(problem->line, k.line);
                EXPECT_EQ(problem->found, "4.9");
                EXPECT_EQ(problem->message, "\"4.9\" is not a valid whole number");
                continue;
            }
            ASSERT_FALSE(problem) << problem->message;
            double expected = fraction ? 4.9f : -1.0;
            if (k.load == L::TruncatedFloat) {
                expected = fraction ? 4.0 : 4294967295.0;
            } else if (k.load == L::Integer && k.entry == E::Unsigned) {
                expected = 4294967295.0;
            }
            EXPECT_EQ(ValueOf(p, k.member), expected);
            PLLParams others = p;
            CopyMember(others, base, k.member);
            std::memcpy(others.ParamTexts[slot], base.ParamTexts[slot], kParamTextSize);
            EXPECT_TRUE(SameRecord(others, base)) << "another member changed";
        }
    }
}

// The kept slots hold any text and convert nothing.
TEST(ParamTable, KeptSlotsAreNeverConverted) {
    const PLLParams base = DefaultParams();
    for (ParamSlot slot : {SlotKept9, SlotKept20}) {
        PLLParams p = base;
        SetSlotText(p, slot, "not a number");
        EXPECT_FALSE(DeriveValues(p));
        std::memcpy(p.ParamTexts[slot], base.ParamTexts[slot], kParamTextSize);
        EXPECT_TRUE(SameRecord(p, base)) << slot;
    }
}

class ParamFileSlotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pw-table-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        file_ = dir_ / "PARAMS.TXT";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The default file with some lines replaced, loaded as at start-up.
    LoadResult LoadWith(const std::vector<std::pair<int, std::string>>& replaced) {
        std::ostringstream out;
        WriteParams(out, DefaultParams());
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) {
            lines.push_back(l);
        }
        for (const auto& [line, text] : replaced) {
            lines[line - 1] = text + "\r";
        }
        std::ofstream file(file_, std::ios::binary);
        for (const std::string& l : lines) {
            file << l << "\n";
        }
        file.close();
        PLLParams p = ZeroParams();
        return LoadParams(p, true, file_);
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(ParamFileSlotTest, BadTextInEachSlotIsReportedOnItsLine) {
    for (const KeyCase& k : KeyCases()) {
        if (k.load == L::Kept) {
            continue;
        }
        SCOPED_TRACE(k.key);
        const LoadResult r = LoadWith({{k.line, "1x"}});
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->line, k.line);
        EXPECT_EQ(r.error->found, "1x");
        const std::string what = k.load == L::Integer ? "a valid whole number" : "a valid number";
        EXPECT_EQ(r.error->message,
                  "\"1x\" is not " + what + "; the built-in defaults are used instead");
    }
}

// Of two bad texts, the one converted first is reported, wherever it stands in the file.
TEST_F(ParamFileSlotTest, OfTwoBadTextsTheFirstConvertedIsReported) {
    const auto lineOf = [](const char* key) { return SlotFileLine(FindStoredSlot(key)->slot); };
    const std::size_t n = std::size(kLoadOrderKeys);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const char* first = kLoadOrderKeys[i];
        const char* second = kLoadOrderKeys[i + 1];
        SCOPED_TRACE(std::string(first) + " before " + second);
        const LoadResult r = LoadWith({{lineOf(first), "bad1"}, {lineOf(second), "bad2"}});
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->line, lineOf(first));
        EXPECT_EQ(r.error->found, "bad1");
    }
    // Two pairs where the reported line is the later one in the file.
    EXPECT_EQ(LoadWith({{31, "x"}, {44, "y"}}).error->line, 44);  // LDPLLf0 after USupP
    EXPECT_EQ(LoadWith({{47, "x"}, {48, "y"}}).error->line, 48);  // Ka after Tau1
}

// `set KEY=text` and the entries store through StoreSlotEntry: into the row's member and slot
// only, by the row's entry conversion.
struct EntryCase {
    const char* text;
    bool floatOk;
    double floatValue;
    bool unsignedOk;
    double unsignedValue;
    bool signedOk;
    double signedValue;
    const char* storedText;
};

TEST(ParamTable, EntryStoresIntoTheRowsMemberAndSlotOnly) {
    const EntryCase cases[] = {
        {"12", true, 12.0, true, 12.0, true, 12.0, "12"},
        {"4.5", true, 4.5, false, 0, false, 0, "4.5"},
        {"-1", true, -1.0, true, 4294967295.0, true, -1.0, "-1"},
        {" 7 ", true, 7.0, true, 7.0, true, 7.0, " 7 "},
        // Cut to 11 characters first: too large for a 32-bit integer.
        {"123456789012", true, 12345678901.0f, false, 0, false, 0, "12345678901"},
        {"abc", false, 0, false, 0, false, 0, nullptr},
    };
    const PLLParams base = DefaultParams();
    for (const KeyCase& k : KeyCases()) {
        SCOPED_TRACE(k.key);
        const ParamSlotRow& row = *FindStoredSlot(k.key);
        for (const EntryCase& c : cases) {
            SCOPED_TRACE(c.text);
            PLLParams p = base;
            const bool failed = StoreSlotEntry(p, row, c.text);
            bool ok = false;
            double value = 0;
            switch (k.entry) {
                case E::Float:
                    ok = c.floatOk, value = c.floatValue;
                    break;
                case E::Unsigned:
                    ok = c.unsignedOk, value = c.unsignedValue;
                    break;
                case E::Signed:
                    ok = c.signedOk, value = c.signedValue;
                    break;
                case E::None:
                    break;
            }
            if (!ok) {
                EXPECT_TRUE(failed);
                EXPECT_TRUE(SameRecord(p, base)) << "a failed entry changed the record";
                continue;
            }
            ASSERT_FALSE(failed);
            EXPECT_EQ(ValueOf(p, k.member), value);
            EXPECT_STREQ(p.ParamTexts[row.slot], c.storedText);
            PLLParams others = p;
            CopyMember(others, base, k.member);
            std::memcpy(others.ParamTexts[row.slot], base.ParamTexts[row.slot], kParamTextSize);
            EXPECT_TRUE(SameRecord(others, base)) << "another member or slot changed";
        }
    }
}

TEST(ParamTable, InvalidEntryMessagesFollowTheEntryKind) {
    EXPECT_STREQ(InvalidEntryMessage(E::Float), "Invalid floating format");
    EXPECT_STREQ(InvalidEntryMessage(E::Unsigned), "Invalid integer format");
    EXPECT_STREQ(InvalidEntryMessage(E::Signed), "Invalid integer format");
}

struct FitCase {
    const char* name;
    std::string typed;
    SlotEntry entry;
    EntryTextFit::Outcome outcome;
    const char* text;  // the stored (or, when too long, the shortest) text
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class FitEntryTextTest : public ::testing::TestWithParam<FitCase> {};

// The value a text gives with the entry's conversion, as bytes, or nothing.
std::optional<std::string> ValueBytes(std::string_view text, SlotEntry entry) {
    if (entry == SlotEntry::Float) {
        const auto v = TextToFloat(text);
        return v ? std::optional<std::string>(std::string(reinterpret_cast<const char*>(&*v), 4))
                 : std::nullopt;
    }
    const auto v = TextToInt(text);
    return v ? std::optional<std::string>(std::string(reinterpret_cast<const char*>(&*v), 4))
             : std::nullopt;
}

TEST_P(FitEntryTextTest, KeepsTheValueOrSaysWhyNot) {
    const FitCase& c = GetParam();
    const EntryTextFit fit = FitEntryText(c.typed, c.entry);
    EXPECT_EQ(fit.outcome, c.outcome);
    EXPECT_EQ(fit.text, c.text);
    if (fit.outcome == EntryTextFit::Shortened || fit.outcome == EntryTextFit::TooLong) {
        // Whatever is offered gives the very value of what was typed.
        const auto typed = ValueBytes(c.typed, c.entry);
        ASSERT_TRUE(typed);
        EXPECT_EQ(ValueBytes(fit.text, c.entry), typed) << fit.text;
        EXPECT_EQ(fit.text.size() <= 11u, fit.outcome == EntryTextFit::Shortened);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitEntryTextTest,
    ::testing::Values(
        FitCase{"ShortTextAsTyped", "1.5e-10", SlotEntry::Float, EntryTextFit::AsTyped, "1.5e-10"},
        FitCase{"ElevenCharactersAsTyped", "0.000000001", SlotEntry::Float, EntryTextFit::AsTyped,
                "0.000000001"},
        FitCase{"ShortBadTextAsTyped", "abc", SlotEntry::Float, EntryTextFit::AsTyped, "abc"},
        FitCase{"TinyTime", "0.0000000001", SlotEntry::Float, EntryTextFit::Shortened, "1e-10"},
        FitCase{"TinyWithTwoDigits", "0.00000000015", SlotEntry::Float, EntryTextFit::Shortened,
                "1.5e-10"},
        FitCase{"SevenDigits", "0.0000001234567", SlotEntry::Float, EntryTextFit::Shortened,
                "1.234567e-7"},
        FitCase{"PlainIsShortest", "0.500000000000", SlotEntry::Float, EntryTextFit::Shortened,
                "0.5"},
        FitCase{"DigitsBeyondFloatPrecision", "0.100000000000001", SlotEntry::Float,
                EntryTextFit::Shortened, "0.1"},
        FitCase{"BlanksAround", "   1.5      ", SlotEntry::Float, EntryTextFit::Shortened, "1.5"},
        FitCase{"NegativeZero", "-0.0000000000", SlotEntry::Float, EntryTextFit::Shortened, "-0"},
        FitCase{"LargeRoundNumber", "100000000000", SlotEntry::Float, EntryTextFit::Shortened,
                "1e11"},
        FitCase{"WholeDigitsOnlyWhenNothingElseFits", "123456789012", SlotEntry::Float,
                EntryTextFit::Shortened, "12345679e4"},
        FitCase{"NoElevenCharacterTextGivesIt", "0.000000000000000000012345678912",
                SlotEntry::Float, EntryTextFit::TooLong, "12345679e-27"},
        FitCase{"LongTextWithTrailingJunk", "123456789012abc", SlotEntry::Float,
                EntryTextFit::NotANumber, ""},
        FitCase{"LongTextBeyondFloat", "1e400000000000", SlotEntry::Float, EntryTextFit::NotANumber,
                ""},
        FitCase{"UnsignedWithLeadingZeros", "000000000042", SlotEntry::Unsigned,
                EntryTextFit::Shortened, "42"},
        FitCase{"UnsignedMinusOne", "-00000000001", SlotEntry::Unsigned, EntryTextFit::Shortened,
                "-1"},
        FitCase{"SignedWithPlus", "+0000000000005", SlotEntry::Signed, EntryTextFit::Shortened,
                "5"},
        FitCase{"IntegerBeyond32Bits", "123456789012", SlotEntry::Unsigned,
                EntryTextFit::NotANumber, ""},
        FitCase{"IntegerSlotTakesNoFraction", "1.0000000000", SlotEntry::Signed,
                EntryTextFit::NotANumber, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A long text of every float the table's entries could hold keeps its value: powers of ten and
// their neighbours across the float range.
TEST(FitEntryText, ShortensEveryFloatThatAnElevenCharacterTextCanHold) {
    int shortened = 0;
    for (int e = -44; e <= 38; ++e) {
        for (const char* mantissa : {"1", "2.5", "9.87654", "3.4028"}) {
            char typed[64];
            std::snprintf(typed, sizeof typed, "%s000000000000e%d", mantissa, e);
            const auto value = ValueBytes(typed, SlotEntry::Float);
            if (!value) {
                continue;
            }
            const EntryTextFit fit = FitEntryText(typed, SlotEntry::Float);
            ASSERT_EQ(fit.outcome, EntryTextFit::Shortened) << typed << " -> " << fit.text;
            EXPECT_LE(fit.text.size(), 11u) << typed;
            EXPECT_EQ(ValueBytes(fit.text, SlotEntry::Float), value) << typed << " -> " << fit.text;
            ++shortened;
        }
    }
    EXPECT_GT(shortened, 300);
}

// A typed text goes into its slot only when it fits; with its value, or as the text alone for
// a reading that follows. Whatever is refused leaves the whole record as it was.
TEST(StoreTypedText, StoresWhatFitsWithOrWithoutItsValue) {
    struct Case {
        const char* key;
        const char* typed;
        EntryTextFit::Outcome withValue;  // the outcome storing with the value
        EntryTextFit::Outcome textOnly;   // the outcome storing the text alone
        const char* slot;                 // what the slot then holds; nullptr: unchanged
        double value;                     // the member's value when stored with it
    };
    const Case cases[] = {
        {"Kd", "2.5", EntryTextFit::AsTyped, EntryTextFit::AsTyped, "2.5", 2.5},
        {"Kd", "0.00000000015", EntryTextFit::Shortened, EntryTextFit::Shortened, "1.5e-10",
         1.5e-10f},
        {"Kd", "abc", EntryTextFit::NotANumber, EntryTextFit::AsTyped, "abc", 0},
        {"Kd", "0.000000000000000000012345678912", EntryTextFit::TooLong, EntryTextFit::TooLong,
         nullptr, 0},
        {"Kd", "123456789012abc", EntryTextFit::NotANumber, EntryTextFit::NotANumber, nullptr, 0},
        {"M", "0000000000064", EntryTextFit::Shortened, EntryTextFit::Shortened, "64", 64},
        {"M", "4.5", EntryTextFit::NotANumber, EntryTextFit::AsTyped, "4.5", 0},
        {"slot9", "1", EntryTextFit::NotANumber, EntryTextFit::NotANumber, nullptr, 0},
    };
    const PLLParams base = DefaultParams();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.typed);
        const ParamSlotRow& row = *FindStoredSlot(c.key);
        for (const TypedTextStore how : {TypedTextStore::WithValue, TypedTextStore::TextOnly}) {
            const bool withValue = how == TypedTextStore::WithValue;
            SCOPED_TRACE(withValue ? "with value" : "text only");
            PLLParams p = base;
            const EntryTextFit fit = StoreTypedText(p, row, c.typed, how);
            const EntryTextFit::Outcome expected = withValue ? c.withValue : c.textOnly;
            EXPECT_EQ(fit.outcome, expected);
            if (expected == EntryTextFit::NotANumber || expected == EntryTextFit::TooLong) {
                EXPECT_TRUE(SameRecord(p, base)) << "a refused text changed the record";
                continue;
            }
            EXPECT_EQ(fit.text, c.slot);
            EXPECT_STREQ(p.ParamTexts[row.slot], c.slot);
            PLLParams others = p;
            std::memcpy(others.ParamTexts[row.slot], base.ParamTexts[row.slot], kParamTextSize);
            if (withValue) {
                EXPECT_EQ(ValueOf(p, row.member), c.value);
                CopyMember(others, base, row.member);
            }
            EXPECT_TRUE(SameRecord(others, base)) << "more than the slot and its member changed";
        }
    }
}

}  // namespace
}  // namespace pw
