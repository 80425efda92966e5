// Draws the start logo, data/start.bmp: the program's name over a phase-locked loop's block
// diagram and two waveforms falling into step. Run: make_logo OUTPUT.bmp
// (needs a Qt platform; QT_QPA_PLATFORM=offscreen works without a display).
// `make_logo --icons FOLDER` draws the desktop icon from the same sky and waveforms instead, as
// FOLDER/<n>.png for every size a desktop asks for (committed in packaging/icons/).

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 450;

void Block(QPainter& p, const QRectF& r, const QString& text) {
    p.setPen(QPen(QColor(230, 240, 255), 2));
    p.setBrush(QColor(30, 70, 140));
    p.drawRoundedRect(r, 6, 6);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, text);
}

void Arrow(QPainter& p, QPointF from, QPointF to) {
    p.setPen(QPen(QColor(255, 210, 90), 2.5));
    p.drawLine(from, to);
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    const QPointF l(to.x() - 10 * std::cos(a - 0.4), to.y() - 10 * std::sin(a - 0.4));
    const QPointF r(to.x() - 10 * std::cos(a + 0.4), to.y() - 10 * std::sin(a + 0.4));
    p.setBrush(QColor(255, 210, 90));
    p.drawPolygon(QPolygonF({to, l, r}));
}

QLinearGradient Sky(double height) {
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(8, 20, 52));
    sky.setColorAt(1, QColor(16, 60, 110));
    return sky;
}

// The reference (green) and the oscillator (red) over `width` pixels around `baseY`; `period`
// pixels make one unit of time, and `penScale` thins or thickens both traces.
void Waveforms(QPainter& p, int width, double baseY, double amplitude, double period,
               double penScale) {
    QPainterPath ref;
    QPainterPath osc;
    for (int x = 0; x <= width; ++x) {
        const double t = x / period;
        const double err = 1.6 * std::exp(-t / 4.0) * std::cos(0.9 * t);
        const double yr = baseY + amplitude * std::sin(t * 1.5);
        const double yo = baseY + amplitude * std::sin(t * 1.5 + err);
        if (x == 0) {
            ref.moveTo(x, yr);
            osc.moveTo(x, yo);
        } else {
            ref.lineTo(x, yr);
            osc.lineTo(x, yo);
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(90, 220, 120), 3 * penScale));
    p.drawPath(ref);
    p.setPen(QPen(QColor(255, 100, 90), 2 * penScale));
    p.drawPath(osc);
}

// The icon: a rounded tile of the logo's sky with the two traces across it. The traces start
// where the error is largest and span three quarters of their settling, so that even at 16
// pixels the red one is seen to fall onto the green.
QImage Icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const QRectF tile(0.5, 0.5, s - 1, s - 1);
    p.setPen(Qt::NoPen);
    p.setBrush(Sky(s));
    p.drawRoundedRect(tile, s * 0.18, s * 0.18);
    p.setClipRect(tile.adjusted(s * 0.06, 0, -s * 0.06, 0));
    if (size >= 48) {
        // The oscilloscope grid only where it stays a grid rather than a haze.
        p.setPen(QPen(QColor(255, 255, 255, 28), 1));
        for (int i = 1; i < 4; ++i) {
            p.drawLine(QPointF(s * i / 4, s * 0.1), QPointF(s * i / 4, s * 0.9));
            p.drawLine(QPointF(s * 0.1, s * i / 4), QPointF(s * 0.9, s * i / 4));
        }
    }
    const double penScale = std::max(0.5, s / 64.0);
    Waveforms(p, size, s * 0.5, s * 0.28, s / 14.0, penScale);
    p.end();
    return image;
}

int WriteIcons(const char* folder) {
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString path =
            QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(folder)).arg(size);
        if (!Icon(size).save(path)) {
            std::fprintf(stderr, "make_logo: could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--icons") == 0)
        return WriteIcons(argv[2]);
    const char* out = argc > 1 ? argv[1] : "start.bmp";

    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    p.fillRect(image.rect(), Sky(kHeight));

    // A faint oscilloscope grid.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    for (int x = 0; x < kWidth; x += 40)
        p.drawLine(x, 0, x, kHeight);
    for (int y = 0; y < kHeight; y += 40)
        p.drawLine(0, y, kWidth, y);

    // The reference and the oscillator: the oscillator's phase error dies away and the two
    // traces end up on top of each other.
    Waveforms(p, kWidth, 120, 42, 40.0, 1.0);

    // The name.
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(72);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(QRect(4, 194, kWidth, 90), Qt::AlignCenter, QStringLiteral("Phasewright"));
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRect(0, 190, kWidth, 90), Qt::AlignCenter, QStringLiteral("Phasewright"));
    QFont sub(QStringLiteral("Arial"));
    sub.setPixelSize(22);
    p.setFont(sub);
    p.setPen(QColor(200, 220, 255));
    p.drawText(QRect(0, 272, kWidth, 30), Qt::AlignCenter,
               QStringLiteral("Design and simulation of phase-locked loops"));

    // The loop: detector, filter, oscillator, divider in the feedback path.
    const double by = 330;
    const QRectF pd(150, by, 110, 50), lf(345, by, 110, 50), vco(540, by, 110, 50);
    const QRectF div(345, by + 70, 110, 40);
    Arrow(p, {60, by + 25}, {pd.left(), by + 25});
    Arrow(p, {pd.right(), by + 25}, {lf.left(), by + 25});
    Arrow(p, {lf.right(), by + 25}, {vco.left(), by + 25});
    Arrow(p, {vco.right(), by + 25}, {kWidth - 60, by + 25});
    p.setPen(QPen(QColor(255, 210, 90), 2.5));
    p.drawLine(QPointF(vco.right() + 40, by + 25), QPointF(vco.right() + 40, div.center().y()));
    Arrow(p, {vco.right() + 40, div.center().y()}, {div.right(), div.center().y()});
    p.setPen(QPen(QColor(255, 210, 90), 2.5));
    p.drawLine(QPointF(div.left(), div.center().y()), QPointF(pd.center().x(), div.center().y()));
    Arrow(p, {pd.center().x(), div.center().y()}, {pd.center().x(), pd.bottom()});
    Block(p, pd, QStringLiteral("PD"));
    Block(p, lf, QStringLiteral("LF"));
    Block(p, vco, QStringLiteral("VCO"));
    Block(p, div, QStringLiteral("\u00F7 N"));
    p.end();

    // The format follows the file name (.bmp for the program, .png for looking at it).
    if (!image.save(QString::fromLocal8Bit(out))) {
        std::fprintf(stderr, "make_logo: could not write %s\n", out);
        return 1;
    }
    return 0;
}
