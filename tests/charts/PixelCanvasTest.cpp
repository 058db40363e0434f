// The pixel canvas must give exactly the painter's pixels: every case draws the same calls once through the
// canvas and once through QPainter on a twin image and compares the two pictures.
#include "ui/PixelCanvas.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace sorvik {
namespace {

constexpr int kW = 160, kH = 120;
const QColor kBack(12, 20, 36);

// How the painter is set up before the canvas takes it.
struct TSetup {
    const char* Name;
    QImage::Format Format = QImage::Format_RGB32;
    std::function<void(QPainter&)> Prepare = [](QPainter&) {};
    bool Direct = true;
};

const std::vector<TSetup>& Setups() {
    static const std::vector<TSetup> setups = {
        {"plain image"},
        {"premultiplied image", QImage::Format_ARGB32_Premultiplied},
        {"clip rectangle", QImage::Format_RGB32, [](QPainter& p) { p.setClipRect(QRect(17, 9, 101, 77)); }},
        {"whole-pixel offset and clip", QImage::Format_RGB32,
         [](QPainter& p) {
             p.translate(-7, 5);
             p.setClipRect(QRect(3, -2, 150, 90));
         }},
        {"empty clip", QImage::Format_RGB32, [](QPainter& p) { p.setClipRect(QRect(40, 40, 0, 10)); }},
        // Below, the canvas must leave the drawing to the painter.
        {"image without premultiplied alpha", QImage::Format_ARGB32, [](QPainter&) {}, false},
        {"scaled", QImage::Format_RGB32, [](QPainter& p) { p.scale(1.5, 1.5); }, false},
        {"half-pixel offset", QImage::Format_RGB32, [](QPainter& p) { p.translate(0.5, 0); }, false},
        {"antialiased", QImage::Format_RGB32, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); },
         false},
        {"two-rectangle clip", QImage::Format_RGB32,
         [](QPainter& p) { p.setClipRegion(QRegion(10, 10, 40, 40) + QRegion(70, 50, 60, 50)); }, false},
        {"translucent painter", QImage::Format_RGB32, [](QPainter& p) { p.setOpacity(0.5); }, false},
    };
    return setups;
}

// Draws with draw(painter, canvas-or-null) into two twin images: through the canvas, and through the
// painter alone. Returns where they first differ, or nothing.
std::string Compare(const TSetup& setup, const std::function<void(QPainter&, TPixelCanvas*)>& draw) {
    QImage viaCanvas(kW, kH, setup.Format), viaPainter(kW, kH, setup.Format);
    viaCanvas.fill(kBack);
    viaPainter.fill(kBack);
    {
        QPainter p(&viaCanvas);
        setup.Prepare(p);
        TPixelCanvas canvas(p);
        if (canvas.Direct() != setup.Direct) return std::string("direct: ") + (canvas.Direct() ? "yes" : "no");
        draw(p, &canvas);
    }
    {
        QPainter p(&viaPainter);
        setup.Prepare(p);
        draw(p, nullptr);
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (viaCanvas.pixel(x, y) != viaPainter.pixel(x, y))
                return "differs at " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

QPen MakePen(const QColor& color, qreal width, bool cosmetic, Qt::PenCapStyle cap) {
    QPen pen(color, width);
    pen.setCosmetic(cosmetic);
    pen.setCapStyle(cap);
    return pen;
}

struct TPenCase {
    const char* Name;
    QPen Pen;
};

const std::vector<TPenCase>& Pens() {
    static const std::vector<TPenCase> pens = {
        {"cosmetic 1, square cap", MakePen(QColor(255, 200, 0), 1, true, Qt::SquareCap)},
        {"plain 1, square cap", MakePen(QColor(0, 230, 230), 1, false, Qt::SquareCap)},
        {"cosmetic 0, flat cap", MakePen(QColor(250, 60, 60), 0, true, Qt::FlatCap)},
        {"plain 1, flat cap", MakePen(QColor(90, 250, 90), 1, false, Qt::FlatCap)},
        {"cosmetic 1, round cap", MakePen(QColor(200, 120, 255), 1, true, Qt::RoundCap)},
        // Drawn by the painter whatever the setup.
        {"dotted", [] {
             QPen pen = MakePen(QColor(255, 255, 255), 1, true, Qt::SquareCap);
             pen.setStyle(Qt::DotLine);
             return pen;
         }()},
        {"translucent", MakePen(QColor(255, 255, 255, 128), 1, true, Qt::SquareCap)},
        {"two pixels wide", MakePen(QColor(255, 128, 0), 2, true, Qt::SquareCap)},
    };
    return pens;
}

// Batches of segments: a chart-like walk (each segment starts where the last ended, turning up and down),
// loose segments of every length and direction, and ends on and just past the image's edges.
std::vector<std::vector<QLine>> Batches() {
    std::mt19937 rng(20261216);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::vector<QLine>> batches;
    for (int step : {1, 2, 3, 7}) {
        std::vector<QLine> walk;
        QPoint at(uniform(0, 5), uniform(0, kH - 1));
        while (at.x() < kW + 2) {
            const QPoint next(at.x() + step, std::clamp(at.y() + uniform(-25, 25), -1, kH));
            walk.emplace_back(at, next);
            at = next;
        }
        batches.push_back(walk);
    }
    std::vector<QLine> loose;
    for (int i = 0; i < 400; ++i) {
        const QPoint a(uniform(-1, kW + 1), uniform(-1, kH + 1));
        const int reach = i % 4 == 0 ? 200 : 6;
        loose.emplace_back(a, QPoint(std::clamp(a.x() + uniform(-reach, reach), -1, kW + 1),
                                     std::clamp(a.y() + uniform(-reach, reach), -1, kH + 1)));
    }
    batches.push_back(loose);
    // Points, axis-parallel runs both ways, diagonals both ways.
    batches.push_back({QLine(5, 5, 5, 5), QLine(10, 3, 40, 3), QLine(40, 6, 10, 6), QLine(50, 2, 50, 30),
                       QLine(53, 30, 53, 2), QLine(60, 10, 80, 30), QLine(80, 40, 60, 20),
                       QLine(90, 30, 110, 10), QLine(110, 50, 90, 70), QLine(0, 0, kW - 1, kH - 1)});
    // An end past the band the engine clips to: the whole batch goes to the painter.
    batches.push_back({QLine(10, 10, 30, 40), QLine(-20, 50, 40, 60)});
    return batches;
}

TEST(PixelCanvas, LinesGiveThePaintersPixels) {
    const auto batches = Batches();
    for (const TSetup& setup : Setups())
        for (const TPenCase& pen : Pens())
            for (std::size_t b = 0; b < batches.size(); ++b) {
                const std::vector<QLine>& lines = batches[b];
                const std::string difference = Compare(setup, [&](QPainter& p, TPixelCanvas* canvas) {
                    p.setPen(pen.Pen);
                    if (canvas)
                        canvas->DrawLines(lines.data(), static_cast<int>(lines.size()));
                    else
                        p.drawLines(lines.data(), static_cast<int>(lines.size()));
                });
                EXPECT_EQ(difference, "") << setup.Name << ", " << pen.Name << ", batch " << b;
            }
}

TEST(PixelCanvas, RectanglesGiveThePaintersPixels) {
    std::mt19937 rng(7);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<QRect> loose = {QRect(5, 5, 1, 40), QRect(9, 50, 7, 1), QRect(20, 20, -6, 9), QRect(30, 30, 4, -5),
                                QRect(-5, -5, 12, 12), QRect(kW - 3, kH - 3, 10, 10), QRect(60, 60, 0, 5)};
    for (int i = 0; i < 200; ++i)
        loose.emplace_back(uniform(-10, kW), uniform(-10, kH), uniform(-3, 30), uniform(-3, 60));
    // One-pixel columns standing on one row, as volume bars do (some cut by the clips, one on its own row),
    // and on a row below the image.
    std::vector<QRect> columns, columnsBelow;
    for (int x = -2; x < kW + 2; x += 2) {
        const int top = uniform(-5, 100);
        columns.emplace_back(x, top, 1, 100 - top + 1);
        columnsBelow.emplace_back(x, top, 1, kH + 10 - top);
    }
    const std::vector<std::vector<QRect>> batches = {loose, columns, columnsBelow};
    struct TFill {
        const char* Name;
        QPen Pen;
        QBrush Brush;
    };
    const std::vector<TFill> fills = {
        {"opaque brush", QPen(Qt::NoPen), QBrush(QColor(200, 40, 40))},
        // Drawn by the painter whatever the setup.
        {"with an outline", QPen(QColor(40, 200, 40)), QBrush(QColor(200, 40, 40))},
        {"translucent brush", QPen(Qt::NoPen), QBrush(QColor(200, 40, 40, 100))},
        {"pattern brush", QPen(Qt::NoPen), QBrush(QColor(200, 40, 40), Qt::Dense4Pattern)},
    };
    for (const TSetup& setup : Setups())
        for (const TFill& fill : fills)
            for (std::size_t b = 0; b < batches.size(); ++b) {
                const std::vector<QRect>& rects = batches[b];
                const std::string difference = Compare(setup, [&](QPainter& p, TPixelCanvas* canvas) {
                    p.setPen(fill.Pen);
                    p.setBrush(fill.Brush);
                    if (canvas)
                        canvas->DrawRects(rects.data(), static_cast<int>(rects.size()));
                    else
                        p.drawRects(rects.data(), static_cast<int>(rects.size()));
                });
                EXPECT_EQ(difference, "") << setup.Name << ", " << fill.Name << ", batch " << b;
            }
}

} // namespace
} // namespace sorvik
