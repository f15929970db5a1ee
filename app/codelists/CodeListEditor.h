#pragma once
// The working part of every code-list window, apart from its widgets: opening with the right
// and the lock, the recordset of the list, the key rules (a code in use is neither changed nor
// deleted, a code is not entered twice, series keys for new rows), the organisations' deletion
// rules, the save in one transaction and the refresh of an open device card.
//
// The window hands it its grid through CodeListGrid and calls it from the grid's events; the
// editor shows its own messages (titled with the window's caption) and sounds its own beeps.

#include "app/codelists/CodeListConfig.h"
#include "platform/vbrt/Variant.h"

#include <QList>
#include <QString>
#include <exception>
#include <memory>

namespace db {
class DbConnection;
class Recordset;
}  // namespace db

namespace izorv::codelists {

// What went wrong, for the user: a run-time error's description, else the exception's text.
QString ErrorDescription(const std::exception& e);
// "Při ukládání změn došlo k chybě." and, on a line of its own, what the data file said.
QString SaveFailedMessage(const std::exception& e);

// What the editor uses of its window's grid.
class CodeListGrid {
 public:
  virtual ~CodeListGrid() = default;
  virtual long Rows() const = 0;
  virtual long Row() const = 0;
  // The text the grid shows in a cell (a row from 1, a column by its field name).
  virtual QString TextMatrix(long row, const QString& column) const = 0;
  virtual void SetError(int error) = 0;
  virtual void MarkRow(bool mark) = 0;
  // Removes the current row (a new row whose key could not be given).
  virtual bool DeleteRow() = 0;
  virtual bool Saved() const = 0;
  virtual void SetSaved(bool saved) = 0;
};

// The login the editor's locks and rows are written under: the logged-in user's.
QString EditorLogin();

class CodeListEditor {
 public:
  CodeListEditor(const CodeListConfig& spec, CodeListGrid& grid);
  ~CodeListEditor();

  const CodeListConfig& spec() const { return m_spec; }
  // The organisation rules of an organisation list (nullptr for the others).
  void setOrganisation(const OrganisationSpec* org) { m_org = org; }

  // The connection of the list; the gateway's main connection unless set (tests set it).
  db::DbConnection& connection() const;
  void setConnection(std::shared_ptr<db::DbConnection> conn) { m_conn = std::move(conn); }
  QString login() const { return m_login.isEmpty() ? EditorLogin() : m_login; }
  void setLogin(const QString& login) { m_login = login; }

  // The title of the window's messages: its caption (a contact list adds the organisation).
  QString title() const { return m_title.isEmpty() ? QString::fromUtf8(m_spec.caption) : m_title; }
  void setTitle(const QString& title) { m_title = title; }

  // Contact lists: the organisation whose contacts are listed.
  long ownerId() const { return m_ownerId; }
  void setOwnerId(long id) { m_ownerId = id; }

  // --- opening --------------------------------------------------------------------------
  // The right and, unless the user may only view, the lock; false (after the refusal's
  // message) when the list must not open. readOnly tells how it opens.
  bool acquire(bool& readOnly);
  // Releases the lock taken by acquire (nothing after a read-only opening).
  void release();
  bool readOnly() const { return m_readOnly; }

  // The list's rows: static, batch-optimistic, client-side; nothing is written before Save.
  std::shared_ptr<db::Recordset> open();
  std::shared_ptr<db::Recordset> recordset() const { return m_rs; }
  void setRecordset(std::shared_ptr<db::Recordset> rs) { m_rs = std::move(rs); }

  // --- grid events ----------------------------------------------------------------------
  // Before an edited cell is stored; false refuses the value.
  bool SaveCell(const QString& column, const vb::Variant& cellValue);
  // Before a row is saved (1), added (2) or deleted (3); false refuses it.
  bool ForceUpdate(int nTypUpdate);
  // After the user added a row: its key from the number series (and a contact's organisation).
  void RowAdd();

  // --- saving ---------------------------------------------------------------------------
  // Writes every pending change in one transaction and refreshes an open device card. On a
  // failure nothing is written, every change stays pending and the user is told; false.
  bool Save();
  // The changes are given up (the window closes without saving).
  void discard();

  // True while no other user's session lives (sessions that ended without logging out lose
  // their login rows on the way). Used before saving the list of service types.
  bool noOtherUsers();

 private:
  bool holdsCode(HoldsCode test, const vb::Variant& code) const;
  const UsingColumn* usedBy(const vb::Variant& code) const;
  bool keyEquals(const QString& cellText, const vb::Variant& value) const;
  // The system beep and a message titled with the window's caption.
  void tell(const QString& text, int icon);
  // A failed look into the data file: logged, and the user told that nothing changed.
  void dataError(const char* what, const std::exception& e);
  bool refuseDeletion(const QString& message);
  bool organisationDeletion();
  void fillNotNull();
  void refreshCard();
  QString cell(const char* field) const;

  const CodeListConfig& m_spec;
  CodeListGrid& m_grid;
  const OrganisationSpec* m_org = nullptr;
  std::shared_ptr<db::DbConnection> m_conn;
  std::shared_ptr<db::Recordset> m_rs;
  QString m_login;
  QString m_title;
  long m_ownerId = 0;
  bool m_readOnly = false;
  bool m_locked = false;
  // Statements that belong to pending deletions; they run in the save's transaction.
  struct Deferred {
    QString sql;
    QList<vb::Variant> params;
  };
  QList<Deferred> m_deferred;
};

}  // namespace izorv::codelists
