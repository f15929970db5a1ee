// The import of another installation's data file: the merge of code lists, organisations,
// sections and cards (run twice it adds nothing), identifiers that cannot be carried to the
// wrong row, every card whole or not at all, and the window driven from the main menu.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/core/SafetyCopy.h"
#include "app/datafiles/BackupWork.h"
#include "app/datafiles/DataFiles.h"
#include "app/datafiles/ImportWork.h"
#include "app/datafiles/RunFiles.h"
#include "app/shell/Login.h"
#include "platform/db/DbConnection.h"
#include "platform/sound/Sound.h"
#include "platform/ui/FileDialogs.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/shell/ShellSessionFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QtPrinters.h"

namespace {

using namespace izorv::datafiles;

// Thrown from a stage hook to make the import fail part way through a card; the tests expect the
// result's error to be exactly the message given here, e.g. "disk plný".
struct StageFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Another workstation saving cards while an import runs: three source cards; before the
// import's second card the other workstation saves a new card equal to the pump, before the
// third it changes its own card (`othersCard`) into one equal to the bed.
struct CardsSavedMeanwhile {
  // Three source cards, all in section 1. None equals a card of the open file when the run starts,
  // but cards 2 and 3 become equal to cards saved meanwhile, so only the monitor (Id 1) is
  // imported.
  static constexpr const char* source =
      "INSERT INTO Zarizeni(Id,Nazev,Typ,VC,InvCis,Sekce) VALUES (1,'Monitor','M1','111','INV1',1),"
      "(2,'Pumpa','P2','222','INV2',1),(3,'Lůžko','L3','333','INV3',1);";
  // Id 400 differs in Nazev, Typ, VC and InvCis from every source card until the update for card 3
  // turns it into the bed, so the bed is then found present under Id 400.
  static constexpr const char* othersCard =
      "INSERT INTO Zarizeni(Id,Nazev,Typ,VC,InvCis,Sekce) VALUES (400,'Stolek','S','1','INV9',1)";
  // What the other workstation saves before the import's card `card` (counted from 1).
  static const char* savedBefore(int card) {
    // Returns nullptr for card 1 and for any card after 3, so the hook saves nothing then. Card 2:
    // a new row 500 equal to the pump in all four columns. Card 3: row 400 edited to equal the
    // bed.
    switch (card) {
      case 2:
        return "INSERT INTO Zarizeni(Id,Nazev,Typ,VC,InvCis,Sekce) VALUES (500,'Pumpa','P2','222','INV2',1)";
      case 3:
        return "UPDATE Zarizeni SET Nazev = 'Lůžko', Typ = 'L3', VC = '333', InvCis = 'INV3' WHERE Id = 400";
      default:
        return nullptr;
    }
  }
};

// The open data file (m_path) and a second installation's file to import.
class ImportFiles : public testdata::DataFileCopy {
 protected:
  // The base fixture's failure is checked first so nothing is built on a broken fixture. The
  // source is a copy of the supplied data file under the name iZorv.mdb in the folder "jinde",
  // made owner-writable so the raw handle below can open it read-write.
  void SetUp() override {
    DataFileCopy::SetUp();
    if (HasFatalFailure()) return;
    QDir().mkpath(m_dir.filePath("jinde"));
    sourcePath = m_dir.filePath("jinde/iZorv.mdb");
    ASSERT_TRUE(QFile::copy(testdata::suppliedDataFile(), sourcePath));
    QFile::setPermissions(sourcePath, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(sourcePath).constData(), &src, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
  }
  // The hook is cleared first because the tests' hook lambdas capture their locals by reference,
  // and those locals are gone after the test body. The source handle is closed before the base
  // fixture tears down.
  void TearDown() override {
    setStageHook(nullptr);
    sqlite3_close(src);
    DataFileCopy::TearDown();
  }
  // Runs one or more SQL statements on the source through its raw handle; on failure it prints
  // SQLite's message and the SQL. A failed ASSERT here returns only from this helper, not from the
  // calling test.
  void inSource(const char* sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(src, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
  }
  // Writes to the open data file through the base fixture's own exec, not through the connections
  // the import opens.
  void inTarget(const char* sql) { ASSERT_EQ(exec(QString::fromUtf8(sql)), SQLITE_OK) << sql; }

  // A source with code lists, organisations, sections and three cards with their records.
  void fillSource() {
    // The duplicate key ' K1 ' / 'K1', the class limit 2.5, the card's lock 'eva', the order flag
    // 1 and order fields Id_obj/Cislo_obj are there to show what is merged or dropped. Cards 11
    // and 12 have Null among their identifying columns, and document 6 has a blank type.
    inSource(
        "INSERT INTO C_Kat VALUES (' K1 ','Kategorie 1'),('K1','dvojník'),('K2','Kategorie 2');"
        "INSERT INTO C_Premist VALUES (3,'Přenosné');"
        "INSERT INTO C_ZemePuv VALUES (203,'Česko');"
        "INSERT INTO C_Skupina VALUES ('A');"
        "INSERT INTO C_Trida(Trida,Nazev,IzolOdpor) VALUES ('I','Třída I',2.5);"
        "INSERT INTO C_Iu VALUES (1,'ORG','Úsek'); INSERT INTO C_Org VALUES ('S1','Středisko');"
        "INSERT INTO C_Prac VALUES (4,'Novák');"
        "INSERT INTO C_Organ VALUES (1,'Výrobce a.s.','Ulice 1',NULL,NULL),(2,'Dodavatel s.r.o.',NULL,NULL,NULL);"
        "INSERT INTO C_Kontakty VALUES (1,1,'Jan','123',NULL),(2,1,'Eva','456',NULL),(3,2,'Petr',NULL,NULL);"
        "INSERT INTO S_Sekce VALUES (1,'Chirurgie'),(2,'Interna');"
        "INSERT INTO Zarizeni(Id,Nazev,Typ,VC,InvCis,Vyrobce,Dodavatel,Sekce,Kateg,Zamek,JeObjednavka,DZprovozneni,"
        "JmNapeti) VALUES (10,'Monitor','M1','111','INV1',1,2,1,'K1','eva',1,'2020-05-01',230);"
        "INSERT INTO Zarizeni(Id,Nazev,Typ,VC,InvCis,Vyrobce,Sekce) VALUES (11,'Pumpa','P2','222',NULL,2,2);"
        "INSERT INTO Zarizeni(Id,Nazev,Typ,VC,InvCis,Sekce) VALUES (12,'Lůžko',NULL,NULL,NULL,1);"
        "INSERT INTO Plany(Id_z,Typ,Interval) VALUES (10,'S',12),(10,'R',24),(11,'S',6);"
        "INSERT INTO Prejali VALUES (10,1,'2020-05-01','Jan','technik');"
        "INSERT INTO Prislus(Id,Por,Nazev) VALUES (10,1,'Kabel'),(10,2,'Čidlo');"
        "INSERT INTO Poznamky VALUES (10,'Poznámka k monitoru');"
        "INSERT INTO Dokumenty(Id,Id_z,Typ,Nazev,Soubor) VALUES (5,10,'P','Prohlášení','5.pdf'),(6,11,' "
        "','Návod',NULL);"
        "INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena,Id_obj,Cislo_obj) VALUES (7,10,'S','2021-01-01',100.5,3,'OBJ3'),"
        "(8,10,'O','2022-01-01',NULL,NULL,NULL);");
  }
  // Opens fresh connections to both files on each call, so each run sees what the files hold at
  // that moment, including rows the tests wrote directly.
  ImportResult import() {
    auto target = db::DbConnection::open(m_path);
    auto source = db::DbConnection::open(sourcePath);
    return RunImport(*target, *source);
  }
  // Every row of the tables the import writes, for comparing two states.
  QStringList everything() {
    // One line per table: the table's name followed by all its rows ordered by the first column,
    // so two calls compare the whole written state.
    QStringList all;
    for (const char* t :
         {"C_Iu", "C_Kat", "C_Org", "C_Prac", "C_Premist", "C_Servisy", "C_Skupina", "C_Trida", "C_ZemePuv", "C_Organ",
          "C_Kontakty", "S_Sekce", "Zarizeni", "Plany", "Prejali", "Prislus", "Poznamky", "Dokumenty", "Servisy"})
      all << QString::fromLatin1(t) + ": " + rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t)).join(" ; ");
    return all;
  }

  // The copy in the "jinde" folder; import() opens it by this path, while inSource writes through
  // src.
  QString sourcePath;
  // Null until SetUp opens the source; closed in TearDown.
  sqlite3* src = nullptr;
};

TEST_F(ImportFiles, EverythingIsMergedOnceAndASecondRunAddsNothing) {
  fillSource();
  // On a stopped run the failure message prints both the error and the name of the missing number
  // series.
  const ImportResult first = import();
  ASSERT_FALSE(first.stopped()) << first.error.toStdString() << first.missingSeries.toStdString();
  EXPECT_EQ(first.cards, 3);
  // Keys without their blanks, once; a class without its limits.
  EXPECT_EQ(rows("SELECT Kateg, Nazev FROM C_Kat ORDER BY 1"), (QStringList{"K1|Kategorie 1", "K2|Kategorie 2"}));
  // The class is imported, but its insulation-resistance limit (2.5 in the source) is not carried
  // and reads Null.
  EXPECT_EQ(rows("SELECT Trida, IzolOdpor FROM C_Trida"), QStringList{"I|<null>"});
  // typeof checks the storage class, so the code 3 must arrive as an integer, not as the text '3'.
  EXPECT_EQ(rows("SELECT typeof(Kod) FROM C_Premist WHERE Kod = 3"), QStringList{"integer"});
  // The card: new identifiers, references in the open file's terms, the check-out mark and
  // the order flag not carried, the newer columns carried.
  EXPECT_EQ(rows("SELECT Z.Nazev, V.Nazev, D.Nazev, S.Nazev, Z.Zamek, Z.JeObjednavka, Z.DZprovozneni, Z.JmNapeti "
                 "FROM Zarizeni Z LEFT JOIN C_Organ V ON V.ID = Z.Vyrobce LEFT JOIN C_Organ D ON D.ID = Z.Dodavatel "
                 "LEFT JOIN S_Sekce S ON S.Id = Z.Sekce WHERE Z.Nazev = 'Monitor'"),
            QStringList{"Monitor|Výrobce a.s.|Dodavatel s.r.o.|Chirurgie|<null>|0|2020-05-01|230"});
  // The monitor brings both of its plans; plan 'S' 6 belongs to the pump.
  EXPECT_EQ(rows("SELECT count(*) FROM Plany P JOIN Zarizeni Z ON Z.Id = P.Id_z WHERE Z.Nazev = 'Monitor'"),
            QStringList{"2"});
  // Document 6 belongs to the pump, so the monitor shows only its own declaration, with the file
  // name carried as text.
  EXPECT_EQ(rows("SELECT D.Nazev, D.Soubor FROM Dokumenty D JOIN Zarizeni Z ON Z.Id = D.Id_z WHERE Z.Nazev = "
                 "'Monitor'"),
            QStringList{"Prohlášení|5.pdf"});
  // Both maintenance records arrive with type and price, but order 3 and its number 'OBJ3' are not
  // carried.
  EXPECT_EQ(rows("SELECT S.Typ, S.Cena, S.Id_obj, S.Cislo_obj FROM Servisy S JOIN Zarizeni Z ON Z.Id = S.Id_z "
                 "WHERE Z.Nazev = 'Monitor' ORDER BY S.Id"),
            (QStringList{"S|100.5|<null>|<null>", "O|<null>|<null>|<null>"}));
  // Contacts keep the source's order; Jan and Eva belong to organisation 1, Petr to organisation
  // 2.
  EXPECT_EQ(rows("SELECT Jmeno FROM C_Kontakty ORDER BY ID"), (QStringList{"Jan", "Eva", "Petr"}));
  // The series match what the run wrote: 2 documents, 2 maintenance records, 3 cards.
  EXPECT_EQ(rows("SELECT Hodnota FROM S_Id WHERE Kod IN ('IdZarizeni','IdDokument','IdServis') ORDER BY Kod"),
            (QStringList{"2", "2", "3"}));  // IdDokument, IdServis, IdZarizeni

  // Snapshot after the first run; the second run must leave it byte for byte equal.
  const QStringList after = everything();
  const ImportResult second = import();
  EXPECT_FALSE(second.stopped());
  EXPECT_EQ(second.cards, 0);  // also the cards with Null among the columns that identify them
  EXPECT_EQ(everything(), after);
}

// A card equal in its four identifying columns to one the open file holds is present, also
// when another workstation saved it, new or edited, while the import ran.
TEST_F(ImportFiles, ACardAnotherWorkstationSavesDuringTheRunIsFoundPresent) {
  // The open file already holds the other workstation's card 400 before the run starts.
  inSource(CardsSavedMeanwhile::source);
  // Plans for the pump and the bed; since both cards are found present, neither plan may arrive.
  inSource("INSERT INTO Plany(Id_z,Typ,Interval) VALUES (2,'S',6),(3,'S',12);");
  inTarget(CardsSavedMeanwhile::othersCard);
  int cards = 0;
  // "import-card" comes once per source card, before the card is looked up, so cards reaches 3 and
  // each save lands between the import's cards.
  setStageHook([&](const char* stage) {
    if (qstrcmp(stage, "import-card") != 0) return;
    // Between the import's cards the other workstation saves.
    if (const char* saved = CardsSavedMeanwhile::savedBefore(++cards)) inTarget(saved);
  });
  const ImportResult r = import();
  ASSERT_FALSE(r.stopped()) << r.error.toStdString();
  EXPECT_EQ(cards, 3);
  // Of three source cards only the monitor is new; the pump and the bed are found in the rows
  // saved meanwhile.
  EXPECT_EQ(r.cards, 1);
  // The monitor gets a new identifier from the open file's series, which here is 1.
  EXPECT_EQ(rows("SELECT Id FROM Zarizeni WHERE Nazev = 'Monitor'"), QStringList{"1"});
  // The pump is the other workstation's row 500; the import adds no second pump.
  EXPECT_EQ(rows("SELECT Id FROM Zarizeni WHERE Nazev = 'Pumpa'"), QStringList{"500"});
  EXPECT_EQ(rows("SELECT Id FROM Zarizeni WHERE Nazev = 'Lůžko'"), QStringList{"400"});
  // The monitor had no plans, and the plans of the two skipped cards are dropped.
  EXPECT_EQ(rows("SELECT count(*) FROM Plany"), QStringList{"0"});
}

// Two source cards equal in the four columns: the first is imported, the second is found
// present (the card just written) and skipped with all its records; the bar still moves.
TEST_F(ImportFiles, OfTwoEqualSourceCardsTheSecondIsFoundPresent) {
  // Cards 1/2 and 3/4 are equal pairs; 3 and 4 show that Null matches Null. Card 5 differs only in
  // InvCis '' against Null, so it counts as another card.
  inSource(
      "INSERT INTO Zarizeni(Id,Nazev,Typ,VC,InvCis,Poznamka,Sekce) VALUES (1,'Monitor','M1','111','INV1','první',1),"
      "(2,'Monitor','M1','111','INV1','druhý',1),(3,'Lůžko',NULL,'5',NULL,'první',1),"
      "(4,'Lůžko',NULL,'5',NULL,'druhý',1),(5,'Lůžko',NULL,'5','',NULL,1);"
      "INSERT INTO Plany(Id_z,Typ,Interval) VALUES (1,'S',6),(2,'S',12),(3,'S',6),(4,'R',24);"
      "INSERT INTO Dokumenty(Id,Id_z,Nazev) VALUES (1,2,'Návod'),(2,4,'Návod');"
      "INSERT INTO Servisy(Id,Id_z,Typ) VALUES (1,2,'S');");
  // The progress callbacks record the bar's maximum and every value it is set to.
  QList<int> values;
  int maximum = 0;
  ImportProgress progress;
  progress.setMaximum = [&](int m) { maximum = m; };
  progress.setValue = [&](int v) { values << v; };
  auto target = db::DbConnection::open(m_path);
  auto source = db::DbConnection::open(sourcePath);
  const ImportResult r = RunImport(*target, *source, progress);
  ASSERT_FALSE(r.stopped()) << r.error.toStdString();
  // Three cards: the first monitor, the first bed and card 5; cards 2 and 4 are skipped.
  EXPECT_EQ(r.cards, 3);  // an empty text is no Null: the fifth card is another card
  EXPECT_EQ(rows("SELECT Nazev, Poznamka, InvCis FROM Zarizeni ORDER BY Id"),
            (QStringList{"Monitor|první|INV1", "Lůžko|první|<null>", "Lůžko|<null>|"}));
  // Only the plans of cards 1 and 3 (interval 6 each) arrive; the 12 of card 2 and the 24 of card
  // 4 are dropped with their cards.
  EXPECT_EQ(rows("SELECT P.Interval FROM Plany P JOIN Zarizeni Z ON Z.Id = P.Id_z ORDER BY Z.Id"),
            (QStringList{"6", "6"}));
  // Both documents belong to skipped cards 2 and 4.
  EXPECT_EQ(rows("SELECT count(*) FROM Dokumenty"), QStringList{"0"});
  // The only maintenance record belongs to skipped card 2.
  EXPECT_EQ(rows("SELECT count(*) FROM Servisy"), QStringList{"0"});
  // 17 for five source cards; the window test with two cards expects 14, i.e. twelve steps besides
  // one step per source card.
  EXPECT_EQ(maximum, 17);
  EXPECT_EQ(values.last(), maximum);  // one step per source card, skipped ones too
}

TEST_F(ImportFiles, IdentifiersAreNeverCarriedOnToAnotherRow) {
  // The open file's next organisation number is 2, a source organisation's own identifier;
  // its section 1 is taken by another name.
  inTarget("UPDATE S_Id SET Hodnota = 1 WHERE Kod = 'IdOrg'");
  // The open file's section 1 is RTG, while the source's section 1 is Chirurgie.
  inTarget("INSERT INTO S_Sekce VALUES (1,'RTG')");
  inSource(
      "INSERT INTO C_Organ VALUES (1,'A',NULL,NULL,NULL),(2,'B',NULL,NULL,NULL);"
      "INSERT INTO S_Sekce VALUES (1,'Chirurgie'),(2,'Interna');"
      "INSERT INTO Zarizeni(Id,Nazev,Vyrobce,Dodavatel,Sekce) VALUES (1,'X',1,2,1),(2,'Y',2,1,2);");
  // Hashes the source file's bytes with SHA-256, to show the import left it unchanged.
  const auto digest = [&] {
    QFile f(sourcePath);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
  };
  const QByteArray before = digest();
  const ImportResult r = import();
  EXPECT_EQ(digest(), before);  // the source is read, never rewritten
  ASSERT_FALSE(r.stopped()) << r.error.toStdString();
  // A takes 2 and B takes 3 from the series; B's own 2 is not kept, which would have put it on A's
  // number.
  EXPECT_EQ(rows("SELECT ID, Nazev FROM C_Organ ORDER BY ID"), (QStringList{"2|A", "3|B"}));
  // The source sections are added under 2 and 3 because 1 already holds RTG under another name.
  EXPECT_EQ(rows("SELECT Id, Nazev FROM S_Sekce ORDER BY Id"), (QStringList{"1|RTG", "2|Chirurgie", "3|Interna"}));
  // References follow the remap by name: X keeps maker A, supplier B and Chirurgie; Y is the
  // reverse with Interna.
  EXPECT_EQ(rows("SELECT Z.Nazev, V.Nazev, D.Nazev, S.Nazev FROM Zarizeni Z JOIN C_Organ V ON V.ID = Z.Vyrobce "
                 "JOIN C_Organ D ON D.ID = Z.Dodavatel JOIN S_Sekce S ON S.Id = Z.Sekce ORDER BY Z.Nazev"),
            (QStringList{"X|A|B|Chirurgie", "Y|B|A|Interna"}));
}

TEST_F(ImportFiles, ServiceAndDepartmentReferencesStayOnlyWhereTheOpenFileKnowsThem) {
  // Service organisation 5 and department '01' exist only in the open file, so only those
  // references can stay.
  inTarget("INSERT INTO C_SOrgan(ID,Nazev) VALUES (5,'Servis')");
  inTarget("INSERT INTO C_SOddeleni VALUES ('01','JIP')");
  // Card 1's references are all known; card 2 names service organisation 6, contact 7 and
  // department '02', none of them known; card 3 has an empty-text department.
  inSource(
      "INSERT INTO Zarizeni(Id,Nazev,ServisOrg,ServisKon,Umisteni,Sekce) VALUES (1,'Známý',5,NULL,'01',1),"
      "(2,'Neznámý',6,7,'02',1),(3,'Prázdný',NULL,NULL,'',1);");
  const ImportResult r = import();
  ASSERT_FALSE(r.stopped()) << r.error.toStdString();
  EXPECT_EQ(r.cards, 3);
  // Only card 2 counts as cleared: an empty text on card 3 is kept as it is and is not a reference
  // that was emptied.
  EXPECT_EQ(r.clearedCards, 1);
  EXPECT_EQ(rows("SELECT Nazev, ServisOrg, ServisKon, Umisteni FROM Zarizeni ORDER BY Nazev"),
            (QStringList{"Neznámý|<null>|<null>|<null>", "Prázdný|<null>|<null>|", "Známý|5|<null>|01"}));
}

TEST_F(ImportFiles, ACardThatFailsHalfWayIsAbsentWithAllItsRecordsAndComesWholeNextTime) {
  fillSource();
  int cards = 0;
  setStageHook([&](const char* stage) {
    // "import-card-written" comes after a card's rows are written, so throwing here fails the
    // first card after all its records are in.
    if (qstrcmp(stage, "import-card-written") == 0 && ++cards == 1) throw StageFailure("disk plný");
  });
  const ImportResult r = import();
  EXPECT_EQ(r.error, "disk plný");
  EXPECT_EQ(r.cards, 0);
  // Nothing of the failed card stays in any of the seven card tables.
  for (const char* t : {"Zarizeni", "Plany", "Prejali", "Prislus", "Poznamky", "Dokumenty", "Servisy"})
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM %1").arg(t)), QStringList{"0"}) << t;
  // Killed in the middle of the second card.
  testenv::ForkedChild child([&] {
    int n = 0;
    setStageHook([&](const char* stage) {
      if (qstrcmp(stage, "import-card-written") == 0 && ++n == 2) ::raise(SIGKILL);
    });
    import();
    return 0;
  });
  int status = 0;
  // The wait is bounded; a child that does not end makes ended() fail rather than hang.
  ASSERT_TRUE(child.ended(status));
  ASSERT_TRUE(WIFSIGNALED(status));
  // The parent's own hook from the first run is cleared so the later import runs without it.
  setStageHook(nullptr);
  // The fixture's own handle is closed and reopened before reading what the killed child left in
  // the file.
  sqlite3_close(m_db);
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // Only the monitor, finished by the killed child before it died, is in the file.
  EXPECT_EQ(rows("SELECT Nazev FROM Zarizeni"), QStringList{"Monitor"});
  // The monitor's two plans; the pump's plan went with its unfinished card.
  EXPECT_EQ(rows("SELECT count(*) FROM Plany"), QStringList{"2"});  // the second card's plan is not there
  // The monitor is found present, so this run adds the pump and the bed, whole.
  const ImportResult again = import();
  EXPECT_EQ(again.cards, 2);
  EXPECT_EQ(rows("SELECT count(*) FROM Plany"), QStringList{"3"});
  EXPECT_EQ(rows("SELECT count(*) FROM Dokumenty"), QStringList{"2"});
}

TEST_F(ImportFiles, AMissingSeriesStopsTheRunWithTheCurrentCardRolledBack) {
  fillSource();
  inTarget("DELETE FROM S_Id WHERE Kod = 'IdServis'");
  const ImportResult r = import();
  // The first card's maintenance records need the deleted IdServis series, so the run stops there.
  EXPECT_EQ(r.missingSeries, "IdServis");
  EXPECT_EQ(r.cards, 0);  // the first card has maintenance records
  EXPECT_EQ(rows("SELECT count(*) FROM Zarizeni"), QStringList{"0"});
  EXPECT_EQ(rows("SELECT count(*) FROM Dokumenty"), QStringList{"0"});
  // Organisations were merged in a step before the cards, and that step is not undone when the
  // card stops the run.
  EXPECT_EQ(rows("SELECT count(*) FROM C_Organ"), QStringList{"2"});  // the steps before stay
}

// The form follows the whole number: 1 karta, 2–4 karty, otherwise karet, so 21 and 22 also take
// karet.
TEST(ImportMessages, PluralForms) {
  const struct {
    int n;
    const char* text;
  } cases[] = {
      {1, "Byla importována 1 karta zařízení."},       {2, "Byly importovány 2 karty zařízení."},
      {4, "Byly importovány 4 karty zařízení."},       {5, "Bylo importováno 5 karet zařízení."},
      {21, "Bylo importováno 21 karet zařízení."},     {22, "Bylo importováno 22 karet zařízení."},
      {1000, "Bylo importováno 1000 karet zařízení."},
  };
  for (const auto& c : cases) EXPECT_EQ(ImportedCardsMessage(c.n), QString::fromUtf8(c.text)) << c.n;
}

// ---- the window ----------------------------------------------------------------------------

class ImportWindow : public shelltest::ShellSession {
 protected:
  // The login runs inside its own message-box script, which answers any boxes it shows and ends
  // with the scope. The log is cleared last, so tests see only the calls their own commands make.
  void SetUp() override {
    ShellSession::SetUp();
    if (HasFatalFailure()) return;
    startUp();
    if (HasFatalFailure()) return;
    Neighbours::setDeviceList(&list);
    {
      ui::MsgBoxScript boxes;
      ASSERT_EQ(izorv::shell::LoginUser(*w), izorv::shell::LoginResult::LoggedIn);
    }
    InstallDataFiles();
    source = makeDataFolder("jinde") + "/iZorv.mdb";
    log.clear();
  }
  // Clears the hook before the session ends, as its lambdas capture the test's locals.
  void TearDown() override {
    setStageHook(nullptr);
    ShellSession::TearDown();
  }
  void sql(const QString& s) { ASSERT_EQ(exec(s), SQLITE_OK) << s.toStdString(); }
  // Opens and closes its own handle on every call, so the source is never held open while the
  // import reads it; EXPECT rather than ASSERT makes sure the handle is closed even when the SQL
  // fails.
  void inSource(const QString& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(source).constData(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_close(db);
  }
  // The menu command with the file chosen in its dialog; the boxes it showed.
  QList<ui::MsgBoxRecord> importFile(const QString& path, std::initializer_list<int> answers = {ui::vbOK}) {
    // The copies present before, so that any copy this command made can be found afterwards.
    const QStringList copiesBefore = importCopies();
    // The scripted file dialog answers with path; message boxes take the answers in the order
    // given.
    ui::DialogScript dialogs;
    dialogs.choose(path);
    ui::MsgBoxScript boxes(answers);
    w->SetItemEnabled("mnuImportZorv", true);
    w->MenuItem("mnuImportZorv")->trigger();
    // The command shows exactly one file dialog, with the title and filter checked here.
    EXPECT_EQ(dialogs.dialogs().size(), 1);
    if (!dialogs.dialogs().isEmpty()) {
      EXPECT_EQ(dialogs.last().title, "Vyhledání datového souboru Zorv pro import");
      EXPECT_EQ(dialogs.last().filter, "Soubor iZorv.mdb |iZorv.mdb");
    }
    // The copy and its connection are gone whatever happened.
    EXPECT_EQ(db::DbGateway::Connections().Count(), 1);
    // No copy that was not there before may remain.
    for (const QString& copy : importCopies()) EXPECT_TRUE(copiesBefore.contains(copy)) << copy.toStdString();
    return boxes.boxes();
  }
  // The files in the user's private temporary folder that are or look like import copies.
  static QStringList importCopies() {
    // Hidden and system files are included, so a copy with such attributes is still counted.
    return QDir(izorv::GetTempDir()).entryList({"TmpImport*"}, QDir::Files | QDir::Hidden | QDir::System);
  }

  QString source;
  // Records the tones played, such as the warning tone of a refused close.
  SoundRecorder sounds;
  shelltest::Log log;
  // The fake device list writes into log, so the tests can see that the list was run again.
  shelltest::FakeDeviceList list{log};
};

TEST_F(ImportWindow, TheMenuCommandImportsTheChosenFileAndReportsTheCount) {
  inSource(
      "INSERT INTO S_Sekce VALUES (4,'Nová sekce');"
      "INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (1,'A',4),(2,'B',4);"
      "INSERT INTO Dokumenty(Id,Id_z,Nazev,Soubor) VALUES (1,1,'Návod','1.pdf');");
  QStringList seen;
  bool visibleAfterClose = false;
  // Runs once, at the first written card, while the progress window is the active modal widget.
  setStageHook([&](const char* stage) {
    if (qstrcmp(stage, "import-card-written") != 0 || !seen.isEmpty()) return;
    auto* win = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(win, nullptr);
    // Records the window's title, its label and the bar's maximum (14 for two source cards).
    seen << win->windowTitle() << win->findChild<QLabel*>("lbl")->text()
         << QString::number(win->findChild<QProgressBar*>("bar")->maximum());
    win->close();  // the user's close is refused with the warning tone
    visibleAfterClose = win->isVisible();
  });
  // Any case of the name is the name.
  const QString upper = QFileInfo(source).path() + "/IZORV.MDB";
  // An upper-case IZORV.MDB beside the source; the command accepts it as iZorv.mdb.
  ASSERT_TRUE(QFile::copy(source, upper));
  const auto boxes = importFile(upper);
  EXPECT_EQ(seen, (QStringList{"Probíhá import dat", "Evidenční karty zařízení", "14"}));
  EXPECT_TRUE(visibleAfterClose);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes.last().prompt,
            "Byly importovány 2 karty zařízení.\r\nSoubory dokumentů a obrázky náhledů se importem nepřenášejí.");
  EXPECT_EQ(boxes.last().title, "Import dat");
  EXPECT_EQ(q("SELECT Nazev, Sekce FROM Zarizeni ORDER BY Nazev"), (QStringList{"A|4", "B|4"}));
  // After the import the device list is run again, and the status panel shows its new row count.
  EXPECT_TRUE(log.contains("list.Run"));
  EXPECT_EQ(w->StatusPanel(1), "Počet záznamů: " + QString::number(list.Rows()));
  // The 400 Hz, 150 ms tone is the one played when the close above is refused.
  EXPECT_TRUE(sounds.events().contains(SoundRecorder::toneEvent(400, 150)));
  // The section menu knows the new section.
  EXPECT_TRUE(oPristupy->SekceEnable(4));

  // The same file again: both cards are now present, so the command reports that there is nothing
  // new.
  const auto again = importFile(source);
  ASSERT_EQ(again.size(), 1);
  EXPECT_EQ(again.last().prompt, "V importovaném souboru nebyla nalezena žádná (nová) karta zařízení pro import.");
  EXPECT_EQ(q("SELECT count(*) FROM Zarizeni"), QStringList{"2"});
}

// Cards that another workstation saves while the import runs, new or edited into one equal
// to a source card, are found present: the import adds only the others.
TEST_F(ImportWindow, CardsAnotherWorkstationSavesDuringTheImportAreFoundPresent) {
  inSource(QString::fromUtf8(CardsSavedMeanwhile::source));
  sql(QString::fromUtf8(CardsSavedMeanwhile::othersCard));
  int cards = 0;
  setStageHook([&](const char* stage) {
    if (qstrcmp(stage, "import-card") != 0) return;
    if (const char* saved = CardsSavedMeanwhile::savedBefore(++cards)) sql(QString::fromUtf8(saved));
  });
  const auto boxes = importFile(source);
  EXPECT_EQ(cards, 3);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes.last().prompt,
            "Byla importována 1 karta zařízení.\r\nSoubory dokumentů a obrázky náhledů se importem nepřenášejí.");
  EXPECT_EQ(q("SELECT Nazev FROM Zarizeni ORDER BY Nazev"), (QStringList{"Lůžko", "Monitor", "Pumpa"}));
  // The pump and the bed are the other workstation's rows 500 and 400, not new import rows.
  EXPECT_EQ(q("SELECT Id FROM Zarizeni WHERE Nazev <> 'Monitor' ORDER BY Id"), (QStringList{"400", "500"}));
}

// Names with blanks around them are stored as the source holds them and found again by the
// next import of the same file, which adds nothing; the result names every kind of reference
// it emptied.
TEST_F(ImportWindow, ASecondImportOfNamesWithBlanksAddsNothing) {
  // The organisation, contact and section names carry blanks; card B names maker 99, which the
  // source does not hold.
  inSource(
      "INSERT INTO C_Organ VALUES (1,'  Gama  ',NULL,NULL,NULL);"
      "INSERT INTO C_Kontakty VALUES (1,1,'  Ivan  ','123',NULL);"
      "INSERT INTO S_Sekce VALUES (4,'  Gama  ');"
      "INSERT INTO Zarizeni(Id,Nazev,Vyrobce,Dodavatel,Sekce) VALUES (1,'A',1,1,4),(2,'B',99,NULL,4);");
  // The merged state, including the number series, compared after the first and the second run.
  const auto merged = [&] {
    return q("SELECT ID, Nazev FROM C_Organ") + q("SELECT ID, ID_Organ, Jmeno FROM C_Kontakty") +
           q("SELECT Id, Nazev FROM S_Sekce") + q("SELECT Kod, Hodnota FROM S_Id ORDER BY Kod") +
           q("SELECT Id, Nazev, Vyrobce, Dodavatel, Sekce FROM Zarizeni ORDER BY Id");
  };
  const auto first = importFile(source);
  ASSERT_EQ(first.size(), 1);
  EXPECT_EQ(first.last().prompt,
            "Byly importovány 2 karty zařízení.\r\nPočet karet, u nichž byly vyprázdněny odkazy na výrobce a "
            "dodavatele, které importovaný soubor neobsahuje, nebo na servisní organizace, jejich kontakty a "
            "oddělení, které neobsahuje tento datový soubor: 1.\r\nSoubory dokumentů a obrázky náhledů se importem "
            "nepřenášejí.");
  // Unlike the code-list keys, organisation names keep their blanks.
  EXPECT_EQ(q("SELECT Nazev FROM C_Organ"), QStringList{"  Gama  "});
  EXPECT_EQ(q("SELECT Z.Nazev, O.Nazev, S.Nazev FROM Zarizeni Z LEFT JOIN C_Organ O ON O.ID = Z.Vyrobce "
              "JOIN S_Sekce S ON S.Id = Z.Sekce ORDER BY Z.Nazev"),
            (QStringList{"A|  Gama  |  Gama  ", "B|<null>|  Gama  "}));
  // Snapshot after the first run; the second must leave it equal.
  const QStringList after = merged();

  const auto second = importFile(source);
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(second.last().prompt, "V importovaném souboru nebyla nalezena žádná (nová) karta zařízení pro import.");
  EXPECT_EQ(merged(), after);
}

// The private copy that an interrupted import left goes with the next import; a copy of an
// import still going on, and names the program does not make, stay.
TEST_F(ImportWindow, TheCopyAnInterruptedImportLeftGoesWithTheNext) {
  // One new card, so the next import has something to report.
  inSource("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (1,'A',1);");
  const QString folder = izorv::GetTempDir();
  ASSERT_TRUE(importCopies().isEmpty());
  // Names that look like import copies but that the program does not make; the cleanup must leave
  // them.
  const QStringList others{"TmpImport.mdb", "TmpImport.mdb.old", "TmpImport.mdb.1234567", "TmpImport.mdb.ab_cd1"};
  // Deletes the made-up names at the end of the test, even when an assertion ends it early.
  struct Remove {
    QDir folder;
    QStringList names;
    ~Remove() {
      for (const QString& name : names) QFile::remove(folder.filePath(name));
    }
  } removeOthers{QDir(folder), others};
  // The child makes a private copy and is killed with it open, leaving the copy behind.
  testenv::ForkedChild child([&] {
    const auto copy = MakeImportCopy(source);
    ::raise(SIGKILL);  // ended in the middle of its import
    return 0;
  });
  int status = 0;
  ASSERT_TRUE(child.ended(status));
  ASSERT_TRUE(WIFSIGNALED(status));
  const QStringList left = importCopies();
  ASSERT_EQ(left.size(), 1);
  // More than 10000 bytes: the left-over copy is whole, not a stub.
  EXPECT_GT(QFileInfo(QDir(folder).filePath(left.first())).size(), 10000);  // a whole copy
  // A copy held open here acts as another import still running; it must survive the next import.
  const auto running = MakeImportCopy(source);                              // another import, still going on
  for (const QString& name : others) {
    QFile f(QDir(folder).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const auto boxes = importFile(source);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes.last().prompt,
            "Byla importována 1 karta zařízení.\r\nSoubory dokumentů a obrázky náhledů se importem nepřenášejí.");
  QStringList expected = others;
  // Expected afterwards: the made-up names plus the live copy; the left-over copy is gone.
  expected << QFileInfo(running->path()).fileName();
  expected.sort();
  QStringList now = importCopies();
  now.sort();
  EXPECT_EQ(now, expected);
}

TEST_F(ImportWindow, FilesThatCannotBeImportedAreRefusedWithTheDataUnchanged) {
  // Schema size and series before the refused files; the final check compares against them.
  const QString before = q("SELECT count(*) FROM sqlite_master").join(',') + q("SELECT * FROM S_Id").join(',');
  const QString folder = QFileInfo(source).path();
  const QString link = QDir(folder).filePath("odkaz");
  QDir().mkpath(link);
  // A link that leads to the open data file under the name iZorv.mdb.
  QFile::link(m_path, QDir(link).filePath("iZorv.mdb"));
  const QString garbage = QDir(folder).filePath("garbage");
  QDir().mkpath(garbage);
  QFile g(QDir(garbage).filePath("iZorv.mdb"));
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  // 10000 bytes of 'z': the right name but not a database.
  g.write(QByteArray(10000, 'z'));
  g.close();
  const QString other = QDir(folder).filePath("jiny");
  QDir().mkpath(other);
  {
    sqlite3* db = nullptr;
    // A SQLite file with a single unrelated table and no version table.
    sqlite3_open(QFile::encodeName(QDir(other).filePath("iZorv.mdb")).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE t(a)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  // The same message covers a missing version and a Null version.
  const QString versions =
      "Nebyly nalezeny údaje o verzi zdrojového nebo cílového datového souboru. Import nebude "
      "proveden.";
  struct Case {
    const char* what;
    std::function<QString()> file;
    QString prompt;
    QString title;
  } const cases[] = {
      {"other name", [&] { return QDir(folder).filePath("data.mdb"); },
       "Jako datový soubor pro import je vyžadován soubor iZorv.mdb", "Vyhledat soubor"},
      {"the open file", [&] { return m_path; },
       "Soubor " + m_path + " je právě používaný datový soubor této aplikace. Import nebude proveden.", "Import dat"},
      {"the open file by a link", [&] { return QDir(link).filePath("iZorv.mdb"); },
       "Soubor " + QDir(link).filePath("iZorv.mdb") +
           " je právě používaný datový soubor této aplikace. Import nebude proveden.",
       "Import dat"},
      {"garbage", [&] { return QDir(garbage).filePath("iZorv.mdb"); }, "Soubor ", "Import dat"},
      {"another program's database", [&] { return QDir(other).filePath("iZorv.mdb"); }, versions, "Import dat"},
      {"another version",
       [&] {
         // The blanks around the version are dropped in the message: "1.5.2" against "1.5.3".
         inSource("UPDATE S_Verze SET Verze = ' 1.5.2 '");
         return source;
       },
       "Verze importovaného datového souboru (1.5.2) neodpovídá verzi dat programu (1.5.3). Import nebude proveden.",
       "Import dat"},
      {"a Null version",
       [&] {
         // Runs after the case above, which has already changed the version; it replaces the table
         // with one holding a Null.
         inSource("DROP TABLE S_Verze; CREATE TABLE S_Verze (Verze TEXT); INSERT INTO S_Verze VALUES (NULL)");
         return source;
       },
       versions, "Import dat"},
  };
  // Each case's file lambda runs as the case is reached, so the source edits happen in the order
  // listed.
  for (const Case& c : cases) {
    const auto boxes = importFile(c.file());
    ASSERT_EQ(boxes.size(), 1) << c.what;
    // startsWith, because the garbage case's message is checked only up to "Soubor ".
    EXPECT_TRUE(boxes.last().prompt.startsWith(c.prompt)) << c.what << ": " << boxes.last().prompt.toStdString();
    EXPECT_EQ(boxes.last().title, c.title) << c.what;
  }
  // None of the refused files changed the schema or the series.
  EXPECT_EQ(q("SELECT count(*) FROM sqlite_master").join(',') + q("SELECT * FROM S_Id").join(','), before);
  // A cancelled dialog ends the command without a word.
  ui::DialogScript dialogs;
  dialogs.cancel();
  ui::MsgBoxScript boxes;
  // The item is enabled before the trigger, as in importFile.
  w->SetItemEnabled("mnuImportZorv", true);
  w->MenuItem("mnuImportZorv")->trigger();
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ImportWindow, AnErrorEndsTheRunWithItsCountAndAMissingSeriesWithItsMessage) {
  inSource("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (1,'A',1),(2,'B',1),(3,'C',1);");
  int cards = 0;
  setStageHook([&](const char* stage) {
    // The second written card throws, so one card stays and the run ends with its error.
    if (qstrcmp(stage, "import-card-written") == 0 && ++cards == 2) throw StageFailure("chyba zápisu");
  });
  auto boxes = importFile(source);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes.last().prompt, "Import byl přerušen: chyba zápisu\r\nByla importována 1 karta zařízení.");
  // An interrupted run reports with the critical icon.
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  setStageHook(nullptr);
  // Without the card series, the first new card cannot get an identifier.
  sql("DELETE FROM S_Id WHERE Kod = 'IdZarizeni'");
  // Two answers: one for the missing series, one for the count that follows it.
  boxes = importFile(source, {ui::vbOK, ui::vbOK});
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0].prompt, "Chybí definice číselné řady 'IdZarizeni'");
  // This box shows the progress window's title, not "Import dat".
  EXPECT_EQ(boxes[0].title, "Probíhá import dat");
  EXPECT_EQ(boxes[1].prompt, "V importovaném souboru nebyla nalezena žádná (nová) karta zařízení pro import.");
  // B and C never arrive; A, from the first run, stays.
  EXPECT_EQ(q("SELECT Nazev FROM Zarizeni"), QStringList{"A"});
}

TEST_F(ImportWindow, Screenshots) {
  const QByteArray shots = qgetenv("IZORV_SHOTS");
  // Runs only when IZORV_SHOTS names a folder for the picture.
  if (shots.isEmpty()) GTEST_SKIP() << "IZORV_SHOTS names no folder";
  inSource("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (1,'A',1),(2,'B',1),(3,'C',1),(4,'D',1);");
  setStageHook([&](const char* stage) {
    // Counts "import-card-written" stages, so the grab happens once, at the second card of four.
    static int n = 0;
    if (qstrcmp(stage, "import-card-written") != 0 || ++n != 2) return;
    QWidget* win = QApplication::activeModalWidget();
    // Lets the window paint before it is grabbed, without taking user input.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    win->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath("frmImport.png"));
  });
  importFile(source);
}

TEST_F(ImportWindow, OnlyAnAdministratorMayImport) {
  // Only the login 'eva' is an administrator; the session then logs in as "eva_ne".
  sql("INSERT INTO Pristupy VALUES ('Admin','eva',1)");
  oPristupy->setLogin("eva_ne");
  ui::DialogScript dialogs;
  ui::MsgBoxScript boxes;
  w->SetItemEnabled("mnuImportZorv", true);
  w->MenuItem("mnuImportZorv")->trigger();
  // The refused command shows no dialog and no box; it plays only the 400 Hz, 150 ms warning tone.
  EXPECT_TRUE(dialogs.dialogs().isEmpty());
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(sounds.events().last(), SoundRecorder::toneEvent(400, 150));
}

}  // namespace
