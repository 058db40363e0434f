#pragma once
// Convert.ini beside the converter: the older installation's folder (pre-filled into the path box)
// and the current installation's folder, the target of every copy.
#include <QString>

namespace sorvik {

class TConfigIni {
public:
    // Reads the file, creating it with the maker's entry when it does not exist. A value that
    // cannot be read is empty; a relative path is taken from the file's own folder.
    explicit TConfigIni(const QString& fileName);

    const QString& Path() const { return path_; }
    const QString& PathXP() const { return pathXP_; }

private:
    QString path_;
    QString pathXP_;
};

} // namespace sorvik
