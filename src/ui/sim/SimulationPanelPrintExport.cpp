// What leaves the simulation panel: "Print Prot" (the protocol page through the printer) and
// the export of the run on screen as a picture or as its trace in CSV. Apart from the display
// because both only hand the display's paint routine and writer to the shared print and export
// paths (ui/common/WindowPrint.h, ui/common/PictureExport.h).

#include <QCheckBox>
#include <QRadioButton>
#include <QString>

#include <ostream>

#include "core/sim/Protocol.h"
#include "core/sim/SimulSetup.h"
#include "platform/Dialogs.h"
#include "ui/common/AppServices.h"
#include "ui/common/FontChoice.h"
#include "ui/common/PictureExport.h"
#include "ui/common/WindowPrint.h"
#include "ui/sim/SimulationPanel.h"

namespace pw {

void SimulationPanel::ButtonSimulPrintProtClick() {
    if (resultsValid_ && PrintChargePumpRun())
        return;
    if (!resultsValid_ || !display_) {
        services_.dialogs.MessageBox(QString::fromLatin1(kSimulNothingToPrint),
                                     QString::fromLatin1(kSimulNothingToPrintCaption));
        return;
    }
    ProtocolStyle style;
    style.axisFont = *services_.axisFont;
    style.printerFont = *services_.printerFont;
    style.when = ProtocolNow();
    style.fStep = rbSimulfstep->isChecked();
    style.addNoise = cbSimulAddNoise->isChecked();
    QString error;
    const bool printed = display_->PrintProtocol(services_.dialogs, style, &error);
    ReportPrintJob(
        services_,
        printed ? QString() : QStringLiteral("The protocol could not be printed: %1").arg(error));
}

void SimulationPanel::ExportSignals() {
    if (resultsValid_ && ExportChargePumpRun())
        return;
    if (!resultsValid_ || !display_) {
        services_.dialogs.MessageBox(QString::fromLatin1(kNothingToExport),
                                     QString::fromLatin1(kExportCaption));
        return;
    }
    const SignalDisplay* display = display_.get();
    const DisplayStyle style = DisplayStyleOf();
    ExportSources sources;
    sources.dialogCaption = QStringLiteral("Export Simulation");
    sources.presetName = QStringLiteral("simulation.png");
    sources.picture = Picture{display->PictureSize(style),
                              [display, style](Canvas& c) { display->PaintPicture(c, style); }};
    sources.csv = [display](std::ostream& out) {
        display->WriteCsv(out);
        return true;
    };
    sources.paramsFile = services_.paramsFile;
    RunExport(services_.dialogs, sources);
}

}  // namespace pw
