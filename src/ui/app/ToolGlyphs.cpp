#include "ui/app/ToolGlyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pw {

namespace {

// The loop's building blocks in miniature: a block diagram for the configuration, a filter
// for the design, a settling step response for the simulation.
void DrawConfigure(QPainter& p, int w, int h) {
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(200, 220, 255));
    p.drawRect(1, 5, 6, 7);
    p.drawRect(12, 5, 6, 7);
    p.drawLine(7, 8, 12, 8);
    p.setPen(QPen(QColor(180, 0, 0), 1));
    p.drawLine(15, 12, 15, h - 3);
    p.drawLine(15, h - 3, 4, h - 3);
    p.drawLine(4, h - 3, 4, 12);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(0, 8, 1, 8);
    p.drawLine(18, 8, w - 1, 8);
}

void DrawDesign(QPainter& p, int w, int h) {
    // A resistor and a capacitor of a lead-lag filter.
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(0, 4, 3, 4);
    p.setBrush(QColor(255, 230, 150));
    p.drawRect(3, 2, 8, 4);
    p.drawLine(11, 4, w - 1, 4);
    p.drawLine(15, 4, 15, 9);
    p.setPen(QPen(QColor(0, 0, 160), 2));
    p.drawLine(11, 10, 19, 10);
    p.drawLine(11, 13, 19, 13);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(15, 14, 15, h - 2);
    p.drawLine(12, h - 2, 18, h - 2);
}

void DrawSimulate(QPainter& p, int w, int h) {
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.drawLine(1, h - 2, w - 1, h - 2);
    p.drawLine(1, 1, 1, h - 2);
    QPainterPath path;
    path.moveTo(2, h - 3);
    for (int x = 2; x < w; ++x) {
        const double t = (x - 2) / 3.0;
        const double y = 1.0 - std::exp(-0.5 * t) * std::cos(1.6 * t);
        path.lineTo(x, (h - 3) - y * (h - 8));
    }
    p.setPen(QPen(QColor(200, 0, 0), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void DrawOptions(QPainter& p, int /*w*/, int /*h*/) {
    const QColor colours[] = {QColor(230, 0, 0), QColor(0, 160, 0), QColor(0, 0, 230),
                              QColor(240, 200, 0)};
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        p.drawRect(2 + (i % 2) * 8, 2 + (i / 2) * 7, 6, 5);
    }
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.drawLine(3, 17, 18, 16);
}

void DrawHelp(QPainter& p, int w, int h) {
    p.setPen(QPen(QColor(0, 0, 140), 1));
    p.setBrush(QColor(255, 255, 190));
    p.drawEllipse(QRectF(1.5, 0.5, w - 3, h - 1));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QStringLiteral("?"));
}

void DrawQuit(QPainter& p, int w, int h) {
    // An open door with an arrow leaving through it.
    p.setPen(QPen(QColor(90, 50, 10), 1));
    p.setBrush(QColor(170, 110, 50));
    p.drawRect(2, 1, 8, h - 3);
    p.setBrush(QColor(230, 230, 230));
    p.drawPolygon(QPolygon({QPoint(10, 1), QPoint(14, 3), QPoint(14, h - 4), QPoint(10, h - 2)}));
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawLine(8, h / 2, w - 2, h / 2);
    p.drawLine(w - 2, h / 2, w - 6, h / 2 - 4);
    p.drawLine(w - 2, h / 2, w - 6, h / 2 + 4);
}

}  // namespace

QPixmap DrawToolGlyph(ToolGlyph glyph, int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing,
                    glyph == ToolGlyph::Simulate || glyph == ToolGlyph::Help);
    switch (glyph) {
        case ToolGlyph::Configure:
            DrawConfigure(p, width, height);
            break;
        case ToolGlyph::Design:
            DrawDesign(p, width, height);
            break;
        case ToolGlyph::Simulate:
            DrawSimulate(p, width, height);
            break;
        case ToolGlyph::Options:
            DrawOptions(p, width, height);
            break;
        case ToolGlyph::Help:
            DrawHelp(p, width, height);
            break;
        case ToolGlyph::Quit:
            DrawQuit(p, width, height);
            break;
    }
    return pixmap;
}

}  // namespace pw
