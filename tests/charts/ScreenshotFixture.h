#pragma once
// The local quote service for the screenshot tests (`make screenshots` runs the Screenshots suite), and
// helpers to write and inspect the pictures.
#include "support/QuotedProcess.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace sorvik::charttest {

// A trading afternoon of 600 stocks with about two years of history.
class Screenshots : public testing::Test {
protected:
    test::QuotedProcess quoted_{
        {"--speed", "0", "--seed", "7", "--stocks", "600", "--date", "20240315", "--clock", "14:30:00"}};
};

inline QString ShotPath(const QString& name) {
    QDir dir(QStringLiteral(SORVIK_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

inline int CountColor(const QImage& image, QRgb color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == color;
    return n;
}

} // namespace sorvik::charttest
