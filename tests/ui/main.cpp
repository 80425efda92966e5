// The UI tests' main: one QApplication for every test, offscreen, with a fixed locale so that
// number texts mean the same on every machine.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
    // Tests must never need a display, and must never open a real window on one. The one
    // exception is the screenshot run, which is started on a virtual X screen on purpose.
    if (!std::getenv("PW_SCREENSHOT_DIR"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C", 1);
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());

    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    app.setApplicationName("Phasewright");
    // Qt resets the C numeric locale from the environment; make sure it is "C" again.
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
