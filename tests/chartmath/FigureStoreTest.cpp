// The remembered figures' database: every kind's fields survive a reopening, a save replaces a
// security's figures, securities stay apart, and a damaged file is set aside while a new one works.
#include "chartmath/FigureStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvik {
namespace {

// Builds one figure of each kind with distinct non-default values, so a field lost or swapped in
// storage shows up. The second line anchor and the channel's third anchor carry nonzero offsets.
TSecurityFigures Sample() {
    TSecurityFigures s;
    TLineFigure line;
    line.Index1 = 12;
    line.Index2 = 40;
    line.Price1 = 10.25f;
    line.Price2 = 11.5f;
    line.Anchor1 = {20240105, 0};
    line.Anchor2 = {20240320, 3}; // three bars past the newest one
    s.Lines = {line};
    s.Gans = {TGanFigure{line}};
    s.Gans[0].Price2 = 9.75f;
    // Nine values in declaration order. The reopening test reads back StartPrice as the first and
    // Level6852 as the last.
    TGoldFigure gold{12, 8, 11.1f, 10.5f, 9.5f, 5.5f, 1.5f, -5, -15};
    s.Golds = {gold};
    TChannelFigure channel;
    channel.Index1 = 3;
    channel.Index2 = 9;
    channel.Index3 = 5;
    channel.Price1 = 1.5f;
    channel.Price2 = 2.5f;
    channel.Price3 = 1.25f;
    channel.Anchor3 = {20231229, -2};
    // The two channels differ only in Price3, so a load must keep both and their order.
    s.Channels = {channel, channel};
    s.Channels[1].Price3 = 3;
    TTextFigure text;
    text.Index = 7;
    text.Price = 12.125f;
    text.Anchor = {20240110, 0};
    // Quotes, a semicolon, SQL words and non-ASCII characters must all come back unchanged.
    text.Text = "头肩顶 'quoted' ; DROP TABLE Figure";
    s.Texts = {text};
    return s;
}

// Compares indexes, prices, both dates and the second offset; Anchor1's offset is not compared.
void ExpectSame(const TLineFigure& a, const TLineFigure& b) {
    EXPECT_EQ(a.Index1, b.Index1);
    EXPECT_EQ(a.Index2, b.Index2);
    EXPECT_EQ(a.Price1, b.Price1);
    EXPECT_EQ(a.Price2, b.Price2);
    EXPECT_EQ(a.Anchor1.Date, b.Anchor1.Date);
    EXPECT_EQ(a.Anchor2.Date, b.Anchor2.Date);
    EXPECT_EQ(a.Anchor2.Offset, b.Anchor2.Offset);
}

TEST(FigureStore, EveryKindSurvivesReopening) {
    test::TempDir dir;
    const std::string path = dir.File("figures.db");
    const TSecurityFigures saved = Sample();
    {
        TFigureStore store(path);
        ASSERT_TRUE(store.Ok());
        EXPECT_TRUE(store.OpenMessage().empty());
        ASSERT_TRUE(store.Save(600000, saved));
    }
    TFigureStore store(path);
    TSecurityFigures read;
    ASSERT_TRUE(store.Load(600000, read));
    ASSERT_EQ(read.Lines.size(), 1u);
    ExpectSame(read.Lines[0], saved.Lines[0]);
    ASSERT_EQ(read.Gans.size(), 1u);
    ExpectSame(read.Gans[0], saved.Gans[0]);
    ASSERT_EQ(read.Golds.size(), 1u);
    EXPECT_EQ(read.Golds[0].StartPrice, 12);
    EXPECT_EQ(read.Golds[0].Level6852, -15);
    ASSERT_EQ(read.Channels.size(), 2u);
    EXPECT_EQ(read.Channels[1].Price3, 3);
    EXPECT_EQ(read.Channels[0].Index3, 5);
    EXPECT_EQ(read.Channels[0].Anchor3.Offset, -2);
    ASSERT_EQ(read.Texts.size(), 1u);
    EXPECT_EQ(read.Texts[0].Text, saved.Texts[0].Text);
    EXPECT_EQ(read.Texts[0].Price, 12.125f);
    EXPECT_EQ(read.Texts[0].Anchor.Date, 20240110u);
}

TEST(FigureStore, SaveReplacesOneSecurityAndClearAllEmptiesAll) {
    test::TempDir dir;
    TFigureStore store(dir.File("figures.db"));
    ASSERT_TRUE(store.Save(600000, Sample()));
    ASSERT_TRUE(store.Save(1000001, Sample()));
    TSecurityFigures fewer = Sample();
    fewer.Channels.clear();
    fewer.Texts.clear();
    // Saving fewer figures for 600000 must drop its old channels and texts, not add to them.
    ASSERT_TRUE(store.Save(600000, fewer));
    TSecurityFigures read;
    ASSERT_TRUE(store.Load(600000, read));
    EXPECT_TRUE(read.Channels.empty());
    EXPECT_TRUE(read.Texts.empty());
    EXPECT_EQ(read.Lines.size(), 1u);
    ASSERT_TRUE(store.Load(1000001, read));
    EXPECT_EQ(read.Channels.size(), 2u) << "another security is untouched";
    // A security with nothing saved still loads successfully, as an empty set.
    ASSERT_TRUE(store.Load(600001, read));
    EXPECT_TRUE(read.Empty());
    EXPECT_TRUE(store.HasFigures());
    // ClearAll drops every security's figures, and HasFigures turns false.
    ASSERT_TRUE(store.ClearAll());
    EXPECT_FALSE(store.HasFigures());
    ASSERT_TRUE(store.Load(1000001, read));
    EXPECT_TRUE(read.Empty());
}

TEST(FigureStore, ADamagedFileIsSetAsideAndANewOneWorks) {
    test::TempDir dir;
    // 4096 identical bytes that do not form a valid database; the store must still open as Ok.
    dir.Write("figures.db", std::string(4096, '\x5a'));
    TFigureStore store(dir.File("figures.db"));
    ASSERT_TRUE(store.Ok());
    EXPECT_NE(store.OpenMessage().find("画线数据库已损坏"), std::string::npos);
    int kept = 0;
    // Exactly one entry in the directory is the set-aside file, named with the damaged- suffix.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        kept += entry.path().filename().string().starts_with("figures.db.damaged-");
    EXPECT_EQ(kept, 1);
    ASSERT_TRUE(store.Save(600000, Sample()));
    TSecurityFigures read;
    ASSERT_TRUE(store.Load(600000, read));
    EXPECT_EQ(read.Lines.size(), 1u);
}

} // namespace
} // namespace sorvik
