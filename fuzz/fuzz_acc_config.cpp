// AccConfig.xml from arbitrary bytes: defaults where a value is bad, never a negative fee.
#include "accounts/Accounts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sorvik;
    static const TAccConfig defaults = [] {
        TAccConfig c;
        for (std::size_t i = 0; i < c.Rates.size(); ++i) c.Rates[i] = {"row", 300, 500, 0};
        return c;
    }();
    const std::optional<TAccConfig> config = TAccounts::ParseConfig({data, size}, defaults);
    if (!config) return 0;
    for (const TAccRate& rate : config->Rates)
        if (rate.Rate < 0 || rate.MinFee < 0 || rate.OtherFee < 0 || rate.Name != "row") __builtin_trap();
    return 0;
}
