#include "core/sim/Protocol.h"

#include <cmath>
#include <ctime>

#include "core/design/Detectors.h"
#include "core/params/NumberFormat.h"

namespace pw {

ProtocolDateTime ProtocolNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    ProtocolDateTime t;
    t.day = local.tm_mday;
    t.month = local.tm_mon + 1;
    t.year = local.tm_year + 1900;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    return t;
}

std::string ProtocolDateLine(const ProtocolDateTime& t) {
    return std::to_string(t.day) + "-" + std::to_string(t.month) + "-" + std::to_string(t.year) +
           "  " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + "\r\n";
}

std::vector<std::string> ProtocolLines(const PLLParams& p, const SimulTypes& models, bool fStep,
                                       bool addNoise, const ProtocolDateTime& when) {
    std::vector<std::string> lines;
    switch (models.loop) {
        case LoopCategory::LPLL:
            lines.emplace_back("LPLL Simulation\n\r");
            break;
        case LoopCategory::DPLL:
            lines.emplace_back("DPLL Simulation\n\r");
            break;
        case LoopCategory::ADPLL:
            lines.emplace_back("ADPLL Simulation\n\r");
            break;
    }
    lines.push_back(ProtocolDateLine(when));
    lines.emplace_back(DetectorOfModel(models.pd).protocolLine);
    switch (models.lf) {
        case LFModel::PassiveLL:
            lines.emplace_back("LF = passive lag\r\n");
            break;
        case LFModel::ActiveLL:
            lines.emplace_back("LF = active lag\r\n");
            break;
        case LFModel::ActivePI:
            lines.emplace_back("LF = active PI\r\n");
            break;
        case LFModel::KCounter:
            lines.emplace_back("LF = K-Counter\r\n");
            break;
    }
    switch (models.osc) {
        case OscModel::VCO:
            lines.emplace_back("OSC = VCO\r\n");
            break;
        case OscModel::VCOScaler:
            lines.emplace_back("OSC = VCO + prescaler\r\n");
            break;
        case OscModel::IDCounter:
            lines.emplace_back("OSC = I/D-Counter\r\n");
            break;
    }
    lines.push_back(std::string("Center frequency = ") + p.ParamTexts[SlotSimulf0] + " Hz\r\n");
    if (fStep) {
        lines.push_back(std::string("Response on frequency step ") + p.ParamTexts[SlotSimuldf] +
                        " Hz\r\n");
    } else {
        lines.push_back(std::string("Response on phase step ") + p.ParamTexts[SlotSimuldphi] +
                        " deg");
    }
    if (addNoise) {
        lines.push_back(std::string("SNR(db) = ") + p.ParamTexts[SlotSimulSNR] + " db");
        lines.push_back(std::string("NoiseBW(rel) = ") + p.ParamTexts[SlotSimulNoiseBW]);
    } else {
        lines.emplace_back("No noise added");
    }
    return lines;
}

std::vector<std::string> ProtocolMeasureLines(const RunMeasures& m, double band, bool addNoise) {
    std::vector<std::string> lines;
    if (!m.measured) {
        return lines;
    }
    const std::string bandText = " (band +-" + FormatGeneral(band, 4) + " deg)";
    const std::string reason = LockVerdictReason(m);
    if (m.verdict == LockVerdict::NeverLeftBand) {
        lines.push_back("Never left the band" + bandText);
    } else if (m.locked) {
        lines.push_back("Lock time = " + FormatGeneral(m.lockTime, 4) + " s" + bandText);
    } else {
        lines.push_back("Not locked" + (reason.empty() ? "" : ": " + reason) + bandText);
    }
    if (std::isfinite(m.frequencyTolerance)) {
        const std::string tol = "(+-" + FormatGeneral(m.frequencyTolerance, 4) + " Hz)";
        lines.push_back(std::isfinite(m.frequencyLockTime)
                            ? "Frequency lock time " + tol + " = " +
                                  FormatGeneral(m.frequencyLockTime, 4) + " s"
                            : "Frequency not in lock " + tol + " at the end");
    }
    lines.push_back("Cycle slips = " + std::to_string(m.cycleSlips));
    if (std::isfinite(m.finalFrequencyError)) {
        lines.push_back("Final frequency error = " + FormatGeneral(m.finalFrequencyError, 4) +
                        " Hz");
    }
    if (addNoise) {
        lines.push_back(std::isfinite(m.phaseErrorRms)
                            ? "RMS phase error in lock = " + FormatGeneral(m.phaseErrorRms, 4) +
                                  " deg"
                            : std::string("RMS phase error in lock: not locked"));
    }
    return lines;
}

std::string LockVerdictReason(const RunMeasures& m) {
    switch (m.verdict) {
        case LockVerdict::NeverLeftBand:
            return "never left the band";
        case LockVerdict::Unstable:
            return "rests at " + FormatGeneral(m.settledPhase, 4) + " deg, an unstable balance";
        case LockVerdict::Drifting:
            return "drifting through the band";
        case LockVerdict::FrequencyOff:
            return "frequency not within +-" + FormatGeneral(m.frequencyTolerance, 4) +
                   " Hz at the end";
        case LockVerdict::NotMeasured:
        case LockVerdict::Locked:
        case LockVerdict::OutsideBand:
            break;
    }
    return "";
}

std::string FrequencyLockText(const RunMeasures& m) {
    if (!std::isfinite(m.frequencyTolerance)) {
        return "";
    }
    const std::string within =
        "within +-" + FormatGeneral(m.frequencyTolerance, 4) + " Hz of its final frequency";
    if (m.frequencyNeverLeft) {
        return within + " from the start";
    }
    if (std::isfinite(m.frequencyLockTime)) {
        return within + " from t = " + FormatGeneral(m.frequencyLockTime, 4) + " s";
    }
    return "not " + within + " at the end";
}

PlotRect ProtocolPrintRect(int pageWidth, int pageHeight, int hA, int hP) {
    const double W = pageWidth;
    const double H = pageHeight;
    const int side =
        static_cast<int>(std::min(std::floor(0.8 * H - 1.2 * hP - 2.4 * hA), std::floor(0.8 * W)));
    PlotRect r;
    r.left = static_cast<int>(std::floor(0.1 * W));
    r.top = static_cast<int>(std::floor(0.1 * H + 1.2 * hA));
    r.right = r.left + side;
    r.bottom = r.top + side;
    return r;
}

std::vector<int> ProtocolLineTops(const PlotRect& printRect, int leftTitleHeight, int lineHeight,
                                  int lineCount) {
    std::vector<int> tops;
    int d = leftTitleHeight + 2;
    for (int i = 0; i < lineCount; ++i) {
        if (i > 0) {
            d += lineHeight;
        }
        tops.push_back(printRect.bottom + d);
    }
    return tops;
}

}  // namespace pw
