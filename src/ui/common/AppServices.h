#pragma once

// What the main window hands to every window and panel it creates: the one parameter record
// and the platform services, plus the main window's geometry that the dialogs lay themselves
// out from.

#include <QRect>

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
};

// The rectangle a dialog or secondary window covers: the main window's work area below its
// tool bar. left = floor(0.005 × screen width), top = main top + main height − client height +
// tool bar height, width = floor(0.99 × screen width), height = client height − tool bar
// height − 2.
QRect WorkAreaBelowToolBar(const AppServices& services);

// Places a dialog or secondary window at the top-left of the work area whenever it is shown,
// so that a window manager's title bar above the main window never pushes it over the tool bar.
void KeepBelowToolBar(QWidget& window, const AppServices& services);

// floor(fraction × size), the one rounding every proportional layout uses.
int Frac(double fraction, int size);

// Places a widget at fractions of its container's width and height.
void PlaceFrac(QWidget* widget, int containerWidth, int containerHeight, double left, double top,
               double width, double height);

}  // namespace pw
