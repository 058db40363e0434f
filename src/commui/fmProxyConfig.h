#pragma once
// The proxy settings dialog: whether to use a proxy, its address, port, protocol and credentials.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace sorvik {

class TConfig;

class TfrmProxyConfig : public QDialog {
    Q_OBJECT
public:
    TfrmProxyConfig(TConfig& config, QWidget* owner);

    QCheckBox* chkUseProxy;
    QGroupBox* gbxAll;
    QLineEdit* edtServerAddr;
    QSpinBox* edtServerPort;
    QRadioButton* rgpServerProtocol[3];
    QLineEdit* edtUsername;
    QLineEdit* edtPassword;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void btnOKClick();

    TConfig& config_;
};

} // namespace sorvik
