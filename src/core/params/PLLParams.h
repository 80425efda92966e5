#pragma once

// The one parameter record of the program. Everything the user sets up lives here: the
// radio-button flags, the typed texts (which are what PARAMS.TXT stores), the numbers parsed
// from them and the display preferences. The main window owns the only instance; dialogs hold
// a pointer to it, and a simulation run only reads it.

#include <cstdint>

namespace pw {

// A colour in the 0x00BBGGRR layout (blue in the high byte of the low three bytes).
using ColorRef = std::int32_t;

inline constexpr int kParamSlotCount = 44;
inline constexpr int kParamTextSize = 12;  // 11 characters and the terminating NUL
inline constexpr int kParamTextMax = kParamTextSize - 1;
inline constexpr int kFaceNameSize = 32;  // 31 characters and the terminating NUL
inline constexpr int kFaceNameMax = kFaceNameSize - 1;
inline constexpr int kItemColorCount = 6;
inline constexpr int kCustomColorCount = 16;

// Text slot numbers, one per typed value. Slots 9, 20 and 32 have no edit: 9 and 20 are kept
// and persisted as loaded, 32 is never written.
enum ParamSlot : int {
    SlotSimulf0 = 0,
    SlotSimuldf = 1,
    SlotSimuldphi = 2,
    SlotSimulnSamp = 3,
    SlotSimulT = 4,
    SlotSimulZoomFact = 5,
    SlotSimulSNR = 6,
    SlotSimulNoiseBW = 7,
    SlotLDPLLf0 = 8,
    SlotKept9 = 9,
    SlotKd = 10,
    SlotPDSatP = 11,
    SlotPDSatN = 12,
    SlotLFSatP = 13,
    SlotLFSatN = 14,
    SlotK0 = 15,
    SlotN = 16,
    SlotVCOSatP = 17,
    SlotVCOSatN = 18,
    SlotADPLLf0 = 19,
    SlotKept20 = 20,
    SlotUSupP = 21,
    SlotUSupN = 22,
    Slotf3db = 23,
    SlotKa = 24,
    SlotTau1 = 25,
    SlotTau2 = 26,
    SlotTau3 = 27,
    SlotTau4 = 28,
    SlotTau5 = 29,
    Slotfs = 30,
    Slotzeta = 31,
    SlotUnused32 = 32,
    SlotM = 33,
    SlotK = 34,
    SlotADPLLN = 35,
    SlotfH = 36,
    SlotBodefMin = 37,
    SlotBodefMax = 38,
    SlotBodeNumPoints = 39,
    SlotC1Val = 40,
    SlotC1Unit = 41,
    SlotC4Val = 42,
    SlotC4Unit = 43,
};

// Indices into ItemColor, in the order of the options list.
enum ItemColorIndex : int {
    ItemAxisTickLabels = 0,
    ItemCurve1 = 1,
    ItemCurve2 = 2,
    ItemFrameBackground = 3,
    ItemGrid = 4,
    ItemPrinterFont = 5,
};

struct PLLParams {
    // Radio-button flags, 0 or 1; exactly one flag of each group is 1.
    std::uint32_t Simulfstep;
    std::uint32_t Simulphistep;
    std::uint32_t ConfigLPLL;
    std::uint32_t ConfigDPLL;
    std::uint32_t ConfigADPLL;
    std::uint32_t ConfigPLLOrder1;
    std::uint32_t ConfigPLLOrder2;
    std::uint32_t ConfigPLLOrder3;
    std::uint32_t ConfigPLLOrder4;
    std::uint32_t ConfigPLLOrder5;
    std::uint32_t ConfigDPLLExor;
    std::uint32_t ConfigDPLLJK;
    std::uint32_t ConfigDPLLPFD;
    std::uint32_t ConfigPassiveLL;
    std::uint32_t ConfigActiveLL;
    std::uint32_t ConfigActivePI;
    std::uint32_t ConfigVCO;
    std::uint32_t ConfigVCOScaler;
    std::uint32_t ConfigADPLLExor;
    std::uint32_t ConfigADPLLJK;
    std::uint32_t FiltDesignRealPoles;
    std::uint32_t FiltDesignComplexPoles;

    // The typed texts, NUL-terminated, at most 11 characters each.
    char ParamTexts[kParamSlotCount][kParamTextSize];

    // Values of the configuration, filter design, Bode and schematic entries.
    float USupP;
    float USupN;
    float Kd;
    float PDSatP;
    float PDSatN;
    float Tau1;
    float Tau2;
    float Tau3;
    float Tau4;
    float Tau5;
    float fs;
    float zeta;
    float Ka;
    float LFSatP;
    float LFSatN;
    float K0;
    std::uint32_t N;
    float LDPLLf0;
    float f3db;
    float VCOSatP;
    float VCOSatN;
    float BodefMin;
    float BodefMax;
    std::uint32_t BodeNumPoints;
    float C1Val;
    std::int32_t C1Unit;
    float C4Val;
    std::int32_t C4Unit;
    std::uint32_t K;
    std::uint32_t M;
    std::uint32_t ADPLLN;
    float ADPLLf0;
    float ADPLLf3db;
    float fH;

    // The simulation panel's values, read from its entries. A run reads them and keeps its
    // own working state (core/sim/LoopState.h); none of these is persisted.
    float Simulf0;
    float Simuldf;
    float Simuldphi;
    std::uint32_t SimulnSamp;
    float SimulT;
    float SimulSNR;
    float SimulNoiseBW;
    std::uint32_t SimulZoomFact;

    // Display preferences.
    ColorRef ItemColor[kItemColorCount];
    ColorRef CustomColors[kCustomColorCount];
    std::int32_t PenWidth[2];
    std::int32_t AxisFontSize;
    std::int32_t PrinterFontSize;
    char AxisFontName[kFaceNameSize];
    char PrinterFontName[kFaceNameSize];
    std::uint32_t AxisFontStyle[4];  // bold, italic, underline, strike-out
    std::uint32_t PrinterFontStyle[4];
};

// Font styles by their index in AxisFontStyle / PrinterFontStyle.
enum FontStyleIndex : int {
    StyleBold = 0,
    StyleItalic = 1,
    StyleUnderline = 2,
    StyleStrikeOut = 3
};

// A record with every member zero and every text empty, as the main window starts with.
PLLParams ZeroParams();

// Puts the defaults of the flags, of slots 0-31 and 33-43 and of all display preferences into
// the record. Slot 32 and the numeric values are not touched.
void ApplyDefaults(PLLParams& p);

// Only the display preferences: item colours, custom colours, pen widths, font names, sizes
// and styles ("Set Default Colors").
void ApplyDefaultDisplayPrefs(PLLParams& p);

// Copies text into a slot, cut to 11 characters.
void SetSlotText(PLLParams& p, int slot, const char* text);

// Copies a face name into a 32-character member, cut to 31 characters.
void SetFaceName(char (&dest)[kFaceNameSize], const char* name);

}  // namespace pw
