// The three screening windows over a generated market: pickers, the scan frame, the lists and counts, the
// red explanations, opening a listed stock with its date marked, and saving a list.
#include "screening/ScreenItems.h"
#include "screening/ScreenScan.h"
#include "screeningui/ScreenListBox.h"
#include "screeningui/fmFall.h"
#include "screeningui/fmLong.h"
#include "screeningui/fmWeak.h"
#include "screeningui/RecordingCenter.h"
#include "support/MainStand.h"
#include "support/ScreenMarketFiles.h"
#include "support/TempDir.h"
#include "ui/IControlCenter.h"

#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using test::RecordingCenter;

// Turns a yyyymmdd integer into a QDate; for example, 19970303 gives 1997-03-03.
QDate QDateOf(int32_t d) {
    return QDate(d / 10000, d / 100 % 100, d % 100);
}

// Converts the UTF-8 literals of this source for comparison with widget texts.
QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Builds a generated market and a data center for the three decline and trend windows. No formula
// store is needed here.
class ScreeningWindows : public testing::Test {
protected:
    ScreeningWindows() {
        market = test::WriteScreenMarket(dir.Path(), 80, 420);
        dir.Write("data/sys/config.xml", "<Config/>");
        config = std::make_unique<TConfig>(dir.File("data/sys/config.xml"), dir.File("secret.key"));
        center = std::make_unique<TDataCenter>(*config, dir.Path().string());
        // Each window created by Make is a local of its test, so it is destroyed before this
        // fixture's destructor restores the previous link.
        previous = ControlCenterLink();
        SetControlCenterLink(&link);
    }
    ~ScreeningWindows() override { SetControlCenterLink(previous); }

    // All three window types expose OnMessage, OnMakeGroup, SetAnalysisDate and show. Each is set
    // to the last calendar date and returned to the test, which owns it.
    template <typename Window> std::unique_ptr<Window> Make() {
        auto window = std::make_unique<Window>(nullptr, center.get());
        window->OnMessage = [this](const QString& text) { messages.push_back(text); };
        window->OnMakeGroup = [this](const std::string& name, const std::vector<int32_t>& codes) {
            groups.emplace_back(name, codes);
        };
        window->SetAnalysisDate(market.Calendar.back());
        window->show();
        return window;
    }

    // Starts the window's scan and pumps events until it ends. An assertion failure here returns
    // only from this helper.
    template <typename Window> void Scan(Window& window) {
        window.btnStartSelect->click();
        ASSERT_TRUE(test::PumpUntil([&] { return !window.Scanning(); }));
    }

    // Clicks the centre of the row on the viewport, so the list's own mouse handling runs rather
    // than a direct setCurrentRow.
    static void ClickRow(TScreenListBox* list, int row) {
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Shanghai and Shenzhen counts of a list's items, as the labels must read them.
    static std::pair<QString, QString> Counts(const TScreenListBox* list) {
        int sh = 0, sz = 0;
        // An item's code is below kShenzhenOffset for Shanghai and counts toward sh; every other
        // code counts toward sz.
        for (const std::string& item : list->Items())
            ++(TScreenItems::CodeOfItem(item, TScreenItems::kDeclineShenzhenBelow) < kShenzhenOffset ? sh : sz);
        // For example, 3 Shanghai and 5 Shenzhen items give "上海: [3]" and "深圳: [5]".
        return {Utf8("上海: [") + QString::number(sh) + Utf8("]"), Utf8("深圳: [") + QString::number(sz) + Utf8("]")};
    }

    // The indexes are calendar positions. The start is set before the end.
    void SetPeriod(TfrmDecline& window, std::size_t from, std::size_t to) {
        window.edtStartDate->setDate(QDateOf(market.Calendar[from]));
        window.edtEndDate->setDate(QDateOf(market.Calendar[to]));
    }

    test::TempDir dir;
    test::TGeneratedMarket market;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TDataCenter> center;
    RecordingCenter link;
    IControlCenter* previous = nullptr;
    std::vector<QString> messages;
    std::vector<std::pair<std::string, std::vector<int32_t>>> groups;
};

// All three windows are open at once, each set to the last calendar date.
TEST_F(ScreeningWindows, FormsAndDatesAfterLogin) {
    auto fall = Make<TfrmFall>();
    auto weak = Make<TfrmWeak>();
    auto longTerm = Make<TfrmLong>();
    EXPECT_EQ(fall->windowTitle(), Utf8("超跌反弹选股"));
    EXPECT_EQ(weak->windowTitle(), Utf8("弱势选股"));
    EXPECT_EQ(longTerm->windowTitle(), Utf8("强势选股器"));
    // The decline window stays on top.
    EXPECT_TRUE(fall->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(fall->btnStartSelect->text(), Utf8("开始"));
    EXPECT_EQ(weak->btnManage2->text(), Utf8("存为板块"));
    EXPECT_EQ(fall->lblTotal_Sh->text(), Utf8("上海: [0]"));
    EXPECT_TRUE(fall->lblNotes->text().startsWith(Utf8("说明:\n1.起始日期为本轮行情从最高点开始下跌的第一天。")));
    EXPECT_TRUE(fall->lblNotes->text().contains(Utf8("当中下载完整数据。\n4.")));
    EXPECT_TRUE(weak->lblNotes->text().contains(Utf8("当中下载完整数据\n4.")));
    EXPECT_TRUE(longTerm->lblNotes->text().startsWith(Utf8("说明:\n1.该选股器不适用于大盘熊市或跌势")));
    EXPECT_TRUE(longTerm->RadioButton1->isChecked());
    EXPECT_FALSE(weak->barProgress->isVisible());

    const int32_t last = market.Calendar.back();
    EXPECT_EQ(fall->edtEndDate->date(), QDateOf(last));
    EXPECT_EQ(fall->edtEndDate->maximumDate(), QDateOf(last));
    // The default start is 22 days before the end, and the start can be at most one day before the
    // last date.
    EXPECT_EQ(fall->edtStartDate->date(), QDateOf(last).addDays(-22));
    EXPECT_EQ(fall->edtStartDate->maximumDate(), QDateOf(last).addDays(-1));
    EXPECT_EQ(longTerm->edtDate->date(), QDateOf(last));
    EXPECT_EQ(longTerm->edtDate->minimumDate(), QDate(1997, 1, 1));

    // An end before the start pulls the other date along.
    fall->edtStartDate->setDate(QDateOf(last).addDays(-3));
    // Moving the end to last−5 while the start is last−3 pulls the start to last−6, one day before
    // the new end.
    fall->edtEndDate->setDate(QDateOf(last).addDays(-5));
    EXPECT_EQ(fall->edtStartDate->date(), QDateOf(last).addDays(-6));
    // Month mode shows the date as yyyy-MM. The two radio buttons exclude each other.
    longTerm->RadioButton2->click();
    EXPECT_FALSE(longTerm->RadioButton1->isChecked());
    EXPECT_EQ(longTerm->edtDate->displayFormat(), QStringLiteral("yyyy-MM"));
    longTerm->RadioButton1->click();
    EXPECT_FALSE(longTerm->RadioButton2->isChecked());
    EXPECT_EQ(longTerm->edtDate->displayFormat(), QStringLiteral("yyyy-MM-dd"));
}

TEST_F(ScreeningWindows, WeakResultsOpenTheChartWithTheEndDateMarked) {
    auto weak = Make<TfrmWeak>();
    // FallFrom to FallTo is the generated market's falling stretch, where both lists are expected
    // to be non-empty.
    SetPeriod(*weak, market.FallFrom, market.FallTo);
    Scan(*weak);
    EXPECT_EQ(weak->btnStartSelect->text(), Utf8("开始"));
    EXPECT_FALSE(weak->barProgress->isVisible());
    EXPECT_TRUE(weak->pnlNumbers->isVisible());

    // The lists hold what the scan finds, in scan order.
    const TScreenMarket screenMarket = TScreenMarket::FromDataCenter(*center);
    // The index change X over the same period is passed to the decline scan, as the window is
    // expected to do.
    const int32_t start = market.Calendar[market.FallFrom], end = market.Calendar[market.FallTo];
    const float x = TScreenRules::IndexChange(screenMarket.Index, start, end).X;
    std::vector<std::string> strong, potential;
    // Strong hits fill the first list, and every other hit fills the second, each in scan order.
    for (const TScreenHit& hit : TScreenScan(screenMarket).Decline(start, end, x, true).Hits) {
        const TScreenStock& s = screenMarket.Stocks[static_cast<std::size_t>(hit.Row)];
        (hit.List == TScreenList::Strong ? strong : potential).push_back(TScreenItems::DeclineItem(s.Name, s.Code));
    }
    ASSERT_FALSE(strong.empty());
    ASSERT_FALSE(potential.empty());
    EXPECT_EQ(weak->lbxResult->Items(), strong);
    EXPECT_EQ(weak->lbxResult2->Items(), potential);
    // The count labels must agree with the Shanghai and Shenzhen split of each list's items.
    EXPECT_EQ(std::make_pair(weak->lblTotal_Sh->text(), weak->lblTotal_Sz->text()), Counts(weak->lbxResult));
    EXPECT_EQ(std::make_pair(weak->lblTotal2_Sh->text(), weak->lblTotal2_Sz->text()), Counts(weak->lbxResult2));

    // Selects a row in the first list before clicking the second, to check that clicking one list
    // clears the other's selection.
    weak->lbxResult->setCurrentRow(0);
    ClickRow(weak->lbxResult2, 0);
    // The clicked item's code is read back from its text with the same Shenzhen threshold.
    const int32_t code = TScreenItems::CodeOfItem(potential[0], TScreenItems::kDeclineShenzhenBelow);
    // The mark is the period's end date, not a date of the stock.
    EXPECT_EQ(link.calls, (std::vector<std::string>{"chart " + std::to_string(code), "mark " + std::to_string(end)}));
    EXPECT_TRUE(weak->lbxResult->selectedItems().isEmpty());

    // The potential list is saved as "弱势~潜力~" plus the end date, with codes in list order.
    weak->btnManage2->click();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].first, "弱势~潜力~" + std::to_string(end));
    EXPECT_EQ(groups[0].second, TScreenItems::CodesOfList(potential, TScreenItems::kDeclineShenzhenBelow));
}

TEST_F(ScreeningWindows, PeriodsThatDidNotFallShowAnExplanationThatOpensNothing) {
    auto fall = Make<TfrmFall>();
    auto weak = Make<TfrmWeak>();
    // The first pair of bars where the index rose and the first pair where it fell give the two
    // one-day periods.
    const THistoryData& index = TScreenMarket::FromDataCenter(*center).Index;
    std::size_t rose = 0, flat = 0;
    // The search starts at 1 so that 0 can mean "not found". It stops once both bars are known.
    for (std::size_t i = 1; i < index.Count() && (rose == 0 || flat == 0); ++i) {
        if (index.Close[i] > index.Close[i - 1] && rose == 0) rose = i;
        if (index.Close[i] < index.Close[i - 1] && flat == 0) flat = i;
    }
    ASSERT_GT(rose, 0u);
    ASSERT_GT(flat, 0u);
    // Over a one-day rise, both weak lists hold the same three-line explanation, drawn in red.
    SetPeriod(*weak, rose - 1, rose);
    Scan(*weak);
    const std::vector<std::string> roseText{"说明：", "区间选择错误，请重新输", "入下跌的时间区间."};
    EXPECT_EQ(weak->lbxResult->Items(), roseText);
    EXPECT_EQ(weak->lbxResult2->Items(), roseText);
    EXPECT_EQ(weak->lbxResult->palette().color(QPalette::Text), QColor(Qt::red));
    // The fall window over the first down day finds no matches and shows its own explanation, with
    // the counts left at zero.
    SetPeriod(*fall, flat - 1, flat);
    Scan(*fall);
    EXPECT_EQ(fall->lbxResult->Items(), (std::vector<std::string>{"说明：", "无符合条件的的股票"}));
    EXPECT_EQ(fall->lblTotal_Sh->text(), Utf8("上海: [0]"));

    // Clicking explanation rows and pressing every save button must open nothing and save no
    // group.
    ClickRow(fall->lbxResult, 1);
    ClickRow(weak->lbxResult2, 0);
    fall->btnManage->click();
    weak->btnManage->click();
    weak->btnManage2->click();
    EXPECT_TRUE(link.calls.empty());
    EXPECT_TRUE(groups.empty());
}

TEST_F(ScreeningWindows, FallWindowMovesWeekendsAndReportsAnIncompleteIndex) {
    auto fall = Make<TfrmFall>();
    // The Friday at or before the end of the fall, and the Sunday after it.
    std::size_t friday = market.FallTo;
    while (TScreenRules::WeekdayOf(market.Calendar[friday]) != 6) --friday;
    // Starts ten bars before the fall, with the end set to the Friday the loop found walking back
    // from FallTo.
    SetPeriod(*fall, market.FallFrom - 10, friday);
    // Moves the end two days past the Friday. The scan is expected to move it back.
    fall->edtEndDate->setDate(QDateOf(market.Calendar[friday]).addDays(2));
    Scan(*fall);
    EXPECT_EQ(fall->edtEndDate->date(), QDateOf(market.Calendar[friday]));
    EXPECT_TRUE(messages.empty());
    // The list is not empty, but it may hold an explanation; a group is saved only when real items
    // are listed.
    ASSERT_GT(fall->lbxResult->count(), 0);
    if (!fall->lbxResult->ShowsExplanation()) {
        fall->btnManage->click();
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].first, "超跌~" + std::to_string(market.Calendar[friday]));
    }

    // Kept to show that the failed start below leaves the list as it was.
    const std::vector<std::string> before = fall->lbxResult->Items();
    // A start before the index history makes the window report an incomplete index instead of
    // scanning.
    fall->edtStartDate->setDate(QDate(2000, 1, 4));
    Scan(*fall);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Utf8("指数数据不完整！"));
    EXPECT_EQ(fall->lbxResult->Items(), before); // nothing started
}

TEST_F(ScreeningWindows, LongWindowListsDatesAndOpensTheMarkedDate) {
    auto longTerm = Make<TfrmLong>();
    const TScreenMarket screenMarket = TScreenMarket::FromDataCenter(*center);
    const TScreenScan scan(screenMarket);
    // The month with the most hits in the history.
    int32_t best = 0;
    // Samples every twentieth calendar date from 260 and keeps the date whose month has the most
    // hits.
    std::size_t bestCount = 0;
    for (std::size_t i = 260; i < market.Calendar.size(); i += 20) {
        const std::size_t n = scan.Long(TScreenRules::LongDates(market.Calendar[i], true)).Hits.size();
        if (n > bestCount) {
            bestCount = n;
            best = market.Calendar[i];
        }
    }
    ASSERT_GT(bestCount, 0u);
    // Month mode. The window scans the month of best, as LongDates(best, true) does here.
    longTerm->RadioButton2->click();
    longTerm->edtDate->setDate(QDateOf(best));
    Scan(*longTerm);
    std::vector<std::string> expected;
    for (const TScreenHit& hit : scan.Long(TScreenRules::LongDates(best, true)).Hits) {
        const TScreenStock& s = screenMarket.Stocks[static_cast<std::size_t>(hit.Row)];
        // Each item carries the hit date, which the click below reads back as the mark.
        expected.push_back(TScreenItems::LongItem(s.Name, s.Code, s.Kind, hit.Date));
    }
    EXPECT_EQ(longTerm->lbxResult->Items(), expected);

    ClickRow(longTerm->lbxResult, 0);
    // Long items use their own Shenzhen threshold.
    const int32_t code = TScreenItems::CodeOfItem(expected[0], TScreenItems::kLongShenzhenBelow);
    EXPECT_EQ(link.calls, (std::vector<std::string>{"chart " + std::to_string(code),
                                                    "mark " + std::to_string(TScreenItems::DateOfLongItem(expected[0]))}));
    // The group is named "长线~" plus the chosen date.
    longTerm->btnManage->click();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].first, "长线~" + std::to_string(best));

    // A month before the history: the month's explanation.
    longTerm->edtDate->setDate(QDate(1997, 3, 3));
    // A month before the history gives the month's explanation. Switching to day mode and scanning
    // again gives the day's.
    Scan(*longTerm);
    EXPECT_EQ(longTerm->lbxResult->Items(), (std::vector<std::string>{"说明：", "本月系统无推荐股票."}));
    longTerm->RadioButton1->click();
    Scan(*longTerm);
    EXPECT_EQ(longTerm->lbxResult->Items(), (std::vector<std::string>{"说明：", "本日系统无推荐股票."}));
}

TEST_F(ScreeningWindows, StopEndsTheScanWithItsCountsShown) {
    auto longTerm = Make<TfrmLong>();
    longTerm->RadioButton2->click();
    // Month mode makes a longer scan, so a stop click can still catch it running.
    longTerm->btnStartSelect->click();
    // While scanning, the date, mode and save controls are disabled.
    EXPECT_EQ(longTerm->btnStartSelect->text(), Utf8("停止"));
    EXPECT_FALSE(longTerm->edtDate->isEnabled());
    EXPECT_FALSE(longTerm->RadioButton1->isEnabled());
    EXPECT_FALSE(longTerm->btnManage->isEnabled());
    // The stop click sets StopRequested and at once relabels the button and re-enables the date,
    // before the scan has ended.
    longTerm->btnStartSelect->click();
    EXPECT_TRUE(longTerm->StopRequested);
    EXPECT_EQ(longTerm->btnStartSelect->text(), Utf8("开始选股"));
    EXPECT_TRUE(longTerm->edtDate->isEnabled());
    // Only when the scan has really ended does the button read 开始 and the count panel show.
    ASSERT_TRUE(test::PumpUntil([&] { return !longTerm->Scanning(); }));
    EXPECT_EQ(longTerm->btnStartSelect->text(), Utf8("开始"));
    EXPECT_TRUE(longTerm->pnlNumbers->isVisible());
    // The counts are checked only against real items, since an explanation carries no codes.
    if (!longTerm->lbxResult->ShowsExplanation()) {
        EXPECT_EQ(std::make_pair(longTerm->lblTotal_Sh->text(), longTerm->lblTotal_Sz->text()),
                  Counts(longTerm->lbxResult));
    }
}

} // namespace
} // namespace sorvik
