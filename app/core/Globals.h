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

// ---- set at login ----------------------------------------------------------------------

#include <memory>

#include "app/core/Pristupy.h"

namespace db {
class Recordset;
}

// The rights object of the logged-in user (created by the login, kept for the run).
inline std::unique_ptr<izorv::Pristupy> oPristupy;
// The recordset that holds the session table "S_Log_" + login open while the session runs.
inline std::shared_ptr<db::Recordset> rsLog;
// The current register section (S_Sekce.Id); 0 = all records, kNoSection = no section is
// open to the user (the register is empty).
inline constexpr int kNoSection = -1;
inline int nSekce = 0;
