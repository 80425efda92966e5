#pragma once

// Shared set-up of the design tests: the records of TestRecords.h, the filters by name, and the
// loop's open-loop gain written independently in double precision from the filters' own transfer
// functions (not from the model's factored time constants).

#include <complex>
#include <string>

#include "CaseNames.h"
#include "TestRecords.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"

namespace pw::test {

// The filter's name in messages and case names.
inline std::string FilterName(LoopFilterType f) {
    return names::Part(f);
}

// G(s) = K0*KdEff * F(s) / (s*NEff), F the filter's transfer function, in double.
inline std::complex<double> ReferenceOpenLoop(const LoopModel& m, const LoopConfig& c,
                                              PoleChoice poles, double f) {
    using C = std::complex<double>;
    const double pi = 3.14159265358979323846;
    const C s(0.0, 2.0 * pi * f);
    const double t1 = m.filter.Tau1, t2 = m.filter.Tau2, t3 = m.filter.Tau3, t4 = m.filter.Tau4,
                 t5 = m.filter.Tau5;
    const double ka = m.filter.Ka;
    C filter(1.0, 0.0);
    const bool passive = c.filter == LoopFilterType::PassiveLL;
    const bool pi_ = c.filter == LoopFilterType::ActivePI;
    switch (c.order) {
        case 1:
            break;
        case 2:
            if (passive)
                filter = (1.0 + s * t2) / (1.0 + s * (t1 + t2));
            else if (pi_)
                filter = (1.0 + s * t2) / (s * t1);
            else
                filter = ka * (1.0 + s * t2) / (1.0 + s * t1);
            break;
        case 3:
            if (passive) {
                filter = (1.0 + s * (t2 + t3)) / (1.0 + s * (t1 + t2 + t3) + s * s * t1 * t3);
            } else if (pi_) {
                filter = (1.0 + s * (t2 + t3)) / (s * t1 * (1.0 + s * t3));
            } else {
                filter = ka * (1.0 + s * (t2 + t3)) / ((1.0 + s * t1) * (1.0 + s * t3));
            }
            break;
        case 4:
        case 5: {
            const double tb = c.order == 4 ? t2 : t2 + t3;
            C first = c.order == 4 ? C(1.0) : 1.0 / (1.0 + s * t3);
            if (pi_)
                first *= (1.0 + s * tb) / (s * t1);
            else
                first *= ka * (1.0 + s * tb) / (1.0 + s * t1);
            C second;
            if (poles == PoleChoice::Real) {
                second = 1.0 / ((1.0 + s * t4) * (1.0 + s * t5));
            } else {
                const double ws = 2.0 * pi * static_cast<double>(m.filter.fs);
                const double z = m.filter.zeta;
                second = 1.0 / (1.0 + 2.0 * z * s / ws + s * s / (ws * ws));
            }
            filter = first * second;
            break;
        }
    }
    return static_cast<double>(m.K0) * static_cast<double>(m.KdEff) * filter /
           (s * static_cast<double>(m.NEff));
}

}  // namespace pw::test
