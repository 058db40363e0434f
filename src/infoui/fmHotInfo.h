#pragma once
// The news window shown once after a successful login: the day's news file (data/sys/<name>, rich text
// with GBK text) in a small always-on-top tool window. Any key, a mouse button on the text or the close
// timer ends it; the link label opens the portal's home page.
#include <QDialog>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <string>

namespace sorvik {

class TfrmHotinfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 246;
    static constexpr int kHeight = 289;
    static constexpr int kContentHeight = 265;
    static constexpr int kCloseInterval = 60000;

    // appDir ends with '/'; fileName empty: hotinfo.rtf. The file is loaded when it exists.
    TfrmHotinfo(const std::string& appDir, const std::string& fileName, const QString& homeUrl,
                QWidget* center = nullptr);

    void SetCloseInterval(int ms);

    // Opens the home page; unset: the desktop's browser.
    std::function<void(const QString&)> OnOpenUrl;

    std::string FileName;
    int CloseInterval = 0;
    QString HomeUrl;
    QTextEdit* edtContent;
    QLabel* RzURLLabel1;
    QTimer tmrClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace sorvik
