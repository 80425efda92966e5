#include "core/design/Detectors.h"

#include <array>
#include <numbers>

namespace pw {

namespace {

using P = PLLParams;
using C = LoopCategory;

constexpr float kPi = std::numbers::pi_v<float>;

// Grouped by category, each group in the order of its enum: the lookups below index the groups
// with the enum's value.
constexpr std::array<DetectorRow, 6> kRows = {{
    {C::LPLL, nullptr, nullptr, " with multiplier phase detector", "PD type: Multiplier\r\n",
     "PD = Multiplier\r\n", PDModel::Multiplier, 0.0f, false},
    {C::DPLL, "EXOR", &P::ConfigDPLLExor, " with EXOR phase detector", "PD type: Exor\r\n",
     "PD = EXOR\r\n", PDModel::Exor, kPi, false},
    {C::DPLL, "JK", &P::ConfigDPLLJK, " with JK-flipflop phase detector",
     "PD type: JK-Flipflop\r\n", "PD = JK-Flipflop\r\n", PDModel::JK, 2.0f * kPi, false},
    {C::DPLL, "PFD", &P::ConfigDPLLPFD, " with phase-frequency detector", "PD type: PFD\r\n",
     "PD = Phase-Frequency Detector\r\n", PDModel::PFD, 4.0f * kPi, true},
    {C::ADPLL, "EXOR", &P::ConfigADPLLExor, " with EXOR phase detector", "PD type: Exor\r\n",
     "PD = EXOR\r\n", PDModel::Exor, kPi, false},
    {C::ADPLL, "JK", &P::ConfigADPLLJK, " with JK-flipflop phase detector",
     "PD type: JK-Flipflop\r\n", "PD = JK-Flipflop\r\n", PDModel::JK, 2.0f * kPi, false},
}};

struct Group {
    std::size_t first;
    std::size_t count;
};

constexpr Group GroupOf(C category) {
    Group g{kRows.size(), 0};
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].category == category) {
            if (g.count == 0) {
                g.first = i;
            }
            ++g.count;
        }
    }
    return g;
}

// Each category's rows stand together, one row for each value of its enum.
constexpr bool GroupIsWhole(C category, std::size_t values) {
    const Group g = GroupOf(category);
    if (g.count != values) {
        return false;
    }
    for (std::size_t i = g.first; i < g.first + g.count; ++i) {
        if (kRows[i].category != category) {
            return false;
        }
    }
    return true;
}
static_assert(GroupIsWhole(C::LPLL, 1), "the LPLL has one detector");
static_assert(GroupIsWhole(C::DPLL, static_cast<std::size_t>(DPLLDetector::PFD) + 1),
              "one DPLL row for each DPLLDetector, together");
static_assert(GroupIsWhole(C::ADPLL, static_cast<std::size_t>(ADPLLDetector::JK) + 1),
              "one ADPLL row for each ADPLLDetector, together");

}  // namespace

std::span<const DetectorRow> DetectorRows() {
    return kRows;
}

std::span<const DetectorRow> DetectorRows(LoopCategory category) {
    const Group g = GroupOf(category);
    return std::span<const DetectorRow>(kRows).subspan(g.first, g.count);
}

const DetectorRow& DetectorOf(DPLLDetector detector) {
    return DetectorRows(C::DPLL)[static_cast<std::size_t>(detector)];
}

const DetectorRow& DetectorOf(ADPLLDetector detector) {
    return DetectorRows(C::ADPLL)[static_cast<std::size_t>(detector)];
}

const DetectorRow& DetectorOf(const LoopConfig& c) {
    switch (c.category) {
        case C::DPLL:
            return DetectorOf(c.detector);
        case C::ADPLL:
            return DetectorOf(c.adpllDetector);
        case C::LPLL:
            break;
    }
    return DetectorRows(C::LPLL)[0];
}

const DetectorRow& DetectorOfModel(PDModel model) {
    for (const DetectorRow& d : kRows) {
        if (d.simulModel == model) {
            return d;
        }
    }
    return DetectorOf(DPLLDetector::PFD);
}

// Every model has a row, so the fallback above is never taken.
constexpr bool EveryModelHasARow() {
    for (PDModel m : {PDModel::Multiplier, PDModel::Exor, PDModel::JK, PDModel::PFD}) {
        bool found = false;
        for (const DetectorRow& d : kRows) {
            found = found || d.simulModel == m;
        }
        if (!found) {
            return false;
        }
    }
    return true;
}
static_assert(EveryModelHasARow(), "each detector model is some row's");

}  // namespace pw
