// The formulas of the handover record, the selection texts of the cost reports and of the
// printed list, the spreadsheet column letters and the shortening of printed texts.

#include <gtest/gtest.h>

#include "app/devices/list/SelectionQuery.h"
#include "app/reports/CostReports.h"
#include "app/reports/Formulas.h"
#include "app/reports/PrintedList.h"
#include "platform/xlsx/Xlsx.h"
#include "tests/support/QtPrinters.h"

using namespace izorv::reports;

namespace {
vb::Variant s(const char* t) { return vb::Variant(QString::fromUtf8(t)); }
vb::Variant n(int v) { return vb::Variant(int32_t(v)); }
}  // namespace

TEST(ReportFormulas, HandoverRecordFormulas) {
  struct Case {
    QString got;
    QString expected;
  };
  const Case cases[] = {
      {fGarance(n(0)), ""},
      {fGarance(n(1)), "1  měsíc"},
      {fGarance(n(2)), "2  měsíce"},
      {fGarance(n(4)), "4  měsíce"},
      {fGarance(n(5)), "5  měsíců"},
      {fGarance(n(12)), "12  měsíců"},
      {fGarance(vb::Variant(3.0)), "3  měsíce"},
      {fGarance(vb::Variant::Null()), ""},
      {fGarance(s("abc")), ""},
      {fKodZeme(n(7)), "007"},
      {fKodZeme(n(203)), "203"},
      {fKodZeme(n(0)), ""},
      {fKodZeme(vb::Variant::Null()), ""},
      {RokPor(vb::Variant(QDate(2019, 6, 30))), "2019"},
      {RokPor(vb::Variant::Null()), ""},
      {RokPor(vb::Variant()), ""},
      {fPremist(n(2), s("Pojízdný")), "2       Pojízdný"},
      {fPremist(vb::Variant::Null(), s("Pojízdný")), ""},
      {fPremist(n(3), vb::Variant::Null()), "3       "},
      {IdNazev(s(" 12 "), s("Interna")), "12  Interna"},
      {IdNazev(vb::Variant::Null(), vb::Variant::Null()), "  "},
      {OrgNazev(s("S10 "), s("Chirurgie")), "S10  Chirurgie"},
      {OrgNazev(s("S99"), vb::Variant::Null()), "S99  "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(ReportFormulas, SelectionTextOfTheCostReports) {
  struct Case {
    int section;
    QString name;
    SqlCondition where;
    QString expected;
  };
  const Case cases[] = {
      {0, "", {}, "Všechny záznamy"},
      {3, "Interna", {}, "SEKCE = Interna "},
      {4, "Sekce 4", {}, "SEKCE = Sekce 4 "},
      // Values stand where their placeholders were; apostrophes and patterns are shown as typed.
      {0,
       "",
       {" AND ZARIZENI.Kateg = ? AND ZARIZENI.Nazev like ?", {s("B"), s("Odsáv%")}},
       " KATEG = 'B' a NAZEV jako 'ODSÁV%'"},
      {2,
       "Chirurgie",
       {" AND (Zarizeni.Nazev COLLATE CZ like (?) or Zarizeni.Nazev COLLATE CZ like (?))", {s("O'Brien%"), s("_x")}},
       "SEKCE = Chirurgie  a (NAZEV jako ('O'BRIEN%') nebo NAZEV jako ('_X'))"},
      {0, "", {" AND ZARIZENI.Id >= ?", {n(5)}}, " ID >= 5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SelectionText(c.section, c.name, c.where), c.expected) << c.where.sql.toStdString();
  // The printed list's line: "Výběr: " and the text from its third character on.
  EXPECT_EQ(PrintedListSelection(0, "", {" AND ZARIZENI.Kateg = ?", {s("B")}}), "Výběr:  KATEG = 'B'")
      << "the blank after the dropped ' a' stays";
  EXPECT_EQ(PrintedListSelection(3, "Interna", {" AND ZARIZENI.Kateg = ?", {s("B")}}),
            "Výběr: SEKCE = Interna  a KATEG = 'B'");
  EXPECT_EQ(PrintedListSelection(3, "Interna", {}), "") << "no selection line without a selection";
  EXPECT_EQ(SkupinaText(vb::Variant::Null()), "Bez rozlišení skupiny");
  EXPECT_EQ(SkupinaText(s("  ")), "Bez rozlišení skupiny");
  EXPECT_EQ(SkupinaText(s("S1")), "S1");
}

// The selection as the selection window compiles what the user typed into the name box:
// a pattern reads as typed, without the escapes that make "_" and "\" stand for themselves.
TEST(ReportFormulas, SelectionTextOfWhatTheSelectionWindowCompiles) {
  using izorv::devices::BoxKind;
  using izorv::devices::CompileSelection;
  struct Case {
    const char* typed;
    const char* costText;
  };
  const Case cases[] = {
      {"Odsáv%", " NAZEV jako 'ODSÁV%'"},
      {"%a_1%", " NAZEV jako '%A_1%'"},
      {"%a\\b%|Pumpa_%", " (NAZEV jako '%A\\B%' nebo NAZEV jako 'PUMPA_%')"},
      {"EKG|%o%", " (NAZEV jako '%O%' nebo NAZEV IN ('EKG'))"},
      {"_", " (NAZEV = '' nebo NAZEV IS NULL )"},
  };
  for (const Case& c : cases) {
    const auto q = CompileSelection({{QStringLiteral("ftbNazev"), BoxKind::Text, QString::fromUtf8(c.typed), {}}});
    ASSERT_EQ(q.status, izorv::devices::SelectionQuery::Ok) << c.typed;
    EXPECT_EQ(SelectionText(0, "", q.where), QString::fromUtf8(c.costText)) << c.typed;
    // The printed list's line: the same text after "Výběr: " and the blank of the dropped " a".
    EXPECT_EQ(PrintedListSelection(0, "", q.where), QStringLiteral("Výběr: ") + QString::fromUtf8(c.costText))
        << c.typed;
  }
  const auto q = CompileSelection({{QStringLiteral("ftbNazev"), BoxKind::Text, QStringLiteral("Odsáv%"), {}}});
  EXPECT_EQ(SelectionText(2, "Chirurgie", q.where), "SEKCE = Chirurgie  a NAZEV jako 'ODSÁV%'");
}

TEST(ReportFormulas, ExcelColumnNames) {
  const std::pair<int, const char*> cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {28, "AB"}, {52, "AZ"},
                                               {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}};
  for (const auto& [k, name] : cases) EXPECT_EQ(xlsx::ExcelColumnName(k), QString::fromLatin1(name)) << k;
}

TEST(PrintedListRules, FitPrinterTextKeepsAFurtherShorteningFree) {
  // 100 twips a character.
  const auto width = [](const QString& t) { return 100.0 * t.size(); };
  struct Case {
    const char* text;
    double width;
    const char* expected;
  };
  const Case cases[] = {
      {"abcdef", 600, "abcdef"},    // exactly as wide: whole
      {"abcdefg", 600, "ab.."},     // "ab.." + ".." = 600
      {"abc   def", 700, "abc.."},  // trailing blanks of the cut go
      {"abcdef", 300, ".."},        // no character fits: the dots alone
      {"abcdef", 150, ""},          // not even the dots: nothing, and no endless loop
      {"", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitPrinterText(QString::fromUtf8(c.text), c.width, width), QString::fromUtf8(c.expected)) << c.text;
}

TEST(PrintedListRules, WidthMisfitsFromTheFirstMisfitOn) {
  QList<PrintedListColumn> cols = {{" Název ", "Název", 4000},
                                   {"Úzký", "Úzký", 150},  // never printed, never named
                                   {"Typ", "Typ", 3000},
                                   {"Inv", "Inv", 3000},
                                   {"Pozn", "Pozn", 500}};
  EXPECT_EQ(ListWidth(cols), 150 + 3000 + 3000 + 500 + 4 * 100);
  EXPECT_EQ(WidthMisfits(cols, 20000), "");
  EXPECT_EQ(WidthMisfits(cols, 4000 + 100 + 3000 + 100 + 2999), "'Inv','Pozn'")
      << "a later column that fits is named too";
  EXPECT_EQ(WidthMisfits(cols, 3999), "'Název','Typ','Inv','Pozn'");
  EXPECT_EQ(
      WidthQuestion("'Inv','Pozn'"),
      "Šířka sestavy přesahuje formát papíru. Položka 'Inv','Pozn' je mimo tisknutelnou plochu. Pokračovat v tisku ?");
}
