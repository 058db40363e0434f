#pragma once
// Shared dynamic arrays, history periods, window kinds and the internal security numbering.
#include <cstdint>
#include <string>
#include <vector>

namespace sorvik {

static_assert(sizeof(float) == 4, "records hold 32-bit IEEE floats");

using PIntegerArray = std::vector<int32_t>;
using PLongwordArray = std::vector<uint32_t>;
using PFloatArray = std::vector<float>;
using PStringArray = std::vector<std::string>;

// The period argument of every history read; only day and five-minute series are stored.
enum THistoryPeriod : int32_t {
    hpNone = 0,
    hpDay = 1,
    hpWeek = 2,
    hpMonth = 3,
    hpMin5 = 4,
    hpMin15 = 5,
    hpMin30 = 6,
    hpMin60 = 7,
};

enum class TChildWindowType {
    cwtGrid,
    cwtGraph,
    cwtMultiGraph,
    cwtChart,
    cwtDeal,
    cwtIndexDeal,
    cwtF10Info,
    cwtDayLine,
    cwtAccount,
};

// Internal codes: Shenzhen = 1000000 + six-digit code, Shanghai = the code itself,
// the ten Shanghai indices 999901..999910.
constexpr int32_t kShenzhenOffset = 1000000;
// The two composite indices the client opens with and shows in its ticker.
constexpr int32_t kShanghaiIndex = 999901;
constexpr int32_t kShenzhenIndex = kShenzhenOffset + 399001;

bool IsIndexCode(int32_t code);
bool IsShanghaiCode(int32_t code);
bool IsShenzhenCode(int32_t code);

// Six digits: code mod 1000000 formatted "000000". Serves stocks and indices alike.
std::string DisplayCode(int32_t code);

// A code typed by a user: six characters, first '0'..'3' is Shenzhen; 0 for anything else.
int32_t CodeOfUserText(const std::string& text);

// The six-digit key under which the server returns a stock, an index, or a quan.dat entry.
int32_t StockCodeOfServerKey(int32_t key);
int32_t IndexCodeOfServerKey(int32_t key);
int32_t QuanCodeOfKey(int32_t key);

// Security kind of a code: 0..3 Shenzhen, 10..14 Shanghai, -1 anything else.
int32_t KindOfCode(int32_t code);

// Kinds 1 and 11 (B shares) carry three-decimal prices in server records.
bool KindHasThreeDecimals(int32_t kind);
// Divisor of a u16 price in server records: 1000 for B shares, else 100.
float PriceDivisorOfKind(int32_t kind);
// The history files' own test: Shanghai 900000..900999, Shenzhen 1200000..1209999.
bool HistoryHasThreeDecimals(int32_t code);

// Integer value of a decimal text with optional sign; fallback when it is not a number.
int32_t IntOfText(const std::string& text, int32_t fallback);

} // namespace sorvik
