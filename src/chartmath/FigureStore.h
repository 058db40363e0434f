#pragma once
// The remembered figures of the K-line chart: one SQLite database holding every security's figures, with
// each point's bar index, price and bar date. A security's figures are rewritten in one transaction
// whenever one is finished, moved or deleted. A database that cannot be read is set aside (kept for a
// rescue) and a new one started, with a message for the user.
#include "chartmath/DrawFigures.h"

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace sorvik {

// One security's figures by kind.
struct TSecurityFigures {
    std::vector<TLineFigure> Lines;
    std::vector<TGoldFigure> Golds;
    std::vector<TChannelFigure> Channels;
    std::vector<TGanFigure> Gans;
    std::vector<TTextFigure> Texts;

    bool Empty() const {
        return Lines.empty() && Golds.empty() && Channels.empty() && Gans.empty() && Texts.empty();
    }
};

class TFigureStore {
public:
    static constexpr const char* kFileName = "figures.db";

    // Opens (or creates) the database at path.
    explicit TFigureStore(const std::string& path);
    ~TFigureStore();
    TFigureStore(const TFigureStore&) = delete;
    TFigureStore& operator=(const TFigureStore&) = delete;

    bool Ok() const { return db_ != nullptr; }
    // Set when the file found was damaged and set aside (Chinese, for a message box); empty otherwise.
    const std::string& OpenMessage() const { return openMessage_; }

    // The stored figures of code, in drawing order per kind.
    bool Load(int32_t code, TSecurityFigures& out) const;
    // Replaces the stored figures of code; all or nothing.
    bool Save(int32_t code, const TSecurityFigures& figures);
    // Every security's figures removed.
    bool ClearAll();
    // Whether any security has figures stored.
    bool HasFigures() const;

private:
    bool Exec(const char* sql) const;
    bool Verify() const;

    sqlite3* db_ = nullptr;
    std::string openMessage_;
};

} // namespace sorvik
