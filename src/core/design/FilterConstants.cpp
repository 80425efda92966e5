#include "core/design/FilterConstants.h"

#include <variant>

#include "core/params/NumberFormat.h"
#include "core/params/ParamTable.h"

namespace pw {

namespace {

using F = FilterConstants;
using T = FilterEntryTexts;

constexpr FilterConstantRow kConstants[] = {
    {SlotKa, &F::Ka, &T::Ka, "EditFiltDesignKa", 4, 2},
    {SlotTau1, &F::Tau1, &T::Tau1, "EditFiltDesignTau1", 3, 9},
    {SlotTau2, &F::Tau2, &T::Tau2, "EditFiltDesignTau2", 3, 9},
    {SlotTau3, &F::Tau3, &T::Tau3, "EditFiltDesignTau3", 3, 9},
    {SlotTau4, &F::Tau4, &T::Tau4, "EditFiltDesignTau4", 3, 9},
    {SlotTau5, &F::Tau5, &T::Tau5, "EditFiltDesignTau5", 3, 9},
    {Slotfs, &F::fs, &T::fs, "EditFiltDesignfs", 6, 2},
    {Slotzeta, &F::zeta, &T::zeta, "EditFiltDesignzeta", 4, 3},
};

// The record's member of a constant. Every slot here is a float entry, so the alternative is
// always there.
float& RecordValue(PLLParams& p, const FilterConstantRow& c) {
    return p.*std::get<float PLLParams::*>(ParamSlotRowOf(c.slot).member);
}
const float& RecordValue(const PLLParams& p, const FilterConstantRow& c) {
    return p.*std::get<float PLLParams::*>(ParamSlotRowOf(c.slot).member);
}

}  // namespace

std::span<const FilterConstantRow> FilterConstantRows() {
    return kConstants;
}

FilterConstants FilterConstantsOf(const PLLParams& p) {
    FilterConstants f;
    for (const FilterConstantRow& c : kConstants) {
        f.*c.value = RecordValue(p, c);
    }
    return f;
}

void StoreFilterConstants(PLLParams& p, const FilterConstants& f) {
    for (const FilterConstantRow& c : kConstants) {
        RecordValue(p, c) = f.*c.value;
    }
}

FilterEntryTexts FilterConstantTexts(const FilterConstants& f) {
    FilterEntryTexts t;
    for (const FilterConstantRow& c : kConstants) {
        t.*c.text = FormatFixed(f.*c.value, c.digits, c.decimals);
    }
    return t;
}

bool StoreFilterEntryTexts(PLLParams& p, const FilterEntryTexts& t) {
    bool failed = false;
    for (const FilterConstantRow& c : kConstants) {
        failed |= StoreSlotEntry(p, ParamSlotRowOf(c.slot), t.*c.text);
    }
    return failed;
}

std::vector<UsedFilterConstant> UsedFilterConstants(const LoopConfig& c, PoleChoice poles) {
    using C = FilterConstants;
    using T = FilterEntryTexts;
    std::vector<UsedFilterConstant> v;
    if (c.filter == LoopFilterType::ActiveLL && c.order >= 2)
        v.push_back({"Ka", "ka", &C::Ka, &T::Ka});
    v.push_back({"Tau1", "tau1_s", &C::Tau1, &T::Tau1});
    v.push_back({"Tau2", "tau2_s", &C::Tau2, &T::Tau2});
    if (c.order == 3 || c.order == 5)
        v.push_back({"Tau3", "tau3_s", &C::Tau3, &T::Tau3});
    if (c.order >= 4 && poles == PoleChoice::Real) {
        v.push_back({"Tau4", "tau4_s", &C::Tau4, &T::Tau4});
        v.push_back({"Tau5", "tau5_s", &C::Tau5, &T::Tau5});
    }
    if (c.order >= 4 && poles == PoleChoice::Complex) {
        v.push_back({"fs (second section)", "second_section_fs_hz", &C::fs, &T::fs});
        v.push_back({"zeta (second section)", "second_section_zeta", &C::zeta, &T::zeta});
    }
    return v;
}

}  // namespace pw
