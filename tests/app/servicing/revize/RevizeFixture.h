/*
 * Sets up the inspection tests on a copied data file. SetUp fills the code lists and device 7 with
 * its class, manufacturer, service organisation and department, opens the main connection, logs in
 * "anna" and keeps her session living by creating and holding her session table, then plugs in a
 * fake server link. Helpers add reports, move the numbering series, store right levels, open
 * another user's living session and stand a recordset on one report. TearDown resets the clock,
 * rights, neighbours, remote mode and connections so no test carries them into the next.
 */
#pragma once
// A data file with a logged-in user "anna" whose session lives (every right at its highest
// level unless a test stores another), a device with its class, manufacturer, service
// organisation and department, scripted message boxes and recorded sounds.

#include <gtest/gtest.h>

#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/shell/Neighbours.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Clock.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

#include <QStringList>

namespace insptest {

// Decodes as UTF-8 so the Czech literals in the sources keep their diacritics.
inline QString u(const char* s) { return QString::fromUtf8(s); }

// A server link that records its calls; VystavR issues `issued`.
struct FakeServerLink : IServerLink {
  // Only the remote-access calls append here; Zamkni, Odemkni and Synchronizuj return false and
  // leave no trace.
  QStringList log;
  long issued = 0;
  bool Zamkni(long) override { return false; }
  bool Odemkni(long) override { return false; }
  bool Synchronizuj() override { return false; }
  bool ZamkniR(long id) override {
    log << QStringLiteral("ZamkniR(%1)").arg(id);
    return true;
  }
  bool OdemkniR(long id) override {
    log << QStringLiteral("OdemkniR(%1)").arg(id);
    return true;
  }
  long VystavR() override {
    log << QStringLiteral("VystavR");
    return issued;
  }
};

class InspectionTest : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    sql(QStringList{
        "INSERT INTO C_Trida VALUES('II','Dvojitá izolace','0,2','0,3','>7','0,5','0,1','0,05')",
        "INSERT INTO C_Organ(ID,Nazev) VALUES(3,'Přístroje Čechy a.s.')",
        "INSERT INTO C_SOrgan(ID,Nazev,Adr1,Adr2,Adr3) VALUES(4,'Servis Žďár s.r.o.','Nádražní 5','Žďár nad "
        "Sázavou','591 01')",
        "INSERT INTO C_SOddeleni(Kod,Nazev) VALUES('CH','Chirurgie – lůžková část')",
        "INSERT INTO "
        "Zarizeni(Id,Sekce,Nazev,Typ,Trida,Vyrobce,ServisOrg,Umisteni,RokVyroby,InvCis,VC,JmNapeti,JmVykon) "
        "VALUES(7,0,'Defibrilátor','Lifepak 20','II',3,4,'CH','2019','INV-0042','SN 77 1234',230,150)",
        "INSERT INTO C_Technici(Technik,RevTechnik,Pristroj) VALUES('Jana Malá','Petr Říha','Metrel MI 3360')",
        "INSERT INTO C_Technici(Technik,RevTechnik,Pristroj) VALUES('Karel Dub','Alena Bílá','Fluke ESA 615')",
    });
    db::DbGateway::Connections().setBusyTimeout(500);
    db::DbGateway::Connections().Add(m_path);
    // Central operation is the default; a test sets lInternet itself to try remote access.
    lInternet = false;
    oPristupy = std::make_unique<izorv::Pristupy>();
    oPristupy->setLogin(QStringLiteral("anna"));
    auto main = db::DbGateway::MainConnection();
    // Creating and holding the table marks anna's session as living, the same way session() does
    // for another login.
    main->Execute(QStringLiteral("CREATE TABLE ") + izorv::SessionTableSql("anna") +
                  QStringLiteral(" ( Lock char(1) )"));
    main->holdTable(izorv::SessionTableName("anna"));
    // Points at the member `server`, so server.log sees each remote call; Neighbours::clear in
    // TearDown drops the pointer before the fixture goes away.
    Neighbours::setServerLink(&server);
  }
  void TearDown() override {
    vb::Clock::reset();
    oPristupy.reset();
    Neighbours::clear();
    lInternet = false;
    db::DbGateway::Connections().clear();
    DataFileCopy::TearDown();
  }

  // ASSERT inside a helper returns only from the helper, so the test goes on after a failed
  // statement, which is printed with the failure.
  void sql(const QString& text) { ASSERT_EQ(exec(text), SQLITE_OK) << text.toStdString(); }
  void sql(const QStringList& texts) {
    for (const QString& t : texts) sql(t);
  }
  // A stored report of device 7.
  void report(long id, const QString& stav = QString(), const QString& zamek = QString(),
              const char* zamekSql = nullptr) {
    // A null stav stores SQL NULL, any other value is quoted; zamek is always quoted unless
    // zamekSql gives raw SQL. For example, report(5, "S") stores Stav 'S' and Zamek ''.
    sql(QStringLiteral("INSERT INTO Revize(Id,Id_Z,DRevize,DPRevize,Revizak,Vypracoval,Pristroj,Oov,Io,Kontrola,Provoz,"
                       "Zavada,Stav,Zamek) VALUES(%1,7,'2024-03-01','2025-03-01','Bývalý technik','Jana Malá',"
                       "'Metrel MI 3360','0,12','>20','Bez závad',1,'Prasklý kryt',%2,%3)")
            .arg(id)
            .arg(stav.isNull() ? QStringLiteral("NULL") : "'" + stav + "'")
            .arg(zamekSql ? QString::fromLatin1(zamekSql) : "'" + zamek + "'"));
  }
  // A new save takes the next number: after setSeries(41) it gets 42.
  void setSeries(long value) { sql(QStringLiteral("UPDATE S_Id SET Hodnota=%1 WHERE Kod='IdRevize'").arg(value)); }
  // The user's level of a right.
  void level(const char* right, int value) {
    sql(QStringLiteral("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES('%1','anna',%2)").arg(right).arg(value));
  }
  // Another workstation's session, living while it holds its session table.
  std::shared_ptr<db::DbConnection> session(const QString& login) {
    // The caller keeps the returned connection; the session counts as living only while that
    // connection holds its table.
    auto conn = db::DbConnection::open(m_path, 500);
    conn->Execute(QStringLiteral("CREATE TABLE ") + izorv::SessionTableSql(login) +
                  QStringLiteral(" ( Lock char(1) )"));
    conn->holdTable(izorv::SessionTableName(login));
    return conn;
  }
  // The overview's recordset standing on the report.
  std::shared_ptr<db::Recordset> rowOf(long id) {
    // Same query and descending order as the overview. The loop walks forward to the matching Id
    // and stops at EOF when there is none.
    auto rs = db::DbGateway::MainConnection()->OpenRecordset(
        QStringLiteral("SELECT Revize.*, Zarizeni.nazev FROM Revize left join Zarizeni on revize.id_z=zarizeni.id "
                       "Order by revize.Id Desc"),
        db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client, -1);
    while (!rs->isEOF() && rs->field("Id").Value().toLong() != id) rs->MoveNext();
    return rs;
  }

  SoundRecorder sound;
  FakeServerLink server;
};

}  // namespace insptest
