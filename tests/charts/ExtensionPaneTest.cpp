#include "HistoryFixture.h"

#include "analysis/TechExtension.h"
#include "formula/FormulaLibrary.h"
#include "support/Pictures.h"

namespace sorvik::charttest {
namespace {

// Extension indicators for the pane: "MYMACD" gives the built-in MACD's lines for the record's values
// (DIF and DEA as lines, MACD as colour sticks, each from where the built-in one begins); "VOLX" gives the
// volumes as volume sticks from bar 30 and a hundred times the closes as a line in the hinted colour from
// bar 10.
class PaneExtension : public ITechExtension {
public:
    static constexpr int32_t kHint = 0x0000ff;

    bool Knows(const std::string& name) const override { return name == "MYMACD" || name == "VOLX"; }
    void Calc(const std::string& name, const THistoryData& data, const TTechParamData& record,
              TTechValue& result, std::vector<std::size_t>& starts) override {
        if (name == "VOLX") {
            result = {data.Volume, data.Close};
            for (float& c : result[1]) c *= 100;
            std::fill(result[0].begin(), result[0].begin() + 30, 0.0f);
            std::fill(result[1].begin(), result[1].begin() + 10, 0.0f);
            starts = {30, 10};
            return;
        }
        TTechParamData macd = record;
        macd.Name = "MACD";
        TTechParam values(TTechParamSet{macd});
        TStaticTechCalcEngine engine;
        engine.SetParams(&values);
        engine.SetData(data);
        engine.CalcByName("MACD", result);
        const auto p = [&](std::size_t i) { return static_cast<std::size_t>(record.ParamSet[i].Value); };
        const std::size_t longer = std::max(p(0), p(1));
        starts = {longer, longer + p(2), longer + p(2)};
    }
    std::vector<TTechLineStyle> Styles(const std::string& name) const override {
        if (name == "VOLX") return {{TTechLineKind::VolStick, -1}, {TTechLineKind::Line, kHint}};
        if (name == "MYMACD") return {{}, {}, {TTechLineKind::ColorStick, -1}};
        return {};
    }
};

class ExtensionPaneTest : public HistoryGraphTest {
protected:
    ExtensionPaneTest() {
        store_->SetExtension(&extension_);
        TTechParamData mine = store_->GetParam("MACD");
        mine.Name = "MYMACD";
        store_->PutExtra(mine, mine);
        TTechParamData volx;
        volx.Name = "VOLX";
        volx.FullName = "量";
        volx.LabelSet = {{"VOL", ""}, {"C", ""}};
        store_->PutExtra(volx, volx);
    }

    PaneExtension extension_;
};

TEST_F(ExtensionPaneTest, AnExtensionsMacdLinesAndSticksLookLikeTheBuiltInOnes) {
    source_.stocks[600000] = Stock(Wave(300));
    auto graph = MakeGraph();
    Paint(*graph);
    const QImage builtIn = image_.copy();
    const TKLineGeometry& v = graph->View;
    const QRect pane(v.PaneLeft, v.Tech.Top, v.PaneRight - v.PaneLeft, v.Tech.Bottom - v.Tech.Top);
    ASSERT_GT(test::CountColor(builtIn, Slot(RiseColor), pane), 0);
    ASSERT_GT(test::CountColor(builtIn, Slot(FallColor), pane), 0);

    graph->SetIndicator("MYMACD");
    Paint(*graph);
    EXPECT_EQ(graph->KLine.IndicatorStarts(), (std::vector<std::size_t>{26, 35, 35}));
    EXPECT_TRUE(image_ == builtIn) << "the same values draw the same picture, title and legends included";
}

TEST_F(ExtensionPaneTest, ParameterValuesOfTheRecordChangeTheDrawnLines) {
    source_.stocks[600000] = Stock(Wave(300));
    auto graph = MakeGraph();
    graph->SetIndicator("MYMACD");
    Paint(*graph);
    const QImage before = image_.copy();
    TTechParamData mine = store_->GetParam("MYMACD");
    mine.ParamSet[0].Value = 5;
    store_->SetParam("MYMACD", mine);
    graph->ParamChanged("MYMACD");
    Paint(*graph);
    EXPECT_FALSE(image_ == before);

    // The built-in MACD with the same values draws the same lines.
    TTechParamData macd = store_->GetParam("MACD");
    macd.ParamSet[0].Value = 5;
    store_->SetParam("MACD", macd);
    const QImage changed = image_.copy();
    graph->SetIndicator("MACD");
    Paint(*graph);
    EXPECT_TRUE(image_ == changed);
}

TEST_F(ExtensionPaneTest, VolumeSticksAndHintedLinesFromWhereEachLineBegins) {
    source_.stocks[600000] = Stock(Wave(60));
    auto graph = MakeGraph();
    graph->SetIndicator("VOLX");
    Paint(*graph);
    const TKLineGeometry& v = graph->View;
    ASSERT_EQ(v.FirstVisible, 0);
    ASSERT_EQ(v.LastVisible, 59);
    const QRect pane(v.PaneLeft, v.Tech.Top + 1, v.PaneRight - v.PaneLeft, v.Tech.Bottom - v.Tech.Top - 1);
    const int half = v.BarWidth / 2;
    auto column = [&](int64_t i) { return QRect(v.BarX(i) - half, pane.top(), 2 * half + 1, pane.height()); };
    // Nothing of the sticks before their start; from it on, each bar in its rising or falling colour.
    for (int64_t i = v.FirstVisible; i < 30; ++i) {
        EXPECT_EQ(test::CountColor(image_, Slot(CandleUp), column(i)), 0) << i;
        EXPECT_EQ(test::CountColor(image_, Slot(CandleDown), column(i)), 0) << i;
    }
    for (int64_t i = 30; i <= 59; ++i) {
        const QRgb expected = Slot(graph->BarRising(i) ? CandleUp : CandleDown);
        const int y = v.TechY(graph->KLine.Shown.Volume[static_cast<std::size_t>(i)]);
        EXPECT_EQ(At(v.BarX(i) - half, std::max(y, v.Tech.Top) + 1), expected) << i;
    }
    // The closes in the hinted colour, none in the pane's first line colour, nothing before bar 10.
    const QColor hint = QColor::fromRgb(PaneExtension::kHint);
    EXPECT_GT(test::CountColor(image_, hint, pane), 0);
    EXPECT_EQ(test::CountColor(image_, Slot(TechCurve1), pane), 0);
    EXPECT_EQ(test::CountColor(image_, hint,
                               QRect(pane.left(), pane.top(), v.BarX(9) - pane.left(), pane.height())),
              0);
    // The value axis from the lines' values where they begin: the top volume down to the lowest close line.
    float top = 0, bottom = 1e9f;
    for (std::size_t i = 10; i < 60; ++i) {
        if (i >= 30) top = std::max(top, graph->KLine.Shown.Volume[i]);
        bottom = std::min(bottom, graph->KLine.Shown.Close[i] * 100);
    }
    EXPECT_FLOAT_EQ(graph->KLine.TechMax, top);
    EXPECT_FLOAT_EQ(graph->KLine.TechMin, bottom);
}

// A formula through the library: its line where the value is, its sticks red above and green below zero,
// nothing of either before the line's first value.
class FormulaPaneTest : public HistoryGraphTest {};

TEST_F(FormulaPaneTest, AFormulasLineAndSticksAreDrawnFromItsValues) {
    TFormulaLibrary library(*store_);
    std::vector<TFormulaProblem> problems;
    library.Load({{"OSCF", "", "INPUT:N(20,2,99);\nM:MA(C,N);\nD:(C-M)*4,COLORSTICK;\n"}}, problems);
    ASSERT_TRUE(problems.empty());
    source_.stocks[600000] = Stock(Wave(60));
    auto graph = MakeGraph();
    graph->SetIndicator("OSCF");
    Paint(*graph);
    const TKLineGeometry& v = graph->View;
    ASSERT_EQ(v.FirstVisible, 0);
    ASSERT_EQ(graph->KLine.IndicatorStarts(), (std::vector<std::size_t>{19, 19}));
    const TTechValue& lines = *graph->KLine.IndicatorLines();
    const int y0 = v.TechY(0);
    int up = 0, down = 0;
    for (int64_t i = 0; i < 60; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const int x = v.BarX(i);
        const QRect column(x, v.Tech.Top + 1, 1, v.Tech.Bottom - v.Tech.Top - 1);
        if (i < 19) {
            EXPECT_EQ(test::CountColor(image_, Slot(RiseColor), column), 0) << i;
            EXPECT_EQ(test::CountColor(image_, Slot(TechCurve1), column), 0) << i;
            continue;
        }
        EXPECT_TRUE(AnyPixel(QRect(x, v.TechY(lines[0][k]) - 1, 1, 3), Slot(TechCurve1))) << i;
        const float d = lines[1][k];
        const int mid = (y0 + v.TechY(d)) / 2;
        if (std::abs(v.TechY(d) - y0) < 3 || std::abs(v.TechY(lines[0][k]) - mid) < 2) continue;
        EXPECT_EQ(image_.pixel(x, mid), Slot(d > 0 ? RiseColor : FallColor)) << i;
        ++(d > 0 ? up : down);
    }
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
}

} // namespace
} // namespace sorvik::charttest
