/*
 * Checks window kinds and look: every dialog and tool window listed offers only a close button and
 * keeps a fixed size, Qt's standard buttons read Chinese once Qt's translations are installed, and
 * the product title fits both the About picture and the splash rectangle. The window test builds
 * each window from a factory in a table of cases, against a config copied into a temporary folder,
 * and destroys it at the end of its loop pass. The translation test removes and deletes its
 * translator before ending, so tests run after it in the same process keep Qt's own texts.
 */
#include "analysis/TechParam.h"
#include "analysisui/fmMAConfig.h"
#include "analysisui/fmTechParam.h"
#include "comm/Config.h"
#include "commui/fmLogin.h"
#include "commui/fmProxyConfig.h"
#include "shell/KeyCenter.h"
#include "shell/fmAbout.h"
#include "shell/fmExit.h"
#include "shell/fmPinyin.h"
#include "shell/fmSplash.h"
#include "support/TempDir.h"
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace sorvik {
namespace {

namespace fs = std::filesystem;

// Dialogs and tool windows offer only a close button: no maximize or minimize, and dialogs keep the size
// their contents need, so no window manager offers to maximize them either.
TEST(WindowKinds, DialogsAndToolWindowsHaveNoMaximizeOrMinimize) {
    // The login and proxy windows read a config, so the source tree's config.xml, found through
    // the SORVIK_SOURCE_DIR variable, is copied into a temporary data/sys folder.
    test::TempDir dir;
    fs::create_directories(dir.Path() / "data/sys");
    fs::copy_file(fs::path(std::getenv("SORVIK_SOURCE_DIR")) / "data/sys/config.xml",
                  dir.Path() / "data/sys/config.xml");
    // The config takes the copied file and a key file in the same temporary folder.
    TConfig config(dir.File("data/sys/config.xml"), dir.File("secret.key"));
    TKeyCenter keys;
    // Each case holds a factory rather than a window, so one window exists at a time and is
    // destroyed when its pass ends.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        Qt::WindowType kind;
    } cases[] = {
        {"login", [&] { return std::make_unique<TfrmLogin>(config, nullptr, dir.Path().string()); }, Qt::Dialog},
        {"proxy", [&] { return std::make_unique<TfrmProxyConfig>(config, nullptr); }, Qt::Dialog},
        {"about", [] { return std::make_unique<TfrmAbout>(nullptr); }, Qt::Dialog},
        {"exit", [] { return std::make_unique<TfrmExit>(nullptr); }, Qt::Dialog},
        {"wizard", [&] { return std::make_unique<TfrmPinyin>(nullptr, &keys); }, Qt::Tool},
        {"indicator parameters",
         [] { return std::make_unique<TfrmTechParam>(nullptr, TTechParamFactory::GetTechParam()); },
         Qt::Tool},
        {"averages",
         [] { return std::make_unique<TfrmMAConfig>(nullptr, TTechParamFactory::GetTechParam()); }, Qt::Tool},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> window = c.make();
        window->show();
        // Events are processed after show() so the flags are read as they stand once the window is
        // up.
        QCoreApplication::processEvents();
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_EQ(window->windowType(), c.kind) << c.name;
        // Qt applies the separate title-bar hints only when CustomizeWindowHint is set, so it must
        // be present for the close-only look.
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << c.name;
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint)) << c.name;
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << c.name;
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << c.name;
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint)) << c.name;
        EXPECT_FALSE(flags.testFlag(Qt::WindowFullscreenButtonHint)) << c.name;
        // Equal minimum and maximum sizes mean the window cannot be resized.
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << c.name;
    }
}

TEST(QtTranslations, StandardButtonsReadChinese) {
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
    // The test is skipped, not failed, on machines without Qt's Chinese translation file.
    if (!QFile::exists(file)) GTEST_SKIP() << "no Qt translations installed";
    QTranslator* installed = InstallQtTranslations();
    ASSERT_NE(installed, nullptr);
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // The other tests run on in this process with Qt's own texts.
    QCoreApplication::removeTranslator(installed);
    delete installed;
}

// The product picture writes its whole title in the About box as on the splash screen.
TEST(ProductPicture, TitleFitsTheAboutBoxAndTheSplash) {
    TfrmAbout about(nullptr);
    // The first child widget of the About box is taken as the product picture.
    const QWidget* picture = about.findChildren<QWidget*>().value(0);
    ASSERT_NE(picture, nullptr);
    // Both rectangles are checked: the picture's own size and the splash screen's fixed size.
    for (const QRect& r : {QRect(QPoint(0, 0), picture->size()),
                           QRect(0, 0, TfrmSplash::kWidth, TfrmSplash::kHeight)}) {
        const QFontMetrics metrics(ProductTitleFont(r));
        // The title's width and line height in the chosen font must fit within the title rectangle
        // worked out for that size.
        EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(kProductTitle)), ProductTitleRect(r).width())
            << r.width();
        EXPECT_LE(metrics.height(), ProductTitleRect(r).height()) << r.width();
    }
}

} // namespace
} // namespace sorvik
