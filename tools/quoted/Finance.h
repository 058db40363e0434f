#pragma once
// The published accounts of the synthetic companies: annual and interim reports of the last
// three years, derived from the seed, the code and the report date, sized to the stock's
// shares and price so that earnings and book value give believable ratios.
#include "Market.h"

#include <vector>

namespace sorvik::quoted {

struct FinanceReport {
    int32_t date = 0; // end of the period, YYYYMMDD (0630 interim, 1231 annual)
    bool annual = false;
    // Per share (yuan) and ratio (percent).
    double earningsPerShare = 0, assetsPerShare = 0, returnOnEquity = 0;
    // Ten thousand yuan.
    double fixedAssets = 0, currentAssets = 0, totalAssets = 0, equity = 0;
    double currentLiabilities = 0, longTermLiabilities = 0;
    double mainProfit = 0, mainRevenue = 0, operatingProfit = 0, incomeTax = 0, totalProfit = 0, netProfit = 0;
    // Ten thousand shares.
    double totalShares = 0, tradableShares = 0, stateShares = 0, legalPersonShares = 0;
};

// True for the kinds that publish company accounts (A and B shares).
bool HasFinance(const Stock& stock);
// The reports published before the trade date, newest first; empty for other kinds.
void FinanceReports(const Market& market, int row, std::vector<FinanceReport>& out);

} // namespace sorvik::quoted
