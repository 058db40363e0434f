#include "ConfigIni.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace sorvik {

namespace {

QString ReadPath(const QSettings& settings, const QString& key, const QDir& base) {
    QVariant value = settings.value(key);
    QString text;
    // An unquoted value with commas reads as a list; a folder name may hold commas.
    if (value.typeId() == QMetaType::QStringList)
        text = value.toStringList().join(QLatin1Char(','));
    else if (value.typeId() == QMetaType::QString)
        text = value.toString();
    // Trimming first keeps a value of only spaces empty instead of becoming the file's own folder;
    // a value of "../old" in /opt/conv/Convert.ini gives /opt/old, and a value that is neither
    // text nor a list stays empty.
    text = text.trimmed();
    return text.isEmpty() ? text : QDir::cleanPath(base.absoluteFilePath(text));
}

} // namespace

TConfigIni::TConfigIni(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) {
        QSettings created(fileName, QSettings::IniFormat);
        created.setValue(QStringLiteral("Copyright/Copyright"), QStringLiteral("Sorvik"));
        created.sync();
    }
    QSettings settings(fileName, QSettings::IniFormat);
    QDir base = QFileInfo(fileName).absoluteDir();
    path_ = ReadPath(settings, QStringLiteral("Install/Path"), base);
    pathXP_ = ReadPath(settings, QStringLiteral("Install/PathXP"), base);
}

} // namespace sorvik
