#pragma once

// ADPLL design in both directions: fH and f3db from the counters M, K and N, and M, K, N from a
// wanted fH. The whole-number products K*N and 2*K*N are formed in 64 bits so that no entered
// combination wraps around.

#include <cstdint>
#include <string>

#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/PLLParams.h"

namespace pw {

inline constexpr std::uint32_t kADPLLDesignK = 8;
inline constexpr std::uint32_t kADPLLDesignN = 16;

struct ADPLLFrequencyResult {
    std::string error;  // set: fH or f3db is no finite number, nothing was stored
    float fH = 0.0f;
    float f3db = 0.0f;
    std::string fHText;    // EditFiltDesignADPLLfH: fixed, 9 digits, 1 decimal
    std::string f3dbText;  // caption of stFiltDesignADPLLf3dbValue, same format
};

// "Calc frequency params" of the ADPLL panel: copies M, K, N into the model, stores
// fH = min(M*f0/(2*K*N), f0/3) in p.fH and f3db = M*f0/(K*d*N) in p.ADPLLf3db (d = pi for the
// EXOR, 2pi for the JK flip-flop). Precondition: the entries have been read and checked. A
// result that overflows the float range (a huge f0 or M) is an error and stores nothing.
ADPLLFrequencyResult CalcADPLLFrequencyParams(LoopModel& m, PLLParams& p, const LoopConfig& c);

struct ADPLLParamsResult {
    bool ok = false;
    std::string error;  // M would not fit its entry; nothing was changed
    std::uint32_t M = 0;
    std::uint32_t K = 0;
    std::uint32_t N = 0;
    float fH = 0.0f;
    float f3db = 0.0f;
    std::string MText;  // EditFiltDesignM, EditFiltDesignK, EditFiltDesignN: decimal
    std::string KText;
    std::string NText;
    std::string fHText;    // EditFiltDesignADPLLfH (unchanged fH): fixed, 9 digits, 1 decimal
    std::string f3dbText;  // stFiltDesignADPLLf3dbValue, same format
};

// "Calc ADPLL params": K = 8, N = 16, M = ceil(256*fH/f0); f3db goes into m.ADPLLf3db (and
// m.fH holds fH). p is not changed: the entries carry M, K and N to the next reading.
// A wanted fH so large that M exceeds the signed 32-bit range the entry accepts is refused.
ADPLLParamsResult CalcADPLLParams(LoopModel& m, const PLLParams& p, const LoopConfig& c);

// The four entries as the dialog shows them after "Calc ADPLL params" (fH, M, K, N), into
// their slots as texts: "Done" then reads and checks them as it reads the edits.
void StoreADPLLEntryTexts(PLLParams& p, const ADPLLParamsResult& r);

}  // namespace pw
