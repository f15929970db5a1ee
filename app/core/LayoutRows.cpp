/*
 * Keeps each user's grid column widths and window placements as rows of S_Sirky. storedRows reads
 * the rows of one grid or window in Sloupec order, and storeValue inserts or updates one row. The
 * savers write all their rows through inTransaction; the loaders read with storedRows and apply
 * the values to the grid or widget. LoadFormPos also deletes rows at positions other than 0..3 and
 * fits the restored window to its screen. The overloads without a connection pass the gateway's
 * main connection and CurrentUserName to the full forms.
 */
#include "app/core/LayoutRows.h"

#include "app/core/SqlUtil.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/Twips.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QWidget>

#include <sqlite3.h>
#include <algorithm>
#include <optional>

namespace izorv {

namespace {

// One stored row as read back. LoadColumnWidths takes a missing sirka as 0, which the clamp then
// raises to kMinColumnWidth; LoadFormPos skips it and keeps the window's own value.
struct StoredRow {
  long long sloupec = 0;
  std::optional<long long> sirka;  // no value for Null
};

// The rows of one grid or window of the user, in Sloupec order.
QList<StoredRow> storedRows(db::DbConnection& conn, const QString& login, const QString& gridId) {
  conn.clearErrors();
  sqlite3_stmt* stmt = conn.prepareOne(
      QStringLiteral("SELECT Sloupec, Sirka FROM S_Sirky WHERE Uzivatel = ? and GridId = ? ORDER BY Sloupec"),
      {vb::Variant(login), vb::Variant(gridId)});
  // Finalizes the statement on every way out of the function, including the error raised when
  // stepping fails.
  struct Finalizer {
    sqlite3_stmt* s;
    ~Finalizer() { sqlite3_finalize(s); }
  } guard{stmt};
  QList<StoredRow> rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    StoredRow row;
    row.sloupec = sqlite3_column_int64(stmt, 0);
    if (sqlite3_column_type(stmt, 1) != SQLITE_NULL) row.sirka = sqlite3_column_int64(stmt, 1);
    rows << row;
  }
  // Any step result other than SQLITE_ROW or SQLITE_DONE is an error: the rows read so far are
  // dropped and raiseSqlite reports it.
  if (rc != SQLITE_DONE) conn.raiseSqlite(rc);
  return rows;
}

// Insert-or-update of one row, as one statement.
void storeValue(db::DbConnection& conn, const QString& login, const QString& gridId, int sloupec, long value) {
  // An upsert: a new position is inserted, and an existing one only has its Sirka replaced. The
  // conflict target needs a unique index on (Uzivatel, GridId, Sloupec) in the data file.
  conn.Execute(QStringLiteral("INSERT INTO S_sirky ( Uzivatel,GridId,Sloupec,Sirka) VALUES (?,?,?,?) "
                              "ON CONFLICT (Uzivatel,GridId,Sloupec) DO UPDATE SET Sirka = excluded.Sirka"),
               {vb::Variant(login), vb::Variant(gridId), vb::Variant(int32_t(sloupec)), vb::Variant(int32_t(value))});
}

// Runs work inside one transaction of the connection: all or nothing.
template <class Work>
void inTransaction(db::DbConnection& conn, Work work) {
  // Commit runs only after work has returned; when work raises, the commit is skipped and the
  // guard ends without it.
  db::TransactionGuard tx(conn);
  work();
  tx.commit();
}

db::DbConnection& mainConnection() { return *db::DbGateway::MainConnection(); }

// True for a minimised, maximised or full-screen window: its geometry is not the placement the
// user set.
bool placedAside(const QWidget& form) {
  return form.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
}

// How much the window frame (title bar and borders) adds to the inner size; nothing before
// the window is shown.
QSize frameExtra(const QWidget& form) { return form.frameGeometry().size() - form.geometry().size(); }

}  // namespace

// ---- grids -------------------------------------------------------------------------------

void SaveColumnWidths(db::DbConnection& conn, const QString& login, const GridColumnWidths& grid) {
  const QString gridId = grid.EditId();
  const int n = grid.ColumnCount();
  // Every position is written first and the positions past the last column are deleted afterwards,
  // all in one transaction. For example, a grid that shrank from 8 to 5 columns updates rows 0..4
  // and deletes rows 5..7.
  inTransaction(conn, [&] {
    for (int i = 0; i < n; ++i) storeValue(conn, login, gridId, i, grid.ColumnPixelWidth(i));
    conn.Execute(QStringLiteral("DELETE FROM S_Sirky WHERE Uzivatel = ? and GridId = ? and Sloupec >= ?"),
                 {vb::Variant(login), vb::Variant(gridId), vb::Variant(int32_t(n))});
  });
}

void SaveColumnWidths(const GridColumnWidths& grid) { SaveColumnWidths(mainConnection(), CurrentUserName(), grid); }

bool LoadColumnWidths(db::DbConnection& conn, const QString& login, GridColumnWidths& grid) {
  const QList<StoredRow> rows = storedRows(conn, login, grid.EditId());
  // Rows are matched by their order, not by their Sloupec value: stored positions 0, 2 and 5 go to
  // columns 0, 1 and 2. With 3 rows and 6 columns, only columns 0..2 change.
  const int n = std::min<int>(rows.size(), grid.ColumnCount());
  for (int k = 0; k < n; ++k) {
    // A Null width becomes 0 and is raised to 5; a stored 12000 is cut to 9000.
    const long long w = rows.at(k).sirka.value_or(0);
    grid.SetColumnPixelWidth(k, static_cast<long>(std::clamp<long long>(w, kMinColumnWidth, kMaxColumnWidth)));
  }
  return n > 0;
}

bool LoadColumnWidths(GridColumnWidths& grid) { return LoadColumnWidths(mainConnection(), CurrentUserName(), grid); }

// ---- windows -----------------------------------------------------------------------------

QString FormPosId(const QWidget& form) { return form.objectName().left(15); }

void SaveFormPos(db::DbConnection& conn, const QString& login, const QWidget& form) {
  // The inner rectangle of the normal state: a minimised or maximised window keeps it aside.
  QRect inner = form.geometry();
  // normalGeometry is used only when Qt reports it as valid; otherwise the current inner rectangle
  // is stored.
  if (placedAside(form) && form.normalGeometry().isValid()) inner = form.normalGeometry();
  // The distance from the outer corner to the inner corner (left border and title bar). For
  // example, with the frame at (100,100) and the inner rectangle at (108,131) the offset is
  // (8,31), so a normal inner corner at (208,231) is stored as the outer corner (200,200).
  const QPoint frameOffset = form.geometry().topLeft() - form.frameGeometry().topLeft();
  const QPoint outer = inner.topLeft() - frameOffset;
  const long values[4] = {ui::pixelsToTwips(inner.width()), ui::pixelsToTwips(inner.height()),
                          ui::pixelsToTwips(outer.x()), ui::pixelsToTwips(outer.y())};
  const QString gridId = FormPosId(form);
  inTransaction(conn, [&] {
    for (int i = 0; i < 4; ++i) storeValue(conn, login, gridId, i, values[i]);
  });
}

void SaveFormPos(const QWidget& form) { SaveFormPos(mainConnection(), CurrentUserName(), form); }

void LoadFormPos(db::DbConnection& conn, const QString& login, QWidget& form) {
  // A minimised, maximised or full-screen window is left as it is and its rows are not read, so
  // stray rows stay too.
  if (placedAside(form)) return;
  const QString gridId = FormPosId(form);
  const QList<StoredRow> rows = storedRows(conn, login, gridId);
  if (rows.isEmpty()) return;

  QSize size = form.size();
  QPoint pos = form.pos();  // the outer corner, title bar included
  QList<long long> strays;
  for (const StoredRow& row : rows) {
    // A position above 3, even one with a Null value, falls to the default branch and is deleted
    // below.
    if (row.sloupec >= 0 && row.sloupec <= 3 && !row.sirka) continue;  // an empty value keeps the window's own
    const int px = ui::twipsToPixels(static_cast<double>(row.sirka.value_or(0)));
    switch (row.sloupec) {
      case 0:
        size.setWidth(px);
        break;
      case 1:
        size.setHeight(px);
        break;
      case 2:
        pos.setX(px);
        break;
      case 3:
        pos.setY(px);
        break;
      default:
        strays << row.sloupec;
        break;
    }
  }
  // Each stray row is deleted by its own statement, outside any transaction of this function. The
  // position is bound as a double, which SQLite compares equal to the stored whole number.
  for (long long sloupec : strays)
    conn.Execute(QStringLiteral("DELETE FROM S_Sirky WHERE Uzivatel = ? and GridId = ? and Sloupec = ?"),
                 {vb::Variant(login), vb::Variant(gridId), vb::Variant(double(sloupec))});

  // On the screen where the stored corner lies (else the window's own), within its free area.
  QScreen* screen = QGuiApplication::screenAt(pos);
  // Falls back first to the widget's own screen and then to the primary screen; without any screen
  // the stored values are applied unchecked.
  if (!screen) screen = form.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    const QSize extra = frameExtra(form);
    // The inner size may use at most the free area less the frame, and never less than 1 pixel.
    // For example, a free area of 1920×1040, a frame adding 16×39 and a stored 2000×900 give
    // 1904×900.
    size.setWidth(std::max(1, std::min(size.width(), area.width() - extra.width())));
    size.setHeight(std::max(1, std::min(size.height(), area.height() - extra.height())));
    const int outerW = size.width() + extra.width();
    const int outerH = size.height() + extra.height();
    // The upper bound never drops below area.left(), so std::clamp always gets low ≤ high. A
    // window as wide as the area is pinned to its left edge; a corner above the area's top is
    // moved down so that the title bar shows.
    pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.left() + area.width() - outerW)));
    pos.setY(std::clamp(pos.y(), area.top(), std::max(area.top(), area.top() + area.height() - outerH)));
  }
  // resize takes the inner size and move the outer position, matching the form in which both were
  // stored.
  form.resize(size);
  form.move(pos);
}

void LoadFormPos(QWidget& form) { LoadFormPos(mainConnection(), CurrentUserName(), form); }

}  // namespace izorv
