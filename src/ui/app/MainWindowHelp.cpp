// Help from the main window: its F1 (the simulation topic while the panel is shown, else the
// contents), "Get Help" and the About panel with its version and logo. Apart because the
// topics and the About panel are what a writer of the help looks for.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

#include "core/sim/SimulSetup.h"
#include "paint/DataFiles.h"
#include "ui/app/MainWindow.h"
#include "ui/app/ToolGlyphs.h"
#include "ui/app/Version.h"
#include "ui/common/Guard.h"

namespace pw {

void MainWindow::BuildHelpShortcut() {
    // F1 here opens the main window's topic; every other window has an F1 of its own, which
    // opens the topic its Help button opens.
    OnHelpKey(this, "HelpShortcut", dialogs_, [this] { HelpForMainWindow(); });
}

QString MainWindow::MainHelpTopic() const {
    return simulationArea->isVisible() ? QString::fromLatin1(kSimulHelpTopic) : QString();
}

void MainWindow::HelpForMainWindow() {
    const QString topic = MainHelpTopic();
    if (topic.isEmpty())
        help_.ShowContents();
    else
        help_.ShowTopic(topic);
}

void MainWindow::GetHelp1Click() {
    help_.ShowContents();
}

// ---- The About panel ----

void MainWindow::BuildAboutPanel() {
    aboutPanel = new QFrame(clientArea);
    aboutPanel->setObjectName("Panel3");
    aboutPanel->setGeometry(64, 56, 625, 337);
    aboutPanel->setFrameStyle(QFrame::Box | QFrame::Raised);
    aboutPanel->setLineWidth(1);
    aboutPanel->setMidLineWidth(2);
    aboutPanel->setAutoFillBackground(true);
    QPalette pal = aboutPanel->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 0));
    aboutPanel->setPalette(pal);

    auto* image = new QLabel(aboutPanel);
    image->setObjectName("Image1");
    image->setGeometry(24, 24, 160, 100);
    image->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const QString logo = FindDataFile(QStringLiteral("start.bmp"));
    QImage picture;
    if (!logo.isEmpty() && picture.load(logo))
        image->setPixmap(QPixmap::fromImage(picture.scaled(
            image->size() - QSize(4, 4), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    else
        image->setPixmap(DrawToolGlyph(ToolGlyph::Simulate, 156, 96));

    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(28);
    titleFont.setBold(true);
    auto* title = new QLabel(QStringLiteral("Phasewright"), aboutPanel);
    title->setObjectName("stAboutTitle");
    title->setFont(titleFont);
    title->setGeometry(210, 28, 390, 36);

    QFont textFont(QStringLiteral("Arial"));
    textFont.setPixelSize(13);
    auto* version =
        new QLabel(QStringLiteral("Version %1").arg(QString::fromLatin1(kVersionText)), aboutPanel);
    version->setObjectName("stAboutVersion");
    version->setFont(textFont);
    version->setGeometry(212, 70, 390, 20);

    auto* text = new QLabel(aboutPanel);
    text->setObjectName("stAboutText");
    text->setFont(textFont);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setText(QStringLiteral(
        "Phasewright designs and simulates phase-locked loops: linear PLLs, classical digital "
        "PLLs with EXOR, JK flip-flop or phase-frequency detector, and all-digital PLLs.\n\n"
        "It computes the loop filter from the wanted 3-dB bandwidth, plots the open- and "
        "closed-loop Bode diagram, gives the filter schematic with E24 component values and "
        "simulates the loop's response to a frequency or phase step, with noise if wanted.\n\n"
        "Free software under the MIT License. Copyright (c) the Phasewright developers."));
    text->setGeometry(24, 140, 577, 140);

    aboutOkButton = new QPushButton(QStringLiteral("Ok"), aboutPanel);
    aboutOkButton->setObjectName("OkButton");
    aboutOkButton->setGeometry(275, 292, 75, 28);
    OnClicked(aboutOkButton, this, dialogs_, [this] { OkButtonClick(); });
}

void MainWindow::About1Click() {
    aboutPanel->show();
    aboutPanel->raise();
}

void MainWindow::OkButtonClick() {
    aboutPanel->hide();
}

}  // namespace pw
