/*
 * Holds the rules and the saves of the administration windows: a user's rights, the users' list
 * and the register sections. RightRows builds the rows of one user's rights and LoadUserRights
 * then fills their levels. CheckRightEdit and GrantAllSections judge and apply edits on those
 * rows, and SaveUserRights writes them back. SaveUsers and SaveSections write their lists and then
 * delete the rights left without a user or a section. Each save runs inside a TransactionGuard and
 * commits only after its last statement.
 */
#include "app/admin/AdminData.h"

#include <QHash>
#include <QSet>

#include "app/core/Pristupy.h"
#include "app/core/SqlUtil.h"
#include "app/shell/ShellSql.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::admin {

using izorv::shell::QueryRows;

namespace {

const QString kAdmin = QStringLiteral("Admin");
const QString kSekce = QStringLiteral("Sekce");
constexpr int kNameWidth = 50;

// Only trailing blanks are cut and leading ones stay, so a stored key "Admin   " still matches
// "Admin".
QString trimmedKey(const QString& key) {
  QString k = key;
  while (k.endsWith(QLatin1Char(' '))) k.chop(1);
  return k;
}

// The numeric value of a level text (an empty text is 0).
int levelNumber(const QString& level) { return int(vb::Val(level)); }

// Used for logins, which are compared without regard to case.
bool caseless(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

}  // namespace

// ---- texts -------------------------------------------------------------------------------

QString SaveUserQuestion(const QString& login) {
  return QStringLiteral("Uložit změny provedené u uživatele ") + login + QStringLiteral(" ?");
}

QString DuplicateLoginMessage(const QString& login) {
  return QStringLiteral("Přihlašovací jméno ") + login + QStringLiteral(" již existuje.");
}

QString DeleteUserQuestion(const QString& login) {
  return QStringLiteral("Opravdu chcete zrušit všechna přístupová práva uživatele '") + login + QStringLiteral("' ?");
}

QString SectionInUseMessage(int id, const QString& name) {
  return QStringLiteral("V sekci ") + QString::number(id) + QStringLiteral(" - ") + name +
         QStringLiteral(" je evidováno jedno nebo víc zařízení. Sekci nelze zrušit.");
}

// ---- the rights of one user ----------------------------------------------------------------

QList<RightRow> RightRows(const Pristupy& rights) {
  QList<RightRow> rows;
  for (const Pristup* p : rights.NewEnum()) {
    RightRow row;
    row.key = trimmedKey(p->Key());
    row.name = p->Name().left(kNameWidth);
    row.maxLevel = p->MaxValue();
    rows << row;
  }
  return rows;
}

bool IsAdminKey(const QString& key) { return trimmedKey(key) == kAdmin; }
// Not trimmed and case-sensitive: "Sekce3" matches, "sekce3" does not.
bool IsSectionKey(const QString& key) { return key.startsWith(kSekce); }

// An empty or non-numeric level reads as 0 through Val. With maximum 1, level "2" shows
// "Povoleno"; with maximum 2, level "3" shows an empty name.
QString LevelName(int maxLevel, const QString& level) {
  const int n = levelNumber(level);
  if (maxLevel <= 1) return QString::fromUtf8(n == 0 ? kLevelDenied : kLevelAllowed);
  switch (n) {
    case 0:
      return QString::fromUtf8(kLevelDenied);
    case 1:
      return QString::fromUtf8(kLevelView);
    case 2:
      return QString::fromUtf8(kLevelChange);
    default:
      return QString();
  }
}

// The names are compared exactly, case included, so only the texts of LevelName and LevelChoices
// map to digits.
QString LevelDigit(const QString& name) {
  if (name == QString::fromUtf8(kLevelDenied)) return QStringLiteral("0");
  if (name == QString::fromUtf8(kLevelAllowed) || name == QString::fromUtf8(kLevelView)) return QStringLiteral("1");
  if (name == QString::fromUtf8(kLevelChange)) return QStringLiteral("2");
  return QString();
}

QStringList LevelChoices(int maxLevel) {
  if (maxLevel >= 2)
    return {QString::fromUtf8(kLevelChange), QString::fromUtf8(kLevelView), QString::fromUtf8(kLevelDenied)};
  return {QString::fromUtf8(kLevelAllowed), QString::fromUtf8(kLevelDenied)};
}

int DefaultLevel(const RightRow& row) { return IsAdminKey(row.key) ? 0 : row.maxLevel; }

RightEdit CheckRightEdit(const QList<RightRow>& rows, int row, const QString& newName, const QString& shownUser,
                         const QString& login) {
  // An index outside the list is never refused.
  if (row < 0 || row >= rows.size()) return RightEdit::Allow;
  const QString denied = QString::fromUtf8(kLevelDenied);
  const RightRow& edited = rows[row];
  // Levels are compared by their shown names, so "" and "0" both count as denied. With maximum 2
  // an unknown level shows empty and counts as open.
  const auto shows = [&](const RightRow& r) { return LevelName(r.maxLevel, r.level); };

  if (IsAdminKey(edited.key)) {
    // Denying Admin is refused only for the logged-in user's own rights.
    if (newName == denied) return caseless(shownUser, login) ? RightEdit::RefuseOwnAdmin : RightEdit::Allow;
    if (newName == QString::fromUtf8(kLevelAllowed)) {
      for (const RightRow& r : rows)
        if (IsSectionKey(r.key) && shows(r) == denied) return RightEdit::AskGrantAdmin;
    }
    return RightEdit::Allow;
  }
  // Only the first Admin row decides, and a denied Admin row lets the section check go on.
  if (IsSectionKey(edited.key) && newName == denied) {
    for (const RightRow& r : rows)
      if (IsAdminKey(r.key)) {
        if (shows(r) != denied) return RightEdit::RefuseAdminSection;
        break;
      }
    // The count includes the edited row at its old level. With two open sections, denying one
    // gives open 2 and is allowed; with one, open 1 is refused.
    int open = 0;
    for (const RightRow& r : rows)
      if (IsSectionKey(r.key) && shows(r) != denied) ++open;
    if (open < 2) return RightEdit::RefuseLastSection;
  }
  return RightEdit::Allow;
}

bool GrantAllSections(QList<RightRow>& rows) {
  bool changed = false;
  for (RightRow& r : rows) {
    // Rows already at "1" are left untouched, so the result is false when nothing had to change.
    if (!IsSectionKey(r.key) || r.level == QStringLiteral("1")) continue;
    r.level = QStringLiteral("1");
    changed = true;
  }
  return changed;
}

void LoadUserRights(db::DbConnection& conn, const QString& login, QList<RightRow>& rows) {
  // One read of the user's rows; keys compared trimmed and without regard to case, as the
  // column compares them.
  QHash<QString, QString> stored;
  // When several stored keys fold to the same text, the first row read wins. A Null Pristup
  // becomes an empty level, which SaveUserRights then skips.
  for (const auto& r :
       QueryRows(conn, QStringLiteral("SELECT Klic, Pristup FROM Pristupy WHERE Uzivatel = ?"), {vb::Variant(login)})) {
    const QString key = trimmedKey(r[0].toString()).toCaseFolded();
    if (!stored.contains(key)) stored.insert(key, r[1].isNull() ? QString() : r[1].toString().remove(QLatin1Char(' ')));
  }
  for (RightRow& row : rows) {
    const auto it = stored.constFind(row.key.toCaseFolded());
    // Without a stored row, Admin gets "0" and a right of maximum 2 gets "2".
    row.level = it != stored.constEnd() ? *it : QString::number(DefaultLevel(row));
  }
}

void SaveUserRights(db::DbConnection& conn, const QString& login, const QList<RightRow>& rows) {
  db::TransactionGuard tx(conn);
  const vb::Variant user(login);
  for (const RightRow& row : rows) {
    // An empty level means it was never read, or it was stored as Null; it is neither written nor
    // deleted.
    if (row.level.isEmpty()) continue;
    const vb::Variant key(trimmedKey(row.key));
    const int level = levelNumber(row.level);
    // Setting a level back to its default removes the row instead of storing it. For example,
    // Admin set to 0 deletes the user's Admin row.
    if (level == DefaultLevel(row)) {
      conn.Execute(QStringLiteral("DELETE FROM Pristupy WHERE Klic = ? and Uzivatel = ?"), {key, user});
      continue;
    }
    const vb::Variant value{int32_t(level)};
    // UPDATE is tried first; INSERT runs only when no row matched, so no duplicate row is made.
    conn.Execute(QStringLiteral("UPDATE Pristupy SET Pristup = ? WHERE Klic = ? and Uzivatel = ?"), {value, key, user});
    if (conn.RecordsAffected() == 0)
      conn.Execute(QStringLiteral("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES (?,?,?)"), {key, user, value});
  }
  tx.commit();
}

// ---- the users -----------------------------------------------------------------------------

QString NormalizeLogin(const QString& typed) { return NormalizeUserName(typed); }

// Only the list entries are trimmed; login must come already trimmed.
int FindLogin(const QStringList& logins, const QString& login, int skipRow) {
  for (int i = 0; i < logins.size(); ++i)
    if (i != skipRow && caseless(logins[i].trimmed(), login)) return i;
  return -1;
}

void SaveUsers(db::DbConnection& conn, db::Recordset& users) {
  db::TransactionGuard tx(conn);
  // The user rows are sent before the orphan delete, so that delete also catches the rights of
  // users removed by this batch.
  users.UpdateBatch(db::adAffectAll);
  conn.Execute(QStringLiteral("DELETE FROM Pristupy WHERE Uzivatel not in (SELECT Uzivatel FROM Uzivatele)"));
  tx.commit();
}

// ---- the register sections -----------------------------------------------------------------

int NextFreeSectionId(const QList<int>& ids) {
  // For example, ids {1, 2, 4} give 3, and an empty list gives 1.
  const QSet<int> taken(ids.begin(), ids.end());
  int id = 1;
  while (taken.contains(id)) ++id;
  return id;
}

bool SectionInUse(db::DbConnection& conn, int id) {
  return izorv::shell::QueryHasRow(conn, QStringLiteral("SELECT Sekce FROM Zarizeni WHERE Sekce = ? LIMIT 1"),
                                   {vb::Variant(int32_t(id))});
}

std::optional<SectionRow> SaveSections(db::DbConnection& conn, const QList<SectionRow>& rows) {
  db::TransactionGuard tx(conn);
  QSet<int> kept;
  for (const SectionRow& r : rows) kept.insert(r.id);
  // A section dropped now may have got a device since the deletion was allowed.
  for (const auto& old : QueryRows(conn, QStringLiteral("SELECT Id, Nazev FROM S_Sekce ORDER BY Id"))) {
    const int id = old[0].toLong();
    if (!kept.contains(id) && SectionInUse(conn, id))
      return SectionRow{id, old[1].isNull() ? QString() : old[1].toString()};
  }
  // The table is emptied and rewritten from rows, so renamed and new sections are stored the same
  // way.
  conn.Execute(QStringLiteral("DELETE FROM S_Sekce"));
  for (const SectionRow& r : rows)
    conn.Execute(QStringLiteral("INSERT INTO S_Sekce( Id,Nazev ) VALUES( ?,? )"),
                 {vb::Variant(int32_t(r.id)), vb::Variant(r.name)});
  // The rights stored for sections that are gone, of every user.
  for (const auto& right :
       QueryRows(conn, QStringLiteral("SELECT DISTINCT Klic FROM Pristupy WHERE Klic like 'Sekce%'"))) {
    const QString key = right[0].toString();
    // mid(5) drops the five characters of "Sekce", so "Sekce12" reads as section 12.
    const int id = int(vb::Val(key.mid(5)));
    if (!kept.contains(id)) conn.Execute(QStringLiteral("DELETE FROM Pristupy WHERE Klic = ?"), {vb::Variant(key)});
  }
  tx.commit();
  return std::nullopt;
}

}  // namespace izorv::admin
