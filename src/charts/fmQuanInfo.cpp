/*
 * Builds and fills the ex-rights records dialog. The constructor lays out a fixed-size window
 * holding a code and name label, a six-column read-only grid, a note and an OK button. Each show
 * refills the label and the grid from the public fields, so a caller sets StockCode, StockName,
 * Quans (through SetQuans) and SelectedEvent before showing it. Any key press or the button closes
 * the dialog as accepted.
 */
#include "charts/fmQuanInfo.h"

#include "market/TimeUtils.h"
#include "platform/GbkText.h"
#include "ui/DrawUtils.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace sorvik {

TfrmQuanInfo::TfrmQuanInfo(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), lblCodeName(new QLabel(this)),
      gridQuanInfo(new QTableWidget(this)), lblComments(new QLabel(this)), btnOK(new QPushButton(this)) {
    setObjectName(QStringLiteral("frmQuanInfo"));
    setWindowTitle(QStringLiteral("复权记录"));
    // 220 of 255, about 86% opaque.
    setWindowOpacity(220.0 / 255.0);
    setFixedSize(kWidth, kHeight);
    setFont(ClassicFont(QStringLiteral("宋体"), 9));
    // Centres the dialog over the owner's top-level window.
    if (owner) move(owner->window()->geometry().center() - rect().center());

    lblCodeName->move(5, 6);
    gridQuanInfo->setGeometry(5, 20, 388, 158);
    gridQuanInfo->setColumnCount(6);
    gridQuanInfo->setHorizontalHeaderLabels({QStringLiteral("  复权日期"), QStringLiteral("送股比例"),
                                             QStringLiteral("转送比例"), QStringLiteral("利润分红"),
                                             QStringLiteral("配股比例"), QStringLiteral("配股价格")});
    gridQuanInfo->verticalHeader()->hide();
    gridQuanInfo->verticalHeader()->setDefaultSectionSize(16);
    gridQuanInfo->horizontalHeader()->setFixedHeight(16);
    gridQuanInfo->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The date column is 72 wide and the five number columns 56, 352 in all, which leaves room
    // inside the 388-wide grid for the always-shown vertical scroll bar.
    for (int column = 0; column < 6; ++column) gridQuanInfo->setColumnWidth(column, column == 0 ? 72 : 56);
    gridQuanInfo->setFrameShape(QFrame::Box);
    gridQuanInfo->setFrameShadow(QFrame::Plain);
    gridQuanInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridQuanInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    gridQuanInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridQuanInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Keys close the dialog rather than move in the grid.
    gridQuanInfo->setFocusPolicy(Qt::NoFocus);

    lblComments->move(8, 182);
    lblComments->setText(QStringLiteral("[说明] 1. 送、转、配股比例以10为单位，即10送N等\n"
                                        "       2. 分红、配股价格的单位为元"));
    lblComments->adjustSize();
    btnOK->setText(QStringLiteral("确认"));
    btnOK->adjustSize();
    // Placed after adjustSize so the button's real size sets its offset from the bottom-right
    // corner.
    btnOK->move(kWidth - btnOK->width() - 8, kHeight - btnOK->height() - 4);
    // With the grid and the button unable to take focus, key presses go to the dialog's own
    // keyPressEvent.
    btnOK->setFocusPolicy(Qt::NoFocus);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Worked: 1.5 gives nine spaces plus "1.50", cut to "    1.50"; 123456.7 gives "123456.70", and
// the cut leaves "23456.70".
QString TfrmQuanInfo::CellText(float value) {
    if (value == 0) return QStringLiteral("       -");
    const QString text = QStringLiteral("         ") + QString::number(static_cast<double>(value), 'f', 2);
    return text.right(8);
}

void TfrmQuanInfo::FillGrid() {
    // The code keeps only its last six digits, zero-padded, so 2000123 shows as "[000123]" after
    // the name.
    lblCodeName->setText(QString::fromStdString(GbkToUtf8(FieldText(StockName, sizeof StockName))) +
                         QStringLiteral("[%1]").arg(StockCode % 1000000, 6, 10, QLatin1Char('0')));
    lblCodeName->adjustSize();
    // Rows are sized first, and setItem then hands each new item to the table.
    gridQuanInfo->setRowCount(static_cast<int>(Quans.size()));
    for (int i = 0; i < static_cast<int>(Quans.size()); ++i) {
        const TQuanItem& q = Quans[static_cast<std::size_t>(i)];
        const QString cells[6] = {
            QString::fromStdString(TTimeUtil::DateToText(TTimeUtil::IntToDate(q.EventDate), '-')),
            CellText(q.BonusPer10),
            CellText(q.TransferPer10),
            CellText(q.Dividend),
            CellText(q.RightsPer10),
            CellText(q.RightsPrice)};
        for (int column = 0; column < 6; ++column)
            gridQuanInfo->setItem(i, column, new QTableWidgetItem(cells[column]));
    }
    // An out-of-range SelectedEvent falls back to the first row; with no events nothing is
    // selected.
    const int row = SelectedEvent >= 0 && SelectedEvent < gridQuanInfo->rowCount() ? SelectedEvent : 0;
    if (gridQuanInfo->rowCount() > 0) gridQuanInfo->selectRow(row);
}

void TfrmQuanInfo::showEvent(QShowEvent* e) {
    // The grid is refilled on every show, so it reflects fields set since the last one.
    QDialog::showEvent(e);
    FillGrid();
}

void TfrmQuanInfo::keyPressEvent(QKeyEvent* e) {
    // Every key, Escape included, closes the dialog as accepted rather than rejected.
    e->accept();
    accept();
}

} // namespace sorvik
