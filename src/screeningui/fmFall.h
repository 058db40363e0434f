#pragma once
// The oversold-rebound screen: stocks that fell more than twice as much as the Shanghai composite index over the chosen period ("超跌反弹选股").
#include "screeningui/fmDecline.h"

namespace sorvik {

class TfrmFall : public TfrmDecline {
public:
    // dataCenter null: the process's data center.
    explicit TfrmFall(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr)
        : TfrmDecline(false, parent, dataCenter) {
        setObjectName(QStringLiteral("frmFall"));
    }
};

} // namespace sorvik
