#pragma once

// The time response of a rational transfer function P(s)/Q(s), exactly at the sample times
// k*dt: the step response (the output for a unit step at t = 0) and the impulse response.
// The linear-theory curves drawn over a simulation come from here: a frequency step at the
// reference drives the closed loop's H(s) with a step, a phase step with an impulse.
//
// The response is worked in state space (controllable canonical form after scaling time so that
// the coefficients are of order one) and stepped with the exact transition matrix e^(A dt), so
// it carries no integration error and stays stable however fine or coarse dt is.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/design/TransferFunction.h"

namespace pw {

struct LinearResponseResult {
    std::vector<double> values;  // values[k] at t = k*dt
    std::string failure;         // not empty: nothing was computed, and why
};

enum class LinearStimulus {
    Step,     // y(t) = response to u(t) = 1 for t >= 0
    Impulse,  // y(t) = response to u(t) = delta(t); a direct feed-through term is left out
};

// The response of f at t = 0, dt, ..., (count - 1) * dt. f must be proper (degree of num at most
// that of den), its leading denominator coefficient non-zero, every coefficient finite, and the
// degree at most kLinearResponseMaxOrder; dt must be positive and finite.
LinearResponseResult LinearResponse(const RationalFunction& f, LinearStimulus stimulus, double dt,
                                    std::size_t count);

inline constexpr std::size_t kLinearResponseMaxOrder = 12;

}  // namespace pw
