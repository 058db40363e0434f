#pragma once
// Base of every window of the client: it reads from the data center, and when it closes the working
// directory goes back to the data root, which a file dialog may have changed.
#include <QWidget>

namespace sorvik {

class TDataCenter;

class TfrmBase : public QWidget {
    Q_OBJECT
public:
    // dataCenter null: the process's data center, created on first use.
    explicit TfrmBase(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr,
                      Qt::WindowFlags flags = {});

    TDataCenter* DataCenter;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace sorvik
