/*
 * Drives the converter's main window end to end. Each test writes a Convert.ini into a temporary
 * directory, builds a TConfigIni from it and shows a TfrmMain over that config. The first test
 * checks the captions, checks the path loaded from the ini and checks that Escape hides the
 * window. The second runs a real conversion and then an empty path, reading each resulting message
 * box through MessageBoxWatcher. The watcher must exist before the click, because the checks right
 * after the click expect the box to have been seen and answered by then.
 */
#include "ConfigIni.h"
#include "fmMain.h"

#include "ConvertFixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using test::PathOf;

// Answers the next message box as soon as it is up and remembers its text, together with the
// state of the window's controls at that moment.
class MessageBoxWatcher {
public:
    explicit MessageBoxWatcher(QWidget* window) {
        // The timer polls every 5 ms instead of waiting for a signal, because a modal box opened
        // inside the click runs its own event loop, and the timer's ticks are delivered inside
        // that loop.
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, window] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Ticks with no modal widget, or with a modal widget that is not a QMessageBox, are
            // ignored and polling goes on.
            if (!box) return;
            Text = box->text();
            // The button caption and the bar's visibility are read while the box is still up, so
            // they show the window's state at the moment of the message. The lookups are not
            // null-checked, so the window must have both named children.
            ButtonText = window->findChild<QPushButton*>(QStringLiteral("btnDoWork"))->text();
            BarVisible = window->findChild<QProgressBar*>(QStringLiteral("barProgress"))->isVisible();
            box->accept();
            // Stopping after the first box means each watcher records exactly one message.
            timer_.stop();
        });
        timer_.start();
    }

    QString Text;
    QString ButtonText;
    // Starts true, and Text starts empty, so a box that never appears fails both EXPECT checks
    // instead of passing them.
    bool BarVisible = true;

private:
    QTimer timer_;
};

template <typename T> T* Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void. The failure message carries the child's name.
    EXPECT_NE(child, nullptr) << name;
    return child;
}

TEST(MainWindow, ControlsAndEscape) {
    QTemporaryDir dir;
    // Path is the old install path that edtPath must show; PathXP is given too but is not checked
    // here.
    test::WriteFile(PathOf(dir), "Convert.ini", "[Install]\nPath=/mnt/old\nPathXP=/opt/sorvik\n");
    TConfigIni config(dir.filePath(QStringLiteral("Convert.ini")));
    TfrmMain window(config);
    window.show();
    // Waits for the window to be exposed before checking visibility or sending key events.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("6位代码升位转换程序 "));
    auto* group = window.findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("请输入老版本的安装路径"));
    EXPECT_EQ(Child<QLineEdit>(window, "edtPath")->text(), QStringLiteral("/mnt/old"));
    EXPECT_EQ(Child<QPushButton>(window, "btnChoosePath")->text(), QStringLiteral(".."));
    EXPECT_EQ(Child<QPushButton>(window, "btnDoWork")->text(), QStringLiteral("转换"));
    EXPECT_EQ(Child<QPushButton>(window, "btnCancel")->text(), QStringLiteral("退出"));
    EXPECT_FALSE(Child<QProgressBar>(window, "barProgress")->isVisible());

    // The key goes to the focused line edit, not the form, and the window must still close.
    QTest::keyClick(Child<QLineEdit>(window, "edtPath"), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(MainWindow, ConvertsAndRefuses) {
    QTemporaryDir oldDir, newDir, iniDir;
    // Old-numbering names: after conversion, 0001.DAY must appear as 000001.day and 1A0001.TXT as
    // 999901.txt (checked below).
    test::WriteFile(PathOf(oldDir), "data/his/0001.DAY", "day");
    test::WriteFile(PathOf(oldDir), "data/info/1A0001.TXT", "info");
    // Path points at oldDir and PathXP at newDir, so the converted files land in newDir.
    test::WriteFile(PathOf(iniDir), "Convert.ini",
                    "[Install]\nPath=" + PathOf(oldDir).string() + "\nPathXP=" + PathOf(newDir).string() +
                        "\n");
    TConfigIni config(iniDir.filePath(QStringLiteral("Convert.ini")));
    TfrmMain window(config);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    {
        MessageBoxWatcher watcher(&window);
        QTest::mouseClick(Child<QPushButton>(window, "btnDoWork"), Qt::LeftButton);
        EXPECT_EQ(watcher.Text, QStringLiteral("转换完毕。"));
        // When the final box shows, the button has its normal caption again and the progress bar
        // is hidden.
        EXPECT_EQ(watcher.ButtonText, QStringLiteral("转换"));
        EXPECT_FALSE(watcher.BarVisible);
    }
    EXPECT_EQ(test::ReadAll(PathOf(newDir) / "data/his/000001.day"), "day");
    EXPECT_EQ(test::ReadAll(PathOf(newDir) / "data/info/999901.txt"), "info");
    // Exit must be usable again once the conversion is done.
    EXPECT_TRUE(Child<QPushButton>(window, "btnCancel")->isEnabled());

    {
        MessageBoxWatcher watcher(&window);
        // With the path cleared, the click must be refused with the prompt box.
        Child<QLineEdit>(window, "edtPath")->clear();
        QTest::mouseClick(Child<QPushButton>(window, "btnDoWork"), Qt::LeftButton);
        EXPECT_EQ(watcher.Text, QStringLiteral("请输入老版本的安装路径。"));
    }
}

} // namespace
} // namespace sorvik
