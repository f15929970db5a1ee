// The column model: cell texts from values and values from edited texts for each pair of
// data type and edit type, formats, defaults and the collection's keys.

#include "tests/controls/grid/GridFixture.h"

namespace gridtest {
namespace {

// Checks the grid's column model by adding a fresh virtual column to one FlgEdit for each case and
// comparing conversions both ways: FormatCellText turns a stored value into cell text, and
// TextToData turns edited text back into a stored value, for each pair of data type and edit type.
// Other tests check that bad type changes and conversions raise vb::RuntimeError with the expected
// number and message. They also cover yes/no texts read from a format, date formats and defaults,
// the column collection's keys and counts, and widths. Columns pile up on the shared grid within a
// test, so each new name is built from the current column count.
class ColumnModelTest : public ::testing::Test {
 protected:
  // A virtual column of the data type, shown and edited as ftyp.
  FlgEColumn* column(int dtyp, int ftyp, const QString& format = QString()) {
    // The name comes from the count, giving c0, c1 and so on, so it stays unique as columns are
    // added; a repeated name would raise error 457 (see CollectionKeys).
    const QString name = QStringLiteral("c%1").arg(grid.Cols());
    grid.AddVirtualColumn(name, dtyp, 10, cmEditable);
    FlgEColumn* c = grid.FlgColumns()(name);
    // setFtyp can raise for a type pair it refuses (see RefusedConversionsAndTypes), so it is only
    // called when the wanted edit type differs from the one AddVirtualColumn chose.
    if (ftyp != c->Ftyp()) c->setFtyp(ftyp);
    c->setFormatStr(format);
    return c;
  }
  static vb::Variant date(int y, int m, int d) { return vb::Variant(QDate(y, m, d)); }
  FlgEdit grid;
};

// For example, dtNum shown as etDate reads 45366.0 as a day count and shows 15.03.2024, while Null
// or an empty Variant gives a blank cell rather than day zero.
TEST_F(ColumnModelTest, ValueToCellText) {
  struct Case {
    int dtyp, ftyp;
    QString format;
    vb::Variant value;
    QString text;
  } cases[] = {
      {dtNum, etNum, "", vb::Variant(12.5), "12,5"},
      {dtNum, etNum, "0.00", vb::Variant(12.5), "12,50"},
      {dtNum, etNum, "", vb::Variant(0.0), "0"},
      {dtNum, etNum, "", vb::Variant::Null(), ""},
      {dtNum, etBool, "", vb::Variant(2.0), "Ano"},
      {dtNum, etDate, "dd.mm.yyyy", vb::Variant(45366.0), "15.03.2024"},
      {dtNum, etDate, "dd.mm.yyyy", vb::Variant::Null(), ""},  // no number, no date (not 30.12.1899)
      {dtNum, etDate, "dd.mm.yyyy", vb::Variant(), ""},
      {dtAlfanum, etAlfanum, "", vb::Variant(QStringLiteral("  text  ")), "text"},
      {dtAlfanum, etAlfanum, ">", vb::Variant(QStringLiteral("malé")), "MALÉ"},
      {dtAlfanum, etDate, "dd.mm.yyyy", vb::Variant(QStringLiteral("03/15/2024")), "15.03.2024"},
      {dtAlfanum, etDate, "dd.mm.yyyy", vb::Variant(QStringLiteral("15.03.2024")), "15.03.2024"},
      {dtAlfanum, etDate, "dd.mm.yyyy", vb::Variant(QStringLiteral("nesmysl")), ""},
      {dtAlfanum, etBool, "", vb::Variant(QStringLiteral("TRUE")), "Ano"},
      {dtAlfanum, etBool, "", vb::Variant(QStringLiteral(" ano")), "Ano"},
      {dtAlfanum, etBool, "", vb::Variant(QStringLiteral("x")), "Ne"},
      {dtAlfanum, etNum, "", vb::Variant(QStringLiteral("12.5")), "12,5"},
      {dtAlfanum, etNum, "", vb::Variant(QStringLiteral("12,5")), "12,5"},
      {dtDate, etDate, "dd.mm.yyyy", date(2004, 5, 1), "01.05.2004"},
      {dtDate, etBool, "", date(2004, 5, 1), "Ano"},
      {dtBool, etBool, "Ja;Nein;B", vb::Variant(false), "Nein"},
      {dtVariant, etAlfanum, "", vb::Variant(QStringLiteral("03/15/2024")), "15.03.2024"},
      {dtVariant, etAlfanum, "", vb::Variant(QStringLiteral("TRUE")), "Ano"},
  };
  // Each case gets its own column, so a format from one case never carries into the next; a
  // failure prints both types and the value.
  for (const Case& c : cases) {
    FlgEColumn* col = column(c.dtyp, c.ftyp, c.format);
    EXPECT_EQ(col->FormatCellText(c.value).toString(), c.text)
        << c.dtyp << "/" << c.ftyp << " " << c.value.debugText().toStdString();
  }
}

// With DispEmpty off, a numeric zero and a boolean false show as blank; turning on Nullable makes
// the numeric zero show as "0" again.
TEST_F(ColumnModelTest, BlankZeroAndNoWhenNotShown) {
  FlgEColumn* n = column(dtNum, etNum);
  n->setDispEmpty(false);
  EXPECT_EQ(n->FormatCellText(vb::Variant(0.0)).toString(), QString());
  n->setNullable(true);
  EXPECT_EQ(n->FormatCellText(vb::Variant(0.0)).toString(), QStringLiteral("0"));
  FlgEColumn* b = column(dtBool, etBool);
  b->setDispEmpty(false);
  EXPECT_EQ(b->FormatCellText(vb::Variant(false)).toString(), QString());
}

// In the other direction, a dtAlfanum column stores dates as mm/dd/yyyy text, booleans as "TRUE"
// and numbers with a dot. A blank date in a column that is not nullable gives the zero date.
TEST_F(ColumnModelTest, CellTextToValue) {
  struct Case {
    int dtyp, ftyp;
    QString format, text;
    vb::Variant value;
  } cases[] = {
      {dtNum, etNum, "", "12,5", vb::Variant(12.5)},
      {dtNum, etBool, "", "Ano", vb::Variant(1.0)},
      {dtNum, etEnum, "", "cokoli", vb::Variant(0.0)},
      {dtAlfanum, etNum, "", "12,5", vb::Variant(QStringLiteral("12.5"))},
      {dtAlfanum, etDate, "dd.mm.yyyy", "15.03.2024", vb::Variant(QStringLiteral("03/15/2024"))},
      {dtAlfanum, etBool, "", "Ano", vb::Variant(QStringLiteral("TRUE"))},
      {dtAlfanum, etAlfanum, "", " a ", vb::Variant(QStringLiteral(" a "))},
      {dtBool, etBool, "", "Ne", vb::Variant(false)},
      {dtDate, etDate, "dd.mm.yyyy", "01.01.1753", date(1753, 1, 1)},
      {dtDate, etDate, "dd.mm.yyyy", "", vb::Variant::Date(0)},  // blank, not nullable: the zero date
  };
  for (const Case& c : cases) {
    FlgEColumn* col = column(c.dtyp, c.ftyp, c.format);
    EXPECT_EQ(col->TextToData(c.text), c.value) << c.dtyp << "/" << c.ftyp << " '" << c.text.toStdString() << "'";
  }
}

TEST_F(ColumnModelTest, RefusedConversionsAndTypes) {
  struct Case {
    std::function<void()> call;
    long number;
    QString text;
  } cases[] = {
      {[&] { column(dtDate, etDate, "dd.mm.yyyy")->TextToData(QStringLiteral("15.03.1700")); }, 10000,
       "Do datumové položky nelze uložit datum nižší než 01.01.1753."},
      // A date without its day or month is no date, wherever it would be stored.
      {[&] { column(dtDate, etDate, "dd.mm.yyyy")->TextToData(QStringLiteral("00.03.2024")); }, 10000,
       "'00.03.2024' není platné datum."},
      {[&] { column(dtNum, etDate, "dd.mm.yyyy")->TextToData(QStringLiteral("15.00.2024")); }, 10000,
       "'15.00.2024' není platné datum."},
      {[&] { column(dtAlfanum, etDate, "dd.mm.yyyy")->TextToData(QStringLiteral(" 00.03.2024")); }, 10000,
       "'00.03.2024' není platné datum."},
      {[&] { column(dtNum, etNum)->setFtyp(etAlfanum); }, 10000, "Do dat Dtyp=78 nelze vkládat údaje typu Ftyp=65"},
      {[&] { column(dtNum, etNum)->setFtyp(5); }, 10000, "FTyp = '5' není platná hodnota."},
      {[&] { column(dtNum, etNum)->setDtyp(dtDate); }, 10000,
       "Datový typ sloupce lze redefinovat jen mezi dtAlfanum a dtVariant"},
      {[&] {
         // The order matters: EmptyEnable is switched off first, so the following EmptyInput =
         // true is the call that gets refused.
         FlgEColumn* c = column(dtNum, etNum);
         c->setEmptyEnable(false);
         c->setEmptyInput(true);
       },
       10000, "Nelze nastavit EmptyInput = True při EmptyEnable = False"},
      {[&] { FlgEColumn::VarTypeToDtyp(vb::Variant::Array({})); }, 1000, "Variant nelze konvertovat do Dtyp hodnoty"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      EXPECT_EQ(c.number, 0) << c.text.toStdString();
    } catch (const vb::RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number);
      EXPECT_EQ(e.description(), c.text);
    }
  }
}

// The format is split at ';' into yes and no texts. An empty yes part becomes a single space, a
// missing no part becomes "Ne", and a third part has no effect on either text.
TEST_F(ColumnModelTest, YesNoFormats) {
  struct Case {
    QString format, yes, no;
  } cases[] = {{"Ano", "Ano", "Ne"},
               {";Ne", " ", "Ne"},
               {"Ano;", "Ano", "Ne"},
               {"Ano;Ne;B", "Ano", "Ne"},
               {"Ja;Nein", "Ja", "Nein"}};
  for (const Case& c : cases) {
    FlgEColumn* col = column(dtBool, etBool, c.format);
    EXPECT_EQ(col->yesText(), c.yes) << c.format.toStdString();
    EXPECT_EQ(col->noText(), c.no) << c.format.toStdString();
  }
}

TEST_F(ColumnModelTest, DateFormatsAndDefaults) {
  FlgEColumn* d = column(dtDate, etDate, QStringLiteral("dd mmmm yyyy"));
  // FormatStr keeps the text that was set, but Format() falls back to dd.mm.yyyy when the format
  // holds a month name.
  EXPECT_EQ(d->Format().toString(), QStringLiteral("dd.mm.yyyy"));  // a month name does not read back
  EXPECT_EQ(d->FormatStr(), QStringLiteral("dd mmmm yyyy"));
  d->setFormatStr(QStringLiteral("dd.mm.yyyy"));
  d->setPredefStr(QStringLiteral("01.05.2004"));
  EXPECT_EQ(d->Predef(), date(2004, 5, 1));
  d->setPredefStr(QString());
  EXPECT_TRUE(d->Predef().isNull());
  FlgEColumn* n = column(dtNum, etNum);
  // The default text "12.5 Kč" gives the number 12.5; the trailing currency text is dropped.
  n->setPredefStr(QStringLiteral("12.5 Kč"));
  EXPECT_EQ(n->Predef(), vb::Variant(12.5));
}

TEST_F(ColumnModelTest, CollectionKeys) {
  // Columns created without a name get the keys "0" to "4". The inner grid holds one column more
  // than the model (6 against 5), which is why key "3" sits at ColumnIndex 4.
  for (int i = 0; i < 5; ++i) grid.FlgColumns().CreateColumn();
  EXPECT_EQ(grid.FlgColumns()(QStringLiteral("3"))->ColumnIndex(), 4);
  EXPECT_EQ(grid.FlgColumns()(QStringLiteral("3"))->Name(), QStringLiteral("3"));
  // A key that is already used raises 457, and the inner grid's column count stays unchanged.
  EXPECT_EQ(testenv::errorNumberOf([&] { grid.FlgColumns().CreateColumn(QStringLiteral("2")); }), 457);
  EXPECT_EQ(grid.flg()->cols(), 6);  // refused: the inner grid got no column for it either
  EXPECT_EQ(testenv::errorNumberOf([&] { grid.AddVirtualColumn(QStringLiteral("4"), dtNum, 3, cmEditable); }), 457);
  EXPECT_EQ(grid.flg()->cols(), 6);
  EXPECT_EQ(grid.Cols(), 5);
  grid.FlgColumns().Remove(vb::Variant(0));
  EXPECT_EQ(grid.Cols(), 1);
  // Setting the count to zero empties the model, yet the inner grid keeps one column and has no
  // rows.
  grid.FlgColumns().setCount(0);
  EXPECT_EQ(grid.Cols(), 0);
  EXPECT_EQ(grid.flg()->cols(), 1);
  EXPECT_EQ(grid.Rows(), 0);
  grid.AddVirtualColumn(QStringLiteral("n"), dtNum, 8, cmReadOnly);
  EXPECT_EQ(grid.FlgColumns()(QStringLiteral("n"))->Size(), 8);
  EXPECT_FALSE(grid.FlgColumns()(QStringLiteral("n"))->Editable());
  // A dtVariant virtual column gets the edit type etPicture.
  grid.AddVirtualColumn(QStringLiteral("p"), dtVariant, 1, cmEditable);
  EXPECT_EQ(grid.FlgColumns()(QStringLiteral("p"))->Ftyp(), etPicture);
}

// With trimming off and a size of 10, the column has a positive pixel width; hiding it drops the
// width to 0.
TEST_F(ColumnModelTest, WidthsFollowTheVisibleColumns) {
  FlgEColumn* c = column(dtAlfanum, etAlfanum);
  c->setTrimColumn(false);
  c->setSize(10);
  EXPECT_GT(c->PixelWidth(), 0);
  c->setVisible(false);
  EXPECT_EQ(c->PixelWidth(), 0);
  EXPECT_EQ(grid.flg()->colAlignment(c->ColumnIndex()), 1);
}

}  // namespace
}  // namespace gridtest
