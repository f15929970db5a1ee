/*
 * Deletes a device and everything hanging on it in one transaction, then deletes its files once
 * the rows are committed. The service and document Ids are read before their rows are deleted
 * because they name the picture files. The orders that only this device uses are deleted together
 * with their documents. The device's order items are then marked done, orders left with only done
 * items are closed, and the items are deleted. Only files that the removal actually took are
 * returned. Two further queries report whether the device is on an open order or locked by another
 * living session.
 */
#include "app/devices/list/DeviceDeletion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/Locks.h"
#include "app/devices/list/ListLog.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/shell/PathNoCase.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::devices {

namespace {

// The values of the first column of a query.
QList<vb::Variant> column(db::DbConnection& conn, const QString& sql, const QList<vb::Variant>& params) {
  QList<vb::Variant> out;
  auto rs = conn.OpenRecordset(sql, params);
  while (!rs->isEOF()) {
    out << rs->field(0).Value();
    rs->MoveNext();
  }
  return out;
}

// Picture files are named by the row's Id as a whole number; CLng turns the stored value into it,
// e.g. 15 becomes "15".
QString idText(const vb::Variant& v) { return QString::number(vb::CLng(v)); }

// The files "<name>.*" in the data folder's subfolder (found without regard to case).
QStringList pictures(const QString& dataPath, const QString& folder, const QStringList& names) {
  QStringList files;
  // With no data folder or no names there is nothing to look for, and the folder lookup is
  // skipped.
  if (dataPath.isEmpty() || names.isEmpty()) return files;
  const QString dir = shell::findPathNoCase(dataPath + QLatin1Char('/') + folder);
  const QDir d(dir);
  if (!QFileInfo(dir).isDir()) return files;
  // The pattern "<name>.*" takes every extension, hidden files included; "15.*" matches "15.jpg"
  // and "15.png" but not "150.jpg".
  for (const QString& name : names)
    for (const QString& f : d.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
      files << d.filePath(f);
  return files;
}

// An order's document: only a file that lies inside the data folder (its real place, links
// followed); other paths, and paths of other systems, are left alone.
QString orderDocument(const QString& dataPath, const vb::Variant& soubor) {
  if (soubor.isNull() || soubor.isEmpty() || dataPath.isEmpty()) return {};
  const QString path = soubor.toString().trimmed();
  // A path holding a backslash, or a relative path, is never resolved here, so it cannot lead out
  // of the data folder.
  if (path.isEmpty() || path.contains(QLatin1Char('\\')) || !QDir::isAbsolutePath(path)) return {};
  // canonicalFilePath is empty for a file that does not exist, so a missing document is skipped by
  // the next check.
  const QString real = QFileInfo(shell::findPathNoCase(path)).canonicalFilePath();
  const QString folder = QFileInfo(dataPath).canonicalFilePath();
  // Appending "/" keeps a sibling folder out: with data folder "/data", the file "/data2/x.pdf"
  // does not start with "/data/".
  if (real.isEmpty() || folder.isEmpty() || !real.startsWith(folder + QLatin1Char('/'))) return {};
  // The data file itself is never returned, whatever the case of its name.
  if (QFileInfo(real).fileName().compare(QStringLiteral("iZorv.mdb"), Qt::CaseInsensitive) == 0) return {};
  return real;
}

}  // namespace

QStringList DeleteDeviceData(db::DbConnection& conn, const QString& dataPath, long id) {
  // Every statement below binds this single parameter; the Id is passed as a 32-bit value.
  const QList<vb::Variant> key{vb::Variant(int32_t(id))};
  QStringList files;
  {
    db::TransactionGuard tx(conn);
    QStringList services, documents;
    // Read before the deletes below remove the rows; afterwards the Ids that name the picture
    // files could no longer be found.
    for (const vb::Variant& v : column(conn, QStringLiteral("SELECT Id FROM Servisy WHERE Id_z = ?"), key))
      services << idText(v);
    for (const vb::Variant& v : column(conn, QStringLiteral("SELECT Id FROM Dokumenty WHERE Id_z = ?"), key))
      documents << idText(v);

    static const char* const kDeletes[] = {
        "DELETE FROM Dokumenty WHERE Id_z = ?", "DELETE FROM NahrDily WHERE Id_z = ?",
        "DELETE FROM Poznamky WHERE Id = ?",    "DELETE FROM Plany WHERE Id_z = ?",
        "DELETE FROM Prejali WHERE Id = ?",     "DELETE FROM Prislus WHERE Id = ?",
        "DELETE FROM Servisy WHERE Id_z = ?",   "DELETE FROM Zarizeni WHERE Id = ?",
        "DELETE FROM Revize WHERE Id_z = ?",
    };
    // Runs each delete in the listed order inside the transaction. If any statement throws, the
    // guard is left without commit.
    for (const char* sql : kDeletes) conn.Execute(QString::fromLatin1(sql), key);

    // The orders on which this is the only device go with their document files.
    QStringList orderFiles;
    // Binds the device Id twice, once for its own items and once for the count of items of other
    // devices, which must be 0. Runs while ObjZarizeni still holds this device's rows, because the
    // orders are found through them.
    auto orders = conn.OpenRecordset(
        QStringLiteral("SELECT DISTINCT Objednavky.Id, Objednavky.soubor FROM Objednavky,ObjZarizeni WHERE "
                       "Objednavky.Id = ObjZarizeni.Id_obj and ObjZarizeni.Id_z = ? and (SELECT "
                       "Count(ObjZarizeni.Id_obj) FROM ObjZarizeni WHERE ObjZarizeni.Id_obj = Objednavky.Id and "
                       "ObjZarizeni.Id_z <> ?) = 0"),
        key + key);
    while (!orders->isEOF()) {
      conn.Execute(QStringLiteral("DELETE FROM Objednavky WHERE Id = ?"), {orders->field(0).Value()});
      const QString doc = orderDocument(dataPath, orders->field(1).Value());
      if (!doc.isEmpty()) orderFiles << doc;
      orders->MoveNext();
    }
    conn.Execute(QStringLiteral("UPDATE ObjZarizeni SET Stav = 'V' WHERE Id_z = ?"), key);
    // Marks the device's items done first, so this count includes them. For example, an order with
    // 3 items, 2 of them already 'V', now counts 3 = 3 and becomes 'V', unless it is already 'S'
    // or 'V'.
    conn.Execute(QStringLiteral("UPDATE Objednavky SET Stav = 'V' WHERE (SELECT count(id_obj) FROM objZarizeni "
                                "WHERE id_obj = objednavky.id) = (SELECT count(id_obj) FROM objZarizeni  WHERE "
                                "id_obj = objednavky.id and stav = 'V') and stav not in ('S','V') and id in (SELECT "
                                "Id_obj FROM ObjZarizeni WHERE id_z = ?) "),
                 key);
    // The items go only after both updates above have used them to find and close their orders.
    conn.Execute(QStringLiteral("DELETE FROM ObjZarizeni WHERE Id_z = ?"), key);
    tx.commit();

    // The file list is built only after commit. If the transaction fails, no file is collected and
    // none is touched.
    files << pictures(dataPath, QStringLiteral("imgServisy"), services)
          << pictures(dataPath, QStringLiteral("imgDokumenty"), documents)
          << pictures(dataPath, QStringLiteral("img"), {QString::number(id)}) << orderFiles;
  }
  // The rows are gone for good: now the files. A file that cannot be deleted stays.
  QStringList deleted;
  for (const QString& f : files) {
    // A failed removal of a file that is already gone is silent; only a file that still exists is
    // logged. Neither kind appears in the returned list.
    if (QFile::remove(f))
      deleted << f;
    else if (QFileInfo::exists(f))
      qCWarning(lcList) << "a file of a deleted device could not be deleted:" << f;
  }
  return deleted;
}

bool HasOpenOrder(db::DbConnection& conn, long id) {
  // True as soon as one item of this device is not done on an order that is neither 'V' nor 'S'.
  return !column(conn,
                 QStringLiteral("SELECT ObjZarizeni.Id_obj FROM ObjZarizeni, Objednavky WHERE ObjZarizeni.Id_Obj = "
                                "Objednavky.Id and Objednavky.stav not in ('V','S') and ObjZarizeni.stav <> 'V' and "
                                "ObjZarizeni.Id_z = ?"),
                 {vb::Variant(int32_t(id))})
              .isEmpty();
}

QString DeviceLockedBy(db::DbConnection& conn, const QString& login, long id) {
  const QList<vb::Variant> holders =
      column(conn,
             QStringLiteral("SELECT DISTINCT Uzivatel FROM S_Lock WHERE Funkce IN "
                            "('Karta','ZaznUdrzby','Dokumenty','PoznBlok') AND Id = ? AND Uzivatel <> ?"),
             {vb::Variant(int32_t(id)), vb::Variant(login)});
  for (const vb::Variant& h : holders) {
    const QString holder = h.toString();
    // Locks of sessions that are no longer alive are passed over. The first holder with a living
    // session is returned, and a blank holder name never is.
    if (!holder.isEmpty() && TestSessionAlive(conn, holder)) return holder;
  }
  return {};
}

}  // namespace izorv::devices
