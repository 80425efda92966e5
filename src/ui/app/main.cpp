// Phasewright: design and simulation of phase-locked loops.

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <exception>
#include <string_view>

#include "core/params/Convert.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"
#include "ui/app/ParamsDocument.h"
#include "ui/app/Version.h"

namespace {

// Exceptions must not unwind through Qt's event delivery; whatever a handler lets escape is
// shown here and the program goes on.
class Application : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            QMessageBox::critical(activeWindow(), QStringLiteral("Error"),
                                  QString::fromUtf8(e.what()));
        } catch (...) {
            QMessageBox::critical(activeWindow(), QStringLiteral("Error"),
                                  QStringLiteral("An unexpected error occurred."));
        }
        return false;
    }
};

// Qt's own command-line options, which QApplication takes out of argv itself: those with a
// value consume the next argument. Qt accepts them with one dash or two.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

constexpr const char* kUsage =
    "Usage: phasewright [OPTIONS] [FILE]\n"
    "Design and simulate phase-locked loops. The program works on the parameter file FILE, or\n"
    "on PARAMS.TXT in the working folder without one: read at start-up, written when it closes\n"
    "(a FILE that does not exist yet starts with the defaults).\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print this help and exit\n"
    "  --version      Print the version and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, -reverse, ...) are passed on to Qt.\n"
    "phasewright-cli does the same work without a window (phasewright-cli --help).\n";

// What the command line asks for, decided before QApplication exists, so that --help and
// --version need no display.
enum class StartRequest { Window, Help, Version, Refused };

StartRequest ReadCommandLine(int argc, char** argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            // Everything after it is a file, even a name that starts with a dash.
            files += argc - 1 - i;
            break;
        }
        if (arg == "-h" || arg == "--help") {
            return StartRequest::Help;
        }
        if (arg == "--version") {
            return StartRequest::Version;
        }
        if (arg.empty() || arg[0] != '-' || arg == "-") {
            ++files;
            continue;
        }
        std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        const std::string_view attached = name.substr(0, name.find('='));
        const bool hasValue = attached.size() != name.size();
        name = attached;
        if (std::find(std::begin(kQtFlags), std::end(kQtFlags), name) != std::end(kQtFlags) &&
            !hasValue) {
            continue;
        }
        if (std::find(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue), name) !=
            std::end(kQtOptionsWithValue)) {
            if (!hasValue) {
                ++i;  // the value is the next argument
            }
            continue;
        }
        std::fprintf(stderr, "phasewright: unknown option %s (phasewright --help lists them)\n",
                     argv[i]);
        return StartRequest::Refused;
    }
    if (files > 1) {
        // One window works on one file; opening only the first would hide the others' loss.
        std::fprintf(stderr, "phasewright: one parameter file at a time (%d given)\n%s\n", files,
                     pw::kUsageText);
        return StartRequest::Refused;
    }
    return StartRequest::Window;
}

}  // namespace

int main(int argc, char** argv) {
    switch (ReadCommandLine(argc, argv)) {
        case StartRequest::Help:
            std::fputs(kUsage, stdout);
            return 0;
        case StartRequest::Version:
            std::printf("phasewright %s\n", pw::kVersionText);
            return 0;
        case StartRequest::Refused:
            return 2;
        case StartRequest::Window:
            break;
    }
    Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Phasewright"));
    // Desktop shells match the window to its desktop entry (and its icon) by this name.
    app.setDesktopFileName(QStringLiteral("org.phasewright.Phasewright"));
    // Qt takes the C numeric locale from the environment. The entries take the user's decimal
    // separator besides the point; the numbers the program writes (PARAMS.TXT, the texts it
    // shows) use the point, so the C library formats in "C".
    pw::SetUserDecimalSeparator(pw::EnvironmentDecimalSeparator());
    std::setlocale(LC_NUMERIC, "C");
    const pw::StartParamsFile start =
        pw::ParamsFileFromArguments(app.arguments(), pw::MainWindow::DefaultParamsFile());
    if (!start.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", start.error.toLocal8Bit().constData());
        return 2;
    }
    try {
        pw::QtDialogs dialogs;
        pw::Screen screen;
        pw::MainWindow window(dialogs, screen, start.file);
        dialogs.SetParent(&window);
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Phasewright"), QString::fromUtf8(e.what()));
        return 1;
    }
}
