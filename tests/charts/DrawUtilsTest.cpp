#include "ui/DrawUtils.h"
#include "ui/ColorTheme.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

QImage Canvas(int w = 200, int h = 60) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kWhite);
    return image;
}

// Columns holding a pixel that is not the background.
std::pair<int, int> InkColumns(const QImage& image) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != kWhite) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(ColorTheme, FourThemesAsTabulated) {
    struct Case {
        int theme, slot;
        uint32_t rgb;
    } cases[] = {
        {0, Background, 0x000000},
        {1, Background, 0xF8F8F0},
        {2, Background, 0xFFFFFF},
        {3, Background, 0xFFFFFF},
        {0, RiseColor, 0xF00000},
        {0, FallColor, 0x00FC00},
        {1, FallColor, 0x009000},
        {3, FallColor, 0x000000},
        {0, FlatColor, 0xF8FCF8},
        {0, CandleDown, 0x00FCF8},
        {2, TechLevelLine, 0x4080C0},
        {1, TechLevelLine, 0x008080},
        {0, GridHighlight, 0x316AC5},
        {3, ChipAboveFill, 0xC00000},
        {0, SelectionFill, 0xC0C0C0},
        {1, 52, 0xF8F8F0},
        {2, 52, 0xFFFF00},
        {0, 2, 0x000070},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TColorTheme::ThemeRgb(c.theme, c.slot), c.rgb) << c.theme << "/" << c.slot;
    // Themes 1 and 2 differ only in slots 0, 39 and 52.
    for (int slot = 0; slot < kColorSlots; ++slot) {
        bool differs = TColorTheme::ThemeRgb(1, slot) != TColorTheme::ThemeRgb(2, slot);
        EXPECT_EQ(differs, slot == 0 || slot == 39 || slot == 52) << slot;
    }
}

TEST(ColorTheme, SharedInstanceAndSetTheme) {
    std::shared_ptr<TColorTheme> a = TColorTheme::Acquire();
    std::shared_ptr<TColorTheme> b = TColorTheme::Acquire();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->ThemeIndex(), 0);
    a->SetTheme(2);
    EXPECT_EQ(b->ThemeIndex(), 2);
    EXPECT_EQ(b->Colors()[Background].rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(b->Colors()[AverageLine].rgb() & 0xFFFFFF, 0xC89800u);
    a->SetTheme(7); // unknown: nothing changes
    EXPECT_EQ(a->ThemeIndex(), 2);
    a->SetTheme(0);
}

TEST(DrawUtils, ColorOfChange) {
    const TColorArray& colors = TColorTheme::Acquire()->Colors();
    EXPECT_EQ(ColorOfChange(colors, 10.5f, 10.0f), colors[RiseColor]);
    EXPECT_EQ(ColorOfChange(colors, 10.0f, 10.0f), colors[FlatColor]);
    EXPECT_EQ(ColorOfChange(colors, -0.25f, 0), colors[FallColor]);
}

TEST(DrawUtils, SplitNumberRounding) {
    struct Case {
        double value;
        bool three, percent;
        const char* integer;
        const char* decimals;
    } cases[] = {
        {3.456f, false, false, "3", "46"},  {3.456f, true, false, "3", "456"},
        {0.125, false, false, "0", "12"},   {0.135, false, false, "0", "14"},
        {-0.05f, false, false, "-0", "05"}, {12.5, true, true, "12", "50"},
        {0, false, false, "0", "00"},       {1234567.891, false, false, "1234567", "89"},
        {9.9996, true, false, "10", "000"}, {30000000000.0, false, false, "30000000000", "00"},
    };
    for (const Case& c : cases) {
        TNumberParts parts = SplitNumber(c.value, c.three, c.percent);
        EXPECT_EQ(parts.IntegerPart.toStdString(), c.integer) << c.value;
        EXPECT_EQ(parts.Decimals.toStdString(), c.decimals) << c.value;
    }
}

// A right-aligned percentage ends at its x, "%" included (the data box's border and the multi-chart
// title's arrow stand right after it).
TEST(DrawUtils, SmallPercentEndsAtItsX) {
    for (double value : {-9.87, 0.5, 12.34}) {
        QImage image = Canvas();
        {
            QPainter p(&image);
            DrawNumberSmall(p, 150, 10, value, Qt::black, false, true);
        }
        const auto [first, last] = InkColumns(image);
        ASSERT_GE(first, 0) << value;
        EXPECT_LE(last, 150) << value;
        EXPECT_GE(last, 145) << value << ": the sign reaches its x";
    }
}

TEST(DrawUtils, LinesAndRectsEndBeforeTheirFarEdge) {
    QImage image = Canvas(40, 40);
    {
        QPainter p(&image);
        DrawHLine(p, 5, 3, 15, Qt::black);
        DrawVLine(p, 3, 5, 15, Qt::black);
        DrawRect(p, 20, 20, 30, 25, Qt::black);
        FillRectColor(p, RectOf(5, 30, 8, 33), Qt::red);
    }
    EXPECT_EQ(image.pixel(5, 3), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(14, 3), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(15, 3), kWhite);
    EXPECT_EQ(image.pixel(3, 14), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 15), kWhite);
    EXPECT_EQ(image.pixel(29, 24), qRgb(0, 0, 0)); // rectangle's far corner
    EXPECT_EQ(image.pixel(30, 24), kWhite);
    EXPECT_EQ(image.pixel(25, 22), kWhite); // clear inside
    EXPECT_EQ(image.pixel(7, 32), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(8, 32), kWhite);
}

// A dotted line sets exactly the pixels of its points, drawn one by one with the same pen, whether it goes
// out as a blit of a kept strip (plain painter, also translated and clipped) or as points; lines longer
// than any before widen the kept strip.
TEST(DrawUtils, DottedLinesSetThePixelsOfTheirPoints) {
    struct Case {
        int a, b, fixed, step;
        bool vertical;
        QRgb color;
        QPoint translate;
        bool clip;
    };
    const Case cases[] = {
        {3, 180, 7, 2, false, qRgb(200, 10, 10), {}, false},
        {180, 3, 8, 3, false, qRgb(10, 200, 10), {}, false},
        {5, 5, 9, 2, false, qRgb(10, 10, 200), {}, false},
        {2, 55, 40, 2, true, qRgb(200, 10, 10), {}, false},
        {50, 10, 41, 4, true, qRgb(20, 20, 20), {}, false},
        {0, 2500, 12, 2, false, qRgb(1, 2, 3), {}, false},
        {-20, 150, 20, 3, false, qRgb(9, 90, 9), {7, 3}, true},
        {4, 50, 30, 0, true, qRgb(90, 9, 9), {-2, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b << " at " << c.fixed << " step " << c.step
                                        << (c.vertical ? " vertical" : " horizontal"));
        QImage got = Canvas(200, 60), want = Canvas(200, 60);
        auto prepare = [&c](QPainter& p) {
            p.translate(c.translate);
            if (c.clip) p.setClipRect(QRect(10, 0, 100, 40));
        };
        {
            QPainter p(&got);
            prepare(p);
            if (c.vertical)
                DrawDotVLine(p, c.fixed, c.a, c.b, QColor(c.color), c.step);
            else
                DrawDotHLine(p, c.a, c.fixed, c.b, QColor(c.color), c.step);
        }
        {
            QPainter p(&want);
            prepare(p);
            QPen pen(QColor(c.color));
            pen.setWidth(1);
            pen.setCosmetic(true);
            p.setPen(pen);
            const int step = std::max(c.step, 1);
            const int from = c.vertical ? c.a : std::min(c.a, c.b),
                      to = c.vertical ? std::max(c.a, c.b) : std::max(c.a, c.b);
            for (int k = from; k <= (c.vertical && c.b < c.a ? c.a : to); k += step)
                p.drawPoint(c.vertical ? QPoint(c.fixed, k) : QPoint(k, c.fixed));
        }
        EXPECT_EQ(got, want);
    }
}

// One-pixel lines and outlines set exactly the pixels the flat-capped cosmetic pen sets, whichever way they
// go out (fills on a one-to-one painter, the stroke when scaled or antialiased), reversed and degenerate
// ends included.
TEST(DrawUtils, LinesAndOutlinesSetThePixelsOfTheirStroke) {
    enum Kind { HLine, VLine, Outline };
    struct Case {
        Kind kind;
        int x1, y1, x2, y2;
        QPoint translate;
        qreal scale;
        bool antialias, clip;
    };
    const Case cases[] = {
        {HLine, 5, 7, 60, 0, {}, 1, false, false},         {HLine, 60, 8, 5, 0, {}, 1, false, false},
        {HLine, 5, 9, 6, 0, {3, 2}, 1, false, true},       {VLine, 9, 2, 50, 0, {}, 1, false, false},
        {VLine, 9, 50, 2, 0, {}, 1, false, false},         {VLine, 11, 4, 5, 0, {-2, 1}, 1, false, true},
        {Outline, 10, 10, 60, 40, {}, 1, false, false},    {Outline, 10, 10, 11, 11, {}, 1, false, false},
        {Outline, 10, 10, 11, 30, {}, 1, false, false},    {Outline, 10, 10, 40, 11, {}, 1, false, false},
        {Outline, 10, 10, 12, 12, {}, 1, false, false},    {Outline, 10, 10, 40, 13, {}, 1, false, false},
        {Outline, 5, 5, 150, 55, {4, -3}, 1, false, true}, {Outline, 10, 10, 60, 40, {}, 1.5, false, false},
        {HLine, 5, 7, 60, 0, {}, 2, false, false},         {VLine, 9, 2, 50, 0, {}, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.x1 << "," << c.y1 << " " << c.x2
                                        << "," << c.y2 << " scale " << c.scale);
        QImage got = Canvas(200, 60), want = Canvas(200, 60);
        auto prepare = [&c](QPainter& p) {
            p.translate(c.translate);
            p.scale(c.scale, c.scale);
            p.setRenderHint(QPainter::Antialiasing, c.antialias);
            if (c.clip) p.setClipRect(QRect(8, 4, 100, 40));
        };
        const QColor color(200, 30, 40);
        {
            QPainter p(&got);
            prepare(p);
            if (c.kind == HLine) DrawHLine(p, c.x1, c.y1, c.x2, color);
            if (c.kind == VLine) DrawVLine(p, c.x1, c.y1, c.y2, color);
            if (c.kind == Outline) DrawRect(p, c.x1, c.y1, c.x2, c.y2, color);
        }
        {
            QPainter p(&want);
            prepare(p);
            QPen pen(color);
            pen.setWidth(1);
            pen.setCosmetic(true);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            if (c.kind == HLine) p.drawLine(c.x1, c.y1, c.x2, c.y1);
            if (c.kind == VLine) p.drawLine(c.x1, c.y1, c.x1, c.y2);
            if (c.kind == Outline) p.drawRect(c.x1, c.y1, c.x2 - c.x1 - 1, c.y2 - c.y1 - 1);
        }
        EXPECT_EQ(got, want);
    }
}

// Texts set the pixels drawText sets at their top-left corner, also the second time (from the kept layout),
// right-aligned, and on a scaled painter.
TEST(DrawUtils, TextsSetThePixelsOfDrawText) {
    struct Case {
        const char* text;
        const char* family;
        int size;
        bool underline, right;
        qreal scale;
    } cases[] = {
        {"09:30", "Verdana", 7, false, false, 1},  {"浦发银行[600000]∶分时走势", "宋体", 11, false, false, 1},
        {"12.34%", "Verdana", 9, false, true, 1},  {"56", "Verdana", 7, true, true, 1},
        {"涨停:", "宋体", 11, false, false, 1.25}, {"", "Arial", 14, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QFont font = ClassicFont(QString::fromUtf8(c.family), c.size, c.underline);
        QImage want = Canvas(300, 40);
        {
            QPainter p(&want);
            p.scale(c.scale, c.scale);
            p.setFont(font);
            p.setPen(QColor(10, 120, 200));
            const QFontMetrics metrics(font);
            p.drawText(c.right ? 250 - metrics.horizontalAdvance(text) : 20, 6 + metrics.ascent(), text);
        }
        for (int round = 0; round < 2; ++round) {
            QImage got = Canvas(300, 40);
            {
                QPainter p(&got);
                p.scale(c.scale, c.scale);
                p.setFont(font);
                p.setPen(QColor(10, 120, 200));
                if (c.right)
                    TextOutRight(p, 250, 6, text);
                else
                    TextOut(p, 20, 6, text);
            }
            EXPECT_EQ(got, want) << "round " << round;
        }
    }
}

TEST(DrawUtils, DottedLinesAndArrows) {
    QImage image = Canvas(40, 40);
    {
        QPainter p(&image);
        DrawDotHLine(p, 12, 2, 2, Qt::black, 3);  // reversed ends
        DrawDotVLine(p, 30, 10, 5, Qt::black, 2); // y2 < y1: one dot at y1
        DrawArrow(p, 20, 30, false, Qt::black);
    }
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(image.pixel(x, 2) != kWhite, x >= 2 && x <= 11 && (x - 2) % 3 == 0) << x;
    for (int y = 0; y < 15; ++y) EXPECT_EQ(image.pixel(30, y) != kWhite, y == 10) << y;
    EXPECT_NE(image.pixel(20, 30), kWhite); // tip
    EXPECT_NE(image.pixel(29, 30), kWhite); // shaft to the right, its end pixel left out
    EXPECT_EQ(image.pixel(30, 30), kWhite);
    EXPECT_NE(image.pixel(21, 29), kWhite); // upper barb
    EXPECT_EQ(image.pixel(18, 30), kWhite);
}

TEST(DrawUtils, NumbersAreRightAlignedAtX) {
    struct Case {
        const char* what;
        void (*draw)(QPainter&, int, int, double, const QColor&, bool, bool);
        bool percent;
    } cases[] = {
        {"song", DrawNumberSong, false},
        {"small", DrawNumberSmall, false},
        {"large", DrawNumberLarge, false},
        {"song %", DrawNumberSong, true},
    };
    for (const Case& c : cases) {
        QImage image = Canvas(200, 40);
        {
            QPainter p(&image);
            c.draw(p, 150, 5, -12.34, Qt::black, false, c.percent);
        }
        auto [first, last] = InkColumns(image);
        ASSERT_GE(first, 0) << c.what;
        EXPECT_LT(first, 140) << c.what;
        // The decimals start one pixel right of their measured place; "%" a few pixels past its room.
        EXPECT_LE(last, c.percent ? 160 : 151) << c.what;
        EXPECT_GE(last, 140) << c.what;
    }
    QImage image = Canvas(200, 40);
    {
        QPainter p(&image);
        DrawNumberSmallLeft(p, 20, 5, 8.5, Qt::black, false, false);
    }
    auto [first, last] = InkColumns(image);
    EXPECT_GE(first, 20);
    EXPECT_LT(first, 24);
}

TEST(DrawUtils, DecimalsAreUnderlined) {
    QImage image = Canvas(200, 40);
    {
        QPainter p(&image);
        DrawNumberSong(p, 150, 5, 8.88, Qt::black, false, false);
    }
    // The decimals' underline is a horizontal run of ink under them, below the digits' baseline.
    int longestRun = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 100; x < 160; ++x) {
            run = image.pixel(x, y) == qRgb(0, 0, 0) ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
    }
    EXPECT_GE(longestRun, 8);
}

TEST(DrawUtils, ClassicFontsResolveToInstalledFaces) {
    EXPECT_EQ(QFontInfo(ClassicFont(QStringLiteral("Verdana"), 9)).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(QFontInfo(ClassicFont(QStringLiteral("Arial"), 18)).family(),
              QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(QFontInfo(ClassicFont(QStringLiteral("宋体"), 11)).family().contains(QStringLiteral("CJK")));
    EXPECT_EQ(ClassicFont(QStringLiteral("宋体"), 11).pixelSize(), 15);
}

// At fractional and double scales a one-pixel line stays one device pixel wide, in its exact colour.
TEST(DrawUtils, LinesStayCrispAtHighDpi) {
    for (double ratio : {1.25, 1.5, 2.0}) {
        QImage image(static_cast<int>(100 * ratio), static_cast<int>(100 * ratio), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            DrawHLine(p, 10, 40, 90, Qt::black);
            DrawDotVLine(p, 50, 10, 90, Qt::black, 4);
        }
        const int column = static_cast<int>(30 * ratio);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            QRgb pixel = image.pixel(column, y);
            EXPECT_TRUE(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255)) << ratio << " y " << y;
            inked += pixel == qRgb(0, 0, 0);
        }
        EXPECT_EQ(inked, 1) << ratio;
    }
}

} // namespace
} // namespace sorvik
