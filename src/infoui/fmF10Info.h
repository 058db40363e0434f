#pragma once
// The company information window: the current stock's information text (data/info/<code>.txt, RTF or
// plain text) in a read-only edit. A text older than today is shown and asked for again; a missing one
// shows a waiting line while online. While in front it keeps the two market indices of the ticker fresh.
#include "ui/fmBaseMDI.h"

#include <QTextEdit>

#include <string>

namespace sorvik {

class TfrmF10Info : public TfrmBaseMDI {
    Q_OBJECT
public:
    static constexpr int kRefreshInterval = 12;
    static constexpr const char* kWaitingLine = "正在下载公司资料，请稍等...";

    explicit TfrmF10Info(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);

    void RefreshData() override;
    // Fills the edit for the data center's current code; the paint of this window.
    void ShowInfo();

    QTextEdit* edtDisplay;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace sorvik
