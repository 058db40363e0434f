/*
 * Derives each stock's accounts deterministically from the market seed. A company stream keyed by
 * the code fixes the traits every report shares, and a report stream keyed also by the period date
 * varies each report. FinanceReports walks periods newest first and keeps those published before
 * the trade date that end after listing. It derives every figure from the shares, the previous
 * close and those draws.
 */
#include "Finance.h"

#include "Calendar.h"
#include "Rng.h"

#include <algorithm>
#include <cmath>

namespace sorvik::quoted {
namespace {

// Separate tags keep the company and report streams distinct for the same code.
enum StreamTag : uint64_t { kTagCompany = 60, kTagReport = 61 };

constexpr int kReportYears = 3;

double Round2(double v) {
    return std::round(v * 100) / 100;
}

} // namespace

bool HasFinance(const Stock& stock) {
    return stock.kind == 0 || stock.kind == 10 || stock.kind == 1 || stock.kind == 11;
}

void FinanceReports(const Market& market, int row, std::vector<FinanceReport>& out) {
    out.clear();
    const Stock& s = market.Stocks()[row];
    if (!HasFinance(s)) return;
    // The company's lasting traits: size against its tradable shares, valuation, leverage.
    Rng company(StreamKey(market.Seed(), {kTagCompany, static_cast<uint64_t>(s.code)}));
    // The order of the Uniform draws fixes every trait, so inserting or moving a draw changes all
    // later values.
    const double shareFactor = 1.4 + 1.6 * company.Uniform();
    // Shares become 万股: 50,000,000 tradable shares with shareFactor 2 give 10000 total and 5000
    // tradable.
    const double totalShares = std::round(s.tradableShares * shareFactor / 10000); // 万股
    const double tradable = std::round(s.tradableShares / 10000);
    const double statePart = 0.4 + 0.4 * company.Uniform();
    // B shares are quoted in foreign currency, the accounts are kept in yuan.
    const double price = static_cast<double>(s.prevClose) / s.priceDiv * (s.priceDiv == 1000 ? 8.0 : 1.0);
    const double priceToBook = 1.3 + 2.5 * company.Uniform();
    const double earningsYield = s.specialTreatment ? -0.02 - 0.06 * company.Uniform()
                                                    : 0.015 + 0.055 * company.Uniform();
    const double leverage = 1.4 + 1.8 * company.Uniform();
    const double margin = 0.03 + 0.17 * company.Uniform();
    const double fixedShare = 0.2 + 0.35 * company.Uniform();

    // Annual reports appear by the end of April, interim ones by the end of August.
    const int32_t tradeDate = market.TradeDate();
    const int lastYear = tradeDate / 10000;
    // Scans four calendar years, annual before interim, but keeps at most six reports. The current
    // year's annual report is never included, since it publishes the next April.
    for (int year = lastYear; year >= lastYear - kReportYears; --year) {
        for (const bool annual : {true, false}) {
            const int32_t date = year * 10000 + (annual ? 1231 : 630);
            const int32_t published = annual ? (year + 1) * 10000 + 430 : year * 10000 + 831;
            if (published >= tradeDate || date <= s.listDate) continue;
            if (static_cast<int>(out.size()) >= 2 * kReportYears) return;
            Rng rng(StreamKey(market.Seed(),
                              {kTagReport, static_cast<uint64_t>(s.code), static_cast<uint64_t>(date)}));
            // Earlier years smaller, each report a little off the trend.
            const double growth = std::pow(1.08, year - lastYear) * (0.85 + 0.3 * rng.Uniform());
            // An interim period earns 47 to 53 percent of a year's profit.
            const double part = annual ? 1.0 : 0.47 + 0.06 * rng.Uniform();
            FinanceReport r;
            r.date = date;
            r.annual = annual;
            r.totalShares = totalShares;
            r.tradableShares = tradable;
            // Legal-person shares take the remainder, so state, legal and tradable shares sum
            // exactly to the total.
            r.stateShares = std::round((totalShares - tradable) * statePart);
            r.legalPersonShares = totalShares - tradable - r.stateShares;
            r.assetsPerShare = Round2(std::max(0.3, price / priceToBook * growth));
            r.equity = std::round(r.assetsPerShare * totalShares);
            r.netProfit = std::round(price * earningsYield * growth * part * totalShares);
            r.earningsPerShare = Round2(r.netProfit / totalShares);
            r.returnOnEquity = Round2(r.netProfit * 100 / r.equity);
            r.totalAssets = std::round(r.equity * leverage);
            const double liabilities = r.totalAssets - r.equity;
            r.currentLiabilities = std::round(liabilities * (0.55 + 0.3 * rng.Uniform()));
            r.longTermLiabilities = liabilities - r.currentLiabilities;
            r.fixedAssets = std::round(r.totalAssets * fixedShare);
            r.currentAssets = std::round(r.totalAssets * (0.3 + 0.25 * rng.Uniform()));
            // A profit is grossed up so tax is 15% of the pre-tax total; a loss carries no tax.
            r.totalProfit = r.netProfit > 0 ? std::round(r.netProfit / 0.85) : r.netProfit;
            r.incomeTax = r.totalProfit - r.netProfit;
            r.operatingProfit = std::round(r.totalProfit * (0.9 + 0.15 * rng.Uniform()));
            // abs keeps revenue positive for loss-making companies.
            r.mainRevenue = std::round(std::abs(r.netProfit) / margin * (0.9 + 0.2 * rng.Uniform()));
            r.mainProfit = std::round(r.mainRevenue * (0.12 + 0.2 * rng.Uniform()));
            out.push_back(r);
        }
    }
}

} // namespace sorvik::quoted
