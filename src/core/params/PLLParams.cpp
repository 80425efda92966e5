/*
 * Fills the parameter record with its starting contents and stores bounded text in its fixed-size
 * arrays. ApplyDefaults sets flags and slot texts, then hands over to ApplyDefaultDisplayPrefs,
 * which also works alone. Only texts are set here, so DeriveValues has to run afterwards to bring
 * the numeric members into line.
 */
#include "core/params/PLLParams.h"

#include <cstring>

namespace pw {

namespace {

// Default texts of slots 0 to 43; slot 32 has none.
constexpr const char* kDefaultTexts[kParamSlotCount] = {
    "100000",   "2000",    "90",       "4",        "0.001",    "1",        "20",
    "0.5",  // 0-7 simulation
    "100000",   "5000",    "1",        "4.5",      "0.5",      "4.5",      "0.5",
    "130000",                                                                    // 8-15
    "1",        "4.5",     "0.5",      "100000",   "10000",    "5.0",      "0",  // 16-22
    "5000",     "10",      "0.000500", "0.000050", "0.000005", "0.000001",       // 23-28
    "0.000001", "20000",   "0.707",    "",                                       // 29-32
    "64",       "8",       "16",       "10000",                                  // 33-36
    "1000",     "1000000", "50",       "10",       "3",        "10",       "3",  // 37-43
};

constexpr ColorRef kDefaultItemColors[kItemColorCount] = {
    0xFF0000,  // AxisTickLabels: blue
    0x0000FF,  // Curve1: red
    0x008000,  // Curve2: green
    0x00FFFF,  // FrameBackground: yellow
    0x808080,  // Grid: grey
    0x000000,  // PrinterFont: black
};

}  // namespace

PLLParams ZeroParams() {
    PLLParams p;
    // Works because the record holds only plain numbers and arrays; a member with a constructor,
    // such as std::string, would be corrupted.
    std::memset(&p, 0, sizeof p);
    return p;
}

void SetSlotText(PLLParams& p, int slot, const char* text) {
    if (slot < 0 || slot >= kParamSlotCount) {
        return;
    }
    // strncpy fills the rest of the slot with NULs, so nothing of a longer earlier text remains,
    // but adds no terminator once the text has 11 characters or more; the next line covers that.
    std::strncpy(p.ParamTexts[slot], text, kParamTextMax);
    p.ParamTexts[slot][kParamTextMax] = '\0';
}

void SetFaceName(char (&dest)[kFaceNameSize], const char* name) {
    std::strncpy(dest, name, kFaceNameMax);
    dest[kFaceNameMax] = '\0';
}

void ApplyDefaultDisplayPrefs(PLLParams& p) {
    for (int i = 0; i < kItemColorCount; ++i) {
        p.ItemColor[i] = kDefaultItemColors[i];
    }
    for (int i = 0; i < kCustomColorCount; ++i) {
        // Puts i * 16 into all three colour bytes, giving a grey ramp: 3 gives 0x303030, and the
        // last, 15, gives 0xF0F0F0 without a carry between bytes.
        p.CustomColors[i] = i * 0x101010;
    }
    p.PenWidth[0] = 2;
    p.PenWidth[1] = 2;
    p.AxisFontSize = 10;
    p.PrinterFontSize = 12;
    SetFaceName(p.AxisFontName, "Arial");
    SetFaceName(p.PrinterFontName, "Arial");
    for (int k = 0; k < 4; ++k) {
        p.AxisFontStyle[k] = 0;
        p.PrinterFontStyle[k] = 0;
    }
}

void ApplyDefaults(PLLParams& p) {
    // Each group gets exactly one 1, as CheckFlags demands when a saved file is loaded again.
    p.Simulfstep = 1;
    p.Simulphistep = 0;
    p.ConfigLPLL = 1;
    p.ConfigDPLL = 0;
    p.ConfigADPLL = 0;
    p.ConfigPLLOrder1 = 0;
    p.ConfigPLLOrder2 = 1;
    p.ConfigPLLOrder3 = 0;
    p.ConfigPLLOrder4 = 0;
    p.ConfigPLLOrder5 = 0;
    p.ConfigDPLLExor = 1;
    p.ConfigDPLLJK = 0;
    p.ConfigDPLLPFD = 0;
    p.ConfigPassiveLL = 1;
    p.ConfigActiveLL = 0;
    p.ConfigActivePI = 0;
    p.ConfigVCO = 1;
    p.ConfigVCOScaler = 0;
    p.ConfigADPLLExor = 1;
    p.ConfigADPLLJK = 0;
    p.FiltDesignRealPoles = 0;
    p.FiltDesignComplexPoles = 1;
    for (int s = 0; s < kParamSlotCount; ++s) {
        if (s != SlotUnused32) {
            SetSlotText(p, s, kDefaultTexts[s]);
        }
    }
    ApplyDefaultDisplayPrefs(p);
}

}  // namespace pw
