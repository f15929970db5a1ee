#pragma once
// File names looked up without regard to case, as the data folder's subfolders and files
// are named in data made on systems that ignore case ("img", "Img", "IMG").

#include <QString>

namespace shell {

// The path as it exists on disk: each name of the path that does not exist as written is
// replaced by the entry of its folder that matches it without regard to case (the first by
// sorted name when several do). Names that match nothing are kept as written, so the result
// of a path that does not exist does not exist either. The path is made absolute and clean.
QString findPathNoCase(const QString& path);

// True when both paths name one existing file on disk (the same device and inode).
bool isSameFile(const QString& a, const QString& b);

}  // namespace shell
