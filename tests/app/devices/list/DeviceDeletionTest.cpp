// Deleting a device with its dependent rows, its orders and its files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/core/Locks.h"
#include "app/devices/list/DeviceDeletion.h"
#include "platform/db/DbConnection.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv::devices;

namespace {

// Device 1 with everything that can hang on a device; device 2 shares some of its orders.
class DeviceDeletion : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    data = m_dir.path();
    const QStringList sql = {
        "INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (1,'EKG',1),(2,'Monitor',1)",
        "INSERT INTO Servisy(Id,Id_z,Typ) VALUES (10,1,'S'),(11,1,'R'),(12,2,'S')",
        "INSERT INTO Dokumenty(Id,Id_z,Nazev) VALUES (20,1,'Návod'),(21,2,'Návod')",
        "INSERT INTO NahrDily(Id,Id_z,Id_Servisu) VALUES (30,1,10),(31,2,12)",
        "INSERT INTO Poznamky(Id,Poznamka) VALUES (1,'a'),(2,'b')",
        "INSERT INTO Plany(Id_z,Typ) VALUES (1,'S'),(2,'S')",
        "INSERT INTO Prejali(Id,Por) VALUES (1,1),(2,1)",
        "INSERT INTO Prislus(Id,Por) VALUES (1,1),(2,1)",
        "INSERT INTO Revize(Id,Id_Z) VALUES (40,1),(41,2)",
        // 100 only device 1; 101 shared, the other item done; 102 shared, the other item
        // pending; 103 cancelled, only device 1; 104 cancelled, shared; 105 only device 1,
        // its document outside the data folder.
        "INSERT INTO Objednavky(Id,Stav,Soubor) VALUES (100,' ',:doc100),(101,'Z',NULL),(102,'Z',''),"
        "(103,'S',NULL),(104,'S',NULL),(105,' ',:outside)",
        "INSERT INTO ObjZarizeni(Id_obj,Id_z,Typ,Stav) VALUES (100,1,'S',' '),(101,1,'S',' '),(101,2,'S','V'),"
        "(102,1,'S',' '),(102,2,'S',' '),(103,1,'S',' '),(104,1,'S',' '),(104,2,'S',' '),(105,1,'S',' ')",
    };
    QDir(data).mkpath(QStringLiteral("IMG"));
    QDir(data).mkpath(QStringLiteral("ImgServisy"));
    QDir(data).mkpath(QStringLiteral("imgdokumenty"));
    QDir(data).mkpath(QStringLiteral("Dokumenty"));
    ASSERT_TRUE(outside.isValid());
    for (const QString& f :
         {QStringLiteral("IMG/1.jpg"), QStringLiteral("IMG/1.png"), QStringLiteral("IMG/2.jpg"),
          QStringLiteral("IMG/10.jpg"), QStringLiteral("ImgServisy/10.png"), QStringLiteral("ImgServisy/11.jpg"),
          QStringLiteral("ImgServisy/12.jpg"), QStringLiteral("imgdokumenty/20.bmp"),
          QStringLiteral("imgdokumenty/21.bmp"), QStringLiteral("Dokumenty/obj100.pdf")})
      touch(QDir(data).filePath(f));
    touch(outside.filePath(QStringLiteral("obj105.pdf")));
    for (QString s : sql) {
      s.replace(QStringLiteral(":doc100"), QStringLiteral("'%1'").arg(QDir(data).filePath("Dokumenty/obj100.pdf")));
      s.replace(QStringLiteral(":outside"), QStringLiteral("'%1'").arg(outside.filePath("obj105.pdf")));
      ASSERT_EQ(exec(s), SQLITE_OK) << s.toStdString();
    }
    conn = db::DbConnection::open(m_path, 500);
  }
  void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  }
  QStringList files() {
    QStringList out;
    for (const QString& d : QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      for (const QString& f : QDir(QDir(data).filePath(d)).entryList(QDir::Files)) out << d + QLatin1Char('/') + f;
    out.sort();
    return out;
  }
  // Every row that mentions a device, table by table.
  QStringList deviceRows() {
    QStringList out;
    for (const char* q : {"SELECT 'Z',Id FROM Zarizeni ORDER BY 2", "SELECT 'S',Id FROM Servisy ORDER BY 2",
                          "SELECT 'D',Id FROM Dokumenty ORDER BY 2", "SELECT 'N',Id FROM NahrDily ORDER BY 2",
                          "SELECT 'P',Id FROM Poznamky ORDER BY 2", "SELECT 'L',Id_z FROM Plany ORDER BY 2",
                          "SELECT 'J',Id FROM Prejali ORDER BY 2", "SELECT 'X',Id FROM Prislus ORDER BY 2",
                          "SELECT 'R',Id FROM Revize ORDER BY 2", "SELECT 'O',Id,Stav FROM Objednavky ORDER BY 2",
                          "SELECT 'I',Id_obj,Id_z,Stav FROM ObjZarizeni ORDER BY 2,3"})
      out << rows(QString::fromLatin1(q));
    return out;
  }

  QString data;
  QTemporaryDir outside;
  std::shared_ptr<db::DbConnection> conn;
};

}  // namespace

TEST_F(DeviceDeletion, RemovesTheDeviceItsRowsOrdersAndFilesInsideTheDataFolder) {
  const QStringList deleted = DeleteDeviceData(*conn, data, 1);
  EXPECT_EQ(deviceRows(), (QStringList{"Z|2", "S|12", "D|21", "N|31", "P|2", "L|2", "J|2", "X|2", "R|41", "O|101|V",
                                       "O|102|Z", "O|104|S", "I|101|2|V", "I|102|2| ", "I|104|2| "}));
  // The pictures of the device, of its maintenance records and documents, in folders of any
  // case, and the document of its own order; another device's pictures and the file outside
  // the data folder stay.
  EXPECT_EQ(files(), (QStringList{"IMG/10.jpg", "IMG/2.jpg", "ImgServisy/12.jpg", "imgdokumenty/21.bmp"}));
  EXPECT_EQ(deleted.size(), 6);
  EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("obj105.pdf"))));
}

TEST_F(DeviceDeletion, AFailureRollsEverythingBackAndKeepsTheFiles) {
  const QStringList rowsBefore = deviceRows();
  const QStringList filesBefore = files();
  // The database refuses the inspection reports, after the device row has gone.
  ASSERT_EQ(exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Revize BEGIN SELECT RAISE(ABORT,'no'); END")),
            SQLITE_OK);
  EXPECT_THROW(DeleteDeviceData(*conn, data, 1), vb::RuntimeError);
  EXPECT_EQ(conn->transactionLevel(), 0);
  EXPECT_EQ(deviceRows(), rowsBefore);
  EXPECT_EQ(files(), filesBefore);
  EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("obj105.pdf"))));
}

TEST_F(DeviceDeletion, ADeviceWithNothingAttachedAndTheOpenOrderQuestion) {
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (3,'Holý',1)")), SQLITE_OK);
  EXPECT_TRUE(DeleteDeviceData(*conn, data, 3).isEmpty());
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Zarizeni WHERE Id = 3")), QStringList{"0"});

  // An item pending on an order open or partly done counts; done items and orders done or
  // cancelled do not.
  EXPECT_TRUE(HasOpenOrder(*conn, 1));
  ASSERT_EQ(exec(QStringLiteral("UPDATE Objednavky SET Stav = 'V' WHERE Id IN (100,105)")), SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("UPDATE ObjZarizeni SET Stav = 'V' WHERE Id_obj IN (101,102)")), SQLITE_OK);
  EXPECT_FALSE(HasOpenOrder(*conn, 1));
  EXPECT_FALSE(HasOpenOrder(*conn, 2));
}

TEST_F(DeviceDeletion, LocksOfLivingOtherSessionsOnly) {
  using izorv::SessionTableName;
  using izorv::SessionTableSql;
  auto other = db::DbConnection::open(m_path, 500);
  other->Execute(QStringLiteral("CREATE TABLE ") + SessionTableSql(QStringLiteral("jana")) +
                 QStringLiteral(" ( Lock char(1) )"));
  other->holdTable(SessionTableName(QStringLiteral("jana")));
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('Karta',1,'jana'),"
                                "('ZaznUdrzby',2,'petr'),('Karta',2,'ja')")),
            SQLITE_OK);
  EXPECT_EQ(DeviceLockedBy(*conn, QStringLiteral("ja"), 1), QStringLiteral("jana"));
  // petr's session is dead; the caller's own lock does not count.
  EXPECT_EQ(DeviceLockedBy(*conn, QStringLiteral("ja"), 2), QString());
  other->Close();
  EXPECT_EQ(DeviceLockedBy(*conn, QStringLiteral("ja"), 1), QString());
}
