// The schematic window on the charge-pump loop: the drawing of the filter's order with the
// parts as built in its caption, the designed and built parts and the loop's figures of both in
// the as-built table, the spread of the built loop over the tolerance entries (every corner and
// the draws) in the spread table, and the netlist of the built filter driven by the pump. The
// loop is designed from its stored settings each time it is shown or calculated.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpSpice.h"
#include "core/chargepump/ChargePumpSummary.h"
#include "core/params/NumberFormat.h"
#include "paint/ChargePumpPicture.h"
#include "platform/Dialogs.h"
#include "ui/schematic/SchematicWindow.h"
#include "ui/schematic/ToleranceHistogramWidget.h"

namespace pw {

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

QString Figure(double v) {
    return std::isfinite(v) ? Text(FormatGeneral(v, 6)) : QStringLiteral("not finite");
}

// The built value against the designed one: in per cent, or in degrees for a phase.
QString Deviation(double designed, double built, bool degrees) {
    const double d = degrees ? built - designed : 100.0 * (built - designed) / designed;
    return std::isfinite(d) ? QString::asprintf(degrees ? "%+.2f deg" : "%+.2f %%", d)
                            : QStringLiteral("not finite");
}

void SetRow(QTableWidget* table, int row, const QString (&texts)[4]) {
    for (int col = 0; col < 4; ++col)
        table->setItem(row, col, new QTableWidgetItem(texts[col]));
}

}  // namespace

std::optional<ChargePumpRecord> SchematicWindow::ChargePumpLoopNow() const {
    return services_.chargePumpLoop ? services_.chargePumpLoop() : std::nullopt;
}

void SchematicWindow::ShowChargePumpSchematic(const ChargePumpRecord& r) {
    chargePump_ = r;
    chargePumpBuilt_.reset();
    chargePumpSpread_.reset();
    ClearSpread();
    // The voltage loops' comparison is not this loop's: the Bode overlay takes its own parts.
    asBuilt_.reset();
    if (onAsBuiltChanged_)
        onAsBuiltChanged_(asBuilt_);
    section1Box->setVisible(false);
    section2Box->setVisible(false);
    asBuiltTable->setRowCount(0);
    asBuiltTable->setVisible(false);
    asBuiltNote->setVisible(false);
    drawing_ = std::make_unique<Metafile>();
    loadError_.clear();
    LoadDrawing(Text(ChargePumpDrawingFile(r.settings.order)));

    const ChargePumpDesign d = DesignChargePump(r.settings);
    const auto built = d.ok ? RoundParts(d.parts, r.resistors, r.capacitors) : std::nullopt;
    if (!built) {
        captionText_ = Text(d.ok ? std::string("The parts cannot be rounded to the series")
                                 : "No design: " + d.error);
        services_.dialogs.MessageBox(captionText_, QString::fromLatin1(kAppTitle));
        update();
        return;
    }
    chargePumpBuilt_ = *built;
    captionText_ = Text(ChargePumpPartsCaption(*built));

    // The loop's figures, then the parts, designed against built: the figures first, where the
    // table shows them without scrolling.
    const std::vector<ChargePumpPartRow> designedRows = ChargePumpPartRows(d.parts);
    const std::vector<ChargePumpPartRow> builtRows = ChargePumpPartRows(*built);
    const ChargePumpFigures f = FiguresOfParts(*built, r.settings);
    const int figureRows = f.ok ? 4 : 1;
    asBuiltTable->setRowCount(static_cast<int>(designedRows.size()) + figureRows);
    int row = 0;
    if (f.ok) {
        const ChargePumpFigures& g = d.figures;
        const double gLock = g.lock.seconds.value_or(std::nan(""));
        const double fLock = f.lock.seconds.value_or(std::nan(""));
        SetRow(asBuiltTable, row++,
               {QStringLiteral("fc (Hz)"), Figure(g.fcHz), Figure(f.fcHz),
                Deviation(g.fcHz, f.fcHz, false)});
        SetRow(asBuiltTable, row++,
               {QStringLiteral("PM (deg)"), Figure(g.phaseMarginDeg), Figure(f.phaseMarginDeg),
                Deviation(g.phaseMarginDeg, f.phaseMarginDeg, true)});
        SetRow(asBuiltTable, row++,
               {QStringLiteral("peaking (dB)"), Figure(g.peakingDb), Figure(f.peakingDb),
                QString::asprintf("%+.2f dB", f.peakingDb - g.peakingDb)});
        SetRow(asBuiltTable, row++,
               {QStringLiteral("lock time (s)"), Figure(gLock), Figure(fLock),
                Deviation(gLock, fLock, false)});
    } else {
        SetRow(asBuiltTable, row++,
               {QStringLiteral("figures"), QString(), QStringLiteral("none"), Text(f.error)});
    }
    for (std::size_t i = 0; i < designedRows.size(); ++i) {
        const ChargePumpPartRow& a = designedRows[i];
        const ChargePumpPartRow& b = builtRows[i];
        SetRow(
            asBuiltTable, row++,
            {Text(a.name), Text(ChargePumpValueText(a.value, a.resistor)),
             Text(ChargePumpValueText(b.value, b.resistor)), Deviation(a.value, b.value, false)});
    }
    asBuiltTable->setVisible(true);
    asBuiltNote->setText(QStringLiteral("Built from resistors %1, capacitors %2")
                             .arg(QString::fromLatin1(ESeriesName(r.resistors)),
                                  QString::fromLatin1(ESeriesName(r.capacitors))));
    asBuiltNote->setVisible(true);
    CalculateChargePumpSpread();
    update();
}

void SchematicWindow::CalculateChargePumpSpread() {
    if (!chargePump_ || !chargePumpBuilt_) {
        services_.dialogs.MessageBox(
            "Press Calculate first: the spread is that of the parts it finds",
            QString::fromLatin1(kAppTitle));
        return;
    }
    // The same entries and checks as for the voltage loops.
    ToleranceSettings entered;
    if (ReadToleranceEntries(entered))
        return;
    const ChargePumpToleranceSettings t{entered.resistorPercent, entered.capacitorPercent,
                                        entered.draws, entered.seed};
    if (auto why = CheckChargePumpTolerances(t)) {
        services_.dialogs.MessageBox(Text(*why), QString::fromLatin1(kIllegalEntryCaption));
        return;
    }
    ChargePumpToleranceResult result =
        AnalyseChargePumpTolerances(*chargePumpBuilt_, chargePump_->settings, t);
    if (!result.ok) {
        services_.dialogs.MessageBox(Text(result.error), QString::fromLatin1(kAppTitle));
        return;
    }
    chargePumpSpread_ = std::move(result);
    spreadSettings_ = entered;
    const ChargePumpToleranceResult& s = *chargePumpSpread_;
    struct Row {
        const char* name;
        const ChargePumpSpread* f;
        double scale;  // the lock time in microseconds, which the narrow columns show whole
    };
    // Three rows, as the table has room for: the peaking's spread is in the report and the
    // command's output.
    const Row rows[] = {{"fc (Hz)", &s.fcHz, 1.0},
                        {"PM (deg)", &s.phaseMarginDeg, 1.0},
                        {"lock (us)", &s.lockTimeS, 1.0e6}};
    spreadTable->setRowCount(3);
    int i = 0;
    for (const Row& row : rows) {
        // The extremes over the corners and the draws together, as for the voltage loops.
        const ChargePumpSpread& f = *row.f;
        SetRow(spreadTable, i++,
               {QString::fromLatin1(row.name), Figure(row.scale * std::min(f.cornerMin, f.min)),
                Figure(row.scale * f.median), Figure(row.scale * std::max(f.cornerMax, f.max))});
    }
    spreadTable->setVisible(true);
    // The draws' margins are summarised, not kept: no histogram for this loop.
    spreadHistogram->setVisible(false);
}

void SchematicWindow::WriteChargePumpNetlist() {
    if (!chargePump_ || !chargePumpBuilt_) {
        services_.dialogs.MessageBox(
            "Press Calculate first: the netlist is written with the parts it finds",
            QString::fromLatin1(kAppTitle));
        return;
    }
    // The built filter driven by the pump, as `components --spice` writes it.
    SaveNetlist(ChargePumpNetlistText(*chargePumpBuilt_, chargePump_->settings, {}));
}

std::vector<ComponentRow> SchematicWindow::ChargePumpComponentRows() const {
    std::vector<ComponentRow> rows;
    if (!chargePumpBuilt_)
        return rows;
    for (const ChargePumpPartRow& p : ChargePumpPartRows(*chargePumpBuilt_))
        rows.push_back(SplitComponentText(p.name, ChargePumpValueText(p.value, p.resistor)));
    return rows;
}

}  // namespace pw
