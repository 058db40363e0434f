/*
 * Base window: binds a data center at construction and sets the working directory back to the data
 * center's AppDir after each close event.
 */
#include "ui/fmBase.h"

#include "datacenter/DataCenter.h"

#include <QCloseEvent>
#include <QDir>

namespace sorvik {

TfrmBase::TfrmBase(QWidget* parent, TDataCenter* dataCenter, Qt::WindowFlags flags)
    : QWidget(parent, flags), DataCenter(dataCenter ? dataCenter : &TDataFactory::GetDataCenter()) {}

void TfrmBase::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    QDir::setCurrent(QString::fromStdString(DataCenter->AppDir()));
}

} // namespace sorvik
