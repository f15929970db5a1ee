#pragma once
// Program-wide values set at start-up.

#include <QString>

// The settings-key suffix of this installation: "\" and the program folder with every "\"
// turned into "/" (RegSuffixFromFolder).
inline QString cRegSuffix;
// Remote access in this run.
inline bool lInternet = false;
// The data folder.
inline QString cDataPath;
