/*
 * Fills the long-term frame's options area with a by-date or by-month choice, a model box and a
 * risk label, and sets the note text. The choice switches the picker's display format. Through
 * ByMonth it also decides which dates TScreenRules::LongDates gives a scan and which empty-result
 * text EndScan shows.
 */
#include "screeningui/fmLong.h"

#include "screening/ScreenRules.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sorvik {
namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// The base constructor has already built the frame, so Options() and lblNotes exist here.
TfrmLong::TfrmLong(QWidget* parent, TDataCenter* dataCenter) : TfrmGolden(parent, dataCenter) {
    setObjectName(QStringLiteral("frmLong"));
    setWindowTitle(Text("强势选股器"));
    auto* heading = new QLabel(Text("请选择选股方式"), this);
    heading->setStyleSheet(QStringLiteral("color: #800000"));
    Options()->addWidget(heading);
    auto* modes = new QHBoxLayout;
    RadioButton1 = new QRadioButton(Text("按日期"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(Text("按月份"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton1->setChecked(true);
    modes->addWidget(RadioButton1);
    modes->addWidget(RadioButton2);
    Options()->addLayout(modes);
    auto* model = new QGroupBox(Text("模型"), this);
    auto* modelLayout = new QVBoxLayout(model);
    auto* longTerm = new QRadioButton(Text("中长线"), model);
    longTerm->setChecked(true);
    modelLayout->addWidget(longTerm);
    Options()->addWidget(model);
    auto* risk = new QLabel(Text("据此入市 风险自担"), this);
    risk->setObjectName(QStringLiteral("lblRisk"));
    risk->setStyleSheet(QStringLiteral("color: red"));
    Options()->addWidget(risk);

    lblNotes->setText(Text("说明:\n1.该选股器不适用于大盘熊市或跌势，在大盘熊市或跌势中所选股票没有参考价值。"
                           "\n2.长线选股器要求所有股票的历史数据必须完整。"
                           "\n3.所有股票的除权、分红数据必须完整。"
                           "\n4.鉴于中国股市从1996年12月设立涨、 跌停板限制，因此本系统荐股日将从1997年1月开始。"
                           "\n5.本选股器为纯技术分析,用户据此入市,需参考相关上市公司的基本面情况。"));
    // Bound to clicked, so only user clicks run the handlers; setChecked calls do not.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    resize(300, 560);
}

void TfrmLong::RadioButton1Click() {
    if (!RadioButton1->isChecked()) return;
    RadioButton2->setChecked(false);
    edtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

void TfrmLong::RadioButton2Click() {
    if (!RadioButton2->isChecked()) return;
    RadioButton1->setChecked(false);
    // The day is only hidden: the picker still holds one, and PickerDate passes it on together
    // with ByMonth.
    edtDate->setDisplayFormat(QStringLiteral("yyyy-MM"));
}

bool TfrmLong::ByMonth() const {
    return RadioButton2->isChecked();
}

std::vector<int32_t> TfrmLong::ScreenDates() const {
    return TScreenRules::LongDates(PickerDate(), ByMonth());
}

const char* TfrmLong::EmptyText() const {
    return ByMonth() ? "本月系统无推荐股票." : "本日系统无推荐股票.";
}

// The mode buttons are also locked during a scan. EmptyText is read when the scan ends, so a mode
// change mid-scan would mismatch the dates already captured.
void TfrmLong::SetControlsEnabled(bool on) {
    TfrmGolden::SetControlsEnabled(on);
    RadioButton1->setEnabled(on);
    RadioButton2->setEnabled(on);
}

} // namespace sorvik
