#pragma once
// A generated market on disk for the history screens: a code table, the composite index and every stock's
// day file, and quan.dat with ex-rights events whose price drops are in the stored prices. The index
// falls over a known stretch; stocks follow it with different strength, some drift sideways (the long
// averages lie flat and the 20-day average crosses them), and a few carry the faults the screens must
// survive: a zero close, a short history, a missing bar, an unsorted file, an event on a day without a
// bar, events listed out of date order. Header-only: the benchmarks build their market with it too.
#include "market/TypeDefs.h"
#include "market/TimeUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace sorvik::test {

struct TGeneratedMarket {
    std::vector<int32_t> Calendar; // every bar date of the index, ascending
    std::vector<int32_t> Codes;    // code-table order
    std::size_t FallFrom = 0;      // the index falls from Calendar[FallFrom] ..
    std::size_t FallTo = 0;        // .. to Calendar[FallTo]
};

namespace screenmarket {

#pragma pack(push, 1)
struct TRecord {
    int32_t Stamp;
    uint16_t Open, High, Low, Close;
    uint32_t Amount, Volume;
};
struct TIndexRecord {
    int32_t Stamp;
    uint32_t Open, High, Low, Close;
    uint32_t Amount, Volume;
};
#pragma pack(pop)

inline void WriteBytes(const std::filesystem::path& file, const void* data, std::size_t size) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline uint16_t Cents(double price) {
    return static_cast<uint16_t>(std::clamp(std::lround(price * 100), 0L, 65535L));
}

struct TEvent {
    int32_t Date;
    double Bonus, Transfer, Dividend, Rights, Price;
};

} // namespace screenmarket

// stocks A shares (half Shanghai, half Shenzhen) plus a few rows that are not screened, bars per stock.
inline TGeneratedMarket WriteScreenMarket(const std::filesystem::path& root, int stocks, int bars,
                                          uint32_t seed = 11, int32_t firstDate = 20150105) {
    using namespace screenmarket;
    TGeneratedMarket market;
    for (int32_t d = firstDate; static_cast<int>(market.Calendar.size()) < bars; d = TTimeUtil::NextDay(d)) {
        const auto serial = static_cast<int64_t>(TTimeUtil::IntToDate(d));
        if (serial % 7 >= 2) market.Calendar.push_back(d); // day 0 was a Saturday: 0 Saturday, 1 Sunday
    }
    const std::size_t n = market.Calendar.size();
    market.FallTo = n - 15;
    market.FallFrom = market.FallTo - 25;

    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> uniform(0, 1);

    // The index: small noise, a steady fall over the stretch.
    std::vector<double> indexMove(n, 0);
    std::vector<TIndexRecord> index(n);
    double level = 3000;
    for (std::size_t i = 0; i < n; ++i) {
        indexMove[i] = i > market.FallFrom && i <= market.FallTo ? -0.006 + 0.002 * normal(rng) : 0.008 * normal(rng);
        level *= 1 + indexMove[i];
        const auto l = static_cast<uint32_t>(std::lround(level * 100));
        index[i] = {market.Calendar[i], l, l + 500, l - 500, l, 100000, 100000};
    }
    WriteBytes(root / "data/his/999901.day", index.data(), index.size() * sizeof(TIndexRecord));

    // The code table: 16-byte header, the 39 index entries, then 25-byte stock records.
    const int extra = 3;
    const int rows = stocks + extra;
    std::vector<uint8_t> table(16 + 39 * 34 + static_cast<std::size_t>(rows) * 25, 0);
    std::memcpy(table.data(), &rows, 4);
    std::memcpy(table.data() + 4, &market.Calendar.back(), 4);
    for (int r = 0; r < rows; ++r) {
        int32_t code;
        if (r == 5)
            code = 900901; // a B share
        else if (r == 11)
            code = 10001; // a bond
        else if (r == 17)
            code = kShenzhenOffset + 200011; // a Shenzhen B share
        else
            code = r % 2 ? 600000 + r : kShenzhenOffset + 1 + r;
        market.Codes.push_back(code);
        uint8_t* p = table.data() + 16 + 39 * 34 + static_cast<std::size_t>(r) * 25;
        std::memcpy(p, &code, 4);
        const std::string name = "ST" + std::to_string(r % 100000);
        std::memcpy(p + 4, name.data(), name.size());
        const float prev = 10;
        std::memcpy(p + 13, &prev, 4);
    }
    WriteBytes(root / "data/sys/codetabl.dat", table.data(), table.size());

    std::string quan;
    std::vector<TRecord> records;
    for (int r = 0; r < rows; ++r) {
        const int32_t code = market.Codes[static_cast<std::size_t>(r)];
        const int kind = r % 4;
        const double beta = 0.2 + 2.6 * uniform(rng);
        const double noise = kind == 1 ? 0.004 : (kind == 3 ? 0.025 : 0.012);
        double price = 4 + 30 * uniform(rng);
        const double anchor = price;
        // Events: their drop goes into the stored prices from the event's bar on.
        std::vector<TEvent> events;
        if (r % 5 == 1 || r % 7 == 2) {
            const int count = 1 + static_cast<int>(uniform(rng) * 3);
            for (int k = 0; k < count; ++k) {
                const std::size_t at = n / 3 + static_cast<std::size_t>(uniform(rng) * (n * 2 / 3 - 1));
                TEvent e{market.Calendar[at], 0, 0, 0, 0, 0};
                switch (static_cast<int>(uniform(rng) * 4)) {
                case 0: e.Dividend = 0.05 + 0.5 * uniform(rng); break;
                case 1: e.Bonus = 1 + static_cast<int>(uniform(rng) * 5); break;
                case 2: e.Transfer = 2 + static_cast<int>(uniform(rng) * 8); e.Dividend = 0.1; break;
                default: e.Rights = 2 + static_cast<int>(uniform(rng) * 2); e.Price = 3; break;
                }
                events.push_back(e);
            }
            // One event falls inside the fall stretch, so only a full adjustment keeps the drop out.
            if (r % 10 == 1) events.push_back({market.Calendar[market.FallFrom + 10], 0, 5, 0.2, 0, 0});
            std::sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) { return a.Date < b.Date; });
        }
        std::size_t first = 0;
        if (r == 7) first = n - 200;                 // a short history
        records.clear();
        for (std::size_t i = first; i < n; ++i) {
            double move = noise * normal(rng);
            if (kind == 1)
                move += 0.05 * (anchor - price) / anchor; // drifts sideways around its level
            else
                move += beta * indexMove[i];
            price = std::clamp(price * (1 + move), 0.5, 600.0);
            for (const TEvent& e : events)
                if (e.Date == market.Calendar[i])
                    price = std::max(0.3, (price - e.Dividend + e.Price * e.Rights / 10) /
                                              (1 + e.Bonus / 10 + e.Transfer / 10 + e.Rights / 10));
            const uint16_t c = Cents(price);
            // Volume bursts on a fixed rhythm per stock, so volume conditions hit on some days.
            const uint32_t volume = (i + static_cast<std::size_t>(r)) % 29 == 0 ? 20000 : 5000 + 100 * (i % 7);
            records.push_back({market.Calendar[i], c, static_cast<uint16_t>(c + 5), static_cast<uint16_t>(c > 5 ? c - 5 : 0),
                               c, 1000, volume});
        }
        if (r == 9) records[market.FallFrom].Close = 0;      // a zero close on the start of the fall
        if (r == 13) records[100].Close = 0;                 // an early zero close
        if (r == 15) records.erase(records.begin() + static_cast<std::ptrdiff_t>(market.FallTo)); // suspended
        if (r == 19) std::swap(records[300], records[301]);  // out of date order
        if (r == 21 && !records.empty()) records[0].Stamp += 100000000; // the history file's marker
        WriteBytes(root / ("data/his/" + DisplayCode(code) + ".day"), records.data(), records.size() * sizeof(TRecord));

        if (!events.empty()) {
            if (r % 3 == 0) std::reverse(events.begin(), events.end()); // listed out of date order
            if (r % 4 == 2) { // on a Saturday, a day without a bar
                int32_t d = market.Calendar[n / 2];
                while (static_cast<int64_t>(TTimeUtil::IntToDate(d)) % 7 != 0) d = TTimeUtil::NextDay(d);
                events.push_back({d, 0, 0, 0.3, 0, 0});
            }
            if (r % 8 == 1) events.push_back(events.front()); // twice on one date
            if (r % 6 == 1) events.push_back({20000101, 0, 0, 0.2, 0, 0}); // before the history
            quan += DisplayCode(code) + "\n" + std::to_string(events.size()) + "\n";
            for (const TEvent& e : events) {
                char line[160];
                std::snprintf(line, sizeof line, "%d,%g,%g,%g,%g,%g\n", e.Date, e.Bonus, e.Transfer, e.Dividend,
                              e.Rights, e.Price);
                quan += line;
            }
        }
    }
    WriteBytes(root / "data/sys/quan.dat", quan.data(), quan.size());
    return market;
}

} // namespace sorvik::test
