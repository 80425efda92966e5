// The paint tests' main: one QGuiApplication for every test (the paint routines need fonts and
// a platform, no widgets), offscreen, with a fixed locale so that number texts mean the same on
// every machine.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C", 1);
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());

    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    app.setApplicationName("Phasewright");
    // Qt resets the C numeric locale from the environment; make sure it is "C" again.
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
