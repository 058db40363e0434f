/*
 * Keeps the pixels a text drew over a cell's plain fill and copies them back when the same text,
 * ink, backdrop colour and render hints come again. Paint gets a key from Copyable. On a miss,
 * BeginScratch gives a painter on a scratch image of the area plus kMargin all round, the caller
 * draws there, and Keep crops and stores the ink. CopyInto then places it or reports that drawing
 * is needed. WindowsDrawAsImages runs the probe once and caches the result.
 */
#include "ui/InkCache.h"

#include "ui/DrawUtils.h"

#include <QApplication>
#include <QPaintEngine>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace sorvik {

namespace {

// Once this many texts are kept, Keep drops them all before adding the next, so memory stays
// bounded without tracking use.
constexpr std::size_t kMostKept = 4096;

// Paints the probe as a window would be painted.
class TProbeWindow : public QWidget {
public:
    // paint_ is a reference, so the function passed in must outlive the window;
    // WindowsDrawAsImages keeps it in a named local declared before the window.
    explicit TProbeWindow(const std::function<void(QPainter&)>& paint) : paint_(paint) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paint_(painter);
    }

private:
    const std::function<void(QPainter&)>& paint_;
};

} // namespace

TInkCache::TInkCache(std::function<void(QPainter&)> probe, QSize probeSize)
    : probe_(std::move(probe)), probeSize_(probeSize) {}

// Only the first Length bytes are hashed, while equality compares the whole array; the two agree
// because Copyable zero-fills the bytes after the text.
std::size_t TInkCache::THash::operator()(const TKey& key) const {
    // FNV-1a over the text, then the colours.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (uint32_t i = 0; i < key.Length; ++i) mix(static_cast<unsigned char>(key.Text[i]));
    mix(key.Ink);
    mix(key.Back);
    mix(key.Hints);
    return static_cast<std::size_t>(h);
}

// The answer is stored only once the probe ran; off the GUI thread or without a QApplication it
// returns false uncached, so a later call on the GUI thread can still probe.
bool TInkCache::WindowsDrawAsImages() {
    if (windowsDrawAsImages_) return *windowsDrawAsImages_;
    // Windows exist only with a widget application, on its thread; elsewhere every text is drawn.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return false;
    const QColor back(16, 24, 40);
    auto paint = [&](QPainter& p) {
        p.fillRect(QRect(QPoint(0, 0), probeSize_), back);
        probe_(p);
    };
    const std::function<void(QPainter&)> paintOnWindow = paint;
    TProbeWindow window(paintOnWindow);
    window.resize(probeSize_);
    QImage onWindow(probeSize_, QImage::Format_RGB32), onImage(probeSize_, QImage::Format_RGB32);
    onWindow.fill(back);
    // render sends the hidden widget's paint event into onWindow, so window font rendering is
    // used; the same lambda then paints onImage directly, both over the same fill, and one
    // differing pixel turns copying off for good.
    window.render(&onWindow, QPoint(), QRegion(), QWidget::DrawChildren);
    onImage.fill(back);
    {
        QPainter p(&onImage);
        paint(p);
    }
    windowsDrawAsImages_ = onWindow == onImage;
    return *windowsDrawAsImages_;
}

// The returned pointer is key_ itself and holds until the next call. The probe check comes last,
// so it runs only once some text could be copied.
const TInkCache::TKey* TInkCache::Copyable(const QPainter& painter, int x, int y,
                                           const TCellBackdrop& backdrop, std::string_view text,
                                           const QColor& ink) {
    // The place must lie inside the area, so that ink found nowhere in it means there is none.
    if (text.size() > key_.Text.size() || !backdrop.Area.contains(x, y) || backdrop.Color.alpha() != 255 ||
        !MapsPixelsOneToOne(painter, ink) || painter.paintEngine()->paintDevice()->depth() != 32 ||
        !WindowsDrawAsImages())
        return nullptr;
    std::memcpy(key_.Text.data(), text.data(), text.size());
    // Without this, a shorter text would keep bytes of a longer one written before it, and the
    // array-wide comparison would see them.
    std::fill(key_.Text.begin() + static_cast<std::ptrdiff_t>(text.size()), key_.Text.end(), '\0');
    key_.Length = static_cast<uint32_t>(text.size());
    key_.Ink = ink.rgb();
    key_.Back = backdrop.Color.rgb();
    key_.Hints = static_cast<uint32_t>(painter.renderHints().toInt());
    return &key_;
}

// An area of 60 by 18 gives a 68 by 26 scratch. The image is reallocated only when that size
// changes, but refilled each time, since the last keep left ink on it.
QPainter& TInkCache::BeginScratch(const QPainter& painter, const TCellBackdrop& backdrop) {
    const QSize size = backdrop.Area.size() + QSize(2 * kMargin, 2 * kMargin);
    if (scratchImage_.size() != size) scratchImage_ = QImage(size, QImage::Format_RGB32);
    scratchImage_.fill(backdrop.Color);
    scratch_.begin(&scratchImage_);
    scratch_.setRenderHints(painter.renderHints());
    return scratch_;
}

TInkCache::TKeptMap::iterator TInkCache::Keep(const TKey& key, int x, int y) {
    scratch_.end();
    // RGB32 pixels carry alpha 0xff, so the backdrop colour is compared with that alpha set.
    const QRgb back = key.Back | 0xff000000u;
    const int w = scratchImage_.width(), h = scratchImage_.height();
    int left = w, right = -1, top = h, bottom = -1;
    for (int row = 0; row < h; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(scratchImage_.constScanLine(row));
        for (int column = 0; column < w; ++column)
            if (line[column] != back) {
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    }
    // Ink outside the area is drawn each time (on the scratch it may even have been cut off), and so is a
    // text that left no ink in sight.
    TKept kept;
    const QRect box(QPoint(left, top), QPoint(right, bottom));
    // In a 68 by 26 scratch the area spans x 4 to 63; a box touching column 3 leaves a null image,
    // which is still stored, so this key is then drawn without scanning again.
    if (right >= 0 && QRect(kMargin, kMargin, w - 2 * kMargin, h - 2 * kMargin).contains(box)) {
        kept.Ink = scratchImage_.copy(box);
        // Measured from the draw position in scratch coordinates, so adding it to a cell's x, y
        // gives where the ink lands: ink boxed from 44,6 for text at 50,5 gives -6,1.
        kept.Offset = box.topLeft() - QPoint(x, y);
    }
    if (kept_.size() >= kMostKept) kept_.clear();
    return kept_.emplace(key, std::move(kept)).first;
}

bool TInkCache::CopyInto(QPainter& painter, int x, int y, const TCellBackdrop& backdrop, const TKept& kept) {
    if (kept.Ink.isNull()) return false;
    const QRect place(QPoint(x, y) + kept.Offset, kept.Ink.size());
    // The key holds no place or area, so ink kept from a wider cell may not fit this one; that
    // cell is drawn instead.
    if (!backdrop.Area.contains(place)) return false;
    painter.drawImage(place.topLeft(), kept.Ink);
    return true;
}

} // namespace sorvik
