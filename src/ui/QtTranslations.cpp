/*
 * Loads Qt's own Chinese translation from Qt's translations folder and installs it for the running
 * application, giving null if either step fails.
 */
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace sorvik {

QTranslator* InstallQtTranslations() {
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    // The translator is released only on success; on failure the unique_ptr deletes it.
    return translator.release();
}

} // namespace sorvik
