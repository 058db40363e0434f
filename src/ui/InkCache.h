#pragma once
// Texts of table cells kept as the pixels they drew. A cell's number drawn over the cell's plain fill comes
// out the same wherever the cell is, so once drawn it is copied rather than laid out and its glyph edges
// blended again (that blending was most of a table's repaint). A copy is made only where it gives exactly
// the pixels drawing would: a painter that maps pixels one to one onto 32-bit pixels (a copy into fewer
// bits could round unlike a blend there), ink that lies inside an opaque plain area, and fonts that draw
// on a window as they draw on an image (checked once by the owner's probe: with subpixel rendering
// configured, windows get coloured glyph edges that images do not).
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace sorvik {

// The inside of a cell before its text is drawn: Area holds nothing but Color.
struct TCellBackdrop {
    QRect Area;
    QColor Color;
};

class TInkCache {
public:
    // probe draws a sample of everything the owner draws, with its top-left at 0,0 inside size.
    TInkCache(std::function<void(QPainter&)> probe, QSize probeSize);
    TInkCache(const TInkCache&) = delete;
    TInkCache& operator=(const TInkCache&) = delete;

    // Draws text with draw(painter, x, y), or copies what draw gave for the same text, ink and backdrop
    // colour before. text must name all that decides draw's pixels besides ink and the place (kind, font,
    // decimals); x, y are whole pixels.
    template <typename Draw>
    void Paint(QPainter& painter, int x, int y, const TCellBackdrop& backdrop, std::string_view text,
               const QColor& ink, Draw&& draw) {
        const TKey* key = Copyable(painter, x, y, backdrop, text, ink);
        if (!key) {
            draw(painter, x, y);
            return;
        }
        auto found = kept_.find(*key);
        if (found == kept_.end()) {
            QPainter& scratch = BeginScratch(painter, backdrop);
            const QPoint at = QPoint(x, y) - backdrop.Area.topLeft() + QPoint(kMargin, kMargin);
            draw(scratch, at.x(), at.y());
            found = Keep(*key, at.x(), at.y());
        }
        if (!CopyInto(painter, x, y, backdrop, found->second)) draw(painter, x, y);
    }

private:
    struct TKey {
        std::array<char, 40> Text{};
        uint32_t Length = 0;
        QRgb Ink = 0;
        QRgb Back = 0;
        uint32_t Hints = 0; // the painter's render hints: text antialiasing changes the ink
        bool operator==(const TKey& other) const = default;
    };
    struct THash {
        std::size_t operator()(const TKey& key) const;
    };
    // The scratch image's border around the area: ink running into it runs out of the cell.
    static constexpr int kMargin = 4;
    // The ink as drawn over the backdrop, its top-left relative to the text's place; a null image: the
    // text is drawn each time.
    struct TKept {
        QImage Ink;
        QPoint Offset;
    };
    using TKeptMap = std::unordered_map<TKey, TKept, THash>;

    // The key when a copy may stand for drawing text at x, y, else null.
    const TKey* Copyable(const QPainter& painter, int x, int y, const TCellBackdrop& backdrop,
                         std::string_view text, const QColor& ink);
    // A painter on the scratch image, the backdrop's area with kMargin around, filled with its colour,
    // with painter's render hints.
    QPainter& BeginScratch(const QPainter& painter, const TCellBackdrop& backdrop);
    // Ends the scratch painter and keeps the ink drawn at x, y on it (scratch coordinates).
    TKeptMap::iterator Keep(const TKey& key, int x, int y);
    // False when the kept ink cannot stand in here: none kept, or not inside the backdrop's area.
    static bool CopyInto(QPainter& painter, int x, int y, const TCellBackdrop& backdrop, const TKept& kept);
    bool WindowsDrawAsImages();

    std::function<void(QPainter&)> probe_;
    QSize probeSize_;
    std::optional<bool> windowsDrawAsImages_;
    TKey key_;
    TKeptMap kept_;
    QImage scratchImage_;
    QPainter scratch_;
};

} // namespace sorvik
