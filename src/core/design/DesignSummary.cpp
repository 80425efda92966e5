#include "core/design/DesignSummary.h"

#include "core/design/Detectors.h"
#include "core/params/NumberFormat.h"

namespace pw {

namespace {

const char* FilterLine(const LoopConfig& c) {
    switch (c.filter) {
        case LoopFilterType::ActiveLL:
            return "LF type: active lead-lag\r\n";
        case LoopFilterType::ActivePI:
            return "LF type: active PI\r\n";
        case LoopFilterType::PassiveLL:
            break;
    }
    return "LF type: passive lead-lag\r\n";
}

const char* OscillatorLine(const LoopConfig& c) {
    return c.oscillator == OscillatorType::VCOScaler ? "Oscillator with down counter"
                                                     : "Oscillator type: VCO\r\n";
}

}  // namespace

std::string ConfigSummaryText(const PLLParams& p, const LoopConfig& c) {
    std::string s;
    switch (c.category) {
        case LoopCategory::ADPLL:
            s = "PLL type: ADPLL\r\n";
            s += DetectorOf(c).summaryLine;
            s += "Loop filter: K counter\r\n";
            s += "Divide-by-N ratio N: " + std::to_string(p.ADPLLN);
            return s;
        case LoopCategory::DPLL:
            s = "PLL type: DPLL\r\n";
            s += DetectorOf(c).summaryLine;
            break;
        case LoopCategory::LPLL:
            s = "PLL type: LPLL\r\n";
            s += DetectorOf(c).summaryLine;
            break;
    }
    s += FilterLine(c);
    s += OscillatorLine(c);
    return s;
}

std::string FrequencySummaryText(const PLLParams& p, const LoopConfig& c) {
    if (c.category == LoopCategory::ADPLL) {
        return "Center frequency: " + FormatFixed(p.ADPLLf0, 6, 1) + " Hz\r\n";
    }
    std::string s = "Center frequency: " + FormatFixed(p.LDPLLf0, 6, 1) + " Hz\r\n";
    s += "PLL order: " + std::to_string(c.order) + "\r\n";
    if (c.oscillator == OscillatorType::VCOScaler) {
        s += "Divide-by-N counter scale factor N = " + std::to_string(p.N);
    }
    return s;
}

namespace {

std::string AcquisitionFigureText(const AcquisitionFigure& f, const char* unit) {
    if (!f.applies) {
        return "not applicable (" + f.reason + ")";
    }
    if (!f.bounded) {
        return "unbounded (" + f.reason + ")";
    }
    return FormatGeneral(f.value, 5) + " " + unit;
}

// The approximation a figure comes from, on a line of its own under it (so that the figure's
// line keeps to the memo's width), or nothing.
std::string BasisLine(const std::string& basis) {
    return basis.empty() ? std::string() : "    [" + basis + "]\r\n";
}

std::string BasisLine(const AcquisitionFigure& f) {
    return f.applies && f.bounded ? BasisLine(f.basis) : std::string();
}

}  // namespace

std::string AcquisitionSummaryText(const AcquisitionEstimate& e) {
    if (!e.ok) {
        return "acquisition: not estimated (" + e.error + ")\r\n";
    }
    std::string s = "acquisition";
    if (e.secondOrderApproximation) {
        s += " (dominant second-order approximation from the designed wn and zeta)";
    }
    s += ":\r\n";
    s += "  hold range: -" + FormatGeneral(e.holdDown, 5) + " Hz .. +" +
         FormatGeneral(e.holdUp, 5) + " Hz (set by the " + e.holdLimit + ")\r\n" +
         BasisLine(e.holdBasis);
    // A range is "+-" a figure; a range that does not apply or has no bound has no sign.
    auto range = [](const AcquisitionFigure& f) {
        return std::string(f.applies && f.bounded ? "+-" : "") + AcquisitionFigureText(f, "Hz");
    };
    s += "  lock-in range: " + range(e.lockIn) + "\r\n" + BasisLine(e.lockIn);
    s += "  lock-in time: " + AcquisitionFigureText(e.lockInTime, "s") + "\r\n" +
         BasisLine(e.lockInTime);
    s += "  pull-in range: " + range(e.pullIn) + "\r\n" + BasisLine(e.pullIn);
    s += "  pull-in time for df = " + FormatGeneral(e.offset, 6) +
         " Hz: " + AcquisitionFigureText(e.pullInTime, "s") + " (" + e.offsetRegion + ")\r\n" +
         BasisLine(e.pullInTime);
    return s;
}

}  // namespace pw
