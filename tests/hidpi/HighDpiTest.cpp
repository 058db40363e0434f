// The client on a high-density screen (the suite runs under QT_SCALE_FACTOR 2 and 1.5): pictures are drawn
// at device resolution, not stretched from fewer pixels; a one-pixel line of the charts stays one device
// pixel; captions fit their widgets. At ratio 2 the main window, the K-line chart and the quote grid are
// written as the @2x pictures of make screenshots.
#include "charts/GraphHolder.h"
#include "charts/HistoryGraph.h"
#include "commui/fmLogin.h"
#include "shell/fmAbout.h"
#include "shell/fmExit.h"
#include "support/MainStand.h"
#include "support/Pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sorvik {
namespace {

using test::MainStand;
using test::Pump;
using test::PumpUntil;

qreal Ratio() {
    return qApp->devicePixelRatio();
}

bool WholeRatio() {
    return Ratio() == std::floor(Ratio());
}

// Rows (vertical false) or columns (true) of the picture in which at least 60 % of the pixels between from
// and to along the line have exactly the colour: the long lines drawn in it.
std::vector<int> Lines(const QImage& image, QRgb color, bool vertical, int from, int to) {
    std::vector<int> lines;
    const int count = vertical ? image.width() : image.height();
    for (int k = 0; k < count; ++k) {
        int hits = 0;
        for (int i = from; i < to; ++i) hits += (vertical ? image.pixel(k, i) : image.pixel(i, k)) == color;
        if (hits * 10 >= (to - from) * 6) lines.push_back(k);
    }
    return lines;
}

// Expects the lines of the 1× picture as one device pixel each, at their places, in the picture at the ratio:
// a line drawn two device pixels wide would add a row. At a fractional ratio two lines one logical pixel
// apart may fall on one device row; at a whole ratio every line keeps its own.
void ExpectOneDevicePixelEach(const std::vector<int>& logical, const std::vector<int>& device,
                              const char* what) {
    ASSERT_FALSE(logical.empty()) << what;
    if (WholeRatio())
        EXPECT_EQ(device.size(), logical.size()) << what;
    else
        EXPECT_LE(device.size(), logical.size()) << what << ": a line drawn more than one device pixel wide";
    for (int row : device) {
        const bool placed = std::any_of(logical.begin(), logical.end(),
                                        [row](int line) { return std::abs(row - line * Ratio()) <= 1.0; });
        EXPECT_TRUE(placed) << what << " " << row << " is no line of the 1× picture";
    }
}

// Of the aligned 2×2 blocks of area holding a pixel other than background, the share whose four pixels are
// not alike. A picture stretched from half the pixels has none; text drawn at device resolution has many.
double MixedShare(const QImage& image, const QRect& area, QRgb background) {
    int inked = 0, mixed = 0;
    for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += 2)
        for (int x = area.left() & ~1; x + 1 <= area.right(); x += 2) {
            const QRgb a = image.pixel(x, y), b = image.pixel(x + 1, y), c = image.pixel(x, y + 1),
                       d = image.pixel(x + 1, y + 1);
            if (a == background && b == background && c == background && d == background) continue;
            ++inked;
            mixed += !(a == b && b == c && c == d);
        }
    return inked ? static_cast<double>(mixed) / inked : 0;
}

QRect DeviceRect(const QRect& logical) {
    return QRectF(QPointF(logical.topLeft()) * Ratio(), QSizeF(logical.size()) * Ratio()).toRect();
}

// The chart as it draws itself into a picture of one pixel per logical pixel.
QImage LogicalPicture(TfrmGraph& graph) {
    QImage image(graph.size(), QImage::Format_RGB32);
    image.fill(graph.Colors[Background]);
    QPainter painter(&image);
    graph.Holder->Canvas = &painter;
    graph.Holder->Paint();
    graph.Holder->Canvas = nullptr;
    return image;
}

void SaveAt2x(const QImage& image, const char* name) {
    if (Ratio() != 2) return;
    EXPECT_TRUE(image.save(test::ShotPath(QString::fromLatin1(name)))) << name;
}

TEST(HighDpi, TheSuiteRunsAboveRatioOne) {
    ASSERT_GT(Ratio(), 1.0) << "run under QT_SCALE_FACTOR 2 or 1.5";
}

// The K-line chart keeps a picture of itself between paints; with the cross cursor its data box is another
// kept picture. Both must have the device's pixels.
TEST(HighDpi, KLineChartAtDeviceResolution) {
    test::QuotedProcess q(test::MainMarketArgs());
    ASSERT_TRUE(q.Running());
    MainStand s(&q);
    s.main->resize(1280, 800);
    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    TControlCenter& cc = s.Cc();
    cc.ShowKLineChart(600000);
    ASSERT_TRUE(PumpUntil([&] { return s.center->GetStock(600000, 1).History.Count() > 50; }, 15000));
    Pump(300);
    TfrmGraph& graph = *s.graph;
    const QImage shot = graph.grab().toImage();
    ASSERT_EQ(shot.size(), (QSizeF(graph.size()) * Ratio()).toSize()) << "the grab has the device's pixels";
    SaveAt2x(shot, "kline@2x.png");
    SaveAt2x(s.main->grab().toImage(), "main-window@2x.png");

    const QImage logical = LogicalPicture(graph);
    const QRgb frame = graph.Colors[FrameLine].rgb();
    const int w = graph.width(), h = graph.height();
    // Rows through the middle of the plot, columns through its upper half, away from the labels.
    ExpectOneDevicePixelEach(
        Lines(logical, frame, false, w / 10, w / 2),
        Lines(shot, frame, false, static_cast<int>(w / 10 * Ratio()), static_cast<int>(w / 2 * Ratio())),
        "frame rows");
    ExpectOneDevicePixelEach(
        Lines(logical, frame, true, h / 10, h / 2),
        Lines(shot, frame, true, static_cast<int>(h / 10 * Ratio()), static_cast<int>(h / 2 * Ratio())),
        "frame columns");

    THistoryGraph& history = *graph.Holder->HistoryGraph;
    const QRect axis(history.Right - 58, history.Top + 20, 56, 200);
    if (WholeRatio()) {
        EXPECT_GT(MixedShare(shot, DeviceRect(axis), graph.Colors[Background].rgb()), 0.3) << "axis numbers";
    }

    graph.Holder->SetCrossCursor(true);
    Pump(100);
    const QImage withBox = graph.grab().toImage();
    const QRect box = history.DataBoxRect();
    ASSERT_TRUE(box.isValid());
    ASSERT_GT(test::CountColor(withBox, graph.Colors[InfoBoxFill], DeviceRect(box)),
              box.width() * box.height() * Ratio() * Ratio() / 2)
        << "the data box is shown";
    const QRect labels(box.left() + 4, box.top() + 20, 36, 130);
    if (WholeRatio()) {
        EXPECT_GT(MixedShare(withBox, DeviceRect(labels), graph.Colors[InfoBoxFill].rgb()), 0.3)
            << "the data box's labels are drawn at the device's resolution";
    }
    graph.Holder->SetCrossCursor(false);
}

TEST(HighDpi, QuoteGridAtDeviceResolution) {
    test::QuotedProcess q(test::MainMarketArgs());
    ASSERT_TRUE(q.Running());
    MainStand s(&q);
    s.main->resize(1280, 800);
    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    s.Cc().ShowMarketTab(1);
    for (int page = 0; page < 20 && s.center->GetStock(600001, 0).Now.Last <= 0; ++page) {
        s.grid->RefreshData();
        PumpUntil([&] { return s.center->GetStock(600001, 0).Now.Last > 0; }, 500);
    }
    ASSERT_GT(s.center->GetStock(600001, 0).Now.Last, 0);
    Pump(300);
    const QImage shot = s.grid->grab().toImage();
    ASSERT_EQ(shot.size(), (QSizeF(s.grid->size()) * Ratio()).toSize());
    SaveAt2x(shot, "grid@2x.png");
    if (WholeRatio()) {
        QTableView& view = *s.grid->dxGrid;
        const QRect cells = QRect(view.viewport()->mapTo(s.grid, QPoint(0, 0)), view.viewport()->size());
        EXPECT_GT(MixedShare(shot, DeviceRect(cells), s.grid->Colors[Background].rgb()), 0.3);
    }
}

// The width a caption needs in its widget, and the width the widget gives it.
struct CaptionRoom {
    int Needed = 0;
    int Given = 0;
};

CaptionRoom RoomOf(const QWidget& widget) {
    auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->wordWrap() || label->text().isEmpty() || Qt::mightBeRichText(label->text())) return {};
        int needed = 0;
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            needed = std::max(needed, label->fontMetrics().horizontalAdvance(line));
        return {needed, label->contentsRect().width() - 2 * label->margin() - label->indent()};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        if (button->text().isEmpty()) return {};
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle::SubElement element = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
        if (qobject_cast<const QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
        if (!qobject_cast<const QPushButton*>(button) && element == QStyle::SE_PushButtonContents) return {};
        const QRect contents = button->style()->subElementRect(element, &option, button);
        return {button->fontMetrics().horizontalAdvance(plain(button->text())), contents.width()};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        if (group->title().isEmpty()) return {};
        return {group->fontMetrics().horizontalAdvance(plain(group->title())), group->width()};
    }
    return {};
}

void ExpectCaptionsFit(const QWidget& window) {
    int checked = 0;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&window)) continue;
        const CaptionRoom room = RoomOf(*child);
        if (room.Needed == 0) continue;
        ++checked;
        EXPECT_LE(room.Needed, room.Given)
            << window.metaObject()->className() << " " << child->metaObject()->className() << " "
            << child->objectName().toStdString();
    }
    EXPECT_GT(checked, 0) << window.metaObject()->className();
}

TEST(HighDpi, CaptionsFitTheirWidgets) {
    MainStand s(nullptr);
    TfrmLogin login(*s.config, s.main.get(), s.dir.Path().string() + "/");
    login.show();
    Pump();
    ExpectCaptionsFit(login);
    TfrmAbout about(s.main.get());
    about.show();
    Pump();
    ExpectCaptionsFit(about);
    TfrmExit exit(s.main.get());
    exit.show();
    Pump();
    ExpectCaptionsFit(exit);
}

} // namespace
} // namespace sorvik
