// Feeds arbitrary bytes to the metafile reader, and plays whatever it accepts into a small
// image, so that the player's handling of odd but valid records is exercised too.

#include "paint/Canvas.h"
#include "paint/Metafile.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QGuiApplication* app = nullptr;
}

// Qt's font database keeps fontconfig's patterns for the life of the process; they are caches,
// not leaks of ours, and would otherwise be reported when the run ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Text needs the font database, which needs an application; no display is wanted.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const pw::MetafileLoadResult result = pw::Metafile::FromBytes(bytes, QStringLiteral("f.wmf"));
    if (!result.Ok()) {
        // Every refusal must say why.
        if (result.error.isEmpty() || !result.metafile.IsEmpty())
            std::abort();
        return 0;
    }
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    pw::Canvas canvas(painter);
    result.metafile.Play(canvas, QRect(4, 3, 56, 42));
    return 0;
}
