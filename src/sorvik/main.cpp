// The client: splash, the main window and its child windows, then the event loop.
#include "accountsui/fmAccount.h"
#include "charts/fmGraph.h"
#include "charts/fmMultiGraph.h"
#include "comm/FatalError.h"
#include "infoui/fmChart.h"
#include "infoui/fmF10Info.h"
#include "platform/DamagedFiles.h"
#include "shell/Application.h"
#include "shell/KeyCenter.h"
#include "shell/fmGrid.h"
#include "shell/fmMain.h"
#include "shell/fmPinyin.h"
#include "shell/fmSplash.h"
#include "tables/fmDayLine.h"
#include "tables/fmDeal.h"
#include "tables/fmIndexDeal.h"
#include "ui/QtTranslations.h"

#include <QMessageBox>

using namespace sorvik;

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    InstallQtTranslations();
    auto* splash = new TfrmSplash(nullptr);
    splash->show();
    QApplication::processEvents();

    QApplication::setApplicationName(QStringLiteral("证券分析系统Tarvo版XP"));
    TFatalError::SetHandler([](const std::string& message) {
        QMessageBox::critical(nullptr, QStringLiteral("错误"), QString::fromStdString(message));
        std::exit(1);
    });

    // The forms in their start order; the chart window, the last child, is in front at start.
    TfrmMain main;
    TfrmPinyin wizard(nullptr, &GetKeyCenter());
    main.AddChildWindow(new TfrmChart);
    main.AddChildWindow(new TfrmMultiGraph);
    main.AddChildWindow(new TfrmF10Info);
    main.AddChildWindow(new TfrmDeal);
    main.AddChildWindow(new TfrmIndexDeal);
    main.AddChildWindow(new TfrmGrid);
    main.AddChildWindow(new TfrmDayLine);
    main.AddChildWindow(new TfrmAccount);
    main.AddChildWindow(new TfrmGraph);
    splash->SetMainWindow(&main);
    main.SetSplash(splash);
    app.OnException = [&main](const QString& message) { main.HandleException(message); };
    main.ShowSession(TSessionFile::Read(main.SessionFile()));
    // Local files that could not be read were set aside while starting: say so once, naming the copies.
    if (const auto setAside = TDamagedFiles::Take(); !setAside.empty()) {
        QString text = QStringLiteral("以下文件无法读取，已改名保留，程序使用默认内容继续运行：");
        for (const auto& [file, kept] : setAside)
            text += QStringLiteral("\n%1\n    → %2").arg(QString::fromStdString(file), QString::fromStdString(kept));
        QMessageBox::warning(&main, QStringLiteral("提示"), text);
    }
    const int result = QApplication::exec();
    app.OnException = nullptr;
    return result;
}
