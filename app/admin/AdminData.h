#pragma once
// The rules and the saves of the administration windows: the rights of one user, the list
// of users and the register sections.
//
// Keys of table Pristupy are stored trimmed and compared trimmed, so that a right set back
// to its default really loses its row. Logins, keys and section names enter every statement
// as bound values. Each save is one transaction: all of it is written or nothing, and a
// save that fails raises with the data file unchanged.

#include "app/codelists/CodeListEditor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class DbConnection;
class Recordset;
}  // namespace db

namespace izorv {
class Pristupy;
}

namespace izorv::admin {

// ---- texts -------------------------------------------------------------------------------

inline constexpr const char* kLevelDenied = "Zakázáno";
inline constexpr const char* kLevelAllowed = "Povoleno";
inline constexpr const char* kLevelView = "Prohlížení";
inline constexpr const char* kLevelChange = "Změny";

inline constexpr const char* kMsgOwnAdmin = "Sám sobě nelze odebrat přístup administrátora.";
inline constexpr const char* kMsgGrantAdmin =
    "Povolením administrace bude uživateli nastaven přístup ke všem sekcím evidence na hodnotu 'Povoleno'.";
inline constexpr const char* kMsgAdminSection =
    "Uživateli s povolenou administrací systému nelze odebrat přístup k sekci.";
inline constexpr const char* kMsgLastSection = "Uživateli nelze odebrat přístup ke všem sekcím evidence.";
inline constexpr const char* kMsgOwnLogin = "Vlastní přihlašovací jméno nelze změnit";
inline constexpr const char* kMsgDeleteOwnLogin = "Ze seznamu uživatelů nelze zrušit vlastní přihlašovací jméno.";
inline constexpr const char* kMsgSaveFailed = "Při ukládání změn došlo k chybě.";
inline constexpr const char* kMsgQuitUnsaved = "Ukončit bez uložení provedených změn ?";
inline constexpr const char* kMsgQuitUnsavedSections = "Opravdu ukončit bez uložení provedených změn ?";

// "Uložit změny provedené u uživatele <login> ?"
QString SaveUserQuestion(const QString& login);
// "Přihlašovací jméno <login> již existuje."
QString DuplicateLoginMessage(const QString& login);
// "Opravdu chcete zrušit všechna přístupová práva uživatele '<login>' ?"
QString DeleteUserQuestion(const QString& login);
// "V sekci <id> - <name> je evidováno jedno nebo víc zařízení. Sekci nelze zrušit."
QString SectionInUseMessage(int id, const QString& name);
using izorv::codelists::ErrorDescription;
using izorv::codelists::SaveFailedMessage;

// ---- the rights of one user ----------------------------------------------------------------

// One row of the rights editor's list.
struct RightRow {
  QString key;       // Pristupy.Klic, trimmed ("Admin", "NovaKarta", "Sekce3", ...)
  QString name;      // the caption, at most 50 characters
  int maxLevel = 1;  // 1 or 2
  QString level;     // the level being edited: "0", "1", "2", the stored text, or empty
};

// One row per right of the rights object, in its order, with no level yet.
QList<RightRow> RightRows(const Pristupy& rights);

// The key tests of the editor: trimmed, with regard to case.
bool IsAdminKey(const QString& key);
bool IsSectionKey(const QString& key);

// The level's name as the list shows it: for maximum 1 "Zakázáno" for 0 and "Povoleno" for
// any other number; for maximum 2 the names of 0, 1 and 2 and nothing for another number.
// An empty level counts as 0.
QString LevelName(int maxLevel, const QString& level);
// The digit stored for a level's name ("Prohlížení" and "Povoleno" are both "1"); empty for
// any other text.
QString LevelDigit(const QString& name);
// The choices of the level cell's list, in the order offered.
QStringList LevelChoices(int maxLevel);
// The level a missing row stands for: 0 for Admin, else the maximum.
int DefaultLevel(const RightRow& row);

// What an edit of a level cell may do.
enum class RightEdit {
  Allow,               // let it through
  RefuseOwnAdmin,      // kMsgOwnAdmin
  AskGrantAdmin,       // ask kMsgGrantAdmin; OK sets every section "1" (GrantAllSections)
  RefuseAdminSection,  // kMsgAdminSection
  RefuseLastSection,   // kMsgLastSection
};

// The rules of an edit of row's level to the level named newName, as the list shows the
// levels now (unsaved edits included). shownUser is the user whose levels are edited,
// login the logged-in user (compared without regard to case).
RightEdit CheckRightEdit(const QList<RightRow>& rows, int row, const QString& newName, const QString& shownUser,
                         const QString& login);
// Gives every section row the level "1"; true when a row changed.
bool GrantAllSections(QList<RightRow>& rows);

// Reads the levels of login into rows: the stored level as text without blanks, or the
// default when no row is stored. Errors of the data file raise.
void LoadUserRights(db::DbConnection& conn, const QString& login, QList<RightRow>& rows);
// Stores the levels of login in one transaction: a level equal to its default deletes the
// row, any other level is written; a row without a level (never read) is left alone.
// Errors raise and write nothing.
void SaveUserRights(db::DbConnection& conn, const QString& login, const QList<RightRow>& rows);

// ---- the users -----------------------------------------------------------------------------

// A login as it is stored: every blank and full stop becomes "_" (as at login).
QString NormalizeLogin(const QString& typed);
// The first of logins, other than the one at skipRow, equal to login without regard to case;
// -1 when none is.
int FindLogin(const QStringList& logins, const QString& login, int skipRow = -1);

// Sends the pending rows of the users' list and deletes the rights of every login that no
// longer exists, in one transaction. Raises (the rows stay pending) when the data file
// refuses any of it, or another session changed a row meanwhile.
void SaveUsers(db::DbConnection& conn, db::Recordset& users);

// ---- the register sections -----------------------------------------------------------------

struct SectionRow {
  int id = 0;
  QString name;
};

// The smallest whole number from 1 upward that none of ids holds.
int NextFreeSectionId(const QList<int>& ids);

// True when a device lies in the section.
bool SectionInUse(db::DbConnection& conn, int id);

// Rewrites S_Sekce to rows and deletes the stored rights of every section that no longer
// exists, in one transaction. A section that is dropped while a device still lies in it
// (another session may have put one there since it was checked) stops the save: nothing is
// written and that section (with its stored name) is returned. Errors raise and write nothing.
std::optional<SectionRow> SaveSections(db::DbConnection& conn, const QList<SectionRow>& rows);

}  // namespace izorv::admin
