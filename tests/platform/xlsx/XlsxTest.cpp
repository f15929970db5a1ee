// The spreadsheet writer: what it writes is what an independent reader (openpyxl) reads,
// under the desktop's Czech locale too, and a workbook that is not finished leaves no file.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/xlsx/Xlsx.h"
#include "tests/support/TestEnv.h"
#include "tests/support/XlsxReader.h"

using xlsxtest::cellOf;

TEST(Xlsx, WritesTypedCellsFormatsAndZoomUnderTheCzechLocale) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sešit.xlsx"));
  {
    // The writer must not depend on the desktop's C library locale; openpyxl must read 1500.5.
    testenv::CLocale czech("cs_CZ.UTF-8");  // the C library would write "1500,5"
    xlsx::Workbook book(path, QStringLiteral("List"));
    ASSERT_TRUE(book.ok()) << book.error().toStdString();
    book.setTitle(QStringLiteral("Přehled zařízení Zorv"));
    book.setZoom(70);
    book.setColumn(0, 15);
    // This number format is applied to column B's cells; B2 reads it back.
    book.setColumn(1, 18, QStringLiteral("### ### ### ##0.00"));
    book.setRowBold(0);
    book.writeText(0, 0, QStringLiteral("Název"), true);
    book.writeText(0, 1, QStringLiteral("Cena"), true);
    book.writeValue(1, 0, vb::Variant(QStringLiteral("Odsávačka O'Brien")));
    book.writeValue(1, 1, vb::Variant::Currency(1500.5));
    book.writeValue(1, 2, vb::Variant(QDate(2026, 3, 1)));
    // A Null value leaves the cell with no value.
    book.writeValue(1, 3, vb::Variant::Null());
    ASSERT_TRUE(book.close()) << book.error().toStdString();
  }
  // The file is written under another name and takes its final name on close(), so exactly one
  // file remains.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("sešit.xlsx")}) << "no temporary left";
  const QJsonObject s = xlsxtest::readXlsx(path);
  EXPECT_EQ(s.value("title").toString(), QStringLiteral("Přehled zařízení Zorv"));
  EXPECT_EQ(s.value("zoom").toInt(), 70);
  // A width of 15 reads back as about 15.71, not as the raw argument.
  EXPECT_NEAR(s.value("widths").toObject().value("A").toDouble(), 15.71, 0.05);
  EXPECT_EQ(cellOf(s, "A1").value("bold").toBool(), true);
  EXPECT_EQ(cellOf(s, "A2").value("value").toString(), QStringLiteral("Odsávačka O'Brien"));
  EXPECT_EQ(cellOf(s, "B2").value("type").toString(), "number");
  EXPECT_EQ(cellOf(s, "B2").value("value").toDouble(), 1500.5);
  EXPECT_EQ(cellOf(s, "B2").value("format").toString(), "### ### ### ##0.00");
  EXPECT_EQ(cellOf(s, "C2").value("type").toString(), "date");
  EXPECT_EQ(cellOf(s, "C2").value("value").toString(), "2026-03-01");
  EXPECT_EQ(cellOf(s, "C2").value("format").toString(), "dd.mm.yyyy");
  EXPECT_TRUE(cellOf(s, "D2").value("value").toVariant().isNull()) << "Null stays blank";
}

TEST(Xlsx, UnfinishedOrUnwritableWorkbookLeavesNoFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rozepsany.xlsx"));
  {
    xlsx::Workbook book(path, QStringLiteral("List"));
    ASSERT_TRUE(book.ok());
    // After a thousand rows the workbook goes out of scope without close().
    for (int r = 0; r < 1000; ++r) book.writeNumber(r, 0, r);
    // dropped without close(): a failure part-way
  }
  // Nothing remains in the folder, neither the target file nor any part-written file.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  // An existing complete file stays as it was when the new one cannot be finished.
  {
    xlsx::Workbook first(path, QStringLiteral("List"));
    first.writeText(0, 0, QStringLiteral("první"));
    ASSERT_TRUE(first.close());
  }
  {
    // A second workbook for the same path is dropped unfinished; the complete first file must
    // survive.
    xlsx::Workbook second(path, QStringLiteral("List"));
    second.writeText(0, 0, QStringLiteral("druhý"));
  }
  EXPECT_EQ(cellOf(xlsxtest::readXlsx(path), "A1").value("value").toString(), QStringLiteral("první"));
  // The folder "neni" does not exist. The workbook reports failure on ok() and close(), and gives
  // a non-empty error text.
  xlsx::Workbook nowhere(dir.filePath(QStringLiteral("neni/x.xlsx")), QStringLiteral("List"));
  EXPECT_FALSE(nowhere.ok());
  EXPECT_FALSE(nowhere.error().isEmpty());
  EXPECT_FALSE(nowhere.close());
}
