// Phasewright: design and simulation of phase-locked loops.

#include <QApplication>
#include <QMessageBox>

#include <clocale>
#include <exception>

#include "core/params/Convert.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"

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

}  // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Phasewright"));
    // Qt takes the C numeric locale from the environment. The entries take the user's decimal
    // separator besides the point; the numbers the program writes (PARAMS.TXT, the texts it
    // shows) use the point, so the C library formats in "C".
    pw::SetUserDecimalSeparator(pw::EnvironmentDecimalSeparator());
    std::setlocale(LC_NUMERIC, "C");
    try {
        pw::QtDialogs dialogs;
        pw::Screen screen;
        pw::MainWindow window(dialogs, screen);
        dialogs.SetParent(&window);
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Phasewright"), QString::fromUtf8(e.what()));
        return 1;
    }
}
