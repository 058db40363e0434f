#pragma once
// The three tables of the keyboard wizard built from small fixtures: a code table from codetabl.dat bytes
// laid out by hand (16-byte header, 39 x 34-byte index block, 25-byte stock records), the built-in
// indices, and a command table from cmdtable.dat text.
#include "market/CodeTable.h"
#include "platform/GbkText.h"
#include "support/ByteBuilder.h"
#include "support/TempDir.h"

#include <string>
#include <utility>
#include <vector>

namespace sorvik::test {

struct StockRow {
    int32_t code;
    const char* name; // UTF-8
};

inline std::vector<uint8_t> CodeTableBytes(const std::vector<StockRow>& rows) {
    ByteBuilder b;
    b.I32(0, static_cast<int32_t>(rows.size())).I32(4, 20041231);
    std::size_t at = 16 + 39 * 34;
    for (const StockRow& r : rows) {
        b.I32(at, r.code).Bytes(at + 4, Utf8ToGbk(r.name)).F32(at + 13, 10.0f);
        at += 25;
    }
    b.Resize(at);
    return b.Vector();
}

// Stocks of every kind the search treats differently.
inline std::vector<StockRow> MixedStocks() {
    return {
        {600000, "浦发银行"},  // kind 10, PFYH
        {600001, "邯郸钢铁"},  // kind 10
        {700001, "浦发配股"},  // kind 14: never listed
        {1030001, "深配股"},   // kind -1: never listed
        {1000001, "深发展Ａ"}, // kind 0, last four 0001
        {1000002, "万科Ａ"},   // kind 0, WKA
        {1200002, "万科Ｂ"},   // kind 1
        {10107, "国债"},       // kind 13: Shanghai, no four-digit rule
        {1000600, "东北电"},   // kind 0, last four 0600
        {1002016, "中小板"},   // kind 0, last four 2016
        {600016, "民生银行"},  // kind 10, MSYH
    };
}

inline const char* kCommandText = "61,上A涨幅排名\n"
                                  "62,上B涨幅排名\n"
                                  "60MIN,60分钟线\n"
                                  "DAY,日线\n"
                                  "01,成交明细\n"
                                  "03,上证指数\n";

class KeyTables {
public:
    explicit KeyTables(const std::vector<StockRow>& stocks = MixedStocks(),
                       const char* commands = kCommandText)
        : Codes(dir_.File("none.dat")), Indices(dir_.File("none.dat")), Commands(dir_.File("none.dat")) {
        Codes.LoadFromBytes(CodeTableBytes(stocks));
        Commands.LoadFromText(Utf8ToGbk(commands));
    }

private:
    TempDir dir_; // holds the missing default files, so nothing is read from a data root

public:
    TCodeTable Codes;
    TIndexCodeTable Indices;
    TCmdTable Commands;
};

// Result lines as UTF-8, for comparing with expectations.
template <typename Lines> std::vector<std::string> Utf8Lines(const Lines& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(GbkToUtf8(line));
    return out;
}

} // namespace sorvik::test
