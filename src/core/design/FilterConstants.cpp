#include "core/design/FilterConstants.h"

#include "core/params/Convert.h"
#include "core/params/NumberFormat.h"

namespace pw {

namespace {

// One constant: where the record keeps its value and text, where the value and the entry text
// stand here, and how the entry shows it (fixed, significant digits and decimals).
struct ConstantRow {
    ParamSlot slot;
    float PLLParams::*record;
    float FilterConstants::*value;
    std::string FilterEntryTexts::*text;
    int digits;
    int decimals;
};

constexpr ConstantRow kConstants[] = {
    {SlotKa, &PLLParams::Ka, &FilterConstants::Ka, &FilterEntryTexts::Ka, 4, 2},
    {SlotTau1, &PLLParams::Tau1, &FilterConstants::Tau1, &FilterEntryTexts::Tau1, 3, 9},
    {SlotTau2, &PLLParams::Tau2, &FilterConstants::Tau2, &FilterEntryTexts::Tau2, 3, 9},
    {SlotTau3, &PLLParams::Tau3, &FilterConstants::Tau3, &FilterEntryTexts::Tau3, 3, 9},
    {SlotTau4, &PLLParams::Tau4, &FilterConstants::Tau4, &FilterEntryTexts::Tau4, 3, 9},
    {SlotTau5, &PLLParams::Tau5, &FilterConstants::Tau5, &FilterEntryTexts::Tau5, 3, 9},
    {Slotfs, &PLLParams::fs, &FilterConstants::fs, &FilterEntryTexts::fs, 6, 2},
    {Slotzeta, &PLLParams::zeta, &FilterConstants::zeta, &FilterEntryTexts::zeta, 4, 3},
};

}  // namespace

FilterConstants FilterConstantsOf(const PLLParams& p) {
    FilterConstants f;
    for (const ConstantRow& c : kConstants) {
        f.*c.value = p.*c.record;
    }
    return f;
}

void StoreFilterConstants(PLLParams& p, const FilterConstants& f) {
    for (const ConstantRow& c : kConstants) {
        p.*c.record = f.*c.value;
    }
}

FilterEntryTexts FilterConstantTexts(const FilterConstants& f) {
    FilterEntryTexts t;
    for (const ConstantRow& c : kConstants) {
        t.*c.text = FormatFixed(f.*c.value, c.digits, c.decimals);
    }
    return t;
}

bool StoreFilterEntryTexts(PLLParams& p, const FilterEntryTexts& t) {
    bool failed = false;
    for (const ConstantRow& c : kConstants) {
        failed |= StoreFloatEntry(t.*c.text, p.*c.record, p.ParamTexts[c.slot]);
    }
    return failed;
}

}  // namespace pw
