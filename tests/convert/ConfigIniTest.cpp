#include "ConfigIni.h"

#include "ConvertFixture.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using test::PathOf;

TEST(ConfigIni, MissingFileIsCreatedWithTheMakersEntry) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Convert.ini"));
    TConfigIni config(file);
    EXPECT_TRUE(config.Path().isEmpty());
    EXPECT_TRUE(config.PathXP().isEmpty());
    EXPECT_EQ(test::ReadAll(PathOf(dir) / "Convert.ini"), "[Copyright]\nCopyright=Sorvik\n");

    // An existing file is read, never rewritten.
    test::WriteFile(PathOf(dir), "Convert.ini", "[Install]\nPath=/old\n");
    EXPECT_EQ(TConfigIni(file).Path(), QStringLiteral("/old"));
    EXPECT_EQ(test::ReadAll(PathOf(dir) / "Convert.ini"), "[Install]\nPath=/old\n");
}

TEST(ConfigIni, ReadsBothPaths) {
    QTemporaryDir dir;
    const QString root = dir.path();
    struct Case {
        const char* Text;
        QString Path, PathXP;
    };
    const Case cases[] = {
        {"[Install]\nPath=/mnt/old/qmv\nPathXP=/opt/sorvik\n", QStringLiteral("/mnt/old/qmv"),
         QStringLiteral("/opt/sorvik")},
        // Relative folders belong to the folder of the file, as the program's own paths do.
        {"[Install]\nPath=old\nPathXP=../current/\n", root + QStringLiteral("/old"),
         QDir::cleanPath(root + QStringLiteral("/../current"))},
        // A comma in a folder name, quoted or not.
        {"[Install]\nPath=/mnt/a,b\nPathXP=\"/opt/c,d\"\n", QStringLiteral("/mnt/a,b"),
         QStringLiteral("/opt/c,d")},
        // Values that cannot be read as a folder are empty.
        {"[Install]\nPath=@Rect(1 2 3 4)\nPathXP=\n", QString(), QString()},
        {"[Other]\nPath=/x\n", QString(), QString()},
        {"", QString(), QString()},
    };
    for (const Case& c : cases) {
        test::WriteFile(PathOf(dir), "Convert.ini", c.Text);
        TConfigIni config(dir.filePath(QStringLiteral("Convert.ini")));
        EXPECT_EQ(config.Path(), c.Path) << c.Text;
        EXPECT_EQ(config.PathXP(), c.PathXP) << c.Text;
    }
}

} // namespace
} // namespace sorvik
