#pragma once
// A quote table over a data center on a temporary data root: a hand-written code table, prices put in
// through the data center's grid-page handler (no server), and the messages the window would show.
#include "shell/fmGrid.h"
#include "support/DataCenterFixture.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace sorvik::test {

struct Quote {
    int32_t code;
    float last; // 0: not traded today
    float volume = 0;
};

// A grid page as the server sends it: a 64-byte market header, then 36-byte records (code, six scaled
// u16 prices: last, open, high, low, bid, ask; five f32: volume, amount, last volume, bid and ask volume).
std::string GridPageBytes(const std::vector<Quote>& quotes);

class GridFixture {
public:
    explicit GridFixture(const std::vector<TableStock>& stocks, int32_t tradeDate = 20240315);

    // Puts the quotes into the data center's records.
    void Apply(const std::vector<Quote>& quotes);
    // A grid of 800 x 400 pixels, shown offscreen, with its messages collected.
    TfrmGrid& MakeGrid();
    void DestroyGrid() { grid.reset(); }
    std::string GroupFile(const std::string& name) const;
    std::string ReadFile(const std::string& relative) const;

    DataCenterFixture data;
    TDataCenter& dc;
    std::unique_ptr<TfrmGrid> grid;
    std::vector<QString> messages;
};

} // namespace sorvik::test
