#pragma once

// What the main window hands to every window and panel it creates: the one parameter record
// and the platform services, plus the main window's geometry that the dialogs lay themselves
// out from.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

#include "core/chargepump/ChargePumpFile.h"
#include "core/params/PLLParams.h"

class QWidget;

namespace pw {

class Dialogs;
class Help;
class Screen;
class Printer;
class FontChoice;

// The main window's geometry in screen coordinates, as the secondary windows need it.
struct MainWindowMetrics {
    int top = 0;           // top of the main window (its frame)
    int height = 0;        // height of the main window (its frame)
    int clientHeight = 0;  // height of the client area (below the menu)
    int toolBarHeight = 29;
};

struct AppServices {
    PLLParams& params;
    Dialogs& dialogs;
    Help& help;
    Screen& screen;
    Printer& printer;
    QWidget* mainWindow = nullptr;
    FontChoice* axisFont = nullptr;
    FontChoice* printerFont = nullptr;
    MainWindowMetrics mainMetrics;
    // Puts a line in the main window's status bar (what just happened); may be empty.
    std::function<void(const QString&)> showStatus = {};
    // The parameter file the program reads and saves: no save dialog writes over it.
    std::filesystem::path paramsFile = {};
    // The charge-pump loop's settings when it is the loop the program works on (kind=chargepump
    // in the file beside the parameter file); nothing for the voltage loops. The Bode,
    // schematic and noise windows ask at every computation, so they follow the choice.
    std::function<std::optional<ChargePumpRecord>()> chargePumpLoop = {};
};

// The rectangle a dialog or secondary window covers: the main window's work area below its
// tool bar. left = floor(0.005 × screen width), top = main top + main height − client height +
// tool bar height, width = floor(0.99 × screen width), height = client height − tool bar
// height − 2.
QRect WorkAreaBelowToolBar(const AppServices& services);

// Places a dialog or secondary window at the top-left of the work area whenever it is shown,
// so that a window manager's title bar above the main window never pushes it over the tool bar,
// and makes it shorter (or narrower) when its frame would reach past the available screen
// (FitFrameInside): the work area is the main window's, which a window manager's frame around
// the dialog makes too tall by the frame's title bar and borders. The controls stay where the
// window's layout put them: the lowest ends at 95 % of the height (the schematic's last value),
// so the cut of a usual frame (25 pixels under openbox) hides none of them.
void KeepBelowToolBar(QWidget& window, const AppServices& services);

// The window's maximise button fills the work area below the main window's tool bar instead of
// the screen, which would cover the tool bar; pressed again, it gives back the place and size
// the window had. KeepBelowToolBar includes it; a window placed otherwise (the Sweep window)
// takes it alone.
void MaximizeBelowToolBar(QWidget& window, const AppServices& services);

// The size of a window's own area whose frame starts at `frameTopLeft` and adds `frame`
// around that area: `size`, cut where the frame would end outside `available` (never below one
// pixel). A window that fits keeps its size.
QSize FitFrameInside(QPoint frameTopLeft, QSize size, QMargins frame, QRect available);

// What a window manager's frame adds around a top-level window's own area; none before the
// window is framed, and none without a window manager.
QMargins FrameMargins(const QWidget& window);

// floor(fraction × size), the one rounding every proportional layout uses.
int Frac(double fraction, int size);

// Places a widget at fractions of its container's width and height.
void PlaceFrac(QWidget* widget, int containerWidth, int containerHeight, double left, double top,
               double width, double height);

}  // namespace pw
