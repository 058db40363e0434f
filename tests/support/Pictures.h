#pragma once
// Writing and inspecting the pictures of the screenshot tests. ShotPath needs SORVIK_SCREENSHOT_DIR, which
// the suites that write pictures define (make screenshots collects them there).
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdlib>
#include <string>

namespace sorvik::test {

inline QString ShotPath(const QString& name) {
    QDir dir(QStringLiteral(SORVIK_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// Pixels of exactly this colour in area (the whole picture when area is empty).
inline int CountColor(const QImage& image, const QColor& color, QRect area = {}) {
    if (area.isEmpty()) area = image.rect();
    const QRgb rgb = color.rgb();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == rgb;
    return n;
}

// Empty when image equals the picture kept at SORVIK_SOURCE_DIR/relativePath pixel for pixel; else what
// differs, and the image is saved under its file name in the screenshot folder to compare or to keep.
inline std::string DifferenceFromKept(const QImage& image, const QString& relativePath) {
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    if (!source) return "SORVIK_SOURCE_DIR is not set";
    const QString path = QString::fromUtf8(source) + QLatin1Char('/') + relativePath;
    const QImage kept = QImage(path).convertToFormat(QImage::Format_RGB32);
    const QImage drawn = image.convertToFormat(QImage::Format_RGB32);
    std::string what;
    if (kept.size() != drawn.size()) {
        what = "size " + std::to_string(drawn.width()) + "x" + std::to_string(drawn.height()) + " against " +
               std::to_string(kept.width()) + "x" + std::to_string(kept.height());
    } else {
        int differing = 0;
        QPoint first;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != kept.pixel(x, y) && differing++ == 0) first = QPoint(x, y);
        if (differing == 0) return {};
        what = std::to_string(differing) + " pixels differ, the first at " + std::to_string(first.x()) + "," +
               std::to_string(first.y());
    }
    const QString shot = ShotPath(QFileInfo(path).fileName());
    drawn.save(shot);
    return what + " from " + path.toStdString() + "; as drawn: " + shot.toStdString();
}

} // namespace sorvik::test
