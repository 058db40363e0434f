// The converter: carries an older installation's history and information files over to the
// six-digit names of the current one. Takes no arguments; Convert.ini lies beside the program.
#include "ConfigIni.h"
#include "fmMain.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("convert"));
    // Qt's own Chinese texts for the standard buttons of its message boxes.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    sorvik::TConfigIni config(QCoreApplication::applicationDirPath() + QStringLiteral("/Convert.ini"));
    sorvik::TfrmMain window(config);
    window.show();
    return app.exec();
}
