#pragma once

// The records every test starts from: the parameters as the program starts without a parameter
// file, and a loop configuration made of the choices a test names.

#include <gtest/gtest.h>

#include <type_traits>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"

namespace pw::test {

// The built-in defaults with every value derived from its slot, as LoadParams leaves them when
// there is no file to read.
inline PLLParams DefaultParams() {
    PLLParams p = ZeroParams();
    const LoadResult r = LoadParams(p, false, {});
    EXPECT_FALSE(r.readFile);
    EXPECT_FALSE(r.error.has_value()) << r.error->message;
    return p;
}

namespace choices {

inline void Choose(LoopConfig& c, LoopCategory category) {
    c.category = category;
}
inline void Choose(LoopConfig& c, int order) {
    c.order = order;
}
inline void Choose(LoopConfig& c, LoopFilterType filter) {
    c.filter = filter;
}
inline void Choose(LoopConfig& c, OscillatorType oscillator) {
    c.oscillator = oscillator;
}
inline void Choose(LoopConfig& c, DPLLDetector detector) {
    c.detector = detector;
}
inline void Choose(LoopConfig& c, ADPLLDetector detector) {
    c.adpllDetector = detector;
}

// No two of the types are the same.
template <typename... Ts>
constexpr bool kDistinct = true;
template <typename T, typename... Rest>
constexpr bool kDistinct<T, Rest...> = (!std::is_same_v<T, Rest> && ...) && kDistinct<Rest...>;

}  // namespace choices

// The configuration with the choices given, in any order, each by its type (an int is the
// order); what is not given keeps LoopConfig's default (LPLL, 2nd order, passive lead-lag, VCO,
// EXOR detectors). Config(LoopCategory::DPLL, 3, LoopFilterType::ActivePI, DPLLDetector::PFD)
// reads as the choices made in the configuration dialog. A choice given twice does not compile.
template <typename... Choices>
LoopConfig Config(Choices... given) {
    static_assert(choices::kDistinct<Choices...>, "each choice once");
    LoopConfig c;
    (choices::Choose(c, given), ...);
    return c;
}

}  // namespace pw::test
