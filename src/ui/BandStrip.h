#pragma once
// The strip of band captions above a table view's column heads: each band names a run of columns and is
// drawn over the columns it spans as they stand on screen (sized, moved, hidden, scrolled).
#include "ui/ColorTheme.h"

#include <QString>
#include <QWidget>

#include <vector>

class QTableView;

namespace sorvik {

class TBandStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 20;

    struct TBand {
        QString Caption;
        int First; // first and last logical column of the band
        int Last;
    };

    // Place the strip right above view, at the same x; colors must outlive it (the window's colour copy).
    TBandStrip(QTableView* view, const TColorArray& colors, QWidget* parent);

    void SetBands(std::vector<TBand> bands);
    void SetBandCaption(int band, const QString& caption);
    QString BandCaption(int band) const { return bands_[static_cast<std::size_t>(band)].Caption; }
    // Where the band lies in the strip; empty when none of its columns is shown.
    QRect BandRect(int band) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* view_;
    const TColorArray& colors_;
    std::vector<TBand> bands_;
};

} // namespace sorvik
