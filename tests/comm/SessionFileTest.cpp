// The remembered session: what is written comes back, and a missing, damaged or tampered file gives the
// defaults field by field instead of failing the start.
#include "comm/SessionFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sorvik::test {
namespace {

TEST(SessionFile, WhatIsWrittenComesBack) {
    TempDir dir;
    TSessionState s;
    s.Theme = 2;
    s.Left = -40;
    s.Top = 30;
    s.Width = 1280;
    s.Height = 800;
    s.Maximized = false;
    s.FullScreen = true;
    s.FrontWindow = 1;
    s.Code = 1000002;
    s.ChartKind = 1;
    s.Period = 5;
    s.Indicator = "KDJ";
    s.DisplayMode = 3;
    s.ZoomLevel = 26;
    s.GridTab = 7;
    s.GridSortColumn = 4;
    s.GridSortDescending = false;
    ASSERT_TRUE(TSessionFile::Write(dir.File("session.xml"), s));
    EXPECT_EQ(TSessionFile::Read(dir.File("session.xml")), s);
    // The defaults survive a round trip too (nothing unset is written as a value).
    ASSERT_TRUE(TSessionFile::Write(dir.File("session.xml"), TSessionState{}));
    EXPECT_EQ(TSessionFile::Read(dir.File("session.xml")), TSessionState{});
}

TEST(SessionFile, MissingOrDamagedFilesGiveTheDefaults) {
    TempDir dir;
    EXPECT_EQ(TSessionFile::Read(dir.File("none.xml")), TSessionState{});
    for (const char* text : {"", "not xml at all", "<Session><Front Code=\"600000\"", "<Other/>"}) {
        dir.Write("session.xml", text);
        EXPECT_EQ(TSessionFile::Read(dir.File("session.xml")), TSessionState{}) << text;
    }
}

TEST(SessionFile, ValuesOutOfRangeFallBackOneByOne) {
    TempDir dir;
    dir.Write("session.xml", R"(<?xml version="1.0"?>
<Session>
  <Theme Index="9"/>
  <MainWindow Left="10" Top="20" Width="50" Height="700" Maximized="yes" FullScreen="1"/>
  <Front Window="2" Code="-5" ChartKind="3"/>
  <KLine Period="8" Indicator="AVERYLONGNAMEOFNOINDICATOR" DisplayMode="4" Zoom="27"/>
  <Grid Tab="12x" SortColumn="3" Descending="0"/>
</Session>)");
    TSessionState expected;
    expected.FullScreen = true; // the only window field that is valid; a 50-pixel width drops the geometry
    expected.FrontWindow = 2;
    expected.DisplayMode = 4;
    expected.GridSortColumn = 3;
    expected.GridSortDescending = false;
    EXPECT_EQ(TSessionFile::Read(dir.File("session.xml")), expected);
}

} // namespace
} // namespace sorvik::test
