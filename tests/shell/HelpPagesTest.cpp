// The help items against the pages the build writes: each item opens an existing page and anchor, every
// link between the pages resolves, the keys page lists every command of the shipped command table, and
// a data root without pages tells the user so.
#include "market/CodeTable.h"
#include "platform/GbkText.h"
#include "support/MainStand.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sorvik::test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so the text's encoding is left as it is; a file that cannot
// be opened gives an empty string, in which no anchor is found.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Finds the anchor only as a double-quoted id or name attribute; the same anchor written with
// single quotes is not found.
bool HasAnchor(const std::string& page, const std::string& anchor) {
    return page.find("id=\"" + anchor + "\"") != std::string::npos ||
           page.find("name=\"" + anchor + "\"") != std::string::npos;
}

struct HelpItem {
    TMainItem item;
    const char* page;
    const char* anchor; // empty: the page's top
    // The message the item must show when the data root has no help pages.
    const char* missingText;
};

const HelpItem kItems[] = {
    {TMainItem::mnuHelp_UserGuide, "menu.htm", "", "未找到帮助文件，请先下载。"},
    {TMainItem::mnuHelp_KeysList, "shortcutkey.htm", "singleKey", "未找到帮助文件，请先下载。"},
    {TMainItem::mnuHelp_Techs, "guide.htm", "", "未找到帮助文件，请先下载。"},
    {TMainItem::btnSystemHelp, "cover.htm", "", "未找到帮助文件，请先下载。"},
    {TMainItem::mnuHelp_Manual, "1.htm", "", "未找到用户手册文件，请先下载。"},
};

TEST(HelpPages, EachHelpItemOpensItsPageAndAnchor) {
    MainStand s(nullptr);
    // Copies the built pages into the stand's data root, where the items look for them; without
    // this copy every item would take the missing-page path tested below.
    fs::copy(SORVIK_HELP_DIR, s.dir.Path() / "help", fs::copy_options::recursive);
    for (const HelpItem& h : kItems) {
        SCOPED_TRACE(h.page);
        // Cleared for each item, so the size check counts only what this trigger opened.
        s.opened.clear();
        s.Item(h.item)->trigger();
        ASSERT_EQ(s.opened.size(), 1u);
        const QUrl url(s.opened.back());
        ASSERT_TRUE(url.isLocalFile());
        EXPECT_EQ(fs::path(url.toLocalFile().toStdString()), s.dir.Path() / "help" / h.page);
        EXPECT_EQ(url.fragment().toStdString(), h.anchor);
        // An empty anchor means the page's top, so only non-empty anchors are looked up in the
        // page.
        if (*h.anchor) {
            EXPECT_TRUE(HasAnchor(ReadText(s.dir.Path() / "help" / h.page), h.anchor));
        }
    }
    EXPECT_TRUE(s.messages.empty());
}

TEST(HelpPages, MissingPagesGiveTheirTexts) {
    // No pages are copied here, so each item must show exactly one message and open nothing.
    MainStand s(nullptr);
    for (const HelpItem& h : kItems) {
        s.messages.clear();
        s.Item(h.item)->trigger();
        ASSERT_EQ(s.messages.size(), 1u) << h.page;
        EXPECT_EQ(s.messages[0].toStdString(), h.missingText);
    }
    EXPECT_TRUE(s.opened.empty());
}

TEST(HelpPages, EveryLinkBetweenThePagesResolves) {
    const fs::path dir = SORVIK_HELP_DIR;
    // Captures the quoted target of every href or src attribute, so images count as links too.
    const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]+)\""));
    int links = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".htm") continue;
        const QString page = QString::fromStdString(ReadText(entry.path()));
        for (auto m = link.globalMatch(page); m.hasNext();) {
            const QString target = m.next().captured(1);
            SCOPED_TRACE(entry.path().filename().string() + " -> " + target.toStdString());
            ASSERT_FALSE(target.contains(QStringLiteral("://"))) << "help pages link only to each other";
            // Splits the target at '#': "shortcutkey.htm#singleKey" gives the file
            // "shortcutkey.htm" and the anchor "singleKey", while "#top" has an empty file part
            // and points into its own page; with no '#', left(-1) keeps the whole target.
            const qsizetype hash = target.indexOf(u'#');
            const std::string file = target.left(hash).toStdString();
            const fs::path linked = file.empty() ? entry.path() : dir / file;
            ASSERT_TRUE(fs::exists(linked));
            if (hash >= 0) {
                EXPECT_TRUE(HasAnchor(ReadText(linked), target.mid(hash + 1).toStdString()));
            }
            ++links;
        }
    }
    // Fails if the pattern or the directory matched nothing, which would otherwise pass with no
    // checks.
    EXPECT_GT(links, 0);
}

TEST(HelpPages, KeysPageListsEveryCommandAndTheGuideEveryIndicator) {
    // The command table comes from the source tree named by SORVIK_SOURCE_DIR, or else from the
    // working directory.
    const std::string source = std::getenv("SORVIK_SOURCE_DIR") ? std::getenv("SORVIK_SOURCE_DIR") : ".";
    const TCmdTable commands(source + "/data/sys/cmdtable.dat");
    ASSERT_GT(commands.Count(), 0);
    const std::string keys = ReadText(fs::path(SORVIK_HELP_DIR) / "shortcutkey.htm");
    for (const TCmdEntry& c : commands.Entries()) {
        // Each command must appear as its key cell followed directly by the start of its caption
        // cell, with the caption converted from GBK to the page's UTF-8.
        const std::string row = "<td class=\"key\">" + c.KeyText() + "</td><td>" + GbkToUtf8(c.CaptionText());
        EXPECT_NE(keys.find(row), std::string::npos) << c.KeyText();
    }
    const std::string guide = ReadText(fs::path(SORVIK_HELP_DIR) / "guide.htm");
    for (const char* name : {"MA1", "VMA", "MACD", "KDJ", "RSI", "BOLL", "DMI", "SAR", "TWR", "ASI", "MASS"})
        EXPECT_TRUE(HasAnchor(guide, name)) << name;
}

} // namespace
} // namespace sorvik::test
