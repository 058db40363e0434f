/*
 * Builds the proxy settings dialog, fills it from the shared TConfig, and writes the choices back
 * to that config only when OK is pressed. The constructor lays out the controls and copies the
 * stored values in. Toggling the check box enables or disables the whole settings group. OK copies
 * the fields back, saves and accepts, while Cancel rejects and leaves the config untouched.
 */
#include "commui/fmProxyConfig.h"

#include "comm/Config.h"
#include "ui/WindowKinds.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace sorvik {

TfrmProxyConfig::TfrmProxyConfig(TConfig& config, QWidget* owner) : QDialog(owner), config_(config) {
    setWindowTitle(QStringLiteral("代理服务器设置"));
    setWindowFlags(kDialogWindowFlags);
    setWindowOpacity(220 / 255.0);

    chkUseProxy = new QCheckBox(QStringLiteral("使用代理服务器"), this);
    gbxAll = new QGroupBox(this);
    edtServerAddr = new QLineEdit(gbxAll);
    edtServerPort = new QSpinBox(gbxAll);
    // The spin box clamps the stored port into 0..65530 when it is set below, so a value outside
    // that range shows as the nearest end.
    edtServerPort->setRange(0, 65530);
    auto* protocol = new QGroupBox(QStringLiteral("代理服务器类型"), gbxAll);
    auto* protocolLayout = new QHBoxLayout(protocol);
    const QString protocols[3] = {QStringLiteral("HTTP 1.0/1.1"), QStringLiteral("SOCKS4"),
                                  QStringLiteral("SOCKS5")};
    for (int i = 0; i < 3; ++i) {
        rgpServerProtocol[i] = new QRadioButton(protocols[i], protocol);
        protocolLayout->addWidget(rgpServerProtocol[i]);
    }
    auto* user = new QGroupBox(QStringLiteral("代理服务器用户"), gbxAll);
    edtUsername = new QLineEdit(user);
    // Both credential boxes accept at most 16 characters, so a longer stored name or password is
    // cut when it is loaded into them.
    edtUsername->setMaxLength(16);
    edtPassword = new QLineEdit(user);
    edtPassword->setMaxLength(16);
    edtPassword->setEchoMode(QLineEdit::Password);
    auto* userLayout = new QFormLayout(user);
    userLayout->addRow(QStringLiteral("用户名:"), edtUsername);
    userLayout->addRow(QStringLiteral("口  令:"), edtPassword);
    auto* allLayout = new QFormLayout(gbxAll);
    allLayout->addRow(QStringLiteral("代理服务器地址: "), edtServerAddr);
    allLayout->addRow(QStringLiteral("代理服务器端口: "), edtServerPort);
    allLayout->addRow(protocol);
    allLayout->addRow(user);

    btnOK = new QPushButton(QStringLiteral("确认"), this);
    btnCancel = new QPushButton(QStringLiteral("放弃"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(chkUseProxy);
    layout->addWidget(gbxAll);
    layout->addLayout(buttons);

    edtServerAddr->setText(QString::fromStdString(config_.ProxyServer));
    edtServerPort->setValue(config_.ProxyPort);
    edtUsername->setText(QString::fromStdString(config_.ProxyUserName));
    edtPassword->setText(QString::fromStdString(config_.ProxyPassword));
    // Socks4A has no button of its own and shows as SOCKS4; any kind not named here, Http
    // included, selects the first button.
    int item = 0;
    switch (config_.ProxyKind) {
    case TProxyKind::Socks4:
    case TProxyKind::Socks4A:
        item = 1;
        break;
    case TProxyKind::Socks5:
        item = 2;
        break;
    default:
        item = 0;
        break;
    }
    // One button always starts checked, and the three share a parent so they stay exclusive; the
    // loop in btnOKClick relies on that to find a kind.
    rgpServerProtocol[item]->setChecked(true);
    chkUseProxy->setChecked(config_.ProxyActive);
    // The group's state is set by hand because setChecked above runs before the toggled connection
    // below exists.
    gbxAll->setEnabled(config_.ProxyActive);

    connect(chkUseProxy, &QCheckBox::toggled, gbxAll, &QWidget::setEnabled);
    connect(btnOK, &QPushButton::clicked, this, &TfrmProxyConfig::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmProxyConfig::btnOKClick() {
    // With the box cleared only ProxyActive changes; address, port, kind and credentials keep
    // their stored values for the next time the proxy is turned on.
    if (chkUseProxy->isChecked()) {
        config_.ProxyServer = edtServerAddr->text().trimmed().toStdString();
        config_.ProxyUserName = edtUsername->text().trimmed().toStdString();
        config_.ProxyPassword = edtPassword->text().trimmed().toStdString();
        config_.ProxyPort = edtServerPort->value();
        // Authentication is on only when both trimmed credentials are non-empty, so a name without
        // a password turns it off.
        config_.ProxyAuthentication = !config_.ProxyUserName.empty() && !config_.ProxyPassword.empty();
        static const TProxyKind kinds[3] = {TProxyKind::Http, TProxyKind::Socks4, TProxyKind::Socks5};
        // A stored Socks4A is saved back as Socks4 here, since the second button maps to Socks4.
        for (int i = 0; i < 3; ++i)
            if (rgpServerProtocol[i]->isChecked()) config_.ProxyKind = kinds[i];
        config_.ProxyActive = true;
    } else {
        config_.ProxyActive = false;
    }
    config_.Save();
    accept();
}

} // namespace sorvik
