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
#include <QToolButton>

#include <unistd.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "MainWindowFixture.h"
#include "core/params/ParamFile.h"
#include "platform/Canvas.h"
#include "platform/DataFiles.h"
#include "platform/Help.h"
#include "ui/app/OptionsPanel.h"
#include "ui/config/ConfigDialog.h"
#include "ui/sim/SimulationPanel.h"

namespace pw::test {
namespace {

class MainWindowTest : public MainWindowFixture {
  protected:
    SimulationPanel* Simulation() {
        return Find<SimulationPanel>(form.get(), QStringLiteral("SimulPanel"));
    }
    // Opens the simulation panel and runs a short simulation; its result is then on screen.
    void RunShortSimulation() {
        form->RunSimulation1Click();
        SetEdit(form->simulationArea, "EditSimulT", "0.0002");
        Click(form->simulationArea, "ButtonSimulRun");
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
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_EQ(form->size(), QSize(1024, 768 - 22 - 2));
    EXPECT_EQ(form->simulationArea->x(), 512);
    EXPECT_EQ(form->simulationArea->width(), 460);
    EXPECT_EQ(form->simulationArea->y(), 29 + 2);
    EXPECT_EQ(form->simulationArea->height(), form->ClientHeight() - 2 * 29);
    const QRect plot = Simulation()->PlotRect();
    EXPECT_EQ(plot.left(), 51);
    EXPECT_EQ(plot.right(), 460);
    EXPECT_EQ(plot.bottom() - plot.top(), 384);
    EXPECT_EQ(form->optionsPanel->geometry(), QRect(2, 33, 1003, form->ClientHeight() - 58));
    EXPECT_EQ(form->timeScrollBar->x(), 51);
    EXPECT_EQ(form->timeScrollBar->y(), 76 + plot.bottom());
    EXPECT_EQ(form->timeScrollBar->width(), 409);
    EXPECT_EQ(form->toolBar->size(), QSize(720, 29));
    EXPECT_EQ(form->aboutPanel->geometry(), QRect(64, 56, 625, 337));
    // Hidden at start.
    EXPECT_FALSE(Shown(form->simulationArea));
    EXPECT_FALSE(Shown(form->optionsPanel));
    EXPECT_FALSE(Shown(form->aboutPanel));
    EXPECT_FALSE(Shown(form->timeScrollBar));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Phasewright"));
}

TEST_F(MainWindowTest, OptionsPanelControlsAreLaidOutFromThePanelSize) {
    const int w = form->optionsPanel->width();
    const int h = form->optionsPanel->height();
    // The list's top is a fraction of the width.
    EXPECT_EQ(form->optionsPanel->itemList->geometry(),
              QRect(w * 2 / 10, w / 10, w * 3 / 10, h * 3 / 10));
    EXPECT_EQ(form->optionsPanel->ButtonOptionsCancel->geometry().top(), h * 8 / 10);
}

TEST_F(MainWindowTest, ToolButtonsHaveTheirSizesAndHints) {
    const char* hints[] = {"performs PLL configuration", "designs the filter parameters",
                           "runs PLL simulation",        "select colors, pen widths, fonts...",
                           "Get help on Phasewright",    "quit the program"};
    for (int i = 0; i < 6; ++i) {
        auto* b = Find<QToolButton>(form.get(), QStringLiteral("SpeedButton%1").arg(i + 1));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->size(), QSize(23, 22));
        EXPECT_EQ(b->toolTip(), QString::fromLatin1(hints[i]));
        EXPECT_FALSE(b->icon().isNull());
    }
}

TEST_F(MainWindowTest, MenuHasEveryCommand) {
    QStringList captions;
    for (QAction* menu : form->mainMenu->actions()) {
        captions << menu->text();
        for (QAction* item : menu->menu()->actions())
            captions << "  " + item->text();
    }
    EXPECT_EQ(captions, (QStringList{"Config", "  Setup PLL", "  Show StartLogo",
                                     "  Set InitDefaults", "Design", "  PLL Design", "Simul",
                                     "  Run Simulation", "Help", "  Get Help", "  About", "Options",
                                     "  Preferences", "  Set Default Colors", "Exit", "  Quit"}));
}

TEST_F(MainWindowTest, AboutStaysOverOtherPanelsUntilOk) {
    form->About1Click();
    EXPECT_TRUE(Shown(form->aboutPanel));
    form->RunSimulation1Click();  // the menu goes on working
    EXPECT_TRUE(Shown(form->simulationArea));
    EXPECT_TRUE(Shown(form->aboutPanel));
    Click(form.get(), "OkButton");
    EXPECT_FALSE(Shown(form->aboutPanel));
    EXPECT_TRUE(Shown(form->simulationArea));
}

TEST_F(MainWindowTest, PanelsReplaceEachOther) {
    form->SpeedButton3Click();
    EXPECT_TRUE(Shown(form->simulationArea));
    RunShortSimulation();
    ASSERT_TRUE(Simulation()->ResultsValid());
    form->timeScrollBar->show();
    form->SpeedButton4Click();
    EXPECT_FALSE(Shown(form->simulationArea));
    EXPECT_FALSE(Shown(form->timeScrollBar));
    EXPECT_TRUE(Shown(form->optionsPanel));
    EXPECT_FALSE(Simulation()->ResultsValid());
    form->RunSimulation1Click();
    EXPECT_FALSE(Shown(form->optionsPanel));
    EXPECT_TRUE(Shown(form->simulationArea));
    // "Show StartLogo" leaves an open options panel open.
    form->Preferences1Click();
    form->ShowStartLogo1Click();
    EXPECT_TRUE(form->StartLogoPending());
    EXPECT_TRUE(Shown(form->optionsPanel));
    EXPECT_FALSE(Shown(form->simulationArea));
}

TEST_F(MainWindowTest, PLLDesignAndItsToolButtonOpenTheDesignDialog) {
    modalResults = {QDialog::Accepted};
    form->PLLDesign1Click();
    ASSERT_EQ(modalShows.size(), 1u);
    EXPECT_EQ(modalShows[0]->objectName(), QStringLiteral("Form3"));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    modalShows.clear();
    Click(form->toolBar, "SpeedButton2");
    ASSERT_EQ(modalShows.size(), 1u);
    EXPECT_EQ(modalShows[0]->objectName(), QStringLiteral("Form3"));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
}

TEST_F(MainWindowTest, ConfigurationDialogIsShownOnceMoreWhenNotAccepted) {
    modalResults = {QDialog::Rejected, QDialog::Rejected};
    form->SetupPLL1Click();
    ASSERT_EQ(modalShows.size(), 2u);
    EXPECT_EQ(modalShows[0], form->Config());
    modalShows.clear();
    modalResults = {QDialog::Accepted};
    form->SpeedButton1Click();
    EXPECT_EQ(modalShows.size(), 1u);
}

TEST_F(MainWindowTest, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    // The configuration dialog's showing is the test's own, so it can fail on purpose.
    onModal = [](QDialog&) { throw std::runtime_error("dialog broke"); };
    Click(form->toolBar, "SpeedButton1");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("dialog broke"));
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Error"));
    onModal = nullptr;
    Click(form->toolBar, "SpeedButton4");
    EXPECT_TRUE(Shown(form->optionsPanel));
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
    const QImage image = PaintClient(*form);
    EXPECT_TRUE(form->PendingPaintMessage().isEmpty());
    EXPECT_EQ(form->StartLogoRect(), QRect(0, 31, 1024, form->ClientHeight() - 33));
    EXPECT_FALSE(form->StartLogoPending());
    // The logo's dark sky at the top-left corner of its rectangle; the tool bar row is not
    // painted over.
    const QColor inside = image.pixelColor(5, 40);
    EXPECT_LT(inside.lightness(), 80);
    EXPECT_EQ(image.pixelColor(5, 10), QColor(Qt::white));
    // It stays until a command replaces it.
    EXPECT_LT(PaintClient(*form).pixelColor(5, 40).lightness(), 80);
    form->Preferences1Click();
    EXPECT_EQ(PaintClient(*form).pixelColor(5, 40), QColor(Qt::white));
}

TEST_F(MainWindowTest, MissingStartLogoSaysSoOnceAndTheWindowGoesOn) {
    SetDataSearchDirsForTesting({dir.Path()});
    PaintClient(*form);
    form->ShowPendingPaintMessage();
    SetDataSearchDirsForTesting({});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Could not load bitmap"));
    PaintClient(*form);
    form->ShowPendingPaintMessage();
    EXPECT_EQ(dialogs.messages.size(), 1u) << "the next paint does not try again";
}

TEST_F(MainWindowTest, SignalDisplayIsRedrawnWhileResultsAreValid) {
    const QColor frame(12, 34, 56);
    form->Params().ItemColor[ItemFrameBackground] = RefFromColor(frame);
    const QRect r = Simulation()->PlotRect();
    // The pixels of the plot area in the frame background colour.
    auto framePixels = [&] {
        const QImage image = PaintClient(*form);
        int n = 0;
        for (int y = r.top(); y < r.bottom(); ++y)
            for (int x = r.left(); x < r.right(); ++x)
                n += image.pixelColor(x, y) == frame;
        return n;
    };
    PaintClient(*form);  // the first paint puts the start logo up
    form->RunSimulation1Click();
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
        (form.get()->*command)();
        EXPECT_FALSE(Simulation()->ResultsValid());
        EXPECT_EQ(framePixels(), 0);
    }
}

TEST_F(MainWindowTest, ClosingWritesParamsButSetInitDefaultsDoesNot) {
    EXPECT_FALSE(std::filesystem::exists(ParamsPath()));
    std::strcpy(form->Params().ParamTexts[SlotK0], "77");
    form->SetInitDefaults1Click();
    EXPECT_FALSE(std::filesystem::exists(ParamsPath()));
    EXPECT_STREQ(form->Params().ParamTexts[SlotK0], "130000");
    std::strcpy(form->Params().ParamTexts[SlotK0], "12345");
    form->axisFont.setBold(true);
    form.reset();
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
    auto* fstep = Find<QRadioButton>(form.get(), "rbSimulfstep");
    auto* phistep = Find<QRadioButton>(form.get(), "rbSimulphistep");
    auto* df = Find<QLineEdit>(form.get(), "EditSimuldf");
    ASSERT_TRUE(fstep && phistep && df);
    phistep->setChecked(true);
    df->setText("777");
    form->axisFont.setBold(true);
    form->printerFont.setItalic(true);
    form->Params().ItemColor[ItemGrid] = 0x010203;
    form->Params().PenWidth[1] = 6;
    form->customColors[4] = QStringLiteral("ColorE=ABCDEF");

    form->SetInitDefaults1Click();

    EXPECT_TRUE(fstep->isChecked());
    EXPECT_FALSE(phistep->isChecked());
    EXPECT_EQ(df->text(), QStringLiteral("2000"));
    EXPECT_FALSE(form->axisFont.bold());
    EXPECT_FALSE(form->printerFont.italic());
    EXPECT_EQ(form->axisFont.pointSize(), 10);
    EXPECT_EQ(form->printerFont.pointSize(), 12);
    EXPECT_EQ(form->Params().ItemColor[ItemGrid], 0x808080);
    EXPECT_EQ(form->Params().PenWidth[1], 2);
    EXPECT_EQ(form->customColors.value(4), QStringLiteral("ColorE=404040"));
    EXPECT_FALSE(std::filesystem::exists(ParamsPath())) << "the file waits for the end of the run";
}

TEST_F(MainWindowTest, ParamsAreReadAtStartAndPresetTheFontsAndColours) {
    form.reset();  // it would save over the file below
    PLLParams p = ZeroParams();
    ApplyDefaults(p);
    std::strcpy(p.ParamTexts[SlotK0], "98765");
    p.PrinterFontStyle[StyleItalic] = 1;
    p.CustomColors[1] = 0x123456;
    ASSERT_FALSE(SaveParams(p, ParamsPath()));
    Create();
    EXPECT_FLOAT_EQ(form->Params().K0, 98765.0f);
    EXPECT_TRUE(form->printerFont.italic());
    EXPECT_EQ(form->customColors.value(1), QStringLiteral("ColorB=123456"));
    EXPECT_EQ(form->customColors.value(15), QStringLiteral("ColorP=F0F0F0"));
}

TEST_F(MainWindowTest, DamagedParamsFileIsReportedAndTheDefaultsAreUsed) {
    form.reset();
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
    EXPECT_STREQ(form->Params().ParamTexts[SlotK0], "130000");
    EXPECT_FLOAT_EQ(form->Params().K0, 130000.0f);
}

TEST_F(MainWindowTest, FailedSaveIsReportedAndThePreviousFileStays) {
    form.reset();
    PLLParams p = ZeroParams();
    ApplyDefaults(p);
    ASSERT_FALSE(SaveParams(p, ParamsPath()));
    const std::string before = ReadAll(ParamsPath());
    Create();
    std::strcpy(form->Params().ParamTexts[SlotK0], "5");
    // The temporary file the save goes through cannot be created: a folder is in its place.
    std::filesystem::path blocker = ParamsPath();
    blocker += ".tmp-" + std::to_string(::getpid());
    std::filesystem::create_directories(blocker / "full");
    dialogs.Clear();
    EXPECT_FALSE(form->SaveParamsNow());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("Could not save"))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(ReadAll(ParamsPath()), before);
    form.reset();  // already saved once; nothing more is written or said
    EXPECT_EQ(dialogs.messages.size(), 1u);
    std::filesystem::remove_all(blocker);
}

TEST_F(MainWindowTest, GetHelpOpensTheContents) {
    form->GetHelp1Click();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_NE(form->HelpViewer().Window(), nullptr);
    EXPECT_TRUE(form->HelpViewer().Window()->isVisible());
    EXPECT_EQ(form->HelpViewer().CurrentTopic(), QString());
    form->HelpViewer().Window()->close();
}

}  // namespace
}  // namespace pw::test
