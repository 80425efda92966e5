// The main window: layout from the screen, commands, panels, start logo, parameter file.

#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>

#include <unistd.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "MainWindowFixture.h"
#include "core/params/ParamFile.h"
#include "paint/Canvas.h"
#include "paint/DataFiles.h"
#include "platform/Help.h"
#include "ui/app/OptionsPanel.h"
#include "ui/config/ConfigDialog.h"
#include "ui/sim/SimulationPanel.h"

namespace pw::test {
namespace {

class MainWindowTest : public MainWindowFixture {
  protected:
    SimulationPanel* Simulation() {
        return Find<SimulationPanel>(window.get(), QStringLiteral("SimulPanel"));
    }
    // Opens the simulation panel and runs a short simulation; its result is then on screen.
    void RunShortSimulation() {
        window->RunSimulation1Click();
        SetEdit(window->simulationArea, "EditSimulT", "0.0002");
        Click(window->simulationArea, "ButtonSimulRun");
        Simulation()->WaitForRunEnd();
        ASSERT_EQ(Simulation()->LastRunOutcome(), SimulationPanel::RunOutcome::Done)
            << (dialogs.messages.empty() ? "" : dialogs.LastMessage().text.toStdString());
    }
};

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(MainWindowTest, LayoutOnA1024By768Screen) {
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    EXPECT_EQ(window->size(), QSize(1024, 768 - 22 - 2));
    EXPECT_EQ(window->simulationArea->x(), 512);
    EXPECT_EQ(window->simulationArea->width(), 460);
    EXPECT_EQ(window->simulationArea->y(), 29 + 2);
    EXPECT_EQ(window->simulationArea->height(), window->ClientHeight() - 2 * 29);
    const QRect plot = Simulation()->PlotRect();
    EXPECT_EQ(plot.left(), 51);
    EXPECT_EQ(plot.right(), 460);
    EXPECT_EQ(plot.bottom() - plot.top(), 384);
    EXPECT_EQ(window->optionsPanel->geometry(), QRect(2, 33, 1003, window->ClientHeight() - 58));
    EXPECT_EQ(window->timeScrollBar->x(), 51);
    EXPECT_EQ(window->timeScrollBar->y(), 76 + plot.bottom());
    EXPECT_EQ(window->timeScrollBar->width(), 409);
    EXPECT_EQ(window->toolBar->size(), QSize(720, 29));
    EXPECT_EQ(window->aboutPanel->geometry(), QRect(64, 56, 625, 337));
    // Hidden at start.
    EXPECT_FALSE(Shown(window->simulationArea));
    EXPECT_FALSE(Shown(window->optionsPanel));
    EXPECT_FALSE(Shown(window->aboutPanel));
    EXPECT_FALSE(Shown(window->timeScrollBar));
    // The title names the parameter file and the program.
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("PARAMS.TXT (")))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(") - Phasewright")));
}

TEST_F(MainWindowTest, OptionsPanelControlsAreLaidOutFromThePanelSize) {
    const int w = window->optionsPanel->width();
    const int h = window->optionsPanel->height();
    // The list's top is a fraction of the width.
    EXPECT_EQ(window->optionsPanel->itemList->geometry(),
              QRect(w * 2 / 10, w / 10, w * 3 / 10, h * 3 / 10));
    EXPECT_EQ(window->optionsPanel->ButtonOptionsCancel->geometry().top(), h * 8 / 10);
}

TEST_F(MainWindowTest, ToolButtonsHaveTheirSizesAndHints) {
    const char* hints[] = {"performs PLL configuration", "designs the filter parameters",
                           "runs PLL simulation",        "select colors, pen widths, fonts...",
                           "Get help on Phasewright",    "quit the program"};
    for (int i = 0; i < 6; ++i) {
        auto* b = Find<QToolButton>(window.get(), QStringLiteral("SpeedButton%1").arg(i + 1));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->size(), QSize(23, 22));
        EXPECT_EQ(b->toolTip(), QString::fromLatin1(hints[i]));
        EXPECT_FALSE(b->icon().isNull());
    }
}

TEST_F(MainWindowTest, MenuHasEveryCommand) {
    QStringList captions;
    QString mnemonics;
    for (QAction* menu : window->mainMenu->actions()) {
        // Each title carries its Alt+letter mnemonic on its first letter; the shown word stays.
        const QString title = menu->text();
        ASSERT_TRUE(title.startsWith('&')) << title.toStdString();
        mnemonics += title.at(1);
        captions << QString(title).remove('&');
        // Every item of a menu has its own letter too, so that the keyboard reaches it.
        QString itemLetters;
        for (QAction* item : menu->menu()->actions()) {
            const QString text = item->text();
            captions << "  " + QString(text).remove('&');
            if (item->isSeparator())
                continue;
            const qsizetype amp = text.indexOf('&');
            ASSERT_GE(amp, 0) << "no mnemonic: " << text.toStdString();
            ASSERT_LT(amp + 1, text.size());
            const QChar letter = text.at(amp + 1).toLower();
            EXPECT_FALSE(itemLetters.contains(letter))
                << "two items of " << title.toStdString() << " share "
                << QString(letter).toStdString();
            itemLetters += letter;
        }
    }
    EXPECT_EQ(captions, (QStringList{"File",
                                     "  New",
                                     "  Open...",
                                     "  Save",
                                     "  Save As...",
                                     "  ",
                                     "  Recent Files",
                                     "Config",
                                     "  Setup PLL",
                                     "  Charge-pump PLL...",
                                     "  Show StartLogo",
                                     "  Set InitDefaults",
                                     "Design",
                                     "  PLL Design",
                                     "  Phase noise...",
                                     "  Design report...",
                                     "Simul",
                                     "  Run Simulation",
                                     "  Export Signals...",
                                     "  Sweep...",
                                     "Help",
                                     "  Get Help",
                                     "  About",
                                     "Options",
                                     "  Preferences",
                                     "  Set Default Colors",
                                     "Exit",
                                     "  Quit"}));
    EXPECT_EQ(mnemonics, QStringLiteral("FCDSHOE")) << "mnemonics must differ";
}

TEST_F(MainWindowTest, AboutStaysOverOtherPanelsUntilOk) {
    window->About1Click();
    EXPECT_TRUE(Shown(window->aboutPanel));
    window->RunSimulation1Click();  // the menu goes on working
    EXPECT_TRUE(Shown(window->simulationArea));
    EXPECT_TRUE(Shown(window->aboutPanel));
    Click(window.get(), "OkButton");
    EXPECT_FALSE(Shown(window->aboutPanel));
    EXPECT_TRUE(Shown(window->simulationArea));
}

TEST_F(MainWindowTest, PanelsReplaceEachOther) {
    window->SpeedButton3Click();
    EXPECT_TRUE(Shown(window->simulationArea));
    RunShortSimulation();
    ASSERT_TRUE(Simulation()->ResultsValid());
    window->timeScrollBar->show();
    window->SpeedButton4Click();
    EXPECT_FALSE(Shown(window->simulationArea));
    EXPECT_FALSE(Shown(window->timeScrollBar));
    EXPECT_TRUE(Shown(window->optionsPanel));
    EXPECT_FALSE(Simulation()->ResultsValid());
    window->RunSimulation1Click();
    EXPECT_FALSE(Shown(window->optionsPanel));
    EXPECT_TRUE(Shown(window->simulationArea));
    // "Show StartLogo" leaves an open options panel open.
    window->Preferences1Click();
    window->ShowStartLogo1Click();
    EXPECT_TRUE(window->StartLogoPending());
    EXPECT_TRUE(Shown(window->optionsPanel));
    EXPECT_FALSE(Shown(window->simulationArea));
}

TEST_F(MainWindowTest, PLLDesignAndItsToolButtonOpenTheDesignDialog) {
    modalResults = {QDialog::Accepted};
    window->PLLDesign1Click();
    ASSERT_EQ(modalShows.size(), 1u);
    EXPECT_EQ(modalShows[0]->objectName(), QStringLiteral("Form3"));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    modalShows.clear();
    Click(window->toolBar, "SpeedButton2");
    ASSERT_EQ(modalShows.size(), 1u);
    EXPECT_EQ(modalShows[0]->objectName(), QStringLiteral("Form3"));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
}

TEST_F(MainWindowTest, ConfigurationDialogIsShownOnceMoreWhenNotAccepted) {
    modalResults = {QDialog::Rejected, QDialog::Rejected};
    window->SetupPLL1Click();
    ASSERT_EQ(modalShows.size(), 2u);
    EXPECT_EQ(modalShows[0], window->Config());
    modalShows.clear();
    modalResults = {QDialog::Accepted};
    window->SpeedButton1Click();
    EXPECT_EQ(modalShows.size(), 1u);
}

TEST_F(MainWindowTest, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    // The configuration dialog's showing is the test's own, so it can fail on purpose.
    onModal = [](QDialog&) { throw std::runtime_error("dialog broke"); };
    Click(window->toolBar, "SpeedButton1");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("dialog broke"));
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Error"));
    onModal = nullptr;
    Click(window->toolBar, "SpeedButton4");
    EXPECT_TRUE(Shown(window->optionsPanel));
}

// Paints the client area into an image the size of the window's client area.
QImage PaintClient(MainWindow& window) {
    QImage image(window.clientArea->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Canvas canvas(painter);
    window.FormPaint(canvas);
    return image;
}

TEST_F(MainWindowTest, StartLogoIsStretchedBelowTheToolBar) {
    ASSERT_FALSE(FindDataFile("start.bmp").isEmpty()) << "start.bmp is part of the data files";
    const QImage image = PaintClient(*window);
    EXPECT_TRUE(window->PendingPaintMessage().isEmpty());
    EXPECT_EQ(window->StartLogoRect(), QRect(0, 31, 1024, window->ClientHeight() - 33));
    EXPECT_FALSE(window->StartLogoPending());
    // The logo's dark sky at the top-left corner of its rectangle; the tool bar row is not
    // painted over.
    const QColor inside = image.pixelColor(5, 40);
    EXPECT_LT(inside.lightness(), 80);
    EXPECT_EQ(image.pixelColor(5, 10), QColor(Qt::white));
    // It stays until a command replaces it.
    EXPECT_LT(PaintClient(*window).pixelColor(5, 40).lightness(), 80);
    window->Preferences1Click();
    EXPECT_EQ(PaintClient(*window).pixelColor(5, 40), QColor(Qt::white));
}

// The dialogs and windows that open over the client area leave it as it was: after the design
// dialog had closed the client area once stayed empty. The widget's own paint is looked at.
TEST_F(MainWindowTest, StartLogoStaysWhileDialogsOpenAndCloseOverIt) {
    window->show();
    auto logoShown = [this] {
        const QImage shot = window->clientArea->grab().toImage();
        return shot.pixelColor(5, 40).lightness() < 80;
    };
    ASSERT_TRUE(logoShown());
    // The status strip: the logo while it says nothing, the window's colour under a message.
    const QRect strip = window->statusLine->geometry();
    const QPoint inStrip(strip.right() - 5, strip.center().y());
    EXPECT_LT(window->clientArea->grab().toImage().pixelColor(inStrip).lightness(), 80);
    dialogs.questionAnswers.push_back(true);
    const struct {
        const char* name;
        void (MainWindow::*command)();
    } over[] = {
        {"design dialog", &MainWindow::PLLDesign1Click},
        {"configuration dialog", &MainWindow::SetupPLL1Click},
        {"phase-noise window", &MainWindow::OpenPhaseNoise},
        {"Set InitDefaults", &MainWindow::SetInitDefaults1Click},
    };
    for (const auto& c : over) {
        (window.get()->*c.command)();
        EXPECT_TRUE(logoShown()) << c.name;
    }
    EXPECT_EQ(modalShows.size(), 2u) << "both dialogs were shown and closed";
    ASSERT_FALSE(window->statusLine->currentMessage().isEmpty());
    EXPECT_GT(window->clientArea->grab().toImage().pixelColor(inStrip).lightness(), 150)
        << "the status text stands on the window's colour, not on the dark logo";
    // A panel takes its place.
    window->RunSimulation1Click();
    EXPECT_FALSE(logoShown());
}

TEST_F(MainWindowTest, MissingStartLogoSaysSoOnceAndTheWindowGoesOn) {
    SetDataSearchDirsForTesting({dir.Path()});
    PaintClient(*window);
    window->ShowPendingPaintMessage();
    SetDataSearchDirsForTesting({});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Could not load bitmap"));
    PaintClient(*window);
    window->ShowPendingPaintMessage();
    EXPECT_EQ(dialogs.messages.size(), 1u) << "the next paint does not try again";
}

TEST_F(MainWindowTest, SignalDisplayIsRedrawnWhileResultsAreValid) {
    const QColor frame(12, 34, 56);
    window->Params().ItemColor[ItemFrameBackground] = RefFromColor(frame);
    const QRect r = Simulation()->PlotRect();
    // The pixels of the plot area in the frame background colour.
    auto framePixels = [&] {
        const QImage image = PaintClient(*window);
        int n = 0;
        for (int y = r.top(); y < r.bottom(); ++y)
            for (int x = r.left(); x < r.right(); ++x)
                n += image.pixelColor(x, y) == frame;
        return n;
    };
    PaintClient(*window);  // the first paint puts the start logo up
    window->RunSimulation1Click();
    EXPECT_EQ(framePixels(), 0) << "no result before a run";

    RunShortSimulation();
    ASSERT_TRUE(Simulation()->ResultsValid());
    screen.SetCursor(Qt::CrossCursor);
    EXPECT_GT(framePixels(), r.width() * r.height() / 2);
    const Qt::CursorShape afterPaint = screen.Cursor();
    screen.SetCursor(Qt::ArrowCursor);
    EXPECT_EQ(afterPaint, Simulation()->SavedCursor()) << "painting the result restores the cursor";

    // The options panel and the start logo end the result: it is no longer painted.
    for (void (MainWindow::*command)() :
         {&MainWindow::Preferences1Click, &MainWindow::ShowStartLogo1Click}) {
        RunShortSimulation();
        ASSERT_TRUE(Simulation()->ResultsValid());
        (window.get()->*command)();
        EXPECT_FALSE(Simulation()->ResultsValid());
        EXPECT_EQ(framePixels(), 0);
    }
}

TEST_F(MainWindowTest, ClosingWritesParamsButSetInitDefaultsDoesNot) {
    EXPECT_FALSE(std::filesystem::exists(ParamsPath()));
    std::strcpy(window->Params().ParamTexts[SlotK0], "77");
    dialogs.questionAnswers.push_back(true);
    window->SetInitDefaults1Click();
    EXPECT_FALSE(std::filesystem::exists(ParamsPath()));
    EXPECT_STREQ(window->Params().ParamTexts[SlotK0], "130000");
    std::strcpy(window->Params().ParamTexts[SlotK0], "12345");
    window->axisFont.setBold(true);
    window.reset();
    ASSERT_TRUE(std::filesystem::exists(ParamsPath()));
    PLLParams back = ZeroParams();
    const LoadResult r = LoadParams(back, true, ParamsPath());
    EXPECT_TRUE(r.readFile);
    EXPECT_FALSE(r.error);
    EXPECT_STREQ(back.ParamTexts[SlotK0], "12345");
    EXPECT_EQ(back.AxisFontStyle[StyleBold], 1u) << "fonts are stored before writing";
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindowTest, SetInitDefaultsResetsStimulusFontsColoursAndEntries) {
    auto* fstep = Find<QRadioButton>(window.get(), "rbSimulfstep");
    auto* phistep = Find<QRadioButton>(window.get(), "rbSimulphistep");
    auto* df = Find<QLineEdit>(window.get(), "EditSimuldf");
    ASSERT_TRUE(fstep && phistep && df);
    phistep->setChecked(true);
    df->setText("777");
    window->axisFont.setBold(true);
    window->printerFont.setItalic(true);
    window->Params().ItemColor[ItemGrid] = 0x010203;
    window->Params().PenWidth[1] = 6;
    window->customColors[4] = QStringLiteral("ColorE=ABCDEF");

    dialogs.questionAnswers.push_back(true);
    window->SetInitDefaults1Click();
    ASSERT_EQ(dialogs.questions.size(), 1u);

    EXPECT_TRUE(fstep->isChecked());
    EXPECT_FALSE(phistep->isChecked());
    EXPECT_EQ(df->text(), QStringLiteral("2000"));
    EXPECT_FALSE(window->axisFont.bold());
    EXPECT_FALSE(window->printerFont.italic());
    EXPECT_EQ(window->axisFont.pointSize(), 10);
    EXPECT_EQ(window->printerFont.pointSize(), 12);
    EXPECT_EQ(window->Params().ItemColor[ItemGrid], 0x808080);
    EXPECT_EQ(window->Params().PenWidth[1], 2);
    EXPECT_EQ(window->customColors.value(4), QStringLiteral("ColorE=404040"));
    EXPECT_FALSE(std::filesystem::exists(ParamsPath())) << "the file waits for the end of the run";
}

TEST_F(MainWindowTest, ParamsAreReadAtStartAndPresetTheFontsAndColours) {
    window.reset();  // it would save over the file below
    PLLParams p = ZeroParams();
    ApplyDefaults(p);
    std::strcpy(p.ParamTexts[SlotK0], "98765");
    p.PrinterFontStyle[StyleItalic] = 1;
    p.CustomColors[1] = 0x123456;
    ASSERT_FALSE(SaveParams(p, ParamsPath()));
    Create();
    EXPECT_FLOAT_EQ(window->Params().K0, 98765.0f);
    EXPECT_TRUE(window->printerFont.italic());
    EXPECT_EQ(window->customColors.value(1), QStringLiteral("ColorB=123456"));
    EXPECT_EQ(window->customColors.value(15), QStringLiteral("ColorP=F0F0F0"));
}

TEST_F(MainWindowTest, DamagedParamsFileIsReportedAndTheDefaultsAreUsed) {
    window.reset();
    {
        std::ofstream out(ParamsPath(), std::ios::binary);
        out << "1\r\n0\r\nnot a number\r\n";
    }
    dialogs.Clear();
    Create();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("PARAMS.TXT"))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains("defaults"));
    EXPECT_STREQ(window->Params().ParamTexts[SlotK0], "130000");
    EXPECT_FLOAT_EQ(window->Params().K0, 130000.0f);
}

// A damaged file is kept beside it before the end of the run replaces it, under a new name each
// time; the box says where.
TEST_F(MainWindowTest, DamagedParamsFileIsKeptBesideItAndTheBoxSaysWhere) {
    const std::filesystem::path folder = ParamsPath().parent_path();
    const std::string damaged[] = {"1\r\n0\r\nnot a number\r\n", "hand-edited\r\n"};
    for (int run = 0; run < 2; ++run) {
        window.reset();  // saves the defaults over the damaged file
        {
            std::ofstream out(ParamsPath(), std::ios::binary);
            out << damaged[run];
        }
        dialogs.Clear();
        Create();
        const std::string copy = run == 0 ? "PARAMS.TXT.damaged" : "PARAMS.TXT.damaged.1";
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.endsWith(
            QStringLiteral(" The damaged file was kept as %1.").arg(QString::fromStdString(copy))))
            << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(ReadAll(folder / copy), damaged[run]);
    }
    EXPECT_EQ(ReadAll(folder / "PARAMS.TXT.damaged"), damaged[0]) << "never overwritten";
    window.reset();
    PLLParams defaults = ZeroParams();
    ApplyDefaults(defaults);
    std::ostringstream expected;
    WriteParams(expected, defaults);
    EXPECT_EQ(ReadAll(ParamsPath()), expected.str()) << "replaced at the end, as before";
}

TEST_F(MainWindowTest, ADamagedFileThatCannotBeKeptIsSaidSo) {
    window.reset();
    std::filesystem::remove(ParamsPath());
    std::filesystem::create_directories(ParamsPath() / "inside");  // a folder in its place
    dialogs.Clear();
    Create();
    ASSERT_GE(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(
        QStringLiteral("The damaged file could not be kept (Is a directory)")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(std::filesystem::exists(ParamsPath().string() + ".damaged"));
    window.reset();
    std::filesystem::remove_all(ParamsPath());
}

TEST_F(MainWindowTest, FailedSaveIsReportedAndThePreviousFileStays) {
    window.reset();
    PLLParams p = ZeroParams();
    ApplyDefaults(p);
    ASSERT_FALSE(SaveParams(p, ParamsPath()));
    const std::string before = ReadAll(ParamsPath());
    Create();
    std::strcpy(window->Params().ParamTexts[SlotK0], "5");
    // The temporary file the save goes through cannot be created: a folder is in its place.
    std::filesystem::path blocker = ParamsPath();
    blocker += ".tmp-" + std::to_string(::getpid());
    std::filesystem::create_directories(blocker / "full");
    dialogs.Clear();
    EXPECT_FALSE(window->SaveParamsNow());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("Could not save"))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(ReadAll(ParamsPath()), before);
    window.reset();  // already saved once; nothing more is written or said
    EXPECT_EQ(dialogs.messages.size(), 1u);
    std::filesystem::remove_all(blocker);
}

TEST_F(MainWindowTest, GetHelpOpensTheContents) {
    window->GetHelp1Click();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_NE(window->HelpViewer().Window(), nullptr);
    EXPECT_TRUE(window->HelpViewer().Window()->isVisible());
    EXPECT_EQ(window->HelpViewer().CurrentTopic(), QString());
    window->HelpViewer().Window()->close();
}

}  // namespace
}  // namespace pw::test
