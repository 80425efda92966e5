/*
 * Turns charge-pump settings, designs, parts and figures into lines of text. One function lists
 * the parts that belong to the filter's order, and the captions, tables and report sections are
 * built from that list, so they agree on names, order and units. The component table formats
 * results its caller has already computed. The report function instead runs the whole chain
 * itself: design, rounding to the component series, figures of the rounded parts, then the text.
 */
#include "core/chargepump/ChargePumpSummary.h"

#include <iomanip>
#include <iterator>
#include <locale>
#include <sstream>

#include "core/params/NumberFormat.h"

namespace pw {

namespace {
// The lines and tables here share this precision; only ChargePumpValueText formats with four
// digits.
std::string G(double v) {
    return FormatGeneral(v, 6);
}
}  // namespace

// Order 2 gives three rows, order 3 five and order 4 seven. The names are string literals, so the
// pointers in the rows stay valid after p is gone.
std::vector<ChargePumpPartRow> ChargePumpPartRows(const ChargePumpParts& p) {
    std::vector<ChargePumpPartRow> rows = {
        {"C1", p.c1, false}, {"R2", p.r2, true}, {"C2", p.c2, false}};
    if (p.order >= 3) {
        rows.push_back({"R3", p.r3, true});
        rows.push_back({"C3", p.c3, false});
    }
    if (p.order >= 4) {
        rows.push_back({"R4", p.r4, true});
        rows.push_back({"C4", p.c4, false});
    }
    return rows;
}

std::string ChargePumpKindLine(const ChargePumpSettings& s) {
    return "charge-pump PLL, passive filter of order " + std::to_string(s.order);
}

// Picks the largest prefix that leaves a mantissa of about 1 or more: 1.783e-8 F fails at u,
// passes at n and becomes 17.83 nF.
std::string ChargePumpValueText(double value, bool resistor) {
    struct Prefix {
        double scale;
        const char* name;
    };
    // The search takes the first match, so the scales must stay in descending order.
    static constexpr Prefix kPrefixes[] = {{1e9, "G"},  {1e6, "M"},   {1e3, "k"},
                                           {1.0, ""},   {1e-3, "m"},  {1e-6, "u"},
                                           {1e-9, "n"}, {1e-12, "p"}, {1e-15, "f"}};
    const double a = value < 0 ? -value : value;
    // Values below the smallest scale, zero included, match nothing in the loop and are shown with
    // the last prefix, f.
    const Prefix* chosen = &kPrefixes[std::size(kPrefixes) - 1];
    for (const Prefix& p : kPrefixes) {
        // 999.96 and above would print as 1000 with four digits: it takes the next prefix.
        if (a >= p.scale * 0.99995) {
            // 999.96 ohm is above the limit of 999.95 and goes to k, while 999.94 ohm keeps the
            // empty prefix and prints as 999.9.
            chosen = &p;
            break;
        }
    }
    // The signed value is divided here; a only served to choose the prefix.
    return FormatGeneral(value / chosen->scale, 4) + " " + chosen->name + (resistor ? "ohm" : "F");
}

std::string ChargePumpPartsCaption(const ChargePumpParts& p) {
    std::string s;
    for (const ChargePumpPartRow& r : ChargePumpPartRows(p)) {
        if (!s.empty())
            s += ", ";
        s += std::string(r.name) + " = " + ChargePumpValueText(r.value, r.resistor);
    }
    return s;
}

std::string ChargePumpPartLine(const ChargePumpPartRow& r) {
    return std::string(r.name) + ": " + G(r.value) + (r.resistor ? " ohm" : " F");
}

// T31 and T43 appear only from orders 3 and 4 on, so a lower order does not show targets it has no
// parts for.
std::vector<std::string> ChargePumpSettingLines(const ChargePumpRecord& r) {
    const ChargePumpSettings& s = r.settings;
    std::vector<std::string> l = {ChargePumpKindLine(s)};
    l.push_back("Icp: " + G(s.icpA) + " A, Kvco: " + G(s.kvcoHzPerV) + " Hz/V, N: " + G(s.n) +
                ", fPFD: " + G(s.fPfdHz) + " Hz (output " + G(OutputFrequencyHz(s)) + " Hz)");
    l.push_back("tuning range: " + G(s.vMinV) + " V to " + G(s.vMaxV) + " V");
    std::string t = "targets: fc " + G(s.fcHz) + " Hz, phase margin " + G(s.phaseMarginDeg) +
                    " deg, gamma " + G(s.gamma);
    if (s.order >= 3)
        t += ", T31 " + G(s.t31);
    if (s.order >= 4)
        t += ", T43 " + G(s.t43);
    l.push_back(t);
    return l;
}

// The order comes from the constants themselves, not from the settings. The result has two lines
// whatever the order.
std::vector<std::string> ChargePumpConstantLines(const ChargePumpTimeConstants& t) {
    std::string l = "time constants: T1 " + G(t.t1) + " s, T2 " + G(t.t2) + " s";
    if (t.order >= 3)
        l += ", T3 " + G(t.t3) + " s";
    if (t.order >= 4)
        l += ", T4 " + G(t.t4) + " s";
    return {l, "total capacitance A0: " + G(t.a0) + " F"};
}

// f.ok is not consulted here, so the caller decides whether the figures can be shown. The settings
// supply only the jump and the tolerance named in the lock line.
std::vector<std::string> ChargePumpFigureLines(const ChargePumpFigures& f,
                                               const ChargePumpSettings& s) {
    std::vector<std::string> l;
    l.push_back("fc: " + G(f.fcHz) + " Hz");
    l.push_back("phase margin: " + G(f.phaseMarginDeg) + " deg");
    l.push_back("f3db: " + G(f.f3dbHz) + " Hz");
    l.push_back("peaking: " + G(f.peakingDb) + " dB at " + G(f.peakHz) + " Hz");
    l.push_back("zero: " + G(f.zeroHz) + " Hz");
    std::string poles = "filter poles:";
    for (double h : f.filterPolesHz)
        poles += " " + G(h) + " Hz";
    l.push_back(poles);
    // A lock time without a value is no failure of the figures: the line then reads "none" with
    // the reason in brackets.
    const std::string lock =
        f.lock.seconds ? G(*f.lock.seconds) + " s" : "none (" + f.lock.error + ")";
    l.push_back("lock time (" + G(s.lockJumpHz) + " Hz jump to within " + G(LockToleranceHz(s)) +
                " Hz): " + lock);
    return l;
}

const char* ESeriesName(ESeries s) {
    switch (s) {
        case ESeries::E12:
            return "E12";
        case ESeries::E24:
            return "E24";
        case ESeries::E96:
            return "E96";
    }
    // Reached only by a value outside the enumerators; it gives the function a result on that
    // path.
    return "E96";
}

// Builds the table through one stream that is emptied into a line at a time. The figures and the
// spread must belong to the parts passed in, as nothing is recalculated here.
std::vector<std::string> ChargePumpComponentLines(const ChargePumpRecord& r,
                                                  const ChargePumpParts& designed,
                                                  const ChargePumpParts& built,
                                                  const ChargePumpFigures& builtFigures,
                                                  const ChargePumpToleranceSettings* t,
                                                  const ChargePumpToleranceResult* spread) {
    std::vector<std::string> lines;
    std::ostringstream os;
    // The classic locale keeps digit grouping out of the corner, draw and seed counts, whatever
    // the program's global locale is.
    os.imbue(std::locale::classic());
    // os.str("") empties the text but keeps the left or right alignment, which is why each table
    // row sets both again. A setw width lasts for one output only.
    const auto take = [&] {
        lines.push_back(os.str());
        os.str("");
    };
    lines.push_back(ChargePumpKindLine(r.settings));
    os << std::left << std::setw(6) << "part" << std::right << std::setw(14) << "designed"
       << std::setw(14) << "built"
       << "  (resistors " << ESeriesName(r.resistors) << ", capacitors "
       << ESeriesName(r.capacitors) << ")";
    take();
    const std::vector<ChargePumpPartRow> d = ChargePumpPartRows(designed);
    const std::vector<ChargePumpPartRow> b = ChargePumpPartRows(built);
    // Rows are paired by position and the unit comes from the designed part, so both sets should
    // have the same order. If they differ, the table ends with the shorter one.
    for (std::size_t i = 0; i < d.size() && i < b.size(); ++i) {
        os << std::left << std::setw(6) << d[i].name << std::right << std::setw(14) << G(d[i].value)
           << std::setw(14) << G(b[i].value) << (d[i].resistor ? " ohm" : " F");
        take();
    }
    lines.push_back("the loop as built:");
    for (const std::string& l : ChargePumpFigureLines(builtFigures, r.settings))
        lines.push_back("  " + l);
    // The tolerance section needs both the settings and the result; with either missing the output
    // ends after the built loop's figures.
    if (t == nullptr || spread == nullptr)
        return lines;
    os << "tolerances: resistors " << G(t->resistorPercent) << " %, capacitors "
       << G(t->capacitorPercent) << " %; " << spread->corners << " corners, " << spread->draws
       << " draws (seed " << t->seed << ", " << spread->failedDraws << " without figures)";
    take();
    os << std::left << std::setw(20) << "figure" << std::right;
    // These headings and the value list in the row lambda below must keep the same order and the
    // width of 13, or numbers end up under the wrong heading.
    for (const char* h : {"corner min", "corner max", "min", "p5", "median", "p95", "max"})
        os << std::setw(13) << h;
    take();
    const auto row = [&](const char* name, const ChargePumpSpread& s) {
        os << std::left << std::setw(20) << name << std::right;
        for (double v : {s.cornerMin, s.cornerMax, s.min, s.p5, s.median, s.p95, s.max})
            os << std::setw(13) << G(v);
        take();
    };
    row("fc [Hz]", spread->fcHz);
    row("phase margin [deg]", spread->phaseMarginDeg);
    row("peaking [dB]", spread->peakingDb);
    row("lock time [s]", spread->lockTimeS);
    return lines;
}

// A failed design or rounding returns early with ok false and the error set, leaving the text
// sections empty.
ChargePumpReportText ChargePumpReportOf(const ChargePumpRecord& r) {
    ChargePumpReportText t;
    const ChargePumpDesign d = DesignChargePump(r.settings);
    if (!d.ok) {
        t.error = "charge-pump design: " + d.error;
        return t;
    }
    const auto rounded = RoundParts(d.parts, r.resistors, r.capacitors);
    if (!rounded) {
        t.error = "charge-pump design: the parts cannot be rounded to the series";
        return t;
    }
    // The figures are worked out again from the rounded parts, because rounding shifts the
    // crossover and margin away from the design's.
    t.builtFigures = FiguresOfParts(*rounded, r.settings);
    t.built = *rounded;
    t.designed = d.parts;
    t.configuration = ChargePumpSettingLines(r);
    t.design = ChargePumpConstantLines(d.constants);
    for (const ChargePumpPartRow& p : ChargePumpPartRows(d.parts))
        t.design.push_back(ChargePumpPartLine(p));
    for (const std::string& l : ChargePumpFigureLines(d.figures, r.settings))
        t.design.push_back(l);
    t.components.push_back(std::string("built from resistors ") + ESeriesName(r.resistors) +
                           ", capacitors " + ESeriesName(r.capacitors) + ":");
    for (const ChargePumpPartRow& p : ChargePumpPartRows(*rounded))
        t.components.push_back(ChargePumpPartLine(p));
    // A built loop without figures does not fail the report: the reason takes the place of the
    // figure lines and ok still becomes true.
    if (t.builtFigures.ok) {
        for (const std::string& l : ChargePumpFigureLines(t.builtFigures, r.settings))
            t.components.push_back(l);
    } else {
        t.components.push_back("the loop as built gives no figures: " + t.builtFigures.error);
    }
    t.ok = true;
    return t;
}

}  // namespace pw
