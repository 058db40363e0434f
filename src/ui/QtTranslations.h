#pragma once
// Qt's own Chinese texts (the standard buttons of message boxes and dialogs) for the running application.

class QTranslator;

namespace sorvik {

// Loads qtbase_zh_CN from Qt's translation folder into a translator owned by the application and returns
// it; null when the file is missing (the texts then stay English).
QTranslator* InstallQtTranslations();

} // namespace sorvik
