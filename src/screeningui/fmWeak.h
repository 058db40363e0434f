#pragma once
// The weak-market screen: during a falling period, the stocks that held up ("强势股： ") and those that fell
// only moderately ("潜力股：") over the chosen period ("弱势选股").
#include "screeningui/fmDecline.h"

namespace sorvik {

class TfrmWeak : public TfrmDecline {
public:
    // dataCenter null: the process's data center.
    explicit TfrmWeak(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr)
        : TfrmDecline(true, parent, dataCenter) {
        setObjectName(QStringLiteral("frmWeak"));
    }
};

} // namespace sorvik
