#pragma once

// The loop's transfer functions as polynomials in s: the filter F(s), the open loop G(s) and the
// closed loop H(s) = G / (1 + G), each a numerator and a denominator with the coefficients of the
// highest power first (the order NumPy, SciPy's signal.TransferFunction and MATLAB/Octave's tf()
// take), in double precision, from the same constants and the same form the loop model
// evaluates. Also the roots of a polynomial and evaluation at a complex s, for plotting and for
// whoever needs the response elsewhere (a linear step response, say).

#include <complex>
#include <optional>
#include <vector>

#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"

namespace pw {

// Coefficients, highest power first; {} is the zero polynomial.
using Polynomial = std::vector<double>;

// p(s) by Horner's rule.
std::complex<double> EvaluatePolynomial(const Polynomial& p, std::complex<double> s);

// The product of two polynomials.
Polynomial MultiplyPolynomials(const Polynomial& a, const Polynomial& b);

// The sum (the shorter one aligned at the lowest power).
Polynomial AddPolynomials(const Polynomial& a, const Polynomial& b);

// The roots of p (degree n: n roots, with multiplicity), found by the Durand-Kerner iteration on
// the polynomial scaled so that its roots lie near the unit circle, then polished by Newton's
// method on p itself. Leading zeros are dropped first; a constant has no roots.
std::vector<std::complex<double>> PolynomialRoots(const Polynomial& p);

struct RationalFunction {
    Polynomial num;
    Polynomial den;

    // num(s) / den(s).
    std::complex<double> operator()(std::complex<double> s) const;
};

struct LoopTransferFunctions {
    // The filter; nothing for the ADPLL, whose filter is its K counter.
    std::optional<RationalFunction> F;
    RationalFunction G;  // open loop, K0 Kd F(s) / (N s) for the LPLL and DPLL
    RationalFunction H;  // closed loop
};

// The transfer functions of the model for the configuration and pole choice.
LoopTransferFunctions LoopTransferFunctionsOf(const LoopModel& m, const LoopConfig& c,
                                              PoleChoice poles);

// Zeros, poles and gain of a rational function: num = k prod (s - z), den = prod (s - p), the
// form SciPy's tf2zpk and Octave's zpk give.
struct ZerosPolesGain {
    std::vector<std::complex<double>> zeros;
    std::vector<std::complex<double>> poles;
    double gain = 0;
};
ZerosPolesGain ZerosPolesGainOf(const RationalFunction& f);

}  // namespace pw
