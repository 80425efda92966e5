#pragma once

// LPLL/DPLL loop filter design in both directions: from the filter constants to the 3-dB
// frequency, phase margin and damping, and from a wanted 3-dB frequency to the filter. Each
// calculation writes the values it stores and hands back the texts the dialog's entries and
// captions show, so the dialog only displays them. Failures are values, never exceptions.

#include <string>

#include "core/design/FilterConstants.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/PLLParams.h"

namespace pw {

inline constexpr const char* kWarningCaption = "Warning";

// Design constants.
inline constexpr float kSqrt10 = 3.16227766f;
inline constexpr float kF3dbToleranceLow = 0.99f;
inline constexpr float kF3dbToleranceHigh = 1.01f;
inline constexpr int kMaxDesignCorrections = 10;
inline constexpr float kSecondSectionZeta = 0.707f;

// Phase margin in degrees: (phase at the crossover + pi) * 180 / pi, unwrapped, so it can be
// negative.
struct PhaseMarginResult {
    bool ok = false;
    float crossoverFreq = 0.0f;  // Hz
    float phaseMargin = 0.0f;    // degrees
    std::string error;
};
PhaseMarginResult CalcPhaseMargin(const LoopModel& m, const LoopConfig& c, PoleChoice poles);

// wn in rad/s (0 for order 1).
float CalcNaturalFreq(const LoopModel& m, const LoopConfig& c);

// zetaLoop from m.wn, so CalcNaturalFreq must have been stored in m.wn first (0 for order 1).
float CalcDampingFactor(const LoopModel& m, const LoopConfig& c);

// The shown part of a phase margin / damping computation (the last steps of both calculations).
struct LoopFigures {
    float phaseMargin = 0.0f;
    std::string phaseMarginText;  // the dialog's phaseMarginValue: fixed, 4 digits, 1 decimal
    float crossoverFreq = 0.0f;
    float wn = 0.0f;  // not shown
    float zetaLoop = 0.0f;
    std::string zetaLoopText;  // the dialog's zetaLoopValue: fixed, 5 digits, 3 decimals
};

struct FrequencyParamsResult {
    bool ok = false;
    std::string error;  // a failed search: nothing was stored, nothing is to be shown
    float f3db = 0.0f;
    std::string f3dbText;  // EditFiltDesignLDPLLf3db: general, 6 significant digits
    LoopFigures figures;
};

// "Calc frequency params": refreshes the model, stores f3db in p.f3db and m.wn, m.zetaLoop.
// Precondition: the entries have been read and checked.
FrequencyParamsResult CalcFrequencyParams(LoopModel& m, PLLParams& p, const LoopConfig& c,
                                          PoleChoice poles);

// Sets the filter constants of the model for design frequency x (Hz) and returns CalcF3db of
// the updated model. The passive rules use the loop gain K0*KdEff/NEff, so a design with the
// prescaler reaches its target; with NEff = 1 that is K0*KdEff as before.
FreqSearch DesignFilterAt(LoopModel& m, const LoopConfig& c, PoleChoice poles, float x);

// The largest f3db a passive lead-lag loop of order 2 or 3 can reach: K0*KdEff/(2*pi*NEff).
float MaxPassiveF3db(const LoopModel& m);

// The warning text shown when the wanted f3db lies above MaxPassiveF3db.
std::string MaxF3dbWarningText(float maxF3db);

enum class FilterDesignOutcome {
    Designed,        // values stored, texts to show
    MaxF3dbWarning,  // nothing changed; show warningText with the caption "Warning"
    SearchFailed,    // a search failed; nothing changed; error says why
};

struct FilterParamsResult {
    FilterDesignOutcome outcome = FilterDesignOutcome::SearchFailed;
    std::string warningText;    // MaxF3dbWarning
    std::string error;          // SearchFailed
    int designs = 0;            // DesignFilterAt calls made (at most 11)
    float target = 0.0f;        // the wanted f3db
    float achievedF3db = 0.0f;  // CalcF3db of the last design
    FilterEntryTexts texts;
    LoopFigures figures;
};

// "Calc filter params": refreshes the model, checks the maximum f3db of passive loops, designs
// iteratively (at most 10 corrections), and stores Ka, Tau1..Tau5, fs and zeta in p (values
// only; the texts are for the entries). p.f3db is left as entered. On a warning or failure the
// record and the model are left as they were after the refresh.
FilterParamsResult CalcFilterParams(LoopModel& m, PLLParams& p, const LoopConfig& c,
                                    PoleChoice poles);

}  // namespace pw
