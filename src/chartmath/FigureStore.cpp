/*
 * Keeps each security's drawing figures in one SQLite table, one row per figure, keyed by security
 * code and sequence number. Every figure kind is converted to and from a common TRow with nine
 * prices, three indexed and dated points, and a text. Save replaces all rows of one code inside a
 * transaction, writing lines, golden sections, channels, fans and texts in that order. Load reads
 * them back in the same Seq order. The constructor opens or creates the file, and an existing file
 * that fails to open or check is set aside and replaced. When the store could not be opened, db_
 * is null and every call fails.
 */
#include "chartmath/FigureStore.h"

#include "platform/DamagedFiles.h"
#include "platform/SqlStatement.h"

#include <sqlite3.h>

#include <array>
#include <filesystem>

namespace sorvik {
namespace {

// These numbers are stored in the Kind column, so changing a value would misread rows already
// saved.
enum TKind : int { kLine = 0, kGold = 1, kChannel = 2, kGan = 3, kText = 4 };

// One figure as a row: up to nine prices (a golden section's start, end and levels), up to three points
// with bar index and date anchor, and a text.
struct TRow {
    int Kind = kLine;
    std::array<double, 9> Prices{};
    std::array<int32_t, 3> Index{};
    std::array<TBarAnchor, 3> Anchor{};
    std::string Text;
};

// The order sets the columns: P0 is the start price, P1 the end price, and P2..P8 are the levels
// from 0.236 to 6.852.
constexpr float TGoldFigure::*kGoldPrices[9] = {
    &TGoldFigure::StartPrice, &TGoldFigure::EndPrice,  &TGoldFigure::Level0236,
    &TGoldFigure::Level0381,  &TGoldFigure::Level0618, &TGoldFigure::Level1618,
    &TGoldFigure::Level2617,  &TGoldFigure::Level4235, &TGoldFigure::Level6852};

// The kind is passed in because lines and Gann fans share one record and differ only in this
// value.
TRow RowOf(int kind, const TLineFigure& f) {
    TRow r;
    r.Kind = kind;
    r.Prices[0] = f.Price1;
    r.Prices[1] = f.Price2;
    // The unused third point is stored as index 0 with a default anchor.
    r.Index = {f.Index1, f.Index2, 0};
    r.Anchor = {f.Anchor1, f.Anchor2, TBarAnchor{}};
    return r;
}
TRow RowOf(const TGoldFigure& f) {
    TRow r;
    r.Kind = kGold;
    for (std::size_t i = 0; i < 9; ++i) r.Prices[i] = f.*kGoldPrices[i];
    return r;
}
TRow RowOf(const TChannelFigure& f) {
    TRow r;
    r.Kind = kChannel;
    // The remaining six prices stay 0.
    r.Prices = {f.Price1, f.Price2, f.Price3};
    r.Index = {f.Index1, f.Index2, f.Index3};
    r.Anchor = {f.Anchor1, f.Anchor2, f.Anchor3};
    return r;
}
TRow RowOf(const TTextFigure& f) {
    TRow r;
    r.Kind = kText;
    r.Prices[0] = f.Price;
    r.Index[0] = f.Index;
    r.Anchor[0] = f.Anchor;
    r.Text = f.Text;
    return r;
}

// The cached X fields are left at 0: they are recomputed from the indexes before any use.
TLineFigure LineOf(const TRow& r) {
    TLineFigure f;
    f.Price1 = static_cast<float>(r.Prices[0]);
    f.Price2 = static_cast<float>(r.Prices[1]);
    f.Index1 = r.Index[0];
    f.Index2 = r.Index[1];
    f.Anchor1 = r.Anchor[0];
    f.Anchor2 = r.Anchor[1];
    return f;
}
TGoldFigure GoldOf(const TRow& r) {
    TGoldFigure f;
    for (std::size_t i = 0; i < 9; ++i) f.*kGoldPrices[i] = static_cast<float>(r.Prices[i]);
    return f;
}
TChannelFigure ChannelOf(const TRow& r) {
    TChannelFigure f;
    f.Price1 = static_cast<float>(r.Prices[0]);
    f.Price2 = static_cast<float>(r.Prices[1]);
    f.Price3 = static_cast<float>(r.Prices[2]);
    f.Index1 = r.Index[0];
    f.Index2 = r.Index[1];
    f.Index3 = r.Index[2];
    f.Anchor1 = r.Anchor[0];
    f.Anchor2 = r.Anchor[1];
    f.Anchor3 = r.Anchor[2];
    return f;
}
// A text longer than kMaxBytes in the file is cut to that many bytes.
TTextFigure TextOf(const TRow& r) {
    TTextFigure f;
    f.Price = static_cast<float>(r.Prices[0]);
    f.Index = r.Index[0];
    f.Anchor = r.Anchor[0];
    f.Text = r.Text.substr(0, TTextFigure::kMaxBytes);
    return f;
}

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS Figure (Code INTEGER NOT NULL, Seq INTEGER NOT NULL, Kind INTEGER NOT NULL, "
    "P0 REAL, P1 REAL, P2 REAL, P3 REAL, P4 REAL, P5 REAL, P6 REAL, P7 REAL, P8 REAL, "
    "I0 INTEGER, I1 INTEGER, I2 INTEGER, D0 INTEGER, D1 INTEGER, D2 INTEGER, O0 INTEGER, O1 INTEGER, "
    "O2 INTEGER, Text TEXT, PRIMARY KEY (Code, Seq))";
constexpr const char* kInsert =
    "INSERT INTO Figure VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
    "?18, ?19, ?20, ?21, ?22)";
constexpr const char* kSelect = "SELECT Kind, P0, P1, P2, P3, P4, P5, P6, P7, P8, I0, I1, I2, D0, D1, D2, O0, "
                                "O1, O2, Text FROM Figure WHERE Code = ?1 ORDER BY Seq";

} // namespace

TFigureStore::TFigureStore(const std::string& path) {
    std::error_code ec;
    // A failure here is ignored; the open that follows reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Checked before opening, because opening with SQLITE_OPEN_CREATE makes the file. Only a file
    // that already existed is tested for damage.
    const bool existed = std::filesystem::exists(path, ec);
    auto open = [&] {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK)
            return true;
        // A failed open can still return a handle, so it is closed; db_ is then null.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    };
    bool ok = open();
    // Waits up to 2000 ms on a locked file before failing.
    if (ok) sqlite3_busy_timeout(db_, 2000);
    if (existed && (!ok || !Verify() || !Exec(kCreate))) {
        sqlite3_close(db_);
        db_ = nullptr;
        const std::string kept = TDamagedFiles::SetAside(path);
        if (kept.empty()) return; // what cannot be moved aside is not overwritten either
        // openMessage_ tells the caller that the damaged file was set aside, giving the path it
        // was kept under.
        openMessage_ = "画线数据库已损坏，已另存为 " + kept + "，系统已建立新的画线数据库。";
        ok = open();
    }
    // This also runs on a freshly created or replacement file. If the table cannot be made, the
    // store stays closed.
    if (ok && !Exec(kCreate)) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

TFigureStore::~TFigureStore() {
    sqlite3_close(db_);
}

// Without a database this is false, so every write reports failure.
bool TFigureStore::Exec(const char* sql) const {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A healthy database answers with a single "ok" row.
bool TFigureStore::Verify() const {
    TSqlStatement s(db_, "PRAGMA quick_check");
    return s.Ok() && s.Step() == SQLITE_ROW && s.Text(0) == "ok";
}

bool TFigureStore::Load(int32_t code, TSecurityFigures& out) const {
    // out is reset first. If a step fails, it holds the rows read before the failure.
    out = TSecurityFigures{};
    TSqlStatement s(db_, kSelect);
    if (!s.Ok()) return false;
    s.Bind(1, int64_t{code});
    int step = SQLITE_ROW;
    while ((step = s.Step()) == SQLITE_ROW) {
        TRow r;
        r.Kind = s.Int(0);
        for (int i = 0; i < 9; ++i) r.Prices[static_cast<std::size_t>(i)] = s.Float(1 + i);
        for (int i = 0; i < 3; ++i) {
            const auto k = static_cast<std::size_t>(i);
            r.Index[k] = s.Int(10 + i);
            r.Anchor[k].Date = static_cast<uint32_t>(s.Int(13 + i));
            r.Anchor[k].Offset = s.Int(16 + i);
        }
        r.Text = s.Text(19);
        switch (r.Kind) {
        case kLine:
            out.Lines.push_back(LineOf(r));
            break;
        case kGold:
            out.Golds.push_back(GoldOf(r));
            break;
        case kChannel:
            out.Channels.push_back(ChannelOf(r));
            break;
        case kGan:
            out.Gans.push_back(TGanFigure{LineOf(r)});
            break;
        case kText:
            out.Texts.push_back(TextOf(r));
            break;
        default:
            break; // a kind this version does not know is left in the file
        }
    }
    // True only when every row was read to the end.
    return step == SQLITE_DONE;
}

bool TFigureStore::Save(int32_t code, const TSecurityFigures& figures) {
    // IMMEDIATE takes the write lock at the start, so the busy timeout applies here rather than
    // partway through the writes.
    if (!Exec("BEGIN IMMEDIATE")) return false;
    bool ok = true;
    {
        // Deleting the old rows first makes Save a full replace. An empty TSecurityFigures clears
        // the code.
        TSqlStatement erase(db_, "DELETE FROM Figure WHERE Code = ?1");
        ok = erase.Ok() && erase.Bind(1, int64_t{code}).Run();
        TSqlStatement insert(db_, kInsert);
        ok = ok && insert.Ok();
        // Seq restarts at 0 for each code. With the primary key (Code, Seq), this makes the write
        // order the read order.
        int64_t seq = 0;
        // After the first failure, the remaining rows are skipped.
        auto put = [&](const TRow& r) {
            if (!ok) return;
            insert.Reset();
            insert.Bind(1, int64_t{code}).Bind(2, seq++).Bind(3, int64_t{r.Kind});
            for (int i = 0; i < 9; ++i) insert.Bind(4 + i, r.Prices[static_cast<std::size_t>(i)]);
            for (int i = 0; i < 3; ++i) {
                const auto k = static_cast<std::size_t>(i);
                insert.Bind(13 + i, int64_t{r.Index[k]});
                insert.Bind(16 + i, int64_t{r.Anchor[k].Date});
                insert.Bind(19 + i, int64_t{r.Anchor[k].Offset});
            }
            insert.Bind(22, r.Text);
            ok = insert.Run();
        };
        // This order decides how the kinds are interleaved in Seq.
        for (const TLineFigure& f : figures.Lines) put(RowOf(kLine, f));
        for (const TGoldFigure& f : figures.Golds) put(RowOf(f));
        for (const TChannelFigure& f : figures.Channels) put(RowOf(f));
        for (const TGanFigure& f : figures.Gans) put(RowOf(kGan, f));
        for (const TTextFigure& f : figures.Texts) put(RowOf(f));
    }
    if (ok) return Exec("COMMIT");
    // On any failure the delete is rolled back too, so the old figures stay.
    Exec("ROLLBACK");
    return false;
}

bool TFigureStore::HasFigures() const {
    // True when any security has at least one figure.
    TSqlStatement s(db_, "SELECT 1 FROM Figure LIMIT 1");
    return s.Ok() && s.Step() == SQLITE_ROW;
}

bool TFigureStore::ClearAll() {
    // Removes every security's figures at once.
    return Exec("DELETE FROM Figure");
}

} // namespace sorvik
