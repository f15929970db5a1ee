// The server link end to end: a real server process on loopback, two workstations, the
// link window's six tasks, and what a failure half-way leaves on either side.
#include "tests/server/LinkFixture.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include "platform/ui/MsgBox.h"

namespace linktest {
namespace {

// Each central row here is one that a later check counts on. Device 7 carries a record, part,
// document, plan, handover, accessory and note. Device 9 has a NULL mark and a company-network
// lock held by 'lanuser'. Device 11 has a blank mark. IdRevize at 41 makes the next report 42. The
// other series at 100 make new records and parts 101. Report 5 already exists for device 7.
const char* const kSeed[] = {
    "INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek,PC) VALUES (7,'Defibrilátor',0,'',1250.5),(9,'Monitor',0,NULL,NULL),"
    "(11,'Pumpa',0,' ',NULL)",
    "INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena) VALUES (50,7,'O','2026-01-05',1250.5),(51,9,'S','2026-01-06',NULL)",
    "INSERT INTO NahrDily(Id,Id_z,Id_Servisu,Nazev) VALUES (60,7,50,'Pojistka')",
    "INSERT INTO Dokumenty(Id,Id_z,Nazev) VALUES (70,7,'Návod')",
    "INSERT INTO Plany(Id_z,Typ,DOd,Interval) VALUES (7,'S','2026-01-01',12)",
    "INSERT INTO Prejali(Id,Por,Jmeno) VALUES (7,1,'Nováková')",
    "INSERT INTO Prislus(Id,Por,Nazev,PC) VALUES (7,1,'Kabel',12.5)",
    "INSERT INTO Poznamky(Id,Poznamka) VALUES (7,'Centrální poznámka')",
    "INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('Karta',9,'lanuser')",
    "UPDATE S_Id SET Hodnota=41 WHERE Kod='IdRevize'",
    "UPDATE S_Id SET Hodnota=100 WHERE Kod IN ('IdServis','IdNahrDily','IdDokument')",
    "INSERT INTO Revize(Id,Id_Z,DRevize,Zamek,Stav) VALUES (5,7,'2026-01-10','','')",
};

// Every test starts from the same seeded central file and two fresh workstation copies, a and b.
// No server runs after SetUp; each test starts its own, sound or with a fault.
class Link : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    // If the base SetUp failed an assertion, the central file may not exist, so seeding stops here
    // instead of adding failures of its own.
    if (HasFatalFailure()) return;
    RawFile c(central);
    // A statement that fails is reported by RawFile::exec as a test failure, and the seeding goes
    // on with the next one.
    for (const char* sql : kSeed) c.exec(QString::fromUtf8(sql));
    a = makeWorkstation(QStringLiteral("a"));
    b = makeWorkstation(QStringLiteral("b"));
  }

  // Signs the user in on the workstation and reloads its data from the server.
  void syncAs(const QString& file, const QString& login) {
    // The password helper is armed before Synchronizuj because the dialog comes up modally inside
    // that call. The ASSERT here only leaves this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    useWorkstation(file, login);
    typePasswordWhenAsked();
    ASSERT_TRUE(link->Synchronizuj());
  }

  QString a, b;
};

// This test signs Alice in on workstation a and Bob on b, then runs every card and report task
// against one live server.
TEST_F(Link, TwoWorkstationsCheckCardsAndReportsOutAndIn) {
  startServer();
  ASSERT_NO_FATAL_FAILURE(syncAs(a, QStringLiteral("alice")));
  RawFile c(central), wa(a);
  // ORDER BY 1,2 makes row order the same in both files, so whole tables can be compared as lists.
  for (const QString& table : {QStringLiteral("Zarizeni"), QStringLiteral("Servisy"), QStringLiteral("NahrDily"),
                               QStringLiteral("Poznamky"), QStringLiteral("S_Id"), QStringLiteral("Revize")})
    EXPECT_EQ(wa.rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1,2").arg(table)),
              c.rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1,2").arg(table)))
        << table.toStdString();
  // The central S_Lock row for device 9 must not arrive on the workstation.
  EXPECT_TRUE(wa.rows(QStringLiteral("SELECT * FROM S_Lock")).isEmpty()) << "lock rows stay the workstation's own";

  // Alice checks the defibrillator out; the list shows her mark without a requery.
  showInList(a, 7);
  // The list row was set by showInList just before, so the check below proves the mark was written
  // into the row as well as into both files.
  ASSERT_TRUE(link->Zamkni(7));
  EXPECT_EQ(c.value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")), QStringLiteral("alice"));
  EXPECT_EQ(wa.value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")), QStringLiteral("alice"));
  EXPECT_EQ(list.Field(QStringLiteral("zamek")).toString(), QStringLiteral("alice"));

  // Bob is refused the same card, and a card a company-network user holds.
  ASSERT_NO_FATAL_FAILURE(syncAs(b, QStringLiteral("bob")));
  {
    // The script answers two boxes with OK and records each one, so last() holds the prompt of the
    // latest refusal.
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    showInList(b, 7);
    EXPECT_FALSE(link->Zamkni(7));
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Záznam na serveru má uzamčen uživatel 'alice'"));
    EXPECT_EQ(boxes.last().icon, ui::vbInformation);
    showInList(b, 9);
    EXPECT_FALSE(link->Zamkni(9));
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Záznam má uzamčen uživatel 'lanuser' ve firemní síti."));
  }

  // Alice edits the card: a new name, a maintenance record and spare part numbered from her
  // own copy of the series (meanwhile 52 went to another device's record on the server), a
  // note that looks like SQL, and the record's picture.
  c.exec(QStringLiteral("INSERT INTO Servisy(Id,Id_z,Typ) VALUES (52,9,'S')"));
  // useWorkstation builds a new link and forgets the password, so the helper must type it again on
  // the next call.
  useWorkstation(a, QStringLiteral("alice"));
  typePasswordWhenAsked();
  wa.exec(QStringLiteral("UPDATE Zarizeni SET Nazev='Defibrilátor LX' WHERE Id=7"));
  // Record 52 clashes with the server's new record 52 for device 9. Check-in must renumber it from
  // the central series: IdServis 100 gives 101. The part that points at it, and the picture
  // 52.jpg, must follow to 101.
  wa.exec(QStringLiteral("INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena) VALUES (52,7,'O','2026-02-01',99)"));
  wa.exec(QStringLiteral("INSERT INTO NahrDily(Id,Id_z,Id_Servisu,Nazev) VALUES (61,7,52,'Baterie')"));
  // The doubled quote in the UPDATE stores a single quote, so the central note must equal this
  // text exactly. Nothing may be executed from it.
  const QString hostile = QStringLiteral("x'); DROP TABLE Zarizeni; --");
  wa.exec(QStringLiteral("UPDATE Poznamky SET Poznamka='x''); DROP TABLE Zarizeni; --' WHERE Id=7"));
  QDir(QFileInfo(a).absolutePath()).mkpath(QStringLiteral("imgServisy"));
  QFile picture(QFileInfo(a).absolutePath() + QStringLiteral("/imgServisy/52.jpg"));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.write("jpeg");
  picture.close();
  showInList(a, 7);
  ASSERT_TRUE(link->Odemkni(7));

  // An empty mark after the '|' shows the check-in also released the card.
  EXPECT_EQ(c.value(QStringLiteral("SELECT Nazev||'|'||Zamek FROM Zarizeni WHERE Id=7")),
            QStringLiteral("Defibrilátor LX|"));
  EXPECT_EQ(c.value(QStringLiteral("SELECT Poznamka FROM Poznamky WHERE Id=7")), hostile);
  // Rows 50 and 51 come from the seed and 52 is the server's own. The workstation's record now
  // stands as 101.
  EXPECT_EQ(
      c.rows(QStringLiteral("SELECT Id,Id_z FROM Servisy ORDER BY Id")),
      (QStringList{QStringLiteral("50|7"), QStringLiteral("51|9"), QStringLiteral("52|9"), QStringLiteral("101|7")}));
  EXPECT_EQ(c.rows(QStringLiteral("SELECT Id,Id_Servisu FROM NahrDily ORDER BY Id")),
            (QStringList{QStringLiteral("60|50"), QStringLiteral("101|101")}));
  EXPECT_EQ(wa.rows(QStringLiteral("SELECT Id FROM Servisy WHERE Id_z=7 ORDER BY Id")),
            (QStringList{QStringLiteral("50"), QStringLiteral("101")}));
  EXPECT_EQ(wa.value(QStringLiteral("SELECT Id_Servisu FROM NahrDily WHERE Nazev='Baterie'")), QStringLiteral("101"));
  EXPECT_TRUE(QFile::exists(QFileInfo(a).absolutePath() + QStringLiteral("/imgServisy/101.jpg")));
  EXPECT_EQ(wa.value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")), QString());
  EXPECT_EQ(list.Field(QStringLiteral("zamek")).toString(), QString());

  // A new report waits at Id 0 for its number from the central series.
  wa.exec(QStringLiteral("INSERT INTO Revize(Id,Id_Z,DRevize,Zamek,Stav,Zavada) VALUES (0,7,'2026-02-01','','','')"));
  // The central IdRevize goes from 41 to 42, and the waiting row at Id 0 takes that number in both
  // files.
  EXPECT_EQ(link->VystavR(), 42);
  EXPECT_EQ(c.value(QStringLiteral("SELECT Hodnota FROM S_Id WHERE Kod='IdRevize'")), QStringLiteral("42"));
  EXPECT_EQ(c.value(QStringLiteral("SELECT Id_Z FROM Revize WHERE Id=42")), QStringLiteral("7"));
  EXPECT_EQ(wa.rows(QStringLiteral("SELECT Id FROM Revize ORDER BY Id")),
            (QStringList{QStringLiteral("5"), QStringLiteral("42")}));

  // The report is checked out, edited and checked back in.
  ASSERT_TRUE(link->ZamkniR(42));
  // While the report is checked out, the central copy carries Alice's mark. Check-in must clear it
  // and carry her edit of Zavada.
  EXPECT_EQ(c.value(QStringLiteral("SELECT Zamek FROM Revize WHERE Id=42")), QStringLiteral("alice"));
  wa.exec(QStringLiteral("UPDATE Revize SET Zavada='Prasklý kabel' WHERE Id=42"));
  ASSERT_TRUE(link->OdemkniR(42));
  EXPECT_EQ(c.value(QStringLiteral("SELECT Zavada||'|'||Zamek FROM Revize WHERE Id=42")),
            QStringLiteral("Prasklý kabel|"));
  EXPECT_EQ(wa.value(QStringLiteral("SELECT Zamek FROM Revize WHERE Id=42")), QString());
}

// The checkin_after_deps fault cuts the server off after the dependent rows. The name change, the
// deleted record 50 and the release must then all be missing on the server. The workstation keeps
// its mark, so a second check-in with a sound server can go through.
TEST_F(Link, ACheckInCutOffAfterItsRowsLeavesTheServerAsItWasAndCanBeRepeated) {
  startServer(QStringLiteral("checkin_after_deps"));
  ASSERT_NO_FATAL_FAILURE(syncAs(a, QStringLiteral("alice")));
  showInList(a, 7);
  ASSERT_TRUE(link->Zamkni(7));
  RawFile c(central), wa(a);
  const QStringList before = c.rows(QStringLiteral("SELECT * FROM Servisy ORDER BY Id"));
  wa.exec(QStringLiteral("UPDATE Zarizeni SET Nazev='Změněno' WHERE Id=7"));
  wa.exec(QStringLiteral("DELETE FROM Servisy WHERE Id=50"));
  showInList(a, 7);
  EXPECT_FALSE(link->Odemkni(7));
  EXPECT_EQ(c.value(QStringLiteral("SELECT Nazev||'|'||Zamek FROM Zarizeni WHERE Id=7")),
            QStringLiteral("Defibrilátor|alice"));
  EXPECT_EQ(c.rows(QStringLiteral("SELECT * FROM Servisy ORDER BY Id")), before);
  EXPECT_EQ(wa.value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")), QStringLiteral("alice"));

  startServer();
  useWorkstation(a, QStringLiteral("alice"));
  typePasswordWhenAsked();
  showInList(a, 7);
  ASSERT_TRUE(link->Odemkni(7));
  EXPECT_EQ(c.value(QStringLiteral("SELECT Nazev||'|'||Zamek FROM Zarizeni WHERE Id=7")), QStringLiteral("Změněno|"));
  // Record 50 was device 7's only record, so its deletion arriving leaves none.
  EXPECT_EQ(c.rows(QStringLiteral("SELECT Id FROM Servisy WHERE Id_z=7")), QStringList());
}

// The issue_commit fault fails the numbering at the server's commit. VystavR then returns 0, the
// report stays at Id 0, and IdRevize stays 41. The retry against a sound server must yield 42.
TEST_F(Link, ANumberThatFailsAtTheServersCommitLeavesTheReportWaitingAndTheRetryGetsIt) {
  startServer(QStringLiteral("issue_commit"));
  ASSERT_NO_FATAL_FAILURE(syncAs(a, QStringLiteral("alice")));
  RawFile c(central), wa(a);
  wa.exec(QStringLiteral("INSERT INTO Revize(Id,Id_Z,Zamek,Stav) VALUES (0,7,'','')"));
  EXPECT_EQ(link->VystavR(), 0);
  EXPECT_EQ(wa.rows(QStringLiteral("SELECT Id FROM Revize WHERE Id_Z=7 ORDER BY Id")),
            (QStringList{QStringLiteral("0"), QStringLiteral("5")}));
  EXPECT_EQ(c.value(QStringLiteral("SELECT Hodnota FROM S_Id WHERE Kod='IdRevize'")), QStringLiteral("41"));

  startServer();
  useWorkstation(a, QStringLiteral("alice"));
  typePasswordWhenAsked();
  EXPECT_EQ(link->VystavR(), 42);
  EXPECT_EQ(wa.rows(QStringLiteral("SELECT Id FROM Revize WHERE Id_Z=7 ORDER BY Id")),
            (QStringList{QStringLiteral("5"), QStringLiteral("42")}));
}

// A snapshot that goes bad half-way (a page with a byte too many, or the connection cut)
// leaves the workstation's file exactly as it was: the tables already replaced come back.
TEST_F(Link, ASynchronisationThatBreaksHalfWayLeavesTheWorkstationAsItWas) {
  // Both faults run in one test. The end of each pass puts the central file back as seeded, so the
  // second fault sees the same starting data as the first.
  for (const QString& fault : {QStringLiteral("snapshot_corrupt"), QStringLiteral("snapshot_drop")}) {
    SCOPED_TRACE(fault.toStdString());
    startServer();
    ASSERT_NO_FATAL_FAILURE(syncAs(a, QStringLiteral("alice")));
    RawFile c(central), wa(a);
    // C_Kat is the first table copied: its rows are replaced before the fault.
    c.exec(QStringLiteral("INSERT INTO C_Kat(Kateg,Nazev) VALUES ('K1','Kategorie')"));
    c.exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (12,'Nový',0,'')"));
    c.exec(QStringLiteral("DELETE FROM Servisy WHERE Id = 51"));
    // The snapshot lists every table and its rows in rowid order. A restored table with rows in a
    // different order would therefore not compare equal.
    const auto everything = [&wa] {
      QStringList out;
      for (const QString& table :
           wa.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")))
        out << table << wa.rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
      return out;
    };
    const QStringList before = everything();
    // startServer stops the previous server first. useWorkstation must follow because the new
    // server listens on another port.
    startServer(fault);
    useWorkstation(a, QStringLiteral("alice"));
    typePasswordWhenAsked();
    EXPECT_FALSE(link->Synchronizuj());
    EXPECT_EQ(everything(), before);
    // A sound server afterwards brings the changes.
    startServer();
    ASSERT_NO_FATAL_FAILURE(syncAs(a, QStringLiteral("alice")));
    EXPECT_EQ(wa.value(QStringLiteral("SELECT Nazev FROM Zarizeni WHERE Id=12")), QStringLiteral("Nový"));
    EXPECT_EQ(wa.value(QStringLiteral("SELECT count(*) FROM Servisy WHERE Id=51")), QStringLiteral("0"));
    EXPECT_EQ(wa.rows(QStringLiteral("SELECT * FROM C_Kat")), QStringList{QStringLiteral("K1|Kategorie")});
    // These three statements undo the changes made above. The record 51 goes back in with its
    // seeded values.
    c.exec(QStringLiteral("DELETE FROM C_Kat"));
    c.exec(QStringLiteral("DELETE FROM Zarizeni WHERE Id = 12"));
    c.exec(QStringLiteral("INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena) VALUES (51,9,'S','2026-01-06',NULL)"));
  }
}

// A text of the central file that is no UTF-8 cannot travel in a text message: the server
// refuses the snapshot rather than send other letters, and the workstation stays as it was.
TEST_F(Link, ATextThatIsNoUtf8InTheCentralFileStopsTheSynchronisation) {
  startServer();
  ASSERT_NO_FATAL_FAILURE(syncAs(a, QStringLiteral("alice")));
  RawFile c(central), wa(a);
  // Besides the text that is no UTF-8, device 7 gets a new name. The name must not arrive while
  // the snapshot is refused, and must arrive once the text is valid.
  c.exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (13,CAST(X'4E61C3' AS TEXT),0,'')"));
  c.exec(QStringLiteral("UPDATE Zarizeni SET Nazev='Jiný' WHERE Id=7"));
  const QStringList before = wa.rows(QStringLiteral("SELECT Id, Nazev FROM Zarizeni ORDER BY Id"));
  useWorkstation(a, QStringLiteral("alice"));
  typePasswordWhenAsked();
  EXPECT_FALSE(link->Synchronizuj());
  EXPECT_EQ(wa.rows(QStringLiteral("SELECT Id, Nazev FROM Zarizeni ORDER BY Id")), before);
  // Once the central text is valid, the same synchronisation succeeds and brings both changes.
  c.exec(QStringLiteral("UPDATE Zarizeni SET Nazev='Na' WHERE Id=13"));
  ASSERT_NO_FATAL_FAILURE(syncAs(a, QStringLiteral("alice")));
  EXPECT_EQ(wa.value(QStringLiteral("SELECT Nazev FROM Zarizeni WHERE Id=13")), QStringLiteral("Na"));
  EXPECT_EQ(wa.value(QStringLiteral("SELECT Nazev FROM Zarizeni WHERE Id=7")), QStringLiteral("Jiný"));
}

// The wrong password is typed into the dialog, and one OK box is scripted for the server's
// refusal. The card must stay free on the server.
TEST_F(Link, AWrongPasswordIsToldAndNothingChanges) {
  startServer();
  useWorkstation(a, QStringLiteral("alice"));
  typePasswordWhenAsked(QStringLiteral("spatne"));
  ui::MsgBoxScript boxes{ui::vbOK};
  showInList(a, 7);
  EXPECT_FALSE(link->Zamkni(7));
  EXPECT_EQ(boxes.last().prompt,
            QStringLiteral("Server odmítl přihlášení uživatele alice. Zkontrolujte heslo k serveru."));
  EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")), QString());
}

TEST_F(Link, AServerThatCannotBeReachedOrTrustedOrThatDoesNotAnswerGivesASilentFailure) {
  startServer();
  // A certificate other than the pinned one: refused before any password is asked for.
  makeCertificate(QStringLiteral("other"));
  // The link pins other.pem, but the server presents server.pem. No password helper is armed,
  // because the connection is refused before the dialog.
  useWorkstation(a, QStringLiteral("alice"), path(QStringLiteral("other.pem")));
  EXPECT_FALSE(link->Synchronizuj());

  // Nobody listens.
  const quint16 live = port;
  // With the server killed, the remembered port has no listener and the connection is refused.
  stopServer();
  useWorkstation(a, QStringLiteral("alice"));
  EXPECT_FALSE(link->Zamkni(7));

  // Something accepts the connection and never answers: the time-out ends the wait.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  port = silent.serverPort();
  useWorkstation(a, QStringLiteral("alice"));
  setSetting(QStringLiteral("ServerTimeout"), QStringLiteral("1"));
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(link->ZamkniR(5));
  // The whole call must end well inside ten seconds, which shows the short ServerTimeout setting
  // ended the wait.
  EXPECT_LT(clock.elapsed(), 10000);
  // The setting is cleared so the short time-out does not carry over into later tests that share
  // the settings store.
  setSetting(QStringLiteral("ServerTimeout"), QString());
  Q_UNUSED(live);
}

}  // namespace
}  // namespace linktest
