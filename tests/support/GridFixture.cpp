/*
 * Encodes quotes as a grid page and feeds it to the data center's page handler, as a server answer
 * would. The fixture also builds a grid window on that center and collects its messages. The data
 * member is declared before dc, so the reference binds to a center that already exists.
 */
#include "support/GridFixture.h"

#include "market/TypeDefs.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace sorvik::test {

std::string GridPageBytes(const std::vector<Quote>& quotes) {
    ByteBuilder b(64 + quotes.size() * 36);
    std::size_t at = 64;
    for (const Quote& q : quotes) {
        // Three-decimal kinds use scale 1000, others 100; for example, last 10.5 at scale 100 is
        // stored as 1050.
        const float scale = KindHasThreeDecimals(KindOfCode(q.code)) ? 1000.0f : 100.0f;
        const auto price = static_cast<uint16_t>(std::lround(q.last * scale));
        // The same price goes into all six price fields, so open, high, low, bid and ask all equal
        // the last price.
        b.I32(at, q.code).U16(at + 4, price).U16(at + 6, price).U16(at + 8, price).U16(at + 10, price);
        b.U16(at + 12, price).U16(at + 14, price);
        // Amount is volume times last; for example, 200 at 10.5 gives 2100.
        b.F32(at + 16, q.volume).F32(at + 20, q.volume * q.last).F32(at + 24, 100.0f);
        b.F32(at + 28, 500.0f).F32(at + 32, 700.0f);
        at += 36;
    }
    return b.Str();
}

GridFixture::GridFixture(const std::vector<TableStock>& stocks, int32_t tradeDate)
    : data(stocks, tradeDate), dc(*data.center) {}

void GridFixture::Apply(const std::vector<Quote>& quotes) {
    const std::string page = GridPageBytes(quotes);
    dc.ApplyGridPage(TBytes(reinterpret_cast<const uint8_t*>(page.data()), page.size()));
}

TfrmGrid& GridFixture::MakeGrid() {
    // A new call replaces the grid, and reset destroys the previous one.
    grid = std::make_unique<TfrmGrid>(nullptr, &dc);
    grid->OnMessage = [this](const QString& text) { messages.push_back(text); };
    grid->resize(800, 400);
    grid->show();
    return *grid;
}

std::string GridFixture::GroupFile(const std::string& name) const {
    return data.dir.File("data/group/" + name + ".lst");
}

std::string GridFixture::ReadFile(const std::string& relative) const {
    std::ifstream in(data.dir.File(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace sorvik::test
