// The supplied data file against the schema: tables, columns in order with their types,
// keys and indexes, the rows every file starts with, and the constraints that stand in
// for the database's own checks (widths, keys without Null, keys without regard to case).

#include <gtest/gtest.h>

#include <QSet>

#include "app/core/Schema.h"
#include "platform/db/JetType.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv;
using testdata::DataFileCopy;

namespace {

// Splits a Latin-1 comma list and drops empty parts, so split("") is an empty list; the key "" of
// S_Verze then equals a table with no key columns, and a trailing comma adds nothing.
QStringList split(const char* s) { return QString::fromLatin1(s).split(QLatin1Char(','), Qt::SkipEmptyParts); }

}  // namespace

// TableList order and the order of the create statements are checked separately; the statements do
// not start with C_Kat.
TEST(Schema, TableListAndCreationOrder) {
  EXPECT_EQ(schema::TableList(),
            split("C_Kat,C_SOrgan,C_SOddeleni,C_SKontakty,C_Organ,C_Kontakty,C_Premist,C_ZemePuv,C_Zarizeni,"
                  "C_Trida,C_Skupina,C_Servisy,C_Technici,Dokumenty,Prejali,Prislus,Servisy,Zarizeni,Poznamky,"
                  "Plany,Pristupy,Uzivatele,Objednavky,ObjZarizeni,NahrDily,S_Id,S_Verze,S_Lock,S_Prihlaseni,"
                  "S_Sekce,S_Sirky,Revize,DOrerozData"));

  // The count pins the full set of statements; it matches the 33 names above plus the four indexes
  // that TheIndexes finds.
  const QStringList sql = schema::createStatements();
  ASSERT_EQ(sql.size(), 37);
  QStringList heads;
  // Keeps the first three words and cuts at the first parenthesis, e.g. "CREATE INDEX Servisy_A ON
  // Servisy(Id_z)" gives "CREATE INDEX Servisy_A", and "CREATE TABLE C_SOrgan(..." gives "CREATE
  // TABLE C_SOrgan".
  for (const QString& s : sql) heads << s.section(QLatin1Char(' '), 0, 2).section(QLatin1Char('('), 0, 0).trimmed();
  EXPECT_EQ(heads.first(), "CREATE TABLE C_SOrgan");
  // The statements keep their own spellings ("S_ID", "S_sirky"), which differ in case from
  // TableList ("S_Id", "S_Sirky").
  EXPECT_EQ(heads.mid(16, 5), QStringList({"CREATE TABLE S_ID", "CREATE TABLE Servisy", "CREATE INDEX Servisy_A",
                                           "CREATE TABLE Zarizeni", "CREATE INDEX Zarizeni1"}));
  EXPECT_EQ(heads.mid(24, 2), QStringList({"CREATE TABLE S_Lock", "CREATE INDEX S_Lock1"}));
  EXPECT_EQ(heads.mid(31, 6),
            QStringList({"CREATE TABLE ObjZarizeni", "CREATE INDEX ObjZarizeni_Id_z", "CREATE TABLE S_sirky",
                         "CREATE TABLE NahrDily", "CREATE TABLE Revize", "CREATE TABLE DOrerozData"}));
  // The whole index statement is compared, so both the indexed table and the column are pinned.
  EXPECT_EQ(sql[18], "CREATE INDEX Servisy_A ON Servisy(Id_z)");
  // The definitions' own spellings of names and key names.
  EXPECT_TRUE(schema::createTableSql("C_Servisy").contains("CONSTRAINT C_Iu_PK PRIMARY KEY (Kod)"));
  // "s_sirky" still finds the S_sirky definition, so this lookup ignores case.
  EXPECT_TRUE(
      schema::createTableSql("s_sirky").contains("CONSTRAINT S_sirky_PK PRIMARY KEY (Uzivatel,GridId,Sloupec)"));
  // An unknown table gives an empty string rather than a failure.
  EXPECT_TRUE(schema::createTableSql("No_Such_Table").isEmpty());
  ASSERT_NE(schema::findTable("S_ID"), nullptr);
  // The lookup ignores case, but the returned definition carries the TableList spelling.
  EXPECT_EQ(schema::findTable("S_ID")->name, "S_Id");
}

// Column counts and keys as the table definitions give them, plus the four tables the
// supplied file holds besides them.
TEST_F(DataFileCopy, TablesHaveTheirColumnCountsAndKeys) {
  // key lists the primary-key columns in key order, separated by commas; "" means the table has no
  // primary key.
  struct Expect {
    const char* table;
    int columns;
    const char* key;
  };
  // The entries after DOrerozData are tables of the file that TableList does not name.
  const Expect expected[] = {
      {"C_Kat", 2, "Kateg"},
      {"C_SOrgan", 6, "ID"},
      {"C_SOddeleni", 2, "Kod"},
      {"C_SKontakty", 5, "ID"},
      {"C_Organ", 5, "ID"},
      {"C_Kontakty", 5, "ID"},
      {"C_Premist", 2, "Kod"},
      {"C_ZemePuv", 2, "Kod"},
      {"C_Zarizeni", 8, "Id"},
      {"C_Trida", 8, "Trida"},
      {"C_Skupina", 1, "Skupina"},
      {"C_Servisy", 2, "Kod"},
      {"C_Technici", 4, "Id"},
      {"Dokumenty", 7, "Id"},
      {"Prejali", 5, "Id,Por"},
      {"Prislus", 7, "Id,Por"},
      {"Servisy", 13, "Id"},
      {"Zarizeni", 56, "Id"},
      {"Poznamky", 2, "Id"},
      {"Plany", 9, "Id_z,Typ"},
      {"Pristupy", 3, "Klic,Uzivatel"},
      {"Uzivatele", 4, "Uzivatel"},
      {"Objednavky", 9, "Id"},
      {"ObjZarizeni", 6, "Id_obj,Id_z,Typ"},
      {"NahrDily", 6, "Id"},
      {"S_Id", 2, "Kod"},
      {"S_Verze", 1, ""},
      {"S_Lock", 3, ""},
      {"S_Prihlaseni", 2, "Uzivatel"},
      {"S_Sekce", 2, "Id"},
      {"S_Sirky", 4, "Uzivatel,GridId,Sloupec"},
      {"Revize", 23, "Id"},
      {"DOrerozData", 1, ""},
      {"C_Iu", 3, "Id"},
      {"C_Org", 2, "Org"},
      {"C_Prac", 2, "Id"},
      {"S_FlgEdit", 11, "EditID,Sloupec"},
      {"ObjDefinice", 20, "Id"},
  };
  // Names are lowercased on both sides so that the set comparison ignores case.
  QSet<QString> expectedNames;
  for (const Expect& e : expected) {
    expectedNames << QString::fromLatin1(e.table).toLower();
    const QStringList info =
        rows(QStringLiteral("SELECT name, pk FROM pragma_table_info('%1') ORDER BY cid").arg(e.table));
    EXPECT_EQ(info.size(), e.columns) << e.table;
    // QMap sorts by that place, so values() comes out in key order, e.g. S_Sirky gives
    // Uzivatel(1), GridId(2), Sloupec(3) whatever the column order.
    QMap<int, QString> keyByPosition;
    for (const QString& r : info)
      if (r.section('|', 1).toInt() > 0) keyByPosition.insert(r.section('|', 1).toInt(), r.section('|', 0, 0));
    EXPECT_EQ(keyByPosition.values(), split(e.key)) << e.table;
  }
  // Set equality means the file holds no table beyond the expected ones, and lacks none of them.
  QSet<QString> present;
  for (const QString& n : rows("SELECT lower(name) FROM sqlite_master WHERE type = 'table'")) present << n;
  EXPECT_EQ(present, expectedNames);
}

// Every column of the file is declared as the descriptor says, reads back as the same column
// type, and key columns refuse Null.
TEST_F(DataFileCopy, ColumnsMatchTheDescriptorInOrder) {
  // Application and supplementary definitions are checked alike.
  QList<schema::TableDef> all = schema::applicationTables();
  all << schema::supplementaryTables();
  for (const schema::TableDef& t : all) {
    const QStringList info = rows(
        QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info('%1') ORDER BY cid").arg(t.name));
    // An assert, because a count mismatch would misalign every column compared below.
    ASSERT_EQ(info.size(), t.columns.size()) << t.name.toStdString();
    for (int i = 0; i < info.size(); ++i) {
      const schema::ColumnDef& c = t.columns[i];
      const QStringList f = info[i].split('|');
      EXPECT_EQ(f[0], c.name) << t.name.toStdString();
      EXPECT_EQ(f[1], c.declaredType()) << t.name.toStdString() << "." << c.name.toStdString();
      // Round trip: the declared text must parse back to the descriptor's type.
      db::JetColumnType back;
      ASSERT_TRUE(db::parseDeclaredType(f[1], back)) << f[1].toStdString();
      EXPECT_EQ(back.type, c.type.type) << t.name.toStdString() << "." << c.name.toStdString();
      // Only Text carries a width; every other type must parse back with size 0.
      EXPECT_EQ(back.size, c.type.type == db::JetType::Text ? c.type.size : 0) << c.name.toStdString();
      const bool isKey = f[3].toInt() > 0;
      EXPECT_EQ(isKey, t.isKeyColumn(c.name)) << t.name.toStdString() << "." << c.name.toStdString();
      // Row-id key columns are skipped here; for every other key column the notnull flag must read
      // "1".
      if (isKey && !c.rowId) {
        EXPECT_EQ(f[2], "1") << t.name.toStdString() << "." << c.name.toStdString();
      }
    }
  }
}

TEST_F(DataFileCopy, ColumnTypesOfTheDefinitions) {
  struct Expect {
    const char* table;
    const char* column;
    db::JetType type;
    int width;
  };
  using J = db::JetType;
  // A sample of type spellings, among them Text widths of 8, 10, 15, 40, 100 and 255.
  const Expect expected[] = {
      {"Zarizeni", "Zaruka", J::Double, 0},  {"Zarizeni", "JeObjednavka", J::Byte, 0},
      {"Zarizeni", "PC", J::Currency, 0},    {"Zarizeni", "Dexspir", J::DateTime, 0},
      {"Zarizeni", "Premist", J::Short, 0},  {"Zarizeni", "Pozadavky", J::Text, 8},
      {"Revize", "Provoz", J::Bit, 0},       {"Poznamky", "Poznamka", J::Memo, 0},
      {"DOrerozData", "Data", J::Memo, 0},   {"S_Id", "Kod", J::Text, 10},
      {"S_Id", "Hodnota", J::Long, 0},       {"S_Lock", "Funkce", J::Text, 15},
      {"S_Sirky", "Sloupec", J::Byte, 0},    {"Servisy", "Poznamka", J::Text, 255},
      {"Servisy", "Cislo_obj", J::Text, 40}, {"C_Technici", "Pristroj", J::Text, 100},
      {"Pristupy", "Pristup", J::Byte, 0},   {"Objednavky", "Cislo", J::Text, 40},
  };
  // Exactly one row proves that the column exists under that exact name.
  for (const Expect& e : expected) {
    const QStringList r =
        rows(QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name = '%2'").arg(e.table, e.column));
    ASSERT_EQ(r.size(), 1) << e.table << "." << e.column;
    db::JetColumnType t;
    ASSERT_TRUE(db::parseDeclaredType(r[0], t));
    EXPECT_EQ(t.type, e.type) << e.table << "." << e.column;
    if (e.type == J::Text) {
      EXPECT_EQ(t.size, e.width) << e.table << "." << e.column;
    }
  }
}

// ORDER BY cid gives the declared column order, so a column inserted mid-table fails here.
TEST_F(DataFileCopy, DeviceColumnsInTheirOrder) {
  const QStringList names = rows("SELECT name FROM pragma_table_info('Zarizeni') ORDER BY cid");
  EXPECT_EQ(names, split("Id,Nazev,VC,Kateg,Vyrobce,Dodavatel,ServisOrg,ServisKon,DPorizeni,DZarazeni,InvCis,"
                         "Umisteni,DUdrzby,TypUdrzby,DKontrolyH,DVyrazeni,Poznamka,UcDoklad,Ucet,JKV,PC,Opravky,"
                         "Odpis,RokVyroby,Zeme,Premist,Typ,HS,Zaruka,EvZapis,Faktura,CenaCelkem,CenaMontaz,CenaZv,"
                         "Vyjadreni,DPrevzeti,Prevzal,PrevFunkce,Skupina,Trida,Pozadavky,Dexspir,Sekce,DUdaje,"
                         "DZprovozneni,Soubor,JeObjednavka,Zamek,JmNapeti,JmVykon,"
                         "Iu,OdpOs,Org,SkupOrg,Uzivatel,IntUdrzby"));
  // The older columns take Null.
  EXPECT_EQ(exec("INSERT INTO Zarizeni(Id, Sekce) VALUES (1, 1)"), SQLITE_OK);
  // The rows helper shows Null as "<null>"; all six trailing columns are Null when only Id and
  // Sekce are given.
  EXPECT_EQ(rows("SELECT Iu, OdpOs, Org, SkupOrg, Uzivatel, IntUdrzby FROM Zarizeni"),
            QStringList({"<null>|<null>|<null>|<null>|<null>|<null>"}));
}

// sql IS NOT NULL leaves out SQLite's automatic key indexes, so only the four declared indexes
// remain.
TEST_F(DataFileCopy, TheIndexes) {
  EXPECT_EQ(rows("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
            QStringList({"ObjZarizeni_Id_z|ObjZarizeni", "S_Lock1|S_Lock", "Servisy_A|Servisy", "Zarizeni1|Zarizeni"}));
  EXPECT_EQ(rows("SELECT name FROM pragma_index_info('ObjZarizeni_Id_z')"), QStringList({"Id_z"}));
  EXPECT_EQ(rows("SELECT name FROM pragma_index_info('Servisy_A')"), QStringList({"Id_z"}));
  EXPECT_EQ(rows("SELECT name FROM pragma_index_info('Zarizeni1')"), QStringList({"Sekce"}));
  EXPECT_EQ(rows("SELECT name FROM pragma_index_info('S_Lock1')"), QStringList({"Funkce"}));
}

TEST_F(DataFileCopy, RowsOfANewInstallation) {
  EXPECT_EQ(rows("SELECT Verze FROM S_Verze"), QStringList({"1.5.3"}));
  // ORDER BY rowid gives insertion order; each number series starts at 0.
  EXPECT_EQ(rows("SELECT Kod, Hodnota FROM S_Id ORDER BY rowid"),
            QStringList({"IdDokument|0", "IdKontaktu|0", "IdOrg|0", "IdSKontakt|0", "IdSOrg|0", "IdServis|0",
                         "IdZarizeni|0", "IdPrihody|0", "IdNahrDily|0", "IdC_Zariz|0", "IdRevize|0"}));
  EXPECT_EQ(rows("SELECT Kod, Nazev FROM C_Servisy ORDER BY rowid"),
            QStringList(
                {"S|Prohlídka", "O|Oprava", "R|Revize", "T|Tech.kontrola", "K|Kalibrace", "M|Měření", "I|Instruktáž"}));
  for (const char* empty : {"Zarizeni", "Uzivatele", "Pristupy", "S_Sekce", "S_Lock", "S_Prihlaseni", "S_FlgEdit",
                            "C_Iu", "C_Org", "C_Prac"})
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM %1").arg(empty)), QStringList({"0"})) << empty;
  // "delete" is the rollback-journal mode, in which the journal is removed after each transaction.
  EXPECT_EQ(rows("PRAGMA journal_mode"), QStringList({"delete"}));
  // The escaped underscore is literal, so this finds any name ending in "_old", such as a table
  // left behind by a rename.
  EXPECT_TRUE(rows("SELECT name FROM sqlite_master WHERE name LIKE '%\\_old' ESCAPE '\\'").isEmpty());
}

// Kateg takes 10 characters: 'ABCDEFGHIJ' (10) passes and 'ABCDEFGHIJK' (11) is refused.
TEST_F(DataFileCopy, TextWidthsAreEnforced) {
  // Exactly the width passes, one character more is refused; widths count characters.
  EXPECT_EQ(exec("INSERT INTO C_Kat(Kateg, Nazev) VALUES ('ABCDEFGHIJ', 'x')"), SQLITE_OK);
  EXPECT_EQ(exec("INSERT INTO C_Kat(Kateg, Nazev) VALUES ('ABCDEFGHIJK', 'x')"), SQLITE_CONSTRAINT_CHECK);
  // 20 accented letters pass and 21 are refused, although each takes two bytes in UTF-8; the check
  // counts characters.
  EXPECT_EQ(exec("INSERT INTO C_Servisy(Kod, Nazev) VALUES ('X', 'ěščřžýáíéůúťďňĚŠČŘŽÝ')"), SQLITE_OK);
  EXPECT_EQ(exec("INSERT INTO C_Servisy(Kod, Nazev) VALUES ('Y', 'ěščřžýáíéůúťďňĚŠČŘŽÝÁ')"), SQLITE_CONSTRAINT_CHECK);
  // SQLite's printf repeats %c to the precision, so this sets 41 characters on the row inserted
  // above; Nazev therefore holds at most 40.
  EXPECT_EQ(exec("UPDATE C_Kat SET Nazev = printf('%.41c', 'a')"), SQLITE_CONSTRAINT_CHECK);
  // A number written into a text column counts by its digits.
  EXPECT_EQ(exec("INSERT INTO Revize(Id, Id_Z, Oov) VALUES (1, 1, 12345678901)"), SQLITE_CONSTRAINT_CHECK);
  // Memo has no width.
  EXPECT_EQ(exec("INSERT INTO Poznamky(Id, Poznamka) VALUES (1, printf('%.5000c', 'a'))"), SQLITE_OK);
}

// An omitted key is not filled in from the row id; the insert fails on NOT NULL instead.
TEST_F(DataFileCopy, KeysRefuseNullAndCompareWithoutCase) {
  // Keys come from the number series; a row without its key is refused, never numbered.
  EXPECT_EQ(exec("INSERT INTO Zarizeni(Sekce) VALUES (1)"), SQLITE_CONSTRAINT_NOTNULL);
  EXPECT_EQ(exec("INSERT INTO Pristupy(Klic, Pristup) VALUES ('Admin', 1)"), SQLITE_CONSTRAINT_NOTNULL);
  EXPECT_EQ(exec("INSERT INTO Plany(Id_z) VALUES (1)"), SQLITE_CONSTRAINT_NOTNULL);

  EXPECT_EQ(exec("INSERT INTO Uzivatele(Uzivatel) VALUES ('novak')"), SQLITE_OK);
  // 'NOVAK' collides with 'novak', so key comparison ignores case.
  EXPECT_EQ(exec("INSERT INTO Uzivatele(Uzivatel) VALUES ('NOVAK')"), SQLITE_CONSTRAINT_PRIMARYKEY);
  EXPECT_EQ(rows("SELECT Uzivatel FROM Uzivatele WHERE Uzivatel = 'Novak'"), QStringList({"novak"}));
  // The stored code is IdZarizeni; the upper-case lookup still finds it.
  EXPECT_EQ(rows("SELECT Hodnota FROM S_Id WHERE Kod = 'IDZARIZENI'"), QStringList({"0"}));
  // Code and login columns outside keys compare the same way.
  EXPECT_EQ(exec("INSERT INTO S_Lock(Funkce, Id, Uzivatel) VALUES ('Karta', 5, 'novak')"), SQLITE_OK);
  // Both Funkce and Uzivatel match across case, although neither is in a key.
  EXPECT_EQ(rows("SELECT Id FROM S_Lock WHERE Funkce = 'KARTA' AND Uzivatel = 'Novak'"), QStringList({"5"}));
  // Other texts keep their case in comparisons.
  EXPECT_EQ(exec("INSERT INTO C_Kat(Kateg, Nazev) VALUES ('A', 'Lůžka')"), SQLITE_OK);
  // Nazev compares with case kept, so the upper-case name finds nothing.
  EXPECT_TRUE(rows("SELECT Kateg FROM C_Kat WHERE Nazev = 'LŮŽKA'").isEmpty());
}

// Two identical rows and one without Technik are all accepted, and each gets an Id it did not
// supply: three distinct non-Null Ids for three rows.
TEST_F(DataFileCopy, TechniciansMayRepeatAndAreNumberedByTheFile) {
  EXPECT_EQ(exec("INSERT INTO C_Technici(Technik, RevTechnik, Pristroj) VALUES ('Novák', 'Novák', 'UNI-T')"),
            SQLITE_OK);
  EXPECT_EQ(exec("INSERT INTO C_Technici(Technik, RevTechnik, Pristroj) VALUES ('Novák', 'Novák', 'UNI-T')"),
            SQLITE_OK);
  EXPECT_EQ(exec("INSERT INTO C_Technici(Pristroj) VALUES ('Revex')"), SQLITE_OK);
  EXPECT_EQ(rows("SELECT count(DISTINCT Id), count(*) FROM C_Technici WHERE Id IS NOT NULL"), QStringList({"3|3"}));
}

TEST(Vocabulary, CodesAndCaptions) {
  QString letters;
  // Each caption starts with its letter followed by " - vyžaduje ".
  for (const auto& r : vocab::requirements()) {
    letters += QChar(r.letter);
    EXPECT_TRUE(r.caption.startsWith(QString(QChar(r.letter)) + " - vyžaduje ")) << r.caption.toString().toStdString();
  }
  // requirements() lists the letters in the order of RequirementOrder, and that order is fixed
  // here as "SRTKIPNM".
  EXPECT_EQ(letters, vocab::RequirementOrder.toString());
  EXPECT_EQ(letters, "SRTKIPNM");

  // A blank order state has an empty caption, while a blank document type has its own caption
  // (986).
  EXPECT_EQ(vocab::orderStateCaption(" "), "");
  EXPECT_EQ(vocab::orderStateCaption("Z"), "Zpracovávaná");
  EXPECT_EQ(vocab::orderStateCaption("V"), "Vyřízená");
  EXPECT_EQ(vocab::orderStateCaption("S"), "Stornovaná");
  EXPECT_EQ(vocab::documentTypeCaption("P"), "Prohlášení o shodě");
  EXPECT_EQ(vocab::documentTypeCaption("N"), "Nežádoucí příhoda");
  EXPECT_EQ(vocab::documentTypeCaption(" "), "Ostatní dokumenty");

  // A Null or blank check-out counts as free; a login counts as free only when the second argument
  // is true.
  EXPECT_TRUE(vocab::isCheckOutFree(QString()));
  EXPECT_TRUE(vocab::isCheckOutFree(" "));
  EXPECT_TRUE(vocab::isCheckOutFree("novak", true));
  EXPECT_FALSE(vocab::isCheckOutFree("novak"));
}
