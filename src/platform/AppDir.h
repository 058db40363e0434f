#pragma once
// The data root: the folder that holds data/, where every relative path of the client points.
#include <string>
#include <string_view>

namespace sorvik {

// $SORVIK_HOME when set; else the executable's folder when its data/ is writable; else
// $XDG_DATA_HOME/sorvik (~/.local/share/sorvik), seeded while it lacks them from the shipped data/ found
// beside the executable, in a folder above it, or in share/sorvik of an installed system.
// Always ends with '/'. Computed once per process.
const std::string& AppDir();

// AppDir() + a relative path such as "data/sys/codetabl.dat"; absolute paths are returned unchanged.
std::string AppPath(std::string_view relative);

// A file an installed package ships outside the data root (help pages, the converter): relative below
// share/sorvik or lib/sorvik of the executable's folder or a folder above it. Never the executable's own
// folder: /usr/bin holds other programs' files of the same names. Empty when there is none.
std::string ShippedPath(std::string_view relative);

} // namespace sorvik
