#pragma once
// The converter's one window: the older installation's folder, a button that converts and one
// that quits, and a progress bar while the files are copied.
#include "ConvertHisData.h"

#include <QString>
#include <QWidget>

class QCloseEvent;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace sorvik {

class TConfigIni;
class TTextProgressBar;

// The application's title, on its message boxes.
inline constexpr const char* kAppTitle = "6位代码升位转换";

class TfrmMain : public QWidget {
public:
    explicit TfrmMain(const TConfigIni& config, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void btnChoosePathClick();
    void btnDoWorkClick();
    void SetConverting(bool converting);
    void ConvertProgress(int phase, int count, const std::string& text);
    void ShowMessage(bool warning, const std::string& text);

    QGroupBox* grpPath;
    QLineEdit* edtPath;
    QPushButton* btnChoosePath;
    QPushButton* btnDoWork;
    QPushButton* btnCancel;
    TTextProgressBar* barProgress;

    QString pathXP_;
    TConvertHisData converter_;
    bool converting_ = false;
};

} // namespace sorvik
