// The company information window and the news window: which file each shows, when the information is
// asked for again, the waiting line, how the news window closes, and the news window after a login
// against the local quote service.
#include "infoui/fmF10Info.h"
#include "infoui/fmHotInfo.h"
#include "platform/GbkText.h"
#include "shell/ControlCenter.h"
#include "support/ChartStand.h"
#include "support/MainStand.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvik {
namespace {

using namespace std::chrono_literals;
using enum TChildWindowType;
namespace fs = std::filesystem;

// Builds the window on the chart stand's data center. It picks the first code of kind 10 as the
// stock, makes it current and notes where its information text file is kept.
class F10InfoTest : public test::ChartStandTest {
protected:
    void SetUp() override {
        ChartStandTest::SetUp();
        // An ASSERT in the base SetUp only returns from that function, so its fatal failure is
        // checked here to stop before the stand is used.
        ASSERT_FALSE(HasFatalFailure());
        info = std::make_unique<TfrmF10Info>(nullptr, stand->center.get());
        info->resize(800, 600);
        stock = stand->center->CodeTable().CodesOfKind(10).front();
        file = stand->dir.File("data/info/" + DisplayCode(stock) + ".txt");
        stand->center->SetCurrent(stock);
    }
    // The window goes before the stand whose data center it was built on.
    void TearDown() override {
        info.reset();
        stand.reset();
    }
    TControlCenter& cc() { return TControlCenterFactory::GetControlCenter(); }
    QString Shown() const { return info->edtDisplay->toPlainText(); }

    std::unique_ptr<TfrmF10Info> info;
    int32_t stock = 0;
    std::string file;
};

// Building the window is enough to register it with the control center. RefreshData then asks the
// relay for the two quote files named below.
TEST_F(F10InfoTest, RegistersWithItsInterval) {
    EXPECT_EQ(cc().Window(cwtF10Info), info.get());
    EXPECT_EQ(info->tmrRefresh.interval(), 12);
    info->RefreshData();
    EXPECT_TRUE(stand->WaitForPath("now/999901.dat"));
    EXPECT_TRUE(stand->WaitForPath("now/399001.dat"));
}

TEST_F(F10InfoTest, AMissingFileShowsTheWaitingLineThenTheDownloadedText) {
    cc().ShowF10();
    ASSERT_EQ(cc().CurrentWindow, cwtF10Info);
    // The paint the posted repaint will make, before the download can arrive.
    info->ShowInfo();
    EXPECT_EQ(Shown(), QString::fromUtf8(TfrmF10Info::kWaitingLine));
    // The title is the stock's name, converted from GBK, followed by the fixed suffix.
    EXPECT_EQ(info->windowTitle(), QString::fromStdString(GbkToUtf8(stand->center->NameOf(stock))) +
                                       QStringLiteral(" :: 公司资料"));
    // A missing file makes the window ask for the zipped information. The text then replaces the
    // waiting line once the file is written.
    EXPECT_TRUE(stand->WaitForPath("info/" + DisplayCode(stock) + ".zip"));
    ASSERT_TRUE(test::ChartStand::PumpUntil(
        [&] { return fs::exists(file) && Shown() != QString::fromUtf8(TfrmF10Info::kWaitingLine); }, 10s));
    EXPECT_FALSE(Shown().isEmpty());
}

TEST_F(F10InfoTest, AFileSavedYesterdayIsShownAndAskedForAgain) {
    stand->dir.Write("data/info/" + DisplayCode(stock) + ".txt", Utf8ToGbk("旧的公司资料\r\n第二行"));
    // Setting the change time back a day makes the file count as yesterday's. Clearing the relay
    // means the wait below sees only a request made after that.
    fs::last_write_time(file, fs::last_write_time(file) - 24h);
    stand->relay->Clear();
    cc().ShowF10();
    info->ShowInfo();
    // The GBK text is shown converted, with its CRLF turned into one line break.
    EXPECT_EQ(Shown(), QStringLiteral("旧的公司资料\n第二行"));
    EXPECT_TRUE(stand->WaitForPath("info/" + DisplayCode(stock) + ".zip"));
    ASSERT_TRUE(
        test::ChartStand::PumpUntil([&] { return !Shown().startsWith(QStringLiteral("旧的")); }, 10s));
}

// A file of today is shown without a request, reduced here from RTF to its text. Once it is
// removed and the center is offline, the window shows nothing. After 300 ms of events, the relay
// must hold no info/ request at all.
TEST_F(F10InfoTest, AFileOfTodayIsNotAskedForAndOfflineAMissingOneStaysEmpty) {
    stand->dir.Write("data/info/" + DisplayCode(stock) + ".txt", "{\\rtf1 \\b today\\b0}");
    stand->relay->Clear();
    info->ShowInfo();
    EXPECT_EQ(Shown(), QStringLiteral("today"));
    fs::remove(file);
    stand->center->SetOnline(false);
    info->ShowInfo();
    EXPECT_TRUE(Shown().isEmpty());
    test::ChartStand::PumpUntil([] { return false; }, 300ms);
    for (const std::string& path : stand->relay->Paths()) EXPECT_FALSE(path.starts_with("info/")) << path;
}

// Each test gets a temporary folder holding a news file in RTF whose escaped bytes are read in
// code page 936. Its \par splits the text into two lines.
class HotinfoTest : public testing::Test {
protected:
    void SetUp() override {
        dir.Write("data/sys/hotinfo1.rtf",
                  "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f0 "
                  "\\'ca\\'d0\\'b3\\'a1\\'bf\\'ec\\'d1\\'b6\\par line}");
    }
    // Opens a news window on the folder (with a trailing slash) and a URL on port 1. It shows the
    // window and runs pending events before handing it over.
    std::unique_ptr<TfrmHotinfo> Open(const std::string& name) {
        auto window = std::make_unique<TfrmHotinfo>(dir.Path().string() + "/", name,
                                                    QStringLiteral("http://127.0.0.1:1/"));
        window->show();
        test::Pump();
        return window;
    }
    test::TempDir dir;
};

TEST_F(HotinfoTest, ShowsTheNewsFileAndClosesOnAKey) {
    auto news = Open("hotinfo1.rtf");
    EXPECT_EQ(news->windowTitle(), QStringLiteral("最新信息"));
    EXPECT_EQ(news->size(), QSize(246, 289));
    EXPECT_EQ(news->edtContent->toPlainText(), QStringLiteral("市场快讯\nline"));
    EXPECT_EQ(news->CloseInterval, 60000);
    EXPECT_TRUE(news->tmrClose.isActive());
    // sendEvent delivers the key at once, so visibility can be checked right after.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(news.get(), &key);
    EXPECT_FALSE(news->isVisible());
    EXPECT_EQ(news->result(), QDialog::Accepted);
}

TEST_F(HotinfoTest, ClosesOnAClickOnTheTextAndOnItsTimer) {
    auto news = Open("hotinfo1.rtf");
    QWidget* text = news->edtContent->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), text->mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text, &press);
    EXPECT_FALSE(news->isVisible());

    // A file that does not exist leaves the text empty, but the window still keeps its full path
    // and closes on its timer. An interval of 30 ms makes it hide well within the five-second
    // wait.
    auto missing = Open("hotinfo9.rtf");
    EXPECT_TRUE(missing->edtContent->toPlainText().isEmpty());
    EXPECT_EQ(missing->FileName, dir.Path().string() + "/data/sys/hotinfo9.rtf");
    missing->SetCloseInterval(30);
    EXPECT_TRUE(test::PumpUntil([&] { return !missing->isVisible(); }, 5000));
}

TEST_F(HotinfoTest, TheLinkOpensThePortalHomePage) {
    // An empty name falls back to hotinfo.rtf.
    auto news = Open({});
    EXPECT_EQ(news->FileName, dir.Path().string() + "/data/sys/hotinfo.rtf");
    std::vector<QString> opened;
    // Replacing OnOpenUrl records the address instead of opening it.
    news->OnOpenUrl = [&](const QString& url) { opened.push_back(url); };
    emit news->RzURLLabel1->linkActivated(QStringLiteral("http://127.0.0.1:1/"));
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("http://127.0.0.1:1/")});
    EXPECT_TRUE(news->RzURLLabel1->text().contains(QStringLiteral("Marvex网站")));
}

// This is a real login against the local service. s.news holds path and text pairs, and exactly
// one must name the downloaded news file.
TEST(NewsAfterLogin, TheDownloadedNewsFileIsShown) {
    test::QuotedProcess q(test::MainMarketArgs());
    ASSERT_TRUE(q.Running());
    test::MainStand s(&q);
    s.LoginAs("demo", "demo");
    ASSERT_EQ(s.news.size(), 1u);
    EXPECT_EQ(s.news[0].first, s.dir.Path().string() + "/data/sys/hotinfo1.rtf");
    EXPECT_TRUE(s.news[0].second.startsWith(QStringLiteral("市场快讯"))) << s.news[0].second.toStdString();
}

} // namespace
} // namespace sorvik
