// The main window's status line (in the strip under the panels) with what just happened: a
// design's f3db, a run's end and lock; and Ctrl+P, which prints the run's protocol while the
// simulation panel is shown. Apart so that every line the window reports, and what it prints,
// is found by name.

#include <QFrame>
#include <QKeySequence>
#include <QShortcut>
#include <QStatusBar>

#include <cmath>

#include "core/design/LoopModel.h"
#include "core/params/NumberFormat.h"
#include "ui/app/MainWindow.h"
#include "ui/common/Guard.h"
#include "ui/sim/SimulationPanel.h"

namespace pw {

void MainWindow::BuildStatusLine() {
    // A status bar of QMainWindow's own would take its height from the client area, which
    // every window's layout is measured from; this one lies in the free strip under the panels.
    statusLine = new QStatusBar(clientArea);
    statusLine->setObjectName("statusLine");
    statusLine->setSizeGripEnabled(false);
    // A line of text stands on the window's colour, not on the start logo it lies over; an
    // empty line leaves the logo whole.
    connect(statusLine, &QStatusBar::messageChanged, statusLine,
            [this](const QString& text) { statusLine->setAutoFillBackground(!text.isEmpty()); });
}

void MainWindow::ShowStatus(const QString& text) {
    statusLine->showMessage(text);
    statusLine->raise();
}

void MainWindow::ShowRunStatus(bool completed, std::optional<double> lockTime) {
    if (!completed) {
        ShowStatus(QStringLiteral("Simulation cancelled"));
        return;
    }
    if (lockTime && std::isfinite(*lockTime)) {
        ShowStatus(QStringLiteral("Simulation completed, locked after %1 s")
                       .arg(QString::fromStdString(FormatGeneral(*lockTime, 4))));
    } else {
        ShowStatus(QStringLiteral("Simulation completed, no lock found"));
    }
}

void MainWindow::ShowDesignStatus() {
    // The figure of the design as stored (the record's constants, as the command line and a
    // later start read them), with the digits of the design dialog's f3db.
    const LoopConfig config = CurrentLoopConfig();
    const FreqSearch f3db =
        CalcF3db(LoadLoopModel(params_, config), config, PoleChoiceFromFlags(params_));
    if (f3db.ok && std::isfinite(f3db.f))
        ShowStatus(QStringLiteral("Design: f3db = %1 Hz")
                       .arg(QString::fromStdString(FormatGeneral(f3db.f, 6))));
    else
        ShowStatus(QStringLiteral("Design: no -3 dB frequency found"));
}

void MainWindow::BuildPrintShortcut() {
    // Ctrl+P in the main window prints what it shows that can be printed: the protocol of the
    // run in the simulation panel.
    auto* print = new QShortcut(QKeySequence::Print, this);
    print->setObjectName("PrintShortcut");
    connect(print, &QShortcut::activated, this, Guarded(dialogs_, [this] {
                if (simulationArea->isVisible())
                    simulation_->ButtonSimulPrintProtClick();
            }));
}

}  // namespace pw
