#pragma once
// Writing and inspecting the pictures of the screenshot tests. ShotPath needs SORVIK_SCREENSHOT_DIR, which
// the suites that write pictures define (make screenshots collects them there).
#include <QColor>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>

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

} // namespace sorvik::test
