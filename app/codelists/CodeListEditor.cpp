/*
 * Runs the editing of one code list shown in a grid, driven entirely by its CodeListConfig.
 * acquire checks the user's right, decides read-only mode and takes the list's lock; release hands
 * the lock back. open loads the rows into a client-side batch recordset, which SaveCell,
 * ForceUpdate and RowAdd then use as the grid reports key edits, deletions and added rows. Save
 * writes the batch and any queued statements in a single transaction, then refreshes an open
 * device card. Statements queued by organisation deletions live in m_deferred, which open, discard
 * and a successful Save empty.
 */
#include "app/codelists/CodeListEditor.h"

#include "app/codelists/CodeListLog.h"
#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/NumberSeries.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/shell/Neighbours.h"
#include "app/shell/ShellSql.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <exception>

namespace izorv::codelists {

namespace {

// A null pointer gives an empty string, so an optional text such as an unset prefix adds nothing
// to a message.
QString u(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

const char* const kSaveFailed = "Při ukládání změn došlo k chybě.";
// A failed look into the data file while a change is tested: the change is refused.
const char* const kDataError = "Při čtení dat došlo k chybě. Změna nebyla provedena.";
const char* const kOthersWorking = "Změny v systémovém číselníku nelze uložit - s programem pracují další uživatelé.";

}  // namespace

// A runtime error gives its own description, and any other exception gives its what() text read as
// UTF-8.
QString ErrorDescription(const std::exception& e) {
  const auto* rt = dynamic_cast<const vb::RuntimeError*>(&e);
  return rt ? rt->description() : QString::fromUtf8(e.what());
}

// The error's description, once trimmed, is added on a new line. If it trims to nothing, only the
// fixed message is shown.
QString SaveFailedMessage(const std::exception& e) {
  const QString detail = ErrorDescription(e).trimmed();
  QString text = QString::fromUtf8(kSaveFailed);
  if (!detail.isEmpty()) text += QStringLiteral("\r\n") + detail;
  return text;
}

// Uses the login of the user logged in to the program. When there is no such user, or the login is
// empty, it falls back to CurrentUserName().
QString EditorLogin() {
  if (oPristupy && !oPristupy->Login().isEmpty()) return oPristupy->Login();
  return CurrentUserName();
}

CodeListEditor::CodeListEditor(const CodeListConfig& spec, CodeListGrid& grid) : m_spec(spec), m_grid(grid) {}

CodeListEditor::~CodeListEditor() = default;

// A connection set into m_conn takes precedence; otherwise the gateway's main connection is used.
db::DbConnection& CodeListEditor::connection() const { return m_conn ? *m_conn : *db::DbGateway::MainConnection(); }

// ---- opening ---------------------------------------------------------------------------

bool CodeListEditor::acquire(bool& readOnly) {
  if (!oPristupy) {
    qCWarning(lcCodeLists) << m_spec.window << "opened without a logged-in user";
    return false;
  }
  // Without the right the window is refused, and readOnly is left untouched.
  if (!oPristupy->IsEnable(m_spec.right)) return false;
  m_readOnly = oPristupy->IsROnly(m_spec.right);
  readOnly = m_readOnly;
  // In read-only mode no lock is taken. m_locked stays false, so release then does nothing.
  if (m_readOnly) return true;
  std::optional<vb::Variant> id;
  // Contact lists lock the organisation's contacts: the owner ID is passed along with the lock
  // name.
  if (m_spec.recordLock) id = vb::Variant(int32_t(m_ownerId));
  if (!AcquireLock(connection(), login(), u(m_spec.lock), id)) return false;
  m_locked = true;
  return true;
}

void CodeListEditor::release() {
  if (!m_locked) return;
  // The flag is cleared before the call, so a second release does nothing even after a failed one.
  // Any failure is only logged, so release never throws.
  m_locked = false;
  std::optional<vb::Variant> id;
  if (m_spec.recordLock) id = vb::Variant(int32_t(m_ownerId));
  try {
    ReleaseLock(connection(), login(), u(m_spec.lock), id);
  } catch (const std::exception& e) {
    qCWarning(lcCodeLists) << m_spec.window << "could not release its lock:" << vb::describe(e);
  }
}

std::shared_ptr<db::Recordset> CodeListEditor::open() {
  QString sql = u(m_spec.query);
  // The owner ID is put into the text of the statement as a number. For example, owner 12 gives
  // "WHERE Id_Organ = 12".
  if (m_spec.ownerField) sql = sql.arg(m_ownerId);
  // With a batch-optimistic cursor on the client, edits stay in the recordset until UpdateBatch
  // runs in Save.
  m_rs = connection().OpenRecordset(sql, db::CursorType::Static, db::LockType::BatchOptimistic,
                                    db::CursorLocation::Client);
  // Statements queued against the previous load no longer apply, so they are dropped.
  m_deferred.clear();
  return m_rs;
}

// ---- key rules -------------------------------------------------------------------------

bool CodeListEditor::holdsCode(HoldsCode test, const vb::Variant& code) const {
  switch (test) {
    case HoldsCode::NotNullNorZero:
      // Val reads the text as a number. For example, "005" gives 5 and counts as a code, while "0"
      // gives 0 and does not.
      return !code.isNull() && !code.isEmpty() && vb::Val(code.toString()) != 0;
    case HoldsCode::NotNullNorEmpty:
      return !code.isNull() && !code.isEmpty() && !code.toString().isEmpty();
    case HoldsCode::NotBlank:
      // Trimming makes a text of blanks no code; for example, "  " passes untested.
      return !code.isNull() && !code.isEmpty() && !code.toString().trimmed().isEmpty();
    case HoldsCode::NotEmpty:
      return !code.isNull() && !code.isEmpty() && !code.toString().isEmpty();
    case HoldsCode::Always:
      return true;
  }
  // This is reached only by a value outside the enum, and it falls back to testing the row.
  return true;
}

// The first using column (in the list's order) that holds the code, or nullptr.
const UsingColumn* CodeListEditor::usedBy(const vb::Variant& code) const {
  for (const UsingColumn& use : m_spec.usedBy) {
    // Table and column names come from the constant configuration, and the code is bound as a
    // value. LIMIT 1 is enough because any single row proves the code is in use.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? LIMIT 1").arg(u(use.column), u(use.table));
    if (shell::QueryHasRow(connection(), sql, {code})) return &use;
  }
  return nullptr;
}

bool CodeListEditor::keyEquals(const QString& cellText, const vb::Variant& value) const {
  // Number keys are compared by value, so the cell "005" equals the value 5. Other keys are
  // compared as exact text, letter case included.
  if (m_spec.keyKind == KeyKind::TypedNumber) return vb::Val(cellText) == vb::Val(value.toString());
  return cellText == value.toString();
}

QString CodeListEditor::cell(const char* field) const { return m_grid.TextMatrix(m_grid.Row(), u(field)); }

bool CodeListEditor::SaveCell(const QString& column, const vb::Variant& cellValue) {
  // Series and None keys have no user-typed code, so every edit is allowed.
  if (m_spec.keyKind != KeyKind::TypedNumber && m_spec.keyKind != KeyKind::TypedText) return true;
  // Only edits of the key column are tested. The column name is matched case-insensitively.
  if (column.compare(u(m_spec.keyField), Qt::CaseInsensitive) != 0) return true;
  try {
    // A row that holds a code keeps it while anything uses it; the new value is not looked at.
    const vb::Variant present = m_rs->field(u(m_spec.keyField)).Value();
    if (holdsCode(m_spec.renameTest, present)) {
      if (const UsingColumn* use = usedBy(present)) {
        tell(u(use->renamePrefix) + cell(m_spec.keyField) + u(use->renameSuffix), ui::vbExclamation);
        return false;
      }
    }
    const long current = m_grid.Row();
    // Every other grid row from 1 to Rows() is compared. For example, typing 5 in a number list
    // where another row shows 005 is refused as a duplicate.
    for (long r = 1; r <= m_grid.Rows(); ++r) {
      if (r == current) continue;
      if (keyEquals(m_grid.TextMatrix(r, u(m_spec.keyField)), cellValue)) {
        tell(u(m_spec.duplicatePrefix) + cellValue.toString() + u(m_spec.duplicateSuffix), ui::vbExclamation);
        return false;
      }
    }
  } catch (const std::exception& e) {
    // Without the test nothing may change.
    dataError("could not test a code", e);
    return false;
  }
  return true;
}

void CodeListEditor::tell(const QString& text, int icon) {
  Sound::systemBeep();
  ui::MsgBox(text, ui::vbOKOnly | icon, title());
}

// The details go only to the log; the user sees just the fixed message.
void CodeListEditor::dataError(const char* what, const std::exception& e) {
  qCWarning(lcCodeLists) << m_spec.window << what << vb::describe(e);
  tell(QString::fromUtf8(kDataError), ui::vbCritical);
}

// The row is marked and the grid is put in error state 1 for as long as the box is open. The
// return value false lets callers return it directly as their refusal.
bool CodeListEditor::refuseDeletion(const QString& message) {
  izorv::WarningTone();
  m_grid.SetError(1);
  m_grid.MarkRow(true);
  ui::MsgBox(message, ui::vbOKOnly | ui::vbExclamation, title());
  m_grid.SetError(0);
  return false;
}

bool CodeListEditor::ForceUpdate(int nTypUpdate) {
  // Only update type 3 is tested here; every other type passes.
  if (nTypUpdate != 3) return true;
  try {
    // Organisation lists are checked first because their usedBy is empty.
    if (m_org) return organisationDeletion();
    if (m_spec.usedBy.isEmpty()) return true;
    // The stored key decides, not the text in the grid cell.
    const vb::Variant code = m_rs->field(u(m_spec.keyField)).Value();
    if (!holdsCode(m_spec.deleteTest, code)) return true;
    if (const UsingColumn* use = usedBy(code)) {
      return refuseDeletion(u(use->deletePrefix) + cell(m_spec.deleteCell ? m_spec.deleteCell : m_spec.keyField) +
                            u(use->deleteSuffix));
    }
  } catch (const std::exception& e) {
    // Without the test nothing may change.
    dataError("could not test a deletion", e);
    return false;
  }
  return true;
}

// An organisation that devices name cannot go. One without a name can: the devices that name
// it lose the reference when the deletion is saved, together with it.
bool CodeListEditor::organisationDeletion() {
  const vb::Variant id = m_rs->field(u(m_spec.keyField)).Value();
  const vb::Variant name = m_rs->field(QStringLiteral("Nazev")).Value();
  // Counts as nameless when the name is Null or consists only of blanks.
  if (name.isNull() || name.toString().trimmed().isEmpty()) {
    // Written with the deletion, and only when the organisation is really gone by then.
    const QString gone =
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 WHERE %2 = ?)").arg(u(m_spec.table), u(m_spec.keyField));
    // Each clearing statement is queued with the ID bound twice, once for its own ? and once for
    // the NOT EXISTS. If the organisation row still exists when Save runs these, they change
    // nothing.
    for (const char* sql : m_org->clearSql) m_deferred.append({u(sql) + gone, {id, id}});
    return true;
  }
  const QString countSql = u(m_org->useCountSql);
  // Binds the ID for each ? in the query. The supplier count has two, so it gets [id, id].
  const QList<vb::Variant> params(countSql.count(QLatin1Char('?')), id);
  const QList<shell::Row> rows = shell::QueryRows(connection(), countSql, params);
  // An empty result or a zero count allows the deletion.
  if (!rows.isEmpty() && !rows.first().isEmpty() && rows.first().first().toDouble() != 0) {
    return refuseDeletion(u(m_org->inUsePrefix) + cell("Nazev") +
                          QStringLiteral("' nelze zrušit - je uvedena u jednoho nebo více zařízení."));
  }
  return true;
}

void CodeListEditor::RowAdd() {
  // Only series keys are filled here.
  if (m_spec.keyKind != KeyKind::Series) return;
  const QString key = u(m_spec.seriesKey);
  std::optional<long> n;
  try {
    n = TakeSeriesNumber(connection(), key);
  } catch (const std::exception& e) {
    // Taking a number writes to the data file: a failure is one of writing, not of reading.
    qCWarning(lcCodeLists) << m_spec.window << "could not take a number of its series" << vb::describe(e);
    tell(SaveFailedMessage(e), ui::vbCritical);
    // A row that cannot get a key is removed again.
    m_grid.DeleteRow();
    return;
  }
  // An empty result means the series row is missing, and that gets a message of its own.
  if (!n) {
    tell(SeriesMissingRowMessage(key), ui::vbCritical);
    m_grid.DeleteRow();
    return;
  }
  // These values are written to the recordset's current row, which is the row just added.
  m_rs->field(u(m_spec.keyField)).setValue(vb::Variant(int32_t(*n)));
  if (m_spec.ownerField) m_rs->field(u(m_spec.ownerField)).setValue(vb::Variant(int32_t(m_ownerId)));
  // Detail columns are set to Null, overwriting the blank text the grid starts them with.
  for (const char* field : m_spec.detailFields) m_rs->field(u(field)).setValue(vb::Variant::Null());
}

// ---- saving ----------------------------------------------------------------------------

bool CodeListEditor::noOtherUsers() {
  db::DbConnection& conn = connection();
  const QString me = login();
  const QString all = QStringLiteral("SELECT Uzivatel FROM S_Prihlaseni");
  QList<shell::Row> rows = shell::QueryRows(conn, all);
  // A table with at most one login row counts as having no other users.
  if (rows.size() <= 1) return true;
  for (const shell::Row& row : rows) {
    const QString user = row.value(0).toString();
    // The user's own login is skipped, compared case-insensitively.
    if (user.compare(me, Qt::CaseInsensitive) == 0) continue;
    bool alive = true;
    try {
      alive = TestSessionAlive(conn, user);
    } catch (const std::exception& e) {
      // Nothing proven: the session counts as living.
      qCWarning(lcCodeLists) << "liveness of a session not known:" << vb::describe(e);
    }
    // Only sessions proven dead lose their row.
    if (!alive) conn.Execute(QStringLiteral("DELETE FROM S_Prihlaseni WHERE Uzivatel = ?"), {vb::Variant(user)});
  }
  // Counts again after the clean-up. For example, three rows with one dead session removed leave
  // two, so saving is still refused.
  return shell::QueryRows(conn, all).size() <= 1;
}

// A column the table declares not null that the grid lets stay empty gets an empty text.
void CodeListEditor::fillNotNull() {
  if (m_spec.notNullFields.isEmpty() || m_rs->RecordCount() == 0) return;
  // Works on a clone so that the main recordset's current row, which the grid follows, does not
  // move.
  std::shared_ptr<db::Recordset> rows = m_rs->Clone();
  for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
    // Only new or modified rows are filled.
    if (!(rows->Status() & (db::adRecNew | db::adRecModified))) continue;
    bool changed = false;
    for (const char* field : m_spec.notNullFields) {
      db::Field f = rows->field(u(field));
      if (f.Value().isNull() || f.Value().isEmpty()) {
        f.setValue(vb::Variant(QString()));
        changed = true;
      }
    }
    // Update stores the filled value into the batch cache; it is written to the database by
    // UpdateBatch.
    if (changed) rows->Update();
  }
}

bool CodeListEditor::Save() {
  ui::Hourglass hourglass;
  try {
    if (m_spec.sessionGuard && !noOtherUsers()) {
      // The hourglass is released before each message box, so the user reads with a normal cursor.
      hourglass.release();
      tell(QString::fromUtf8(kOthersWorking), ui::vbExclamation);
      return false;
    }
    // The guard rolls back unless commit is reached.
    db::TransactionGuard tx(connection());
    fillNotNull();
    // When there is no current row, there is no bookmark to return to.
    if (m_rs->RecordCount() == 0 || m_rs->isEOF() || m_rs->isBOF()) {
      m_rs->UpdateBatch(db::adAffectAll);
    } else {
      // Remembering the current row lets the grid stay on it after the batch has been written.
      const double bookmark = m_rs->Bookmark();
      m_rs->UpdateBatch(db::adAffectAll);
      try {
        m_rs->setBookmark(bookmark);
      } catch (const std::exception& e) {
        qCInfo(lcCodeLists) << "the saved list's row is gone:" << vb::describe(e);
      }
    }
    // These run after the batch in the same transaction, so the NOT EXISTS test sees the deletions
    // the batch has just written.
    for (const Deferred& d : m_deferred) connection().Execute(d.sql, d.params);
    tx.commit();
  } catch (const std::exception& e) {
    // The guard has rolled back: the batch is pending again and nothing of it is written.
    qCWarning(lcCodeLists) << m_spec.window << "save failed:" << vb::describe(e);
    hourglass.release();
    tell(SaveFailedMessage(e), ui::vbCritical);
    return false;
  }
  // The queue is cleared only after a commit. After a failure it is kept for another attempt with
  // the batch that is still pending.
  m_deferred.clear();
  m_grid.SetSaved(true);
  refreshCard();
  return true;
}

// Queued statements are dropped when the user throws the changes away.
void CodeListEditor::discard() { m_deferred.clear(); }

// An open device card offers the changed codes and keeps what it shows.
void CodeListEditor::refreshCard() {
  IDeviceCard* card = Neighbours::deviceCard();
  // Nothing is done when there is no card, the card is not loaded, or the list refreshes nothing.
  if (!card || !card->Loaded() || m_spec.cardRefresh == CardRefresh::None) return;
  if (m_spec.cardRefresh == CardRefresh::KeepValueIfZapis && !card->ZapisLoaded()) return;
  try {
    for (const char* name : m_spec.cardBoxes) {
      tamb::FTextBox* box = card->CodeListBox(u(name));
      if (!box) continue;
      // A new offer is no edit of the device: the box stays changed or unchanged as it was,
      // so that the card neither asks about changes nobody made nor forgets the user's own.
      const bool changed = box->Changed();
      // The flag goes false only when a class box is cleared. Its changed state is then left as
      // Clear set it.
      bool keptValue = true;
      switch (m_spec.cardRefresh) {
        case CardRefresh::InitListOnly:
          box->InitList();
          break;
        case CardRefresh::ClassBox:
          // If the list has rows, the box becomes editable and its list reloads. If the list is
          // empty, the box is cleared and switched to display mode 1.
          if (m_rs->RecordCount() > 0) {
            box->setDisplayMode(0);
            box->setFocusPolicy(Qt::StrongFocus);
            box->InitList();
            // Setting the box's own value again after reloading makes its display match the new
            // list.
            box->setVarValue(box->varValue());
          } else {
            box->Clear();
            box->setDisplayMode(1);
            keptValue = false;
          }
          break;
        default: {
          // The value is saved before Clear and set back after InitList.
          const vb::Variant value = box->varValue();
          box->Clear();
          box->InitList();
          box->setVarValue(value);
        }
      }
      if (keptValue) box->setChanged(changed);
    }
  } catch (const std::exception& e) {
    // The list is saved; only the card's offer is stale until it reloads.
    qCWarning(lcCodeLists) << m_spec.window << "could not refresh the device card:" << vb::describe(e);
  }
}

}  // namespace izorv::codelists
