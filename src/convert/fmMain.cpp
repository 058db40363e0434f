/*
 * Builds the converter's window and runs the conversion from the old installation folder to the
 * configured new one. The run happens on the GUI thread inside the click handler. The converter's
 * progress callback updates the bar and pumps the event loop, so clicks and close requests are
 * handled during the run. While converting_ is set, the convert button, Escape and the window's
 * close all become requests to stop. The window closes only once no run is in progress.
 */
#include "fmMain.h"

#include "ConfigIni.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace sorvik {

namespace {

// QFile::encodeName turns the Qt path into the local 8-bit encoding that the file system calls of
// the converter expect.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

// Shows the file in hand as it is: a format string would read '%' in a file name as a placeholder.
class TTextProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    // With no caption set, the bar falls back to the stock percentage text.
    QString text() const override { return Caption.isEmpty() ? QProgressBar::text() : Caption; }
    QString Caption;
};

// pathXP_ is the new installation's root and stays fixed; only the old root can be edited, and it
// starts from the ini's path.
TfrmMain::TfrmMain(const TConfigIni& config, QWidget* parent) : QWidget(parent), pathXP_(config.PathXP()) {
    setWindowTitle(QStringLiteral("6位代码升位转换程序 "));

    grpPath = new QGroupBox(QStringLiteral("请输入老版本的安装路径"), this);
    edtPath = new QLineEdit(config.Path(), grpPath);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    btnChoosePath = new QPushButton(QStringLiteral(".."), grpPath);
    btnChoosePath->setObjectName(QStringLiteral("btnChoosePath"));
    btnChoosePath->setFixedWidth(32);
    auto* pathRow = new QHBoxLayout(grpPath);
    pathRow->addWidget(edtPath);
    pathRow->addWidget(btnChoosePath);

    barProgress = new TTextProgressBar(this);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setTextVisible(true);
    // The window keeps its size while the bar comes and goes.
    QSizePolicy barPolicy = barProgress->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    barProgress->setSizePolicy(barPolicy);
    // Hidden until a run starts; SetConverting shows it.
    barProgress->hide();

    btnDoWork = new QPushButton(QStringLiteral("转换"), this);
    btnDoWork->setObjectName(QStringLiteral("btnDoWork"));
    btnDoWork->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("退出"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(btnDoWork);
    buttonRow->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpPath);
    layout->addWidget(barProgress);
    layout->addLayout(buttonRow);
    setMinimumWidth(420);

    connect(btnChoosePath, &QPushButton::clicked, this, [this] { btnChoosePathClick(); });
    connect(btnDoWork, &QPushButton::clicked, this, [this] { btnDoWorkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { close(); });

    // Called from inside ConvertInstallation, so every update runs while btnDoWorkClick is still
    // on the stack.
    converter_.OnProgress = [this](int phase, int count, const std::string& text) {
        ConvertProgress(phase, count, text);
    };
}

// ignore() keeps the window open; once the loop sees the stop and returns, the user can close it
// again.
void TfrmMain::closeEvent(QCloseEvent* event) {
    // Closing in the middle of a run would pull the window from under the copy loop: stop it first.
    if (converting_) {
        converter_.RequestStop();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmMain::btnChoosePathClick() {
    QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("选择安装路径"), edtPath->text());
    if (!dir.isEmpty()) edtPath->setText(dir);
}

// ConvertProgress pumps events, so a second click during a run re-enters here with converting_
// set. It asks for a stop and returns to the outer call, which is still running.
void TfrmMain::btnDoWorkClick() {
    if (converting_) {
        converter_.RequestStop();
        return;
    }
    const std::string oldRoot = LocalPath(edtPath->text().trimmed());
    const std::string newRoot = LocalPath(pathXP_);
    // A non-empty text names the problem, and nothing is converted.
    std::string problem = TConvertHisData::CheckInstallPaths(oldRoot, newRoot);
    if (!problem.empty()) {
        ShowMessage(true, problem);
        return;
    }
    // Set before the run so that re-entrant clicks and closes see it; cleared as soon as the run
    // returns, whatever its outcome.
    SetConverting(true);
    TConvertResult result = converter_.ConvertInstallation(oldRoot, newRoot);
    SetConverting(false);
    // A stopped run ends silently, without a success or error box.
    if (result.Stopped) return;
    if (!result.Error.empty())
        ShowMessage(true, result.Error);
    else
        ShowMessage(false, kConvertDone);
}

// The bar is reset to an empty 0..1 range with no caption both when a run starts and when it ends,
// so nothing from the last run shows. Cancel is disabled during a run, but Escape and the window's
// close button still reach close(), which closeEvent turns into a stop.
void TfrmMain::SetConverting(bool converting) {
    converting_ = converting;
    edtPath->setEnabled(!converting);
    btnChoosePath->setEnabled(!converting);
    btnCancel->setEnabled(!converting);
    btnDoWork->setText(converting ? QStringLiteral("停止") : QStringLiteral("转换"));
    barProgress->setRange(0, 1);
    barProgress->setValue(0);
    barProgress->Caption.clear();
    barProgress->setVisible(converting);
}

// Phase 0 sets the total, phase 1 moves to a count, and any other phase fills the bar. For
// example, phase 0 with count 120 gives a range of 0..120, and phase 1 with count 30 then shows a
// quarter. The caption replaces the percentage text each time.
void TfrmMain::ConvertProgress(int phase, int count, const std::string& text) {
    if (phase == 0) {
        barProgress->setRange(0, count);
        barProgress->setValue(0);
    } else if (phase == 1) {
        barProgress->setValue(count);
    } else {
        barProgress->setValue(barProgress->maximum());
    }
    barProgress->Caption = QString::fromStdString(text);
    barProgress->update();
    // The run is synchronous: let the bar paint and the stop button answer between files.
    QCoreApplication::processEvents();
}

void TfrmMain::ShowMessage(bool warning, const std::string& text) {
    // kAppTitle is a UTF-8 literal; the message text is also read as UTF-8 by fromStdString.
    const QString title = QString::fromUtf8(kAppTitle);
    if (warning)
        QMessageBox::warning(this, title, QString::fromStdString(text));
    else
        QMessageBox::information(this, title, QString::fromStdString(text));
}

} // namespace sorvik
