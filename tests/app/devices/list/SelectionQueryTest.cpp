// The record selection's query: typed conventions become conditions with bound values, and
// typed text never changes what a statement does.
#include <gtest/gtest.h>

#include "app/devices/list/SelectionQuery.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv::devices;

namespace {

// The boxes of the window with the given values (name -> text, or a date for date boxes).
QList<SelectionBoxValue> boxes(const QList<std::pair<const char*, QString>>& texts,
                               const QList<std::pair<const char*, QDate>>& dates = {}, bool sectionChoosable = false) {
  // One value per box definition, in SelectionBoxes order, with boxes not named left empty.
  // ftbSekce takes part only as a Text box, so sectionChoosable switches its kind.
  QList<SelectionBoxValue> out;
  for (const SelectionBoxDef& d : SelectionBoxes()) {
    SelectionBoxValue v{QString::fromLatin1(d.name), d.kind, {}, {}};
    if (v.name == QLatin1String("ftbSekce") && sectionChoosable) v.kind = BoxKind::Text;
    for (const auto& [name, text] : texts)
      if (v.name == QLatin1String(name)) v.value = text;
    for (const auto& [name, date] : dates)
      if (v.name == QLatin1String(name)) v.date = date;
    out << v;
  }
  return out;
}

// Variant values as strings, so bound values compare as text lists.
QStringList texts(const QList<vb::Variant>& values) {
  QStringList out;
  for (const vb::Variant& v : values) out << v.toString();
  return out;
}

}  // namespace

// Conditions follow the order of the boxes, not the order given here. Within "EKG|%monit%" the
// like fragment comes before the in fragment, so the values start "%monit%", "EKG". "Revize" is
// bound as "R", and the date as "20250307". A Servisy box makes the select SelectionSelect(true,
// false), a DISTINCT query. statement(3) adds section 3, while statement(0) uses the always-true
// Sekce = Sekce.
TEST(SelectionQuery, WorkedExampleGivesTheFragmentsInControlOrder) {
  const SelectionQuery q = CompileSelection(boxes({{"ftbNazev", QStringLiteral("EKG|%monit%")},
                                                   {"ftbVyrobce", QStringLiteral("12")},
                                                   {"ftbPCOd", QStringLiteral("100")},
                                                   {"ftbPCDo", QStringLiteral("900")},
                                                   {"ftbTypU", QStringLiteral("Revize")}},
                                                  {{"ftbPorizeniOd", QDate(2025, 3, 7)}}));
  ASSERT_EQ(q.status, SelectionQuery::Ok);
  EXPECT_EQ(q.where.sql, QStringLiteral(" AND (ZARIZENI.nazev like (?) ESCAPE '\\' or ZARIZENI.nazev COLLATE CZ in (?))"
                                        " AND ZARIZENI.vyrobce in (?)"
                                        " AND ZARIZENI.pc >= ? and ZARIZENI.pc <= ?"
                                        " AND SERVISY.Typ = ?"
                                        " AND format(ZARIZENI.dporizeni,'yyyymmdd') >= ?"));
  EXPECT_EQ(texts(q.where.values), (QStringList{"%monit%", "EKG", "12", "100", "900", "R", "20250307"}));
  EXPECT_EQ(q.select, SelectionSelect(true, false));
  EXPECT_TRUE(q.select.startsWith(QStringLiteral("SELECT DISTINCT Zarizeni.*")));
  EXPECT_EQ(q.statement(3).sql, q.select + QStringLiteral(" WHERE Zarizeni.Sekce = 3") + q.where.sql);
  EXPECT_TRUE(q.statement(0).sql.contains(QStringLiteral(" WHERE Zarizeni.Sekce = Zarizeni.Sekce  AND (")));
}

TEST(SelectionQuery, ConventionsOfTheGenericBoxes) {
  struct Case {
    const char* box;
    const char* typed;
    const char* sql;
    QStringList values;
  };
  // An empty alternative in "a||b" is dropped, leaving only "a". "|a" gives no condition at all. A
  // semicolon is not a separator. "a*b" is a range, "*2001" sets only an upper bound and "1990*"
  // only a lower bound. Number boxes bind "100,50" as "100,5" and "1 200" as "1200". Each letter
  // of ftbPodminky becomes its own like, so "SR" gives %S% and %R%.
  const Case cases[] = {
      {"ftbNazev", "*", " AND (ZARIZENI.nazev <>'' and ZARIZENI.nazev is not null )", {}},
      {"ftbVyrobce", "_", " AND (ZARIZENI.vyrobce = 0 or ZARIZENI.vyrobce is null )", {}},
      {"ftbNazev", "a||b", " AND ZARIZENI.nazev COLLATE CZ in (?)", {"a"}},
      {"ftbNazev", "|a", "", {}},
      {"ftbNazev", "a;b", " AND ZARIZENI.nazev COLLATE CZ in (?)", {"a;b"}},
      {"ftbNazev",
       "%a%|%b%",
       " AND (ZARIZENI.nazev like (?) ESCAPE '\\' or ZARIZENI.nazev like (?) ESCAPE '\\')",
       {"%a%", "%b%"}},
      // "%" is the only wildcard: an underscore (and the escape character) stand for themselves.
      {"ftbNazev", "%_%", " AND ZARIZENI.nazev like (?) ESCAPE '\\'", {"%\\_%"}},
      {"ftbNazev", "%a\\b%", " AND ZARIZENI.nazev like (?) ESCAPE '\\'", {"%a\\\\b%"}},
      {"ftbTyp", "a*b", " AND (Zarizeni.typ COLLATE CZ>=? AND Zarizeni.typ COLLATE CZ<=?)", {"a", "b"}},
      {"ftbVyrobce", "1*5", " AND (Zarizeni.vyrobce>=? AND Zarizeni.vyrobce<=?)", {"1", "5"}},
      {"ftbRokVyroby", "*2001", " AND Zarizeni.rokvyroby COLLATE CZ<=?", {"2001"}},
      {"ftbRokVyroby", "1990*", " AND Zarizeni.rokvyroby COLLATE CZ>=?", {"1990"}},
      {"ftbNazev",
       "%a%|b*c",
       " AND (ZARIZENI.nazev like (?) ESCAPE '\\' or (Zarizeni.nazev COLLATE CZ>=? AND Zarizeni.nazev COLLATE CZ<=?))",
       {"%a%", "b", "c"}},
      // Patterns belong to text boxes only: "%" in digits stored as text is a plain value.
      {"ftbRokVyroby", "19%", " AND ZARIZENI.rokvyroby COLLATE CZ in (?)", {"19%"}},
      {"ftbTypP", "Prohlídka", " AND PLANY.Typ = ?", {"S"}},
      {"ftbTypP", "Kalibrace", " AND PLANY.Typ = ?", {"K"}},
      {"ftbPodminky", "SR", " AND (ZARIZENI.Pozadavky like ? or ZARIZENI.Pozadavky like ?)", {"%S%", "%R%"}},
      {"ftbPCOd", "100,50", " AND ZARIZENI.pc >= ?", {"100,5"}},
      {"ftbPCDo", "1 200", " AND ZARIZENI.pc <= ?", {"1200"}},
  };
  // SCOPED_TRACE names the box and the typed text in any failure inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.typed);
    const SelectionQuery q = CompileSelection(boxes({{c.box, QString::fromUtf8(c.typed)}}));
    ASSERT_EQ(q.status, SelectionQuery::Ok) << q.message.toStdString();
    EXPECT_EQ(q.where.sql, QString::fromLatin1(c.sql));
    EXPECT_EQ(texts(q.where.values), c.values);
  }
}

// A Servisy date box joins Servisy alone, and a Plany date box joins Plany alone. Each date is
// bound as yyyymmdd text, for example 2026-01-31 as "20260131".
TEST(SelectionQuery, DatesSectionAndJoins) {
  SelectionQuery q = CompileSelection(boxes({}, {{"ftbServisDo", QDate(2026, 1, 31)}}));
  EXPECT_EQ(q.where.sql, QStringLiteral(" AND format(SERVISY.datum,'yyyymmdd') <= ?"));
  EXPECT_EQ(texts(q.where.values), QStringList{"20260131"});
  EXPECT_EQ(q.select, SelectionSelect(true, false));

  q = CompileSelection(boxes({}, {{"ftbPlanOd", QDate(2026, 1, 1)}, {"ftbPlanDo", QDate(2026, 6, 30)}}));
  EXPECT_EQ(q.where.sql,
            QStringLiteral(" AND format(PLANY.DPlan,'yyyymmdd') >= ? AND format(PLANY.DPlan,'yyyymmdd') <= ?"));
  EXPECT_EQ(q.select, SelectionSelect(false, true));

  // Nothing entered: no condition, no join, no DISTINCT.
  q = CompileSelection(boxes({}));
  EXPECT_TRUE(q.where.isEmpty());
  EXPECT_FALSE(q.select.contains(QStringLiteral("DISTINCT")));

  // The section box takes part only while it can be chosen (all records shown).
  EXPECT_TRUE(CompileSelection(boxes({{"ftbSekce", QStringLiteral("3")}})).where.isEmpty());
  q = CompileSelection(boxes({{"ftbSekce", QStringLiteral("3")}}, {}, true));
  EXPECT_EQ(q.where.sql, QStringLiteral(" AND Zarizeni.Sekce = ?"));
}

// Every case also fills ftbNazev with a valid "EKG". The empty where shows that one refused box
// leaves no condition from any box, while q.box names the box that was refused.
TEST(SelectionQuery, RefusalsNameTheBoxAndBuildNothing) {
  struct Case {
    const char* box;
    const char* typed;
    SelectionQuery::Status status;
    const char* message;
  };
  const Case cases[] = {
      {"ftbNazev", "a,,b", SelectionQuery::ForbiddenPair, "Údaj obsahuje nepovolený výraz: ,,"},
      {"ftbPCDo", "1..2", SelectionQuery::ForbiddenPair, "Údaj obsahuje nepovolený výraz: .."},
      {"ftbTyp", "a__", SelectionQuery::ForbiddenPair, "Údaj obsahuje nepovolený výraz: __"},
      {"ftbTyp", "a*b*c", SelectionQuery::BadConvention, "Údaj obsahuje nepovolené konvence."},
      {"ftbVyrobce", "0 or 1=1", SelectionQuery::BadValue, "Chybně zadaná hodnota pro výběr."},
      {"ftbPCOd", "0 or Id in (select Id from Zarizeni)", SelectionQuery::BadValue, "Chybně zadaná hodnota pro výběr."},
      {"ftbPCOd", "abc", SelectionQuery::BadValue, "Chybně zadaná hodnota pro výběr."},
      {"ftbPodminky", "SX", SelectionQuery::BadValue, "Chybně zadaná hodnota pro výběr."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.typed);
    const SelectionQuery q = CompileSelection(boxes({{"ftbNazev", QStringLiteral("EKG")}, {c.box, c.typed}}));
    EXPECT_EQ(q.status, c.status);
    EXPECT_EQ(q.box, QString::fromLatin1(c.box));
    EXPECT_EQ(q.message, QString::fromUtf8(c.message));
    EXPECT_TRUE(q.where.isEmpty());
  }
}

// Typed text runs against the data file and matches only literally.
class SelectionOnData : public testdata::DataFileCopy {
 protected:
  // Device 1's name holds a quote, and device 4's name is itself an SQL fragment. Devices 1, 2 and
  // 4 are in section 1 and device 3 in section 2. Vyrobce is 12, NULL, 12 and 0. Device 3 has two
  // R service records and device 2 one S record.
  void SetUp() override {
    DataFileCopy::SetUp();
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO C_Organ(Id,Nazev) VALUES (12,'Výrobce')")), SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Vyrobce,PC,DPorizeni) VALUES "
                                  "(1,'O''Brien',1,12,150.5,'2025-03-07'),(2,'EKG',1,NULL,100,'2025-03-06'),"
                                  "(3,'ekg monitor',2,12,1000,NULL),(4,'x'') or 1=1 or (''',1,0,NULL,NULL)")),
              SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Servisy(Id,Id_z,Typ,Datum) VALUES (1,3,'R','2026-01-05'),"
                                  "(2,3,'R','2026-01-06'),(3,2,'S','2026-01-07')")),
              SQLITE_OK);
    conn = db::DbConnection::open(m_path);
  }
  // Compiles the typed values and runs the statement with its bound values, in Id order. Section 0
  // lists every section.
  QStringList ids(const QList<std::pair<const char*, QString>>& typed, int section = 0,
                  const QList<std::pair<const char*, QDate>>& dates = {}) {
    const SelectionQuery q = CompileSelection(boxes(typed, dates));
    EXPECT_EQ(q.status, SelectionQuery::Ok) << q.message.toStdString();
    const SqlCondition s = q.statement(section);
    auto rs = conn->OpenRecordset(s.sql + QStringLiteral(" ORDER BY Zarizeni.Id"), s.values, db::CursorType::Static,
                                  db::LockType::BatchOptimistic, db::CursorLocation::Client);
    QStringList out;
    for (; !rs->isEOF(); rs->MoveNext()) out << rs->field(QStringLiteral("Id")).Value().toString();
    return out;
  }
  std::shared_ptr<db::DbConnection> conn;
};

// "%a_1%" finds only Pumpa_1, because the underscore is literal, and "%a\\1%" finds only the
// backslash name. "pumpa%" finds all three regardless of case.
TEST_F(SelectionOnData, AnUnderscoreInAPatternIsThatCharacter) {
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (5,'Pumpa_1',1),(6,'PumpaX1',1),"
                                "(7,'Pumpa\\1',1)")),
            SQLITE_OK);
  EXPECT_EQ(ids({{"ftbNazev", QStringLiteral("%a_1%")}}), QStringList{"5"});
  EXPECT_EQ(ids({{"ftbNazev", QStringLiteral("%a\\1%")}}), QStringList{"7"});
  EXPECT_EQ(ids({{"ftbNazev", QStringLiteral("pumpa%")}}), (QStringList{"5", "6", "7"}));
}

// Typed text meant as SQL finds only a device of that exact name, and the table still has 4 rows.
// "ekg" matches EKG but not "ekg monitor". With section 2, %EKG% leaves only device 3. Revize
// lists device 3 once despite its two records. "_" finds NULL (2) and 0 (4). 100,5 to 200 finds
// 150.5 (1). 2025-03-07 onwards excludes 03-06. Service dates 01-06 to 01-07 find devices 3 and 2.
TEST_F(SelectionOnData, TypedTextMatchesOnlyLiterally) {
  EXPECT_EQ(ids({{"ftbNazev", QStringLiteral("O'Brien")}}), QStringList{"1"});
  EXPECT_EQ(ids({{"ftbNazev", QStringLiteral("x') or 1=1 or ('")}}), QStringList{"4"});
  EXPECT_EQ(ids({{"ftbNazev", QStringLiteral("'; DROP TABLE Zarizeni; --")}}), QStringList{});
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Zarizeni")), QStringList{"4"});
  // Names in any case, patterns, the section, joins listed once.
  EXPECT_EQ(ids({{"ftbNazev", QStringLiteral("ekg")}}), QStringList{"2"});
  EXPECT_EQ(ids({{"ftbNazev", QStringLiteral("%EKG%")}}), (QStringList{"2", "3"}));
  EXPECT_EQ(ids({{"ftbNazev", QStringLiteral("%EKG%")}}, 2), QStringList{"3"});
  EXPECT_EQ(ids({{"ftbTypU", QStringLiteral("Revize")}}), QStringList{"3"});
  EXPECT_EQ(ids({{"ftbVyrobce", QStringLiteral("_")}}), (QStringList{"2", "4"}));
  EXPECT_EQ(ids({{"ftbPCOd", QStringLiteral("100,5")}, {"ftbPCDo", QStringLiteral("200")}}), QStringList{"1"});
  EXPECT_EQ(ids({}, 0, {{"ftbPorizeniOd", QDate(2025, 3, 7)}}), QStringList{"1"});
  EXPECT_EQ(ids({}, 0, {{"ftbServisOd", QDate(2026, 1, 6)}, {"ftbServisDo", QDate(2026, 1, 7)}}),
            (QStringList{"2", "3"}));
}
