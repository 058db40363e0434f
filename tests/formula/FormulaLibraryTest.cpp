/*
 * Checks how TFormulaLibrary turns formula records into indicator records inside a TTechParam
 * store that starts from a copy of the shipped techparam.xml. Each test builds the library over
 * the fixture's store, loads records through Load, and then inspects the store: its listed names,
 * the parameter and label sets, the extension pointer, and what remains after a reload or after a
 * restart that follows SaveUser. When the library leaves its scope, its records leave the store
 * and the extension is cleared. The last test runs one formula through TStaticTechCalcEngine and
 * directly through the library's compiled formula, and the two results must agree.
 */
#include "formula/FormulaLibrary.h"

#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace sorvik {
namespace {

// Two INPUT parameters, each with a default, a minimum and a maximum, and two output lines. B
// carries COLORSTICK, so its style differs from A's plain line. S defaults to 5, so in the engine
// test A's first value is at bar 4.
const TFormulaRecord kTwoAverages{
    "TWOMA", "双均线", "INPUT:S(5,1,50),LONG(10,2,100);\nA:MA(C,S);\nB:MA(C,LONG)-MA(C,S),COLORSTICK;\n"};
// The title is empty, so the store uses the name as the full name. There is no INPUT line, so the
// record has no parameters.
const TFormulaRecord kVolume{"VOLUP", "", "V5:MA(V,5);\n"};

// Searches the name list a user is shown, which is a separate check from the FindParam and
// GetParam lookups used below.
bool Listed(const TTechParam& store, const std::string& name) {
    const std::vector<std::string> names = store.IndicatorNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Closes step through 11 levels 0.25 apart, because i*7 mod 11 visits every residue; for example,
// i=1 gives 10+7*0.25=11.75. Open, high and low sit at fixed offsets from the close, volume cycles
// over 5 levels, and amount is volume times close.
THistoryData Bars(std::size_t n) {
    THistoryData d;
    d.Resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        d.Dates[i] = 20240102 + static_cast<uint32_t>(i);
        d.Close[i] = 10.0f + static_cast<float>((i * 7) % 11) * 0.25f;
        d.Open[i] = d.Close[i] - 0.1f;
        d.High[i] = d.Close[i] + 0.3f;
        d.Low[i] = d.Close[i] - 0.4f;
        d.Volume[i] = 1000.0f + static_cast<float>(i % 5) * 100;
        d.Amount[i] = d.Volume[i] * d.Close[i];
    }
    return d;
}

class FormulaLibraryTest : public testing::Test {
protected:
    // Copies the shipped techparam.xml into a fresh temp folder, so built-in records such as MACD
    // exist and saves never touch the source tree. When SORVIK_SOURCE_DIR is unset, the current
    // directory stands in as the source root.
    void SetUp() override {
        const char* source = std::getenv("SORVIK_SOURCE_DIR");
        std::filesystem::copy_file(std::string(source ? source : ".") + "/data/sys/techparam.xml",
                                   dir_.File("techparam.xml"));
        store_ = std::make_unique<TTechParam>(dir_.Path().string());
    }

    // Hands back the problem list from the out-parameter form of Load. An empty result means every
    // record was accepted.
    std::vector<TFormulaProblem> Load(TFormulaLibrary& library, const std::vector<TFormulaRecord>& records) {
        std::vector<TFormulaProblem> problems;
        library.Load(records, problems);
        return problems;
    }

    // Declared before store_ so it is destroyed after store_.
    test::TempDir dir_;
    std::unique_ptr<TTechParam> store_;
};

// Loading installs the library as the store's extension and adds one record per formula. INPUT
// parameters become ParamSet entries holding their defaults, outputs become LabelSet entries, and
// Styles maps COLORSTICK to ColorStick and a line with no hint to Line.
TEST_F(FormulaLibraryTest, EachFormulaBecomesAnIndicatorRecord) {
    TFormulaLibrary library(*store_);
    EXPECT_TRUE(Load(library, {kTwoAverages, kVolume}).empty());
    EXPECT_EQ(store_->Extension(), &library);
    EXPECT_TRUE(Listed(*store_, "TWOMA"));
    EXPECT_TRUE(Listed(*store_, "VOLUP"));
    const TTechParamData record = store_->GetParam("TWOMA");
    EXPECT_EQ(record.FullName, "双均线");
    ASSERT_EQ(record.ParamSet.size(), 2u);
    EXPECT_EQ(record.ParamSet[0].Title, "S");
    EXPECT_EQ(record.ParamSet[0].Value, 5);
    EXPECT_EQ(record.ParamSet[1].Title, "LONG");
    EXPECT_EQ(record.ParamSet[1].Value, 10);
    ASSERT_EQ(record.LabelSet.size(), 2u);
    EXPECT_EQ(record.LabelSet[0].Text, "A");
    EXPECT_EQ(record.LabelSet[1].Text, "B");
    // The system copy of the record also holds the formula's defaults.
    EXPECT_EQ(store_->GetSystemParam("TWOMA").ParamSet.at(1).Value, 10);
    EXPECT_EQ(store_->GetParam("VOLUP").FullName, "VOLUP") << "no title: the name stands for it";
    const std::vector<TTechLineStyle> styles = library.Styles("TWOMA");
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0].Kind, TTechLineKind::Line);
    EXPECT_EQ(styles[1].Kind, TTechLineKind::ColorStick);
    // Styles answers only for the library's own formulas, so the built-in MACD gets an empty list.
    EXPECT_TRUE(library.Styles("MACD").empty());
}

TEST_F(FormulaLibraryTest, RecordsThatCannotBeIndicatorsAreRefusedWithAReason) {
    struct Case {
        TFormulaRecord record;
        bool placed; // the fault has a line and column in the text
    } cases[] = {
        {{"MACD", "", "A:C;"}, false},
        {{"MA1", "", "A:C;"}, false},
        {{"VMA", "", "A:C;"}, false},
        {{"bad", "", "A:C;"}, false},
        {{"1ST", "", "A:C;"}, false},
        {{"", "", "A:C;"}, false},
        {{"BROKEN", "", "A:C;\nB:MA(C,;"}, true},
    };
    TFormulaLibrary library(*store_);
    std::vector<TFormulaRecord> records{kVolume};
    for (const Case& c : cases) records.push_back(c.record);
    // Taken before the load, so the test can show that a name clash leaves the built-in MACD
    // record as it was.
    const std::size_t macdParams = store_->GetParam("MACD").ParamSet.size();
    const std::vector<TFormulaProblem> problems = Load(library, records);
    // kVolume is valid and adds no problem, so the problems line up one to one, in order, with the
    // cases.
    ASSERT_EQ(problems.size(), std::size(cases));
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(problems[i].Name, c.record.Name);
        EXPECT_FALSE(problems[i].Message.empty()) << c.record.Name;
        EXPECT_EQ(problems[i].Error.Line > 0, c.placed) << c.record.Name;
        EXPECT_FALSE(library.Knows(c.record.Name)) << c.record.Name;
    }
    // The unclosed MA( is on the second line of BROKEN's text.
    EXPECT_EQ(problems.back().Error.Line, 2);
    EXPECT_FALSE(Listed(*store_, "BROKEN"));
    EXPECT_TRUE(Listed(*store_, "VOLUP"));
    EXPECT_EQ(store_->GetParam("MACD").ParamSet.size(), macdParams) << "a clash leaves the built-in record";
}

// A reload with an edited list keeps user values, clamped to the new range. A new parameter takes
// its default, and formulas left out of the list leave both the store and the library.
TEST_F(FormulaLibraryTest, ALoadAgainKeepsTheUsersValuesWithinTheNewRangesAndDropsDeletedFormulas) {
    TFormulaLibrary library(*store_);
    Load(library, {kTwoAverages, kVolume});
    TTechParamData record = store_->GetParam("TWOMA");
    // 40 is above S's new maximum of 30. LONG is dropped by the edit.
    record.ParamSet[0].Value = 40;
    record.ParamSet[1].Value = 90;
    store_->SetParam("TWOMA", record);

    // S's range shrinks to 1..30 and LONG becomes M with default 3. VOLUP is left out of this
    // list.
    const TFormulaRecord edited{"TWOMA", "双均线", "INPUT:S(5,1,30),M(3,1,9);\nA:MA(C,S);\nB:MA(C,M);\n"};
    EXPECT_TRUE(Load(library, {edited}).empty());
    const TTechParamData now = store_->GetParam("TWOMA");
    ASSERT_EQ(now.ParamSet.size(), 2u);
    EXPECT_EQ(now.ParamSet[0].Value, 30) << "kept, clamped to the new maximum";
    EXPECT_EQ(now.ParamSet[1].Title, "M");
    EXPECT_EQ(now.ParamSet[1].Value, 3) << "a new parameter starts at its default";
    EXPECT_FALSE(Listed(*store_, "VOLUP"));
    EXPECT_EQ(store_->FindParam("VOLUP"), nullptr);
    EXPECT_FALSE(library.Knows("VOLUP"));
    EXPECT_TRUE(library.Knows("TWOMA"));
}

// Values saved with SaveUser come back only once a library registers the formula again. Saving
// after a load without VOLUP drops VOLUP's stored values.
TEST_F(FormulaLibraryTest, ARestartKeepsEditedValuesOnlyOfFormulasThatStillExist) {
    {
        TFormulaLibrary library(*store_);
        Load(library, {kTwoAverages, kVolume});
        TTechParamData record = store_->GetParam("TWOMA");
        record.ParamSet[1].Value = 20;
        store_->SetParam("TWOMA", record);
        ASSERT_TRUE(store_->SaveUser());
    }
    EXPECT_EQ(store_->FindParam("TWOMA"), nullptr) << "the library takes its records with it";
    EXPECT_EQ(store_->Extension(), nullptr);

    // A fresh store over the same folder, which now holds the saved user file.
    TTechParam next(dir_.Path().string());
    EXPECT_FALSE(Listed(next, "TWOMA")) << "not before the formula registers";
    TFormulaLibrary library(next);
    Load(library, {kTwoAverages});
    // 20 is the saved value, not the default 10.
    EXPECT_EQ(next.GetParam("TWOMA").ParamSet.at(1).Value, 20);
    EXPECT_FALSE(Listed(next, "VOLUP"));
    ASSERT_TRUE(next.SaveUser());
    // A third store reads the file written by the second SaveUser and finds no stored entry for
    // VOLUP.
    EXPECT_EQ(TTechParam(dir_.Path().string()).FindStored("VOLUP"), nullptr);
}

// For two sets of values, the engine path (record values plus CalcByName) and a direct Run with
// the same values must give equal lines and equal start bars. This shows that the engine reads the
// record's current values at each call.
TEST_F(FormulaLibraryTest, TheEngineComputesAFormulaWithTheRecordsValues) {
    TFormulaLibrary library(*store_);
    Load(library, {kTwoAverages});
    TStaticTechCalcEngine engine;
    engine.SetParams(store_.get());
    const THistoryData data = Bars(40);
    engine.SetData(data);

    // TFormulaBars points into data's arrays rather than holding its own bars.
    auto direct = [&](const std::vector<int32_t>& values, std::vector<TFormulaLine>& lines) {
        TFormulaBars bars{data.Count(),      data.Open.data(),   data.High.data(),  data.Low.data(),
                          data.Close.data(), data.Volume.data(), data.Amount.data()};
        TFormulaWork work;
        library.Find("TWOMA")->Run(bars, values.data(), lines, work);
    };
    // The second pair, 3 and 20, differs from the defaults, so a stale value would show.
    for (const std::vector<int32_t>& values : {std::vector<int32_t>{5, 10}, std::vector<int32_t>{3, 20}}) {
        TTechParamData record = store_->GetParam("TWOMA");
        record.ParamSet[0].Value = values[0];
        record.ParamSet[1].Value = values[1];
        store_->SetParam("TWOMA", record);
        TTechValue result;
        engine.CalcByName("TWOMA", result);
        std::vector<TFormulaLine> lines;
        direct(values, lines);
        ASSERT_EQ(result.size(), 2u);
        ASSERT_EQ(lines.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(result[k], lines[k].Values) << values[0] << "," << values[1] << " line " << k;
            EXPECT_EQ(engine.LineStarts().at(k), lines[k].Begin);
        }
        // MA(C,S) first has a value at bar S-1: bar 4 for S=5 and bar 2 for S=3.
        EXPECT_EQ(engine.LineStarts().at(0), static_cast<std::size_t>(values[0] - 1));
    }
}

} // namespace
} // namespace sorvik
