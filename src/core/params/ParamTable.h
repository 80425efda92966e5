#pragma once

// The persisted members of PLLParams as tables: the 22 radio-button flags, and the 44 text
// slots with the name phasewright-cli knows each by, how its text becomes a value when the file
// is loaded and when it is typed, and the member that value fills. The file reader, the
// conversion after loading and the command line's keys all work from these tables, so each
// slot is written down once.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/params/PLLParams.h"

namespace pw {

// One radio-button flag: its member name and the member.
struct ParamFlagRow {
    const char* name;  // "ConfigLPLL"
    std::uint32_t PLLParams::*member;
};

// The flags in file order, lines 1 to 22.
std::span<const ParamFlagRow> ParamFlagRows();

// How a slot's text becomes its value after PARAMS.TXT is loaded.
enum class SlotLoad {
    Float,           // TextToFloat
    TruncatedFloat,  // TextToTruncatedInt into an unsigned member: "4.9" gives 4
    Integer,         // TextToInt, cast to the member's type: "-1" gives 4294967295 unsigned
    Kept,            // never converted; written back as it was loaded (slots 9 and 20)
    Unused,          // never converted and not in the file (slot 32)
};

// How a typed text (an entry, `set KEY=text`) becomes the value. It follows the member's type,
// as the entry routines do, so it differs from SlotLoad where the file truncates: SimulnSamp
// and SimulZoomFact take "4.9" from the file but refuse it typed.
enum class SlotEntry {
    Float,     // StoreFloatEntry
    Unsigned,  // StoreUnsignedEntry: TextToInt, "-1" stored as 4294967295
    Signed,    // TextToInt into a signed member
    None,      // kept or unused: cannot be set
};

// The member a slot's value fills; monostate for the slots without a value.
using SlotMember = std::variant<std::monostate, float PLLParams::*, std::uint32_t PLLParams::*,
                                std::int32_t PLLParams::*>;

struct ParamSlotRow {
    ParamSlot slot;
    const char* key;  // the member's name ("Tau1"); "slot9", "slot20", "slot32" without one
    SlotLoad load;
    SlotEntry entry;
    SlotMember member;
};

// The 44 rows, row i for slot i.
std::span<const ParamSlotRow> ParamSlotRows();

// The row of a slot; slot lies in 0..43.
const ParamSlotRow& ParamSlotRowOf(int slot);

// The 43 slots the file stores, in the order of its lines 23 to 65: 0 to 31, then 36 where 32
// would stand, then 33 to 35 and 37 to 43.
std::span<const ParamSlot> SlotFileOrder();

// The 41 slots with a value, in the order they are converted after loading: the simulation
// entries 0 to 7, the configuration entries, the filter design entries, the ADPLL, Bode and
// schematic entries. The first that does not convert is the problem reported for the file.
std::span<const ParamSlot> SlotLoadOrder();

// The row of a slot the file stores whose key is `key`, or nullptr ("slot32" is none).
const ParamSlotRow* FindStoredSlot(std::string_view key);

// A typed text stored with the row's entry conversion: cut to 11 characters, converted, and on
// success the value and the cut text stored. Returns false on success and true on failure or
// for a row without entry, in which case value and slot are unchanged.
bool StoreSlotEntry(PLLParams& p, const ParamSlotRow& row, std::string_view text);

// A text typed on the command line for a slot, made to fit the 11 characters a slot holds
// without changing its value. A longer text that converts (with the slot's entry conversion) is
// replaced by the shortest text that converts to the very same value, when that fits.
struct EntryTextFit {
    enum Outcome {
        AsTyped,     // at most 11 characters: text is the typed text (not yet converted)
        Shortened,   // text is the shortest text of the same value, at most 11 characters
        NotANumber,  // longer than 11 characters and does not convert
        TooLong,     // converts, but every text of its value is longer than 11 characters;
                     // text is the shortest of them
    };
    Outcome outcome = AsTyped;
    std::string text;
};
EntryTextFit FitEntryText(std::string_view text, SlotEntry entry);

// What a typed text that fits becomes in its slot: converted with the row's entry conversion
// and stored with its value (as `set` and the entries store it), or the text alone, for a run
// that reads its entries from the slots afterwards as the panel reads its edits.
enum class TypedTextStore { WithValue, TextOnly };

// The one way a typed text (`set KEY=text`, simulate --time, a sweep's value) goes into a
// slot: made to fit its 11 characters (FitEntryText), then stored. AsTyped and Shortened: the
// slot holds `text`. NotANumber (also a fitting text that does not convert WithValue, and any
// text for a row without entry) and TooLong: the record is unchanged.
EntryTextFit StoreTypedText(PLLParams& p, const ParamSlotRow& row, std::string_view text,
                            TypedTextStore how);

// The message of a failed entry of that kind: "Invalid floating format" or "Invalid integer
// format".
const char* InvalidEntryMessage(SlotEntry entry);

}  // namespace pw
