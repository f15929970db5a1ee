// The conversion of older data files: files that the tests build in older layouts are
// brought to the program's schema with their rows converted by column type; a failure
// anywhere leaves the file as it was; another living session stops the conversion before
// it touches anything.

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <unistd.h>
#include <algorithm>

#include "app/core/ConvertData.h"
#include "app/core/Globals.h"
#include "app/core/SafetyCopy.h"
#include "app/core/Schema.h"
#include "platform/db/DbGateway.h"
#include "platform/sound/Sound.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv;

namespace {

const QString kConversionError = QStringLiteral("Během převodu dat pro novou verzi programu došlo k chybě:\r\n");

class ConvertDataTest : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    m_hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    m_savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_tempRoot.path()));
    db::DbGateway::Connections().clear();
    cDataPath = m_dir.path();
  }
  void TearDown() override {
    setConversionStepHook({});
    db::DbGateway::Connections().clear();
    if (m_hadTmp)
      qputenv("TMPDIR", m_savedTmp);
    else
      qunsetenv("TMPDIR");
    DataFileCopy::TearDown();
  }

  // Turns the copy of the supplied file into an older file made of these statements.
  void buildOlderFile(const QStringList& statements) {
    for (const QString& t : rows("SELECT name FROM sqlite_master WHERE type = 'table'"))
      ASSERT_EQ(exec("DROP TABLE \"" + t + "\""), SQLITE_OK) << t.toStdString();
    for (const QString& s : statements) ASSERT_EQ(exec(s), SQLITE_OK) << s.toStdString();
  }

  void openDataFile() { db::DbGateway::Connections().Add(m_path); }

  // Converts a file built of these statements, which must fail with exactly one message;
  // that message, and in before what the file held.
  ui::MsgBoxRecord refusedConversion(const QStringList& statements, QStringList& before) {
    buildOlderFile(statements);
    before = snapshot();
    openDataFile();
    ui::MsgBoxScript boxes{ui::vbOK};
    EXPECT_FALSE(ConvertData(QStringLiteral("1.4.2")));
    EXPECT_EQ(boxes.boxes().size(), 1);
    return boxes.boxes().isEmpty() ? ui::MsgBoxRecord{} : boxes.last();
  }

  // Everything the file holds: its schema and the rows of every table.
  QStringList snapshot() {
    QStringList all = rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    for (const QString& t : rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
      QStringList r = rows("SELECT * FROM \"" + t + "\"");
      std::sort(r.begin(), r.end());
      all << "## " + t << r;
    }
    return all;
  }

  QString safetyCopy() const {
    return m_tempRoot.path() + QStringLiteral("/iZorv-") + QString::number(geteuid()) + QStringLiteral("/iZorv.mdb");
  }

  QTemporaryDir m_tempRoot;
  bool m_hadTmp = false;
  QByteArray m_savedTmp;
  SoundRecorder m_sounds;
};

// An older file: some tables missing, others in an older layout with columns missing,
// columns of other types, rows without keys, an index of the older table, and the code
// lists that the program keeps.
const QStringList kOlderFile = {
    "CREATE TABLE C_Premist (Kod VARCHAR(5), Nazev VARCHAR(40))",
    "INSERT INTO C_Premist VALUES ('3', 'Mobilní'), (' 12 ks', 'Pevné'), (NULL, 'bez kódu')",
    "CREATE TABLE Zarizeni (Id INTEGER, Nazev VARCHAR(60), InvCis INTEGER, Sekce INTEGER, PC MONEY, "
    "Iu VARCHAR(20), Org VARCHAR(20), OdpOs INTEGER, DPorizeni DATETIME)",
    "INSERT INTO Zarizeni VALUES (1, 'EKG', 4711, 1, 1250.5, 'IU-7', 'ORG1', 3, '2020-05-01'), "
    "(NULL, 'bez čísla', 1, 1, 0, NULL, NULL, NULL, NULL), (2, 'Monitor', 0, 2, NULL, NULL, NULL, NULL, NULL)",
    "CREATE INDEX Zarizeni1 ON Zarizeni(Sekce)",
    "CREATE TABLE Servisy (Id INTEGER, Id_z INTEGER, Cena MONEY)",
    "CREATE INDEX Servisy_A ON Servisy(Id_z)",
    "INSERT INTO Servisy VALUES (9, 1, 100)",
    "CREATE TABLE Revize (Id INTEGER, Id_Z INTEGER, Kontrola VARCHAR(50))",
    "INSERT INTO Revize VALUES (5, 1, 'vyhovuje')",
    "CREATE TABLE Prejali (Id INTEGER, Por SMALLINT, Jmeno VARCHAR(30))",
    "INSERT INTO Prejali VALUES (1, 1, 'Adam'), (1, NULL, 'Bedřich'), (NULL, 2, 'Cyril')",
    "CREATE TABLE C_Technici (Technik VARCHAR(30), Pristroj VARCHAR(100))",
    "INSERT INTO C_Technici VALUES ('Novák', 'M1'), ('Novák', 'M1')",
    "CREATE TABLE S_ID (Kod VARCHAR(10), Hodnota INTEGER)",
    "INSERT INTO S_ID VALUES ('IdZarizeni', 41)",
    "CREATE TABLE S_Verze (Verze VARCHAR(15))",
    "INSERT INTO S_Verze VALUES ('1.4.2')",
    "CREATE TABLE S_Prihlaseni (Uzivatel VARCHAR(30), DCas DATETIME)",
    "INSERT INTO S_Prihlaseni VALUES ('odesel', '2025-01-01 08:00:00')",
    "CREATE TABLE C_Iu (Id INT NOT NULL, Org VARCHAR(20), Nazev VARCHAR(50), CONSTRAINT C_Iu_PK PRIMARY KEY (Id))",
    "INSERT INTO C_Iu VALUES (1, 'ORG1', 'Interní')",
};

}  // namespace

TEST_F(ConvertDataTest, AnOlderFileGetsTheSchemaAndItsRowsConvertedByType) {
  buildOlderFile(kOlderFile);
  openDataFile();
  QStringList status;
  ui::LongWork::setStatusSink([&](const QString& t) { status << t; });
  ui::MsgBoxScript boxes;  // any box would end the test

  const bool converted = ConvertData(QStringLiteral("1.4.2"));
  ui::LongWork::setStatusSink({});
  ASSERT_TRUE(converted);
  // The status text for the time of the conversion, cleared at its end.
  EXPECT_EQ(status, QStringList({"Probíhá převod dat z verze 1.4.2 ...", ""}));
  EXPECT_EQ(m_sounds.count(), 0);
  EXPECT_FALSE(QFile::exists(safetyCopy()));

  // Every application table has its definition, no old copy is left, the indexes
  // belong to the new tables, and the code lists are there.
  for (const QString& t : schema::TableList())
    EXPECT_EQ(rows("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + t + "' COLLATE NOCASE"),
              QStringList({schema::createTableSql(t)}));
  EXPECT_TRUE(rows("SELECT name FROM sqlite_master WHERE name LIKE '%\\_old' ESCAPE '\\'").isEmpty());
  EXPECT_EQ(rows("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
            QStringList({"ObjZarizeni_Id_z|ObjZarizeni", "S_Lock1|S_Lock", "Servisy_A|Servisy", "Zarizeni1|Zarizeni"}));
  for (const schema::TableDef& t : schema::supplementaryTables())
    EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '" + t.name + "'"),
              QStringList({"1"}))
        << t.name.toStdString();
  EXPECT_EQ(rows("SELECT * FROM C_Iu"), QStringList({"1|ORG1|Interní"}));

  // Text to number through val(); a row without its key is not copied.
  EXPECT_EQ(rows("SELECT Kod, typeof(Kod), Nazev FROM C_Premist ORDER BY Kod"),
            QStringList({"3|integer|Mobilní", "12|integer|Pevné"}));
  // Number to text through format(,'#') (0 gives an empty text); missing columns get 0
  // (numbers, the byte), Null (dates) or a blank (texts); the older columns stay.
  EXPECT_EQ(rows("SELECT Id, InvCis, typeof(InvCis), Sekce, PC, Iu, Org, OdpOs, DPorizeni, VC, JeObjednavka, "
                 "DZarazeni, Zaruka, IntUdrzby, SkupOrg FROM Zarizeni ORDER BY Id"),
            QStringList({"1|4711|text|1|1250.5|IU-7|ORG1|3|2020-05-01| |0|<null>|0.0|0| ",
                         "2||text|2|<null>|<null>|<null>|<null>|<null>| |0|<null>|0.0|0| "}));
  EXPECT_EQ(rows("SELECT * FROM Servisy"), QStringList({"9|1| |<null>| | | | |100| | |0| "}));
  // A missing yes/no column is False, not a blank.
  EXPECT_EQ(rows("SELECT Id, Id_Z, Kontrola, Provoz, typeof(Provoz), DRevize FROM Revize"),
            QStringList({"5|1|vyhovuje|0|integer|<null>"}));
  // A key of two columns: a Null in either drops the row.
  EXPECT_EQ(rows("SELECT Id, Por, Jmeno FROM Prejali"), QStringList({"1|1|Adam"}));
  // The technicians had no row numbers: the database numbers them.
  EXPECT_EQ(rows("SELECT Id, Technik, RevTechnik, Pristroj FROM C_Technici ORDER BY Id"),
            QStringList({"1|Novák| |M1", "2|Novák| |M1"}));

  // An existing series keeps its value, the missing ones start at 0.
  QStringList series;
  for (const QString& key : schema::conversionSeriesKeys()) series << key + (key == "IdZarizeni" ? "|41" : "|0");
  std::sort(series.begin(), series.end());
  EXPECT_EQ(rows("SELECT Kod, Hodnota FROM S_Id ORDER BY Kod COLLATE BINARY"), series);
  // The missing operation types are seeded in their order.
  EXPECT_EQ(rows("SELECT Kod FROM C_Servisy ORDER BY rowid"), QStringList({"S", "O", "R", "T", "K", "M", "I"}));
  EXPECT_EQ(rows("SELECT Nazev FROM C_Servisy WHERE Kod = 'M'"), QStringList({"Měření"}));
  EXPECT_EQ(rows("SELECT Verze FROM S_Verze"), QStringList({"1.5.3"}));
  // The dead session's login row went before the conversion.
  EXPECT_TRUE(rows("SELECT * FROM S_Prihlaseni").isEmpty());
}

TEST_F(ConvertDataTest, ExistingRowsOfTheNeededTablesAreKept) {
  buildOlderFile({
      "CREATE TABLE C_Servisy (Kod VARCHAR(2), Nazev VARCHAR(20))", "INSERT INTO C_Servisy VALUES ('X', 'Vlastní')",
      "CREATE TABLE S_Verze (Verze VARCHAR(15))",  // no row
  });
  openDataFile();
  ui::MsgBoxScript boxes;
  ASSERT_TRUE(ConvertData(QStringLiteral("1.0.0")));
  EXPECT_EQ(rows("SELECT * FROM C_Servisy"), QStringList({"X|Vlastní"}));
  EXPECT_EQ(rows("SELECT Verze FROM S_Verze"), QStringList({"1.5.3"}));
  EXPECT_EQ(rows("SELECT count(*) FROM S_Id"), QStringList({"11"}));
}

// A file of the program's own layout loses nothing: every column of every table, the
// older device columns and the code lists come through as they were.
TEST_F(ConvertDataTest, AFileInTheCurrentLayoutKeepsEveryValue) {
  for (const char* s : {
           "UPDATE S_Verze SET Verze = '1.4.9'",
           "UPDATE S_Id SET Hodnota = 7 WHERE Kod = 'IdRevize'",
           "INSERT INTO Zarizeni (Id, Nazev, Sekce, DPorizeni, PC, Zaruka, JeObjednavka, Iu, OdpOs, Org, SkupOrg, "
           "Uzivatel, IntUdrzby) VALUES (3, 'Defibrilátor', 2, '2021-03-04', 1234.5678, 2.5, 1, 'IU', 4, 'O', 'S', "
           "'Oddělení', 12)",
           "INSERT INTO Revize (Id, Id_Z, Provoz, DRevize, Dz) VALUES (7, 3, 1, '2025-12-31 14:30:00', 'x')",
           "INSERT INTO C_Technici (Technik) VALUES ('Dvořák')",
           "INSERT INTO Poznamky VALUES (3, '123')",
           "INSERT INTO S_FlgEdit (EditID, Sloupec, Polozka, EmptyEnable) VALUES ('grid', '1', 'Nazev', 1)",
           "INSERT INTO C_Org VALUES ('O', 'Organizace')",
       })
    ASSERT_EQ(exec(s), SQLITE_OK) << s;
  const QStringList before = snapshot();
  openDataFile();
  ui::MsgBoxScript boxes;
  ASSERT_TRUE(ConvertData(QStringLiteral("1.4.9")));

  QStringList expected = before;
  expected.replaceInStrings(QStringLiteral("1.4.9"), QStringLiteral("1.5.3"));
  EXPECT_EQ(snapshot(), expected);
}

TEST_F(ConvertDataTest, AnOldCopyLeftByAnInterruptedConversionIsTheOneCopied) {
  buildOlderFile({
      "CREATE TABLE C_Kat (Kateg VARCHAR(10), Nazev VARCHAR(40))",
      "INSERT INTO C_Kat VALUES ('NOVA', 'v tabulce')",
      "CREATE TABLE C_Kat_old (Kateg VARCHAR(10), Nazev VARCHAR(40))",
      "INSERT INTO C_Kat_old VALUES ('STARA', 've staré kopii')",
  });
  openDataFile();
  ui::MsgBoxScript boxes;
  ASSERT_TRUE(ConvertData(QStringLiteral("1.2.0")));
  EXPECT_EQ(rows("SELECT * FROM C_Kat"), QStringList({"STARA|ve staré kopii"}));
  EXPECT_TRUE(rows("SELECT name FROM sqlite_master WHERE name = 'C_Kat_old'").isEmpty());
}

// Rows that the new keys refuse (keys now compare without regard to case) make the
// conversion fail; the file stays exactly as it was and the user reads the database's
// reason.
TEST_F(ConvertDataTest, AFailingCopyLeavesTheFileAsItWas) {
  QStringList older = kOlderFile;
  older << "CREATE TABLE C_Kat (Kateg VARCHAR(10), Nazev VARCHAR(40))"
        << "INSERT INTO C_Kat VALUES ('ABC', 'první'), ('abc', 'druhá')";
  QStringList before;
  const ui::MsgBoxRecord box = refusedConversion(older, before);
  EXPECT_TRUE(box.prompt.startsWith(kConversionError)) << box.prompt.toStdString();
  EXPECT_GT(box.prompt.size(), kConversionError.size());
  EXPECT_EQ(box.title, QStringLiteral("Převod dat"));
  EXPECT_EQ(box.icon, ui::vbCritical);
  EXPECT_EQ(m_sounds.events(), QList<SoundRecorder::Event>({SoundRecorder::beepEvent()}));

  EXPECT_EQ(snapshot(), before);
  // The program's connection is still the data file's, with no transaction left open.
  ASSERT_EQ(db::DbGateway::Connections().Count(), 1);
  EXPECT_EQ(db::DbGateway::MainConnection()->transactionLevel(), 0);
  db::DbGateway::MainConnection()->Execute(QStringLiteral("INSERT INTO S_Verze VALUES ('zápis jde')"));
}

TEST_F(ConvertDataTest, AFailureAtAnyStepLeavesTheFileAsItWas) {
  for (const QString& failingStep : {QStringLiteral("CreateSchema"), QStringLiteral("CopyTableData Zarizeni"),
                                     QStringLiteral("Seed"), QStringLiteral("Version"), QStringLiteral("Commit")}) {
    SCOPED_TRACE(failingStep.toStdString());
    buildOlderFile(kOlderFile);
    const QStringList before = snapshot();
    openDataFile();
    setConversionStepHook([&](const QString& s) {
      if (s == failingStep) vb::raise(5, QStringLiteral("test"), QStringLiteral("Zkušební chyba"));
    });

    ui::MsgBoxScript boxes{ui::vbOK};
    EXPECT_FALSE(ConvertData(QStringLiteral("1.4.2")));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, kConversionError + QStringLiteral("Zkušební chyba"));
    EXPECT_EQ(snapshot(), before);
    db::DbGateway::Connections().clear();
  }
}

TEST_F(ConvertDataTest, NoOtherWorkstationWritesWhileItRuns) {
  buildOlderFile(kOlderFile);
  openDataFile();
  auto workstation = db::DbConnection::open(m_path, 100);
  long refused = 0;
  setConversionStepHook([&](const QString& s) {
    if (s != QStringLiteral("Seed")) return;
    try {
      workstation->Execute(QStringLiteral("INSERT INTO S_Prihlaseni (Uzivatel) VALUES ('pozde')"));
    } catch (const vb::RuntimeError& e) {
      refused = e.number();
    }
  });
  ui::MsgBoxScript boxes;
  ASSERT_TRUE(ConvertData(QStringLiteral("1.4.2")));
  EXPECT_EQ(refused, db::errDbInUse);
  EXPECT_TRUE(rows("SELECT * FROM S_Prihlaseni").isEmpty());
}

// When the file cannot be rolled back (here: the connection is lost in the middle), the
// safety copy is put back and the data file opened again.
TEST_F(ConvertDataTest, AFileThatCannotBeRolledBackIsRestoredFromTheSafetyCopy) {
  buildOlderFile(kOlderFile);
  const QStringList before = snapshot();
  openDataFile();
  setConversionStepHook([](const QString& s) {
    if (s != QStringLiteral("Version")) return;
    db::DbGateway::MainConnection()->Close();
    vb::raise(5, QStringLiteral("test"), QStringLiteral("Spojení ztraceno"));
  });

  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(ConvertData(QStringLiteral("1.4.2")));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, kConversionError + QStringLiteral("Spojení ztraceno"));
  EXPECT_EQ(snapshot(), before);
  ASSERT_EQ(db::DbGateway::Connections().Count(), 1);
  EXPECT_TRUE(db::DbGateway::MainConnection()->isOpen());
  EXPECT_EQ(QFileInfo(db::DbGateway::MainConnection()->filePath()).canonicalFilePath(),
            QFileInfo(m_path).canonicalFilePath());
}

TEST_F(ConvertDataTest, WhenNeitherWorksTheUserIsToldToReinstall) {
  buildOlderFile(kOlderFile);
  openDataFile();
  setConversionStepHook([this](const QString& s) {
    if (s != QStringLiteral("Seed")) return;
    db::DbGateway::MainConnection()->Close();
    QFile::remove(safetyCopy());
    vb::raise(5, QStringLiteral("test"), QStringLiteral("Spojení ztraceno"));
  });

  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK, ui::vbOK};
  EXPECT_FALSE(ConvertData(QStringLiteral("1.4.2")));
  ASSERT_EQ(boxes.boxes().size(), 3);
  EXPECT_EQ(boxes.boxes()[0].prompt, kConversionError + QStringLiteral("Spojení ztraceno"));
  EXPECT_TRUE(boxes.boxes()[1].prompt.startsWith(QStringLiteral("Chyba během obnovování dat ze zálohy:\r\n")));
  EXPECT_EQ(boxes.boxes()[2].prompt,
            QStringLiteral("Po neúspěšném převodu dat pro novou verzi programu se nepodařilo obnovit původní datové "
                           "soubory.\r\nNainstalujte zpět minulou verzi programu a proveďte obnovení dat ze zálohy."));
  EXPECT_EQ(boxes.boxes()[2].title, QStringLiteral("Obnovení dat"));
  EXPECT_EQ(boxes.boxes()[2].icon, ui::vbCritical);
  EXPECT_EQ(m_sounds.count(), 3);
  EXPECT_EQ(m_sounds.events()[2], SoundRecorder::beepEvent());
}

// Another workstation's living session (its session table held open) stops the
// conversion; the login rows of dead sessions go, with their session tables.
TEST_F(ConvertDataTest, AnotherLivingSessionStopsTheConversion) {
  ASSERT_EQ(exec("UPDATE S_Verze SET Verze = '1.4.2'"), SQLITE_OK);
  ASSERT_EQ(exec("INSERT INTO S_Prihlaseni (Uzivatel) VALUES ('jan-novak'), ('petr'), ('o''brien')"), SQLITE_OK);
  ASSERT_EQ(exec("CREATE TABLE \"S_Log_petr\" ( Lock char(1) )"), SQLITE_OK);  // left by a crash
  ASSERT_EQ(exec("CREATE TABLE \"S_Log_jan-novak\" ( Lock char(1) )"), SQLITE_OK);
  auto workstation = db::DbConnection::open(m_path);
  workstation->holdTable(QStringLiteral("S_Log_jan-novak"));
  openDataFile();

  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(ConvertData(QStringLiteral("1.4.2")));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt,
            QStringLiteral("Převod dat do nové verze nelze provést - s programem pracují další uživatelé."));
  EXPECT_EQ(boxes.last().title, QStringLiteral("Převod dat"));
  EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
  EXPECT_EQ(m_sounds.events(), QList<SoundRecorder::Event>({SoundRecorder::toneEvent(400, 150)}));

  EXPECT_EQ(rows("SELECT Uzivatel FROM S_Prihlaseni"), QStringList({"jan-novak"}));
  EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE name LIKE 'S_Log%' ORDER BY name"),
            QStringList({"S_Log_jan-novak"}));
  EXPECT_EQ(rows("SELECT Verze FROM S_Verze"), QStringList({"1.4.2"}));
  EXPECT_FALSE(QFile::exists(safetyCopy()));

  // Once that session has ended, the conversion goes through.
  workstation->Close();
  ui::MsgBoxScript none;
  EXPECT_TRUE(ConvertData(QStringLiteral("1.4.2")));
  EXPECT_TRUE(rows("SELECT * FROM S_Prihlaseni").isEmpty());
  EXPECT_EQ(rows("SELECT Verze FROM S_Verze"), QStringList({"1.5.3"}));
}

TEST_F(ConvertDataTest, WithoutASafetyCopyNothingIsConverted) {
  buildOlderFile(kOlderFile);
  const QStringList before = snapshot();
  // The private folder's name is taken by a link to somewhere else.
  QTemporaryDir elsewhere;
  ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                      QFile::encodeName(QFileInfo(safetyCopy()).path()).constData()),
            0);
  openDataFile();

  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  EXPECT_FALSE(ConvertData(QStringLiteral("1.4.2")));
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_TRUE(boxes.boxes()[0].prompt.startsWith(QStringLiteral("Během zálohy dat došlo k chybě.")));
  EXPECT_EQ(boxes.boxes()[1].prompt, QStringLiteral("Před převodem datových struktur se nepodařilo zálohovat data.\r\n"
                                                    "Konverze dat nebude provedena."));
  EXPECT_EQ(boxes.boxes()[1].title, QStringLiteral("Převod dat"));
  EXPECT_EQ(boxes.boxes()[1].icon, ui::vbExclamation);
  EXPECT_EQ(m_sounds.events(), QList<SoundRecorder::Event>({SoundRecorder::beepEvent()}));
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

  // Only the dead session's login row is gone.
  QStringList expected = before;
  expected.removeAll(QStringLiteral("odesel|2025-01-01 08:00:00"));
  EXPECT_EQ(snapshot(), expected);
}

namespace {

// Values that would not fit their new columns (too many digits, out of a small integer
// column's range, unreadable as a number, too long) are all found before anything changes
// and named with table, column and row key; nothing is converted.
TEST_F(ConvertDataTest, ValuesThatDoNotFitAreAllReportedBeforeAnythingChanges) {
  QStringList older = kOlderFile;
  older << "DROP TABLE C_Premist"
        << "CREATE TABLE C_Premist (Kod VARCHAR(20), Nazev VARCHAR(60))"
        << "INSERT INTO C_Premist VALUES ('12', 'Pevné'), ('70000', 'Velké'), ('1e400', 'Obří'), "
           "('5', '" +
               QString(41, QLatin1Char('x')) + "'), ('-32768', 'Nejmenší'), (NULL, '" + QString(50, QLatin1Char('y')) +
               "')"
        << "INSERT INTO Servisy VALUES (10, 3000000000, 12345678901234567), (11, 2147483647, 123456789012345)"
        << "INSERT INTO Prejali VALUES (2, 40000, 'Dan')";
  QStringList before;
  const ui::MsgBoxRecord box = refusedConversion(older, before);
  const QStringList expected = {
      "Tabulka C_Premist, sloupec Kod, řádek Kod = 70000: číslo 70000 je mimo rozsah sloupce",
      "Tabulka C_Premist, sloupec Kod, řádek Kod = 1e400: číslo 1e400 je mimo rozsah sloupce",
      "Tabulka C_Premist, sloupec Nazev, řádek Kod = 5: text „" + QString(40, QLatin1Char('x')) +
          "…“ má 41 znaků, sloupec jen 40",
      "Tabulka Prejali, sloupec Por, řádek Id = 2, Por = 40000: číslo 40000 je mimo rozsah sloupce",
      "Tabulka Servisy, sloupec Id_z, řádek Id = 10: číslo 3000000000 je mimo rozsah sloupce",
      "Tabulka Servisy, sloupec Cena, řádek Id = 10: číslo 12345678901234567 má více než 15 platných číslic",
  };
  for (const QString& line : expected) EXPECT_TRUE(box.prompt.contains(line)) << line.toStdString();
  EXPECT_EQ(box.prompt.count(QStringLiteral("Tabulka ")), expected.size()) << box.prompt.toStdString();
  EXPECT_TRUE(box.prompt.startsWith(
      QStringLiteral("Převod dat do nové verze nelze provést - tyto hodnoty se do sloupců nové verze nevejdou:\r\n")));
  EXPECT_EQ(box.title, QStringLiteral("Převod dat"));
  // Only the dead session's login row is gone; no safety copy was needed.
  QStringList unchanged = before;
  unchanged.removeAll(QStringLiteral("odesel|2025-01-01 08:00:00"));
  EXPECT_EQ(snapshot(), unchanged);
  EXPECT_FALSE(QFile::exists(safetyCopy()));
}

}  // namespace
