#pragma once
// Ex-rights events: one 28-byte record per event, as stored in quan.dat.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvik {

#pragma pack(push, 1)
struct TQuanItem {
    int32_t EventDate;   // YYYYMMDD
    int32_t Reserved;    // never set
    float BonusPer10;    // bonus shares per 10 held
    float TransferPer10; // transferred shares per 10 held
    float Dividend;      // cash dividend, yuan
    float RightsPer10;   // rights shares per 10 held
    float RightsPrice;   // yuan
};
#pragma pack(pop)
static_assert(sizeof(TQuanItem) == 28);
static_assert(offsetof(TQuanItem, BonusPer10) == 8 && offsetof(TQuanItem, RightsPrice) == 24);

using TQuanData = std::vector<TQuanItem>;

// One entry of quan.dat: the code text and its events.
struct TDiskQuanData {
    std::string Code;
    TQuanData Items;
};

using TQuan = std::vector<TDiskQuanData>;

} // namespace sorvik
