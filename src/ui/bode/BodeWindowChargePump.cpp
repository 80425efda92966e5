// The Bode window on the charge-pump loop: the same entries, rules, plot, readout, print and
// export as for the voltage loops, with the curves of the designed parts (core/chargepump) and,
// under "As built", those of the parts rounded to the record's preferred-number series.

#include <QCheckBox>

#include <ostream>

#include "core/bode/BodeData.h"
#include "core/chargepump/ChargePumpBuild.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpSummary.h"
#include "paint/ChargePumpPicture.h"
#include "platform/Dialogs.h"
#include "ui/bode/BodeWindow.h"
#include "ui/common/PictureExport.h"

namespace pw {

namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += (s.empty() ? "" : "\r\n") + l;
    return s;
}

ChargePumpBodeRange RangeOf(const BodeRange& r) {
    return {static_cast<double>(r.fMin), static_cast<double>(r.fMax), r.pointsPerDecade};
}

}  // namespace

const BodeData* BodeWindow::Data() const {
    if (chargePump_)
        return chargePumpData_ ? &*chargePumpData_ : nullptr;
    return calculator_.Data();
}

std::array<std::string, 2> BodeWindow::ChargePumpSummaryTexts() const {
    return chargePumpTexts_;
}

void BodeWindow::CalculateChargePumpBode(const ChargePumpRecord& r, bool entriesRead) {
    if (!chargePump_ || chargePump_->settings.order != r.settings.order) {
        // Another loop: nothing of the last plot stays on screen under its summaries.
        chargePumpData_.reset();
        chargePumpBode_.reset();
    }
    const bool entering = !chargePump_;
    chargePump_ = r;
    if (entering)
        SetAsBuilt(asBuilt_);
    if (entriesRead) {
        // The rules of the voltage loops' plot; a broken one is said and the last valid range
        // is drawn, as there.
        if (std::optional<BodeEntryRule> rule = pw::CheckBodeEntries(services_.params)) {
            BodeError = rule->code;
            lastRule_ = rule;
            ShowBodeEntryError(BodeError);
        } else {
            const PLLParams& p = services_.params;
            chargePumpRange_ = BodeRange{p.BodefMin, p.BodefMax, p.BodeNumPoints};
        }
    }
    const ChargePumpDesign d = DesignChargePump(r.settings);
    std::vector<std::string> config = ChargePumpSettingLines(r);
    std::vector<std::string> figures;
    if (d.ok) {
        for (const std::string& l : ChargePumpConstantLines(d.constants))
            config.push_back(l);
        figures = ChargePumpFigureLines(d.figures, r.settings);
        if (const auto built = RoundParts(d.parts, r.resistors, r.capacitors)) {
            const ChargePumpFigures f = FiguresOfParts(*built, r.settings);
            figures.push_back(std::string("as built (") + ESeriesName(r.resistors) + ", " +
                              ESeriesName(r.capacitors) + "):");
            if (f.ok) {
                for (const std::string& l : ChargePumpFigureLines(f, r.settings))
                    figures.push_back("  " + l);
            } else {
                figures.push_back("  no figures: " + f.error);
            }
        }
    } else {
        figures.push_back("No design: " + d.error);
    }
    chargePumpTexts_ = {Lines(config), Lines(figures)};
    if (!d.ok) {
        chargePumpData_.reset();
        note_ = QString::fromStdString("No plot: " + d.error);
        services_.dialogs.MessageBox(QString::fromStdString("No design: " + d.error),
                                     QString::fromLatin1(kAppTitle));
    } else if (!chargePumpRange_) {
        note_ = QStringLiteral("No plot: correct the entries and press Redraw");
    } else {
        ChargePumpBode b = ChargePumpBodeOf(d.parts, r.settings, RangeOf(*chargePumpRange_));
        std::optional<BodeData> data =
            b.ok ? ChargePumpBodeData(b, chargePumpRange_->pointsPerDecade) : std::nullopt;
        if (data) {
            chargePumpBode_ = std::move(b);
            chargePumpData_ = std::move(data);
            note_.clear();
        } else {
            services_.dialogs.MessageBox(
                QString::fromStdString(b.ok ? "The Bode data has too few points to draw" : b.error),
                QString::fromLatin1(kAppTitle));
        }
    }
    ComputeAsBuilt();
    update();
}

void BodeWindow::ComputeChargePumpAsBuilt() {
    if (!chargePump_ || !chargePumpRange_ || !chargePumpData_ || !asBuiltCheck->isChecked())
        return;
    const ChargePumpRecord& r = *chargePump_;
    const ChargePumpDesign d = DesignChargePump(r.settings);
    if (!d.ok)
        return;
    const auto built = RoundParts(d.parts, r.resistors, r.capacitors);
    if (!built)
        return;
    // Over the plot's own range: the same frequencies, so the two compare point by point.
    const ChargePumpBode b = ChargePumpBodeOf(*built, r.settings, RangeOf(*chargePumpRange_));
    if (b.ok)
        asBuiltData_ = ChargePumpBodeData(b, chargePumpRange_->pointsPerDecade);
}

void BodeWindow::ExportChargePumpCsv(ExportSources& sources) {
    if (!chargePumpBode_)
        return;
    // The text of `bode --csv` on the same loop and range.
    const ChargePumpBode* b = &*chargePumpBode_;
    sources.csv = [b](std::ostream& out) {
        WriteChargePumpBodeCsv(out, *b);
        return static_cast<bool>(out);
    };
}

}  // namespace pw
