/*
 * Exercises the extension hook that lets indicators outside the built-in set join the parameter
 * store and the calculation engine. `ScaleExtension` stands in as a fake extension that answers
 * for "EXT". The tests use it to check three things: how `PutExtra` and `RemoveExtra` change the
 * indicator list, how saved extra records are held aside after a reload until they are registered
 * again, and how `TStaticTechCalcEngine` and `TBaseTech` hand unknown names to the store's
 * extension and keep the line starts it reports. Each test sets the extension on the store and
 * clears it again before the local extension goes out of scope.
 */
#include "analysis/TechExtension.h"
#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace sorvik {
namespace {

// An extension indicator "EXT": one line, close times the first parameter, starting at bar 2 (bars
// before hold 0), and it records the record it was handed.
class ScaleExtension : public ITechExtension {
public:
    // Only the exact name "EXT" is claimed, so any other name falls through to the built-ins or to
    // nothing.
    bool Knows(const std::string& name) const override { return name == "EXT"; }
    void Calc(const std::string&, const THistoryData& data, const TTechParamData& record, TTechValue& result,
              std::vector<std::size_t>& starts) override {
        // The record is kept so a test can check which record the engine passed: the user one, not
        // the defaults.
        seen = record;
        // An empty parameter list falls back to a factor of 1 rather than reading past the record.
        const float factor = record.ParamSet.empty() ? 1.0f : static_cast<float>(record.ParamSet[0].Value);
        // `assign` replaces whatever the caller passed with exactly one line of `Count()` zeros,
        // so bars 0 and 1 stay 0.
        result.assign(1, PFloatArray(data.Count(), 0.0f));
        for (std::size_t i = 2; i < data.Count(); ++i) result[0][i] = data.Close[i] * factor;
        // Reporting a start of 2 marks bars 0 and 1 as warm-up, which `TBaseTech::ScanRange` then
        // leaves out.
        starts = {2};
    }
    // Gives one default style for "EXT" and none for any other name, matching the one line `Calc`
    // produces.
    std::vector<TTechLineStyle> Styles(const std::string& name) const override {
        return Knows(name) ? std::vector<TTechLineStyle>{{}} : std::vector<TTechLineStyle>{};
    }
    TTechParamData seen;
};

// Builds a record with one parameter N and one label with an empty Attr. `PutExtra` takes two of
// these, the first as the user's record and the second as the indicator's defaults.
TTechParamData Extra(const std::string& name, int32_t value) {
    TTechParamData record;
    record.Name = name;
    record.FullName = "扩展";
    record.ParamSet = {{"N", value}};
    record.LabelSet = {{"X", ""}};
    return record;
}

// The shipped techparam.xml is copied into a fresh temporary directory, so each test starts from
// the real system records and a new user file.
class TechExtensionTest : public testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("SORVIK_SOURCE_DIR");
        std::filesystem::copy_file(std::string(source ? source : ".") + "/data/sys/techparam.xml",
                                   dir_.File("techparam.xml"));
        store_ = std::make_unique<TTechParam>(dir_.Path().string());
    }

    test::TempDir dir_;
    std::unique_ptr<TTechParam> store_;
};

TEST_F(TechExtensionTest, ExtraRecordsJoinTheIndicatorListButNeverReplaceAShippedOne) {
    const std::size_t before = store_->IndicatorNames().size();
    // A second call with the same name still succeeds and overwrites the first record, so the list
    // grows by one, not two.
    EXPECT_TRUE(store_->PutExtra(Extra("EXT", 3), Extra("EXT", 5)));
    EXPECT_TRUE(store_->PutExtra(Extra("EXT", 4), Extra("EXT", 6))); // replaced, not added twice
    // Names already in the shipped file are refused, whether indicators like MACD or average
    // records like MA1.
    EXPECT_FALSE(store_->PutExtra(Extra("MACD", 1), Extra("MACD", 1)));
    EXPECT_FALSE(store_->PutExtra(Extra("MA1", 1), Extra("MA1", 1)));
    std::vector<std::string> names = store_->IndicatorNames();
    ASSERT_EQ(names.size(), before + 1);
    EXPECT_EQ(names.back(), "EXT");
    EXPECT_EQ(store_->GetParam("EXT").ParamSet.at(0).Value, 4);
    EXPECT_EQ(store_->GetSystemParam("EXT").ParamSet.at(0).Value, 6); // the indicator's own defaults
    EXPECT_EQ(store_->GetParam("MACD").ParamSet.size(), 3u);

    // Shipped records cannot be removed. A second removal of "EXT" fails because it is already
    // gone.
    EXPECT_FALSE(store_->RemoveExtra("MACD"));
    EXPECT_TRUE(store_->RemoveExtra("EXT"));
    EXPECT_FALSE(store_->RemoveExtra("EXT"));
    EXPECT_EQ(store_->IndicatorNames().size(), before);
    // Removing also drops the defaults record, so `GetSystemParam` returns an empty record.
    EXPECT_TRUE(store_->GetSystemParam("EXT").Name.empty());
}

// Two extras are saved. The reloaded store neither lists nor finds either as a parameter, but it
// keeps the saved user record aside, reachable through `FindStored`.
TEST_F(TechExtensionTest, SavedExtraRecordsWaitAsideOnTheNextStartAndAreDroppedUnlessRegistered) {
    store_->PutExtra(Extra("KEEP", 7), Extra("KEEP", 1));
    store_->PutExtra(Extra("GONE", 9), Extra("GONE", 1));
    ASSERT_TRUE(store_->SaveUser());

    TTechParam next(dir_.Path().string());
    const std::vector<std::string> names = next.IndicatorNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "KEEP"), 0);
    EXPECT_EQ(next.FindParam("GONE"), nullptr);
    ASSERT_NE(next.FindStored("KEEP"), nullptr);
    EXPECT_EQ(next.FindStored("KEEP")->ParamSet.at(0).Value, 7);
    // Only extra records are held aside; a shipped name such as MACD is never among them.
    EXPECT_EQ(next.FindStored("MACD"), nullptr);

    // Only KEEP registers again; the next save forgets GONE.
    next.PutExtra(*next.FindStored("KEEP"), Extra("KEEP", 1));
    // After the second save and reload, only the registered KEEP remains stored; GONE was not
    // registered again and is not written.
    ASSERT_TRUE(next.SaveUser());
    TTechParam third(dir_.Path().string());
    EXPECT_NE(third.FindStored("KEEP"), nullptr);
    EXPECT_EQ(third.FindStored("GONE"), nullptr);
}

TEST_F(TechExtensionTest, EngineAsksTheStoresExtensionForNamesItDoesNotKnow) {
    TStaticTechCalcEngine engine;
    engine.SetParams(store_.get());
    THistoryData data;
    data.Resize(5);
    data.Close = {1, 2, 3, 4, 5};
    engine.SetData(data);

    // The result is preset to 42 so a call that leaves it untouched can be detected.
    TTechValue result{{42.0f}};
    engine.CalcByName("EXT", result); // no extension yet: left alone
    EXPECT_FALSE(engine.Knows("EXT"));
    EXPECT_EQ(result, (TTechValue{{42.0f}}));

    ScaleExtension extension;
    store_->SetExtension(&extension);
    // The user value is 10 and the default is 1, so `seen` below shows which of the two records
    // the engine handed over.
    store_->PutExtra(Extra("EXT", 10), Extra("EXT", 1));
    EXPECT_TRUE(engine.Knows("EXT"));
    EXPECT_TRUE(engine.Knows("MACD"));
    EXPECT_FALSE(engine.Knows("NONE"));
    engine.CalcByName("EXT", result);
    // Closes 3, 4 and 5 times 10 give 30, 40 and 50, and bars 0 and 1 keep their warm-up zeros.
    EXPECT_EQ(result, (TTechValue{{0, 0, 30, 40, 50}}));
    EXPECT_EQ(engine.LineStarts(), (std::vector<std::size_t>{2}));
    EXPECT_EQ(extension.seen.ParamSet.at(0).Value, 10);

    // A built-in after the extension leaves no starts behind.
    engine.CalcByName("OBV", result);
    EXPECT_TRUE(engine.LineStarts().empty());
    // Cleared because `extension` is a local that is destroyed before the fixture's store.
    store_->SetExtension(nullptr);
}

TEST_F(TechExtensionTest, AnIndicatorsRangeStartsWhereItsLinesBegin) {
    ScaleExtension extension;
    store_->SetExtension(&extension);
    // A factor of -1 turns closes 3, 4 and 5 into -3, -4 and -5 from bar 2 on.
    store_->PutExtra(Extra("EXT", -1), Extra("EXT", 1));
    auto engine = std::make_shared<TStaticTechCalcEngine>();
    engine->SetParams(store_.get());
    TBaseTech tech;
    tech.SetEngine(engine);
    tech.SetName("EXT");
    THistoryData data;
    data.Resize(5);
    data.Close = {1, 2, 3, 4, 5};
    tech.Recalc(data);
    EXPECT_EQ(tech.Starts, (std::vector<std::size_t>{2}));
    // The warm-up zeros would make 0 the maximum; the skip of 0 given is not used for a known start.
    tech.ScanRange(0, 4, 0);
    // With the start at 2, the range covers only -3..-5. The zeros in bars 0 and 1 would otherwise
    // have made 0 the maximum.
    EXPECT_EQ(tech.Max, -3.0f);
    EXPECT_EQ(tech.Min, -5.0f);

    // An unknown name clears the starts as well as the lines, so a stale start cannot shape the
    // next scan.
    tech.SetName("UNKNOWN");
    tech.Recalc(data);
    EXPECT_TRUE(tech.Lines.empty());
    EXPECT_TRUE(tech.Starts.empty());
    store_->SetExtension(nullptr);
}

} // namespace
} // namespace sorvik
