// The ranking board at 1600 x 900 over a full market block of rankings (read from the local cache as
// offline): a whole repaint, and a one-line scroll, which moves the pixels and repaints the freed band.
#include "UiBench.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "infoui/fmChart.h"
#include "platform/FileUtil.h"
#include "platform/GbkText.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace sorvik;
namespace fs = std::filesystem;

// Writes a rankings file into a temporary root, then creates the config, data center and board in
// that order, because each takes the one before it.
class Stand {
public:
    Stand() : root_(fs::temp_directory_path() / ("sorvik-bench-ranking-" + std::to_string(getpid()))) {
        fs::create_directories(root_ / "data/sys");
        fs::create_directories(root_ / "data/now");
        WriteFileAtomic((root_ / "data/sys/config.xml").string(), "<Config/>");
        auto sort = std::make_unique<TSortData>();
        // Fills 4 blocks of 12 lists of 10 entries, 480 entries in all.
        for (int b = 0; b < 4; ++b) {
            for (int i = 0; i < 12; ++i) {
                TSortDataList& list = sort->Blocks[b].Lists[i];
                SetField(list.Title, sizeof list.Title, Utf8ToGbk("今日涨幅排名"));
                for (int j = 0; j < 10; ++j) {
                    TSortDataEntry& e = list.Entries[j];
                    // List i holds codes 600000+10i through 600000+10i+9; the last one, list 11
                    // entry 9, is 600119.
                    e.Code = 600000 + i * 10 + j;
                    SetField(e.Name, sizeof e.Name, Utf8ToGbk("浦发银行"));
                    e.PrevClose = 10.0f + static_cast<float>(j);
                    // Odd entries are up 5% and even ones down 3%; for example j = 1 has prev
                    // close 11 and price 11.55.
                    e.Price = e.PrevClose * (j % 2 ? 1.05f : 0.97f);
                    // For j odd and i = 2, the value is 5 + 2 = 7; for j even, it is -3 + 2 = -1.
                    e.Value = (j % 2 ? 5.0f : -3.0f) + static_cast<float>(i);
                }
            }
        }
        // The struct's raw bytes, sizeof(TSortData) of them, make up the whole file.
        WriteFileAtomic((root_ / "data/now/sortdata.dat").string(),
                        std::string(reinterpret_cast<const char*>(sort.get()), sizeof(TSortData)));
        config_ =
            std::make_unique<TConfig>((root_ / "data/sys/config.xml").string(), (root_ / "key").string());
        center_ = std::make_unique<TDataCenter>(*config_, root_.string() + "/");
        // Rankings are requested after the file exists, so the data center can find it in its
        // local data.
        center_->RequestRankings();
        board_ = std::make_unique<TfrmChart>(nullptr, center_.get());
        board_->resize(1600, 900);
        board_->show();
        QApplication::processEvents();
    }
    // The board goes before the data center it points to.
    ~Stand() {
        board_.reset();
        center_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    TfrmChart& Board() { return *board_; }

private:
    fs::path root_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TDataCenter> center_;
    std::unique_ptr<TfrmChart> board_;
};

Stand& TheStand() {
    static Stand* stand = [] {
        auto* s = new Stand;
        bench::AtAppExit([s] { delete s; });
        return s;
    }();
    return *stand;
}

// The board's paint into an image, and the whole repaint of the shown window with the platform's flush.
void BM_RankingPaint(benchmark::State& state) {
    TfrmChart& board = TheStand().Board();
    QImage image(board.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        board.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RankingPaint)->Unit(benchmark::kMillisecond);

void BM_RankingRepaint(benchmark::State& state) {
    TfrmChart& board = TheStand().Board();
    // repaint() paints at once, unlike update(), so each iteration includes the whole paint.
    for (auto _ : state) board.repaint();
}
BENCHMARK(BM_RankingRepaint)->Unit(benchmark::kMillisecond);

// The 900-pixel board shows 50 lines, more than its 44: to scroll it must be lower.
void BM_RankingScrollOneLine(benchmark::State& state) {
    TfrmChart& board = TheStand().Board();
    // A lower board leaves lines beyond view, so ScrollMax is above 0 and scrolling has somewhere
    // to go.
    board.resize(1600, 500);
    QApplication::processEvents();
    int step = 1;
    for (auto _ : state) {
        // The step reverses at either end, so TopLine bounces between 0 and ScrollMax; at TopLine
        // == ScrollMax a step of 1 becomes -1.
        if (board.TopLine + step > board.ScrollMax() || board.TopLine + step < 0) step = -step;
        board.barScroll->setValue(board.TopLine + step);
        QApplication::processEvents();
    }
    // Restores the 1600 x 900 size for benchmarks that run after this one.
    board.resize(1600, 900);
}
BENCHMARK(BM_RankingScrollOneLine)->Unit(benchmark::kMillisecond);

} // namespace
