/*
 * Database and file work behind the orders windows. CheckOrder validates an order's head and items
 * and gives back the item type codes; WriteOrder then stores head, items and device flags in one
 * transaction. OpenOrderFlag and RecomputeOrderFlags keep Zarizeni.JeObjednavka in step with open
 * orders. Further functions give state texts and menu states. DocumentOwned and
 * DeleteOwnedDocuments limit document deletion to files under the data folder. All SQL goes
 * through the connection's cached statements.
 */
#include "app/orders/OrderSave.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "app/core/NumberSeries.h"
#include "app/core/Schema.h"
#include "app/orders/OrdersLog.h"
#include "platform/db/DbConnection.h"
#include "platform/db/TransactionGuard.h"
#include "platform/vbrt/Runtime.h"

namespace izorv::orders {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Runs one statement of the connection's cache with its values bound; the first column of
// the first row when it gives rows.
std::optional<vb::Variant> step(db::DbConnection& conn, const QString& sql, const QList<vb::Variant>& params) {
  // Steps the statement until it is done and keeps only column 0 of the first row. No row gives
  // nullopt, while a NULL there gives a Null variant, so callers can tell the two apart. Integers
  // narrow to int32; any other type is read as text. Any result other than SQLITE_DONE raises.
  const db::DbConnection::CachedStatement statement = conn.cachedStatement(sql, params);
  sqlite3_stmt* stmt = statement.get();
  std::optional<vb::Variant> first;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first) continue;
    switch (sqlite3_column_type(stmt, 0)) {
      case SQLITE_NULL:
        first = vb::Variant::Null();
        break;
      case SQLITE_INTEGER:
        first = vb::Variant(int32_t(sqlite3_column_int64(stmt, 0)));
        break;
      default:
        first = vb::Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    }
  }
  if (rc != SQLITE_DONE) conn.raiseSqlite(rc);
  return first;
}

// Narrows an Id to the 32-bit variant every statement here binds.
vb::Variant id32(long id) { return vb::Variant(int32_t(id)); }

// Ordered by Kod, so a name with several codes gives the lowest one.
const QString kTypeCode = QStringLiteral("SELECT Kod FROM C_Servisy WHERE Nazev = ? ORDER BY Kod");

}  // namespace

QString NewOrderCaption() { return u("Nový záznam o objednávce"); }
QString SaveFailedMessage() { return u("Při ukládání změn došlo k chybě."); }

// Empty text, text that does not parse as a locale date, a serial outside the date range, or an
// invalid date all give nullopt.
std::optional<QDate> OrderDate(const QString& text) {
  double serial = 0;
  if (text.trimmed().isEmpty() || !vb::ParseLocaleDate(text.trimmed(), serial) || !vb::isDateSerial(serial))
    return std::nullopt;
  const QDate d = vb::serialToDate(serial);
  if (!d.isValid()) return std::nullopt;
  return d;
}

// Checks run in a fixed order and the first failure is returned with its focus; item rows are
// counted from 1. A duplicate is the same device with the same type name. typeCodes is written
// only when everything passes and matches items index for index. An order with no items passes.
CheckResult CheckOrder(db::DbConnection& conn, const QString& ordererValue, const OrderHead& head,
                       const QList<OrderItem>& items, QStringList* typeCodes) {
  if (ordererValue.isEmpty()) return {u("Chybí údaje o objednateli."), CheckFocus::Orderer};
  if (!OrderDate(head.Datum)) return {u("Datum objednávky není platné datum."), CheckFocus::Datum};
  if (head.Cislo.size() > kCisloWidth)
    return {u("Číslo objednávky může mít nejvýše %1 znaků.").arg(kCisloWidth), CheckFocus::Cislo};
  const QString path = head.Soubor.trimmed();
  // The length limit applies to the untrimmed text, while the existence check uses the trimmed
  // path.
  if (head.Soubor.size() > kSouborWidth)
    return {u("Cesta k dokumentu objednávky může mít nejvýše %1 znaků.").arg(kSouborWidth), CheckFocus::Doklad};
  if (!path.isEmpty() && !QFileInfo(path).isFile()) return {u("Chybí soubor objednávky. ") + path, CheckFocus::Doklad};

  QStringList codes;
  QSet<QPair<long, QString>> seen;
  for (int i = 0; i < items.size(); ++i) {
    const OrderItem& item = items[i];
    const int row = i + 1;
    if (item.TypUdrzby.isEmpty()) return {u("Není uveden typ objednané údržby."), CheckFocus::Grid, row};
    const auto code = step(conn, kTypeCode, {vb::Variant(item.TypUdrzby)});
    if (!code) return {u("Chybný typ údržby."), CheckFocus::Grid, row};
    const QPair<long, QString> key(item.Id_z, item.TypUdrzby);
    if (seen.contains(key)) return {u("Typ údržby je naveden duplicitně."), CheckFocus::Grid, row};
    seen.insert(key);
    // A NULL Kod becomes an empty code.
    codes << (code->isNull() ? QString() : code->toString());
  }
  if (typeCodes) *typeCodes = codes;
  return {};
}

long WriteOrder(db::DbConnection& conn, const OrderHead& head, const QList<OrderItem>& items,
                const QStringList& typeCodes) {
  const std::optional<QDate> date = OrderDate(head.Datum);
  // The date is parsed again, so a caller that skipped CheckOrder still cannot store an invalid
  // date.
  if (!date) vb::raise(13, QStringLiteral("WriteOrder"), u("Datum objednávky není platné datum."));
  db::TransactionGuard tx(conn);
  // The Id is taken inside the transaction, before the head row that uses it.
  const long id = TakeSeriesNumberCreating(conn, vocab::IdObj);
  step(conn,
       QStringLiteral("INSERT INTO Objednavky (Id,Cislo,DVystaveni,Stav,DVyrizeni,Id_Org,Nazev_org,Soubor,Poznamka) "
                      "VALUES (?,?,?,' ',null,?,?,?,' ')"),
       {id32(id), vb::Variant(head.Cislo), vb::Variant(*date), id32(head.IdOrg), vb::Variant(head.NazevOrg),
        vb::Variant(head.Soubor)});
  // Each item stores typeCodes.value(i), which is empty when the list is shorter. Each item's
  // device is marked as having an order.
  for (int i = 0; i < items.size(); ++i) {
    step(
        conn,
        QStringLiteral("INSERT INTO ObjZarizeni (Id_obj,Typ,Id_z,Id_servisu,Stav,DVyrizeni) VALUES (?,?,?,0,' ',null)"),
        {id32(id), vb::Variant(typeCodes.value(i)), id32(items[i].Id_z)});
    step(conn, QStringLiteral("UPDATE Zarizeni SET JeObjednavka = 1 WHERE Id = ?"), {id32(items[i].Id_z)});
  }
  tx.commit();
  return id;
}

// 1 when the device has an item not in state 'V' in an order whose state is neither 'V' nor 'S',
// otherwise 0.
int OpenOrderFlag(db::DbConnection& conn, long idZ) {
  return step(
             conn,
             QStringLiteral("SELECT Objednavky.Id FROM Objednavky,ObjZarizeni WHERE Objednavky.Id = ObjZarizeni.Id_obj "
                            "and ObjZarizeni.Id_z = ? and ObjZarizeni.Stav <> 'V' "
                            "and Objednavky.Stav not in ('V','S') LIMIT 1"),
             {id32(idZ)})
             ? 1
             : 0;
}

// Each device Id is updated once even if listed repeatedly; the flag is stored as a byte.
void RecomputeOrderFlags(db::DbConnection& conn, const QList<long>& devices) {
  QSet<long> done;
  for (long id : devices) {
    if (done.contains(id)) continue;
    done.insert(id);
    step(conn, QStringLiteral("UPDATE Zarizeni SET JeObjednavka = ? WHERE Id = ?"),
         {vb::Variant::Byte(uint8_t(OpenOrderFlag(conn, id))), id32(id)});
  }
}

// NULL device Ids are skipped.
QList<long> OrderDevices(db::DbConnection& conn, long idObj) {
  QList<long> out;
  const db::DbConnection::CachedStatement statement =
      conn.cachedStatement(QStringLiteral("SELECT DISTINCT Id_z FROM ObjZarizeni WHERE Id_obj = ?"), {id32(idObj)});
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
    if (sqlite3_column_type(statement.get(), 0) != SQLITE_NULL) out << long(sqlite3_column_int64(statement.get(), 0));
  if (rc != SQLITE_DONE) conn.raiseSqlite(rc);
  return out;
}

bool HasDoneItem(db::DbConnection& conn, long idObj) {
  return step(conn, QStringLiteral("SELECT Id_obj FROM ObjZarizeni WHERE Id_Obj = ? and Stav = 'V' LIMIT 1"),
              {id32(idObj)})
      .has_value();
}

// Examples: " " and "" give the blank text, "z" gives Zpracovávaná, " V " trims to "V" and gives
// Vyřízená. "ZZ" or "X" give an empty string.
QString OrderStateText(QStringView stav) {
  // Asked for every row of the overview: the texts are made once, a one-letter state is
  // read without copying it.
  static const QString blank = QStringLiteral(" "), inWork = u("Zpracovávaná"), done = u("Vyřízená"),
                       cancelled = u("Stornovaná");
  QChar c;
  if (stav.size() == 1) {
    c = stav.at(0);
    if (c.isSpace()) return blank;
    c = c.toUpper();
  } else {
    const QString s = stav.trimmed().toString().toUpper();
    if (s.isEmpty()) return blank;
    if (s.size() != 1) return QString();
    c = s.at(0);
  }
  if (c == QLatin1Char('Z')) return inWork;
  if (c == QLatin1Char('V')) return done;
  if (c == QLatin1Char('S')) return cancelled;
  return QString();
}

// State matching is exact and case-sensitive for "V" and "S", while blank means open. Example: "Z"
// enables detail and done only. Blank enables done, cancel and remove. "S" enables reopen and
// remove.
OrderMenuState OrderMenu(bool hasRows, const QString& stav, const QString& soubor) {
  OrderMenuState m;
  if (!hasRows) return m;
  const bool done = stav == QLatin1String("V");
  const bool cancelled = stav == QLatin1String("S");
  const bool open = stav.trimmed().isEmpty();
  m.detail = true;
  m.document = !soubor.trimmed().isEmpty();
  m.done = !done && !cancelled;
  m.reopen = done || cancelled;
  m.cancel = open;
  m.remove = open || cancelled;
  return m;
}

// Both paths are made canonical, and a missing folder or file directory gives false. The trailing
// slashes stop a folder /d/orders from matching a file under /d/orders2. Files in subfolders of
// the data folder count as owned.
bool DocumentOwned(const QString& path, const QString& dataFolder) {
  if (path.trimmed().isEmpty() || dataFolder.trimmed().isEmpty()) return false;
  const QFileInfo folderInfo(dataFolder);
  QString folder = folderInfo.canonicalFilePath();
  if (folder.isEmpty()) return false;
  const QFileInfo file(path.trimmed());
  // A file's own link is judged by where it lies, not where it points: the link is
  // what gets deleted.
  QString dir = QFileInfo(file.absolutePath()).canonicalFilePath();
  if (dir.isEmpty()) return false;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir.startsWith(folder);
}

// Missing paths are skipped, but a dangling link is still handled. Paths outside the data folder
// are logged and kept, and real directories are skipped. The paths that could not be removed are
// returned.
QStringList DeleteOwnedDocuments(const QStringList& paths, const QString& dataFolder) {
  QStringList failed;
  for (const QString& raw : paths) {
    const QString path = raw.trimmed();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) continue;
    if (!DocumentOwned(path, dataFolder)) {
      qCInfo(lcOrders) << "an order's document outside the data folder is left in place";
      continue;
    }
    if (info.isDir() && !info.isSymLink()) continue;
    if (!QFile::remove(path)) failed << path;
  }
  return failed;
}

}  // namespace izorv::orders
