// The printed protocol page of the signal display. The display itself is drawn by the paint
// library, which builds without the print support and the dialogs (the command-line report
// draws the display); its printing members are defined here, in the UI library, which has both.

#include <algorithm>
#include <string>
#include <vector>

#include "core/sim/Protocol.h"
#include "paint/Canvas.h"
#include "paint/SignalDisplay.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"

namespace pw {

namespace {

// Qt draws text at a point on one line; the protocol's line ends are part of its texts but
// are not something to draw.
QString PrintableLine(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s;
}

}  // namespace

// What the run measured, in a second column beside the protocol's lines: the text block under
// the plot has room for the protocol's own lines only, and a second column keeps the plot as it
// was. It starts at the middle of the plot, or further right when a line of the first column
// is longer than that.
void SignalDisplay::PrintMeasureColumn(Canvas& canvas, const std::vector<std::string>& firstColumn,
                                       const std::vector<int>& tops) const {
    if (tops.empty() || measureLines_.empty())
        return;
    const int lineHeight = canvas.TextHeight(QStringLiteral("Hg"));
    int widest = 0;
    for (const std::string& line : firstColumn)
        widest = std::max(widest, canvas.TextWidth(PrintableLine(line)));
    const int x = std::max(printRect_.left + (printRect_.right - printRect_.left) / 2,
                           printRect_.left + widest + 2 * lineHeight);
    for (std::size_t i = 0; i < measureLines_.size(); ++i)
        canvas.TextOut(x, tops[0] + static_cast<int>(i) * lineHeight,
                       PrintableLine(measureLines_[i]));
}

bool SignalDisplay::PrintProtocol(Dialogs& dialogs, const ProtocolStyle& style, QString* error) {
    if (!printer_) {
        if (error)
            *error = QStringLiteral("there is no printer");
        return false;
    }
    if (!dialogs.PrintDialog(*printer_))
        return true;
    if (!printer_->BeginDoc()) {
        if (error)
            *error = printer_->ErrorText();
        return false;
    }
    Canvas& canvas = printer_->GetCanvas();
    const int pageWidth = printer_->PageWidth();
    const int pageHeight = printer_->PageHeight();
    canvas.SetFont(style.axisFont);
    const int hA = canvas.TextHeight(QStringLiteral("Fg"));
    canvas.SetFont(style.printerFont);
    const int hP = 7 * canvas.TextHeight(QStringLiteral("Fg"));
    printRect_ = ProtocolPrintRect(pageWidth, pageHeight, hA, hP);

    PaintInto(canvas, printRect_, PlotTarget::Printer, DisplayStyle{style.axisFont, true});

    const PLLParams& p = *params_;
    // Every text of a font is as high as the font, the left axis title's included.
    const int leftTitleHeight = hA;
    canvas.SetFont(style.printerFont);
    const int lineHeight = canvas.TextHeight(QStringLiteral("Hg"));
    const std::vector<std::string> lines =
        ProtocolLines(p, setup_.types, style.fStep, style.addNoise, style.when);
    const std::vector<int> tops =
        ProtocolLineTops(printRect_, leftTitleHeight, lineHeight, static_cast<int>(lines.size()));
    canvas.SetFontColor(ColorFromRef(p.ItemColor[ItemPrinterFont]));
    for (std::size_t i = 0; i < lines.size() && i < tops.size(); ++i)
        canvas.TextOut(printRect_.left, tops[i], PrintableLine(lines[i]));
    PrintMeasureColumn(canvas, lines, tops);
    printer_->EndDoc();
    return true;
}

}  // namespace pw
