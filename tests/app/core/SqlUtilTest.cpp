// SQL literals, the login, month arithmetic, version parts, file attributes, blank rows.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

#include "app/core/SqlUtil.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/Regional.h"
#include "platform/vbrt/Runtime.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv;
using vb::Variant;

namespace {

// The error a call raises, as number, source and description (number 0 when none).
struct Raised {
  long number = 0;
  QString source;
  QString description;
};
// Runs f and returns the number, source and description of a vb::RuntimeError if one is thrown;
// other exceptions pass through, and when nothing is thrown the result has number 0.
template <typename F>
Raised raisedBy(F f) {
  try {
    f();
  } catch (const vb::RuntimeError& e) {
    return {e.number(), e.source(), e.description()};
  }
  return {};
}

// An object with no SQL text, which SqlLiteral has to refuse.
class TestObject : public vb::Object {};

}  // namespace

// Text is quoted with inner quotes doubled, and an empty Variant gives '' just like empty text. A
// leading zero before the point is dropped, so 0.5 gives .5 and -0.0001 gives -.0001. A date-time
// keeps only its date.
TEST(SqlLiteral, ValuesOfEveryKind) {
  const std::pair<Variant, const char*> cases[] = {
      {Variant("O'Brien"), "'O''Brien'"},
      {Variant(""), "''"},
      {Variant("''"), "''''''"},
      {Variant(), "''"},
      {Variant::Null(), "null"},
      {Variant(true), "1"},
      {Variant(false), "0"},
      {Variant(1234567.25), "1234567.25"},
      {Variant(12.5), "12.5"},
      {Variant(int32_t(-3)), "-3"},
      {Variant(int16_t(7)), "7"},
      {Variant::Byte(255), "255"},
      {Variant(0.5), ".5"},
      {Variant(-0.5), "-.5"},
      {Variant(0.1f), ".1"},
      {Variant::Currency(19.99), "19.99"},
      {Variant::Currency(-0.0001), "-.0001"},
      {Variant::Decimal(2.75), "2.75"},
      {Variant(QDate(2026, 2, 1)), "'2026-02-01'"},
      {Variant(QDateTime(QDate(2026, 2, 1), QTime(14, 30))), "'2026-02-01'"},
      {Variant(QDate(2026, 3, 5)), "'2026-03-05'"},
  };
  for (const auto& [value, sql] : cases) EXPECT_EQ(SqlLiteral(value), QString::fromUtf8(sql)) << sql;
}

TEST(SqlLiteral, NumbersKeepTheFullStopUnderADecimalComma) {
  // This is an assertion so the test stops unless the test regional profile really uses a decimal
  // comma; otherwise the full-stop checks below would prove nothing.
  ASSERT_EQ(vb::RegionalProfile::current().decimalSeparator, QChar(','));
  EXPECT_EQ(SqlLiteral(Variant(1234567.25)), "1234567.25");
  EXPECT_EQ(SqlLiteral(Variant::Currency(1.5)), "1.5");
}

// Objects, including a null object, give VarType 9. Arrays give 8192 plus the element's type: 12
// for Variant gives 8204, and 8 for String gives 8200.
TEST(SqlLiteral, ValuesWithoutSqlTextRaiseTheLibraryError) {
  const std::pair<Variant, int> cases[] = {
      {Variant(std::make_shared<TestObject>()), 9},
      {Variant(std::shared_ptr<vb::Object>()), 9},
      {Variant::Array({Variant(1)}, vb::vbVariant), 8204},
      {Variant::Array({Variant("a")}, vb::vbString), 8200},
  };
  for (const auto& [value, varType] : cases) {
    // The init-capture copies the structured binding, because a lambda cannot capture one directly
    // before C++20.
    const Raised r = raisedBy([&, value = value] { SqlLiteral(value); });
    EXPECT_EQ(r.number, 10000);
    EXPECT_EQ(r.source, "Lib.CSQL");
    EXPECT_EQ(r.description, QStringLiteral("Data nelze konvertovat do SQL ( VarType=%1 )").arg(varType));
  }
}

// Dots and inner blanks become underscores, outer blanks are trimmed, and accented letters are
// kept.
TEST(UserName, Normalisation) {
  const std::pair<const char*, const char*> cases[] = {
      {"ab.cd", "ab_cd"},
      {"jan novak", "jan_novak"},
      {"  novak  ", "novak"},
      {"a.b c.d", "a_b_c_d"},
      {"", ""},
      {"   ", ""},
      {"..", "__"},
      {"jiří.dvořák", "jiří_dvořák"},
  };
  for (const auto& [raw, login] : cases)
    EXPECT_EQ(NormalizeUserName(QString::fromUtf8(raw)), QString::fromUtf8(login)) << raw;
  // A NUL inside the name ends it.
  EXPECT_EQ(NormalizeUserName(QString::fromUtf8("novak\0garbage", 13)), "novak");

  // Cut to 30 characters first, then trimmed and replaced: blanks that the cut brings to
  // the end are dropped, and a 40-character name keeps its first 30.
  const QString forty = QStringLiteral("abcdefghij.bcdefghij klmnopqrst.uvwxyzabc");
  EXPECT_EQ(NormalizeUserName(forty.left(40)), "abcdefghij_bcdefghij_klmnopqrs");
  // The first 30 characters are 29 letters and one blank; trimming drops the blank, leaving 29
  // letters.
  EXPECT_EQ(NormalizeUserName(QStringLiteral("abcdefghijabcdefghijabcdefghi  tail")), "abcdefghijabcdefghijabcdefghi");
}

TEST(UserName, ComesFromTheAccountNotTheEnvironment) {
  const passwd* pw = getpwuid(geteuid());
  // This assertion runs before USER is changed, and USER is restored before the checks, so a
  // failure never leaves the environment altered.
  ASSERT_NE(pw, nullptr);
  const QByteArray saved = qgetenv("USER");
  qputenv("USER", "someone.else");
  const QString login = CurrentUserName();
  if (saved.isNull())
    qunsetenv("USER");
  else
    qputenv("USER", saved);
  EXPECT_EQ(login, NormalizeUserName(QString::fromLocal8Bit(pw->pw_name)));
  EXPECT_FALSE(login.isEmpty());
}

// Day numbers are clamped to the end of the month: March 31 plus 1 is April 30, and February 29,
// 2024 plus 12 is February 28, 2025. Negative counts go back, so January 2026 minus 13 months is
// December 2024.
TEST(AddMonths, CalendarCases) {
  struct Case {
    QDate from;
    int months;
    QDate to;
  };
  const Case cases[] = {
      {{2026, 3, 31}, 1, {2026, 4, 30}},  {{2024, 2, 29}, 12, {2025, 2, 28}},   {{2026, 1, 31}, 1, {2026, 2, 28}},
      {{2024, 1, 31}, 1, {2024, 2, 29}},  {{2025, 11, 15}, 3, {2026, 2, 15}},   {{2026, 2, 1}, 0, {2026, 2, 1}},
      {{2026, 3, 31}, -1, {2026, 2, 28}}, {{2026, 1, 15}, -13, {2024, 12, 15}}, {{2026, 12, 31}, 2, {2027, 2, 28}},
  };
  for (const Case& c : cases) {
    const Variant r = AddMonths(Variant(c.from), c.months);
    ASSERT_TRUE(r.isDate());
    EXPECT_EQ(vb::serialToDateTime(r.rawDouble()), QDateTime(c.to, QTime(0, 0))) << c.from.toString().toStdString();
  }
  // The time of day is dropped.
  const Variant r = AddMonths(Variant(QDateTime(QDate(2026, 2, 1), QTime(14, 30))), 1);
  EXPECT_EQ(vb::serialToDateTime(r.rawDouble()), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
  // Null stays Null, and Empty stays Empty.
  EXPECT_TRUE(AddMonths(Variant::Null(), 3).isNull());
  EXPECT_TRUE(AddMonths(Variant(), 3).isEmpty());
  // A date typed as text in the regional form.
  EXPECT_EQ(vb::serialToDate(AddMonths(Variant("31.03.2026"), 1).rawDouble()), QDate(2026, 4, 30));
}

// Text with no dot or with a leading dot gives -1 for every part. A missing or empty part gives -1
// for that part and all after it, trailing letters after a number are ignored, and any fourth part
// is ignored.
TEST(Version, Parts) {
  struct Case {
    const char* text;
    int major, minor, release;
  };
  const Case cases[] = {
      {"1.5.3", 1, 5, 3},  {"1.5", 1, -1, -1},  {".5.1", -1, -1, -1},     {"1.5.12", 1, 5, 12},
      {"", -1, -1, -1},    {"1..3", 1, -1, -1}, {"10.20.30", 10, 20, 30}, {"2.0.0", 2, 0, 0},
      {"1.5.3a", 1, 5, 3}, {"1", -1, -1, -1},   {"1.2.3.4", 1, 2, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionMajor(c.text), c.major) << c.text;
    EXPECT_EQ(VersionMinor(c.text), c.minor) << c.text;
    EXPECT_EQ(VersionRelease(c.text), c.release) << c.text;
  }
}

TEST(FolderAttributes, ArchiveOnlyMakesReadOnlyFilesWritable) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto make = [&](const QString& name, bool readOnly) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    f.setPermissions(readOnly ? QFile::ReadOwner : QFile::ReadOwner | QFile::WriteOwner);
  };
  make("a.pdf", true);
  make("b", true);
  make(".hidden", true);
  QDir(dir.path()).mkdir("sub");

  // The folder itself is made read-only too, so the check after the call shows that the folder
  // gained write permission.
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
  QString folder = dir.path();
  // The folder path is passed by reference, and a trailing slash is appended to it.
  SetFolderAttributes(folder, AttrArchive, "*.*", true, false);
  EXPECT_EQ(folder, dir.path() + "/");
  EXPECT_TRUE(QFile::permissions(dir.path()) & QFile::WriteOwner);
  EXPECT_TRUE(QFile::permissions(dir.filePath("a.pdf")) & QFile::WriteOwner);
  EXPECT_TRUE(QFile::permissions(dir.filePath("b")) & QFile::WriteOwner);
  // The hidden file is skipped and stays read-only.
  EXPECT_FALSE(QFile::permissions(dir.filePath(".hidden")) & QFile::WriteOwner);

  // Neither flag: nothing changes. A pattern limits the files.
  make("c.txt", true);
  make("d.pdf", true);
  SetFolderAttributes(folder, AttrArchive, "*.*", false, false);
  EXPECT_FALSE(QFile::permissions(dir.filePath("c.txt")) & QFile::WriteOwner);
  // "*.PDF" matches d.pdf regardless of case, and c.txt is left read-only.
  SetFolderAttributes(folder, AttrArchive, "*.PDF", false, true);
  EXPECT_TRUE(QFile::permissions(dir.filePath("d.pdf")) & QFile::WriteOwner);
  EXPECT_FALSE(QFile::permissions(dir.filePath("c.txt")) & QFile::WriteOwner);

  QString missing = dir.filePath("nothing");
  // For a folder that does not exist, the path comes back with no slash appended.
  SetFolderAttributes(missing, AttrArchive, "*.*", true, false);
  EXPECT_EQ(missing, dir.filePath("nothing"));
}

// Each type code gives its blank, in order: 3, 6 and 11 give 0; 200, 201 and 129 give ''; 7 and
// 135 give '  /  /  '.
TEST(EmptyRowSelect, OneBlankPerField) {
  EXPECT_EQ(EmptyRowSelect("Zarizeni", {3, 200, 7, 6, 11, 201, 135, 129}),
            "Select 0, '', '  /  /  ', 0, 0, '', '  /  /  ', '' from Zarizeni");
}

using RecordsetLiterals = testdata::DataFileCopy;

// The recordset's field values pass through SqlLiteral like any other Variants: the quote in
// O'Neil is doubled and the NULL in Funkce becomes null.
TEST_F(RecordsetLiterals, FieldsCountByTheirValuesAndTypes) {
  ASSERT_EQ(exec("INSERT INTO Prejali(Id, Por, Datum, Jmeno, Funkce) VALUES (7, 1, '2026-02-01', 'O''Neil', NULL)"),
            SQLITE_OK);
  auto conn = db::DbConnection::open(m_path);
  auto rs = conn->OpenRecordset("SELECT * FROM Prejali");
  EXPECT_EQ(SqlLiteral(rs->field("Id")), "7");
  EXPECT_EQ(SqlLiteral(rs->field("Datum")), "'2026-02-01'");
  EXPECT_EQ(SqlLiteral(rs->field("Jmeno")), "'O''Neil'");
  EXPECT_EQ(SqlLiteral(rs->field("Funkce")), "null");

  // Built from the recordset's own fields, this gives 0 for Id and Por, the date blank for Datum,
  // and '' for the two text columns.
  const QString blank = EmptyRowSelect("Prejali", *rs);
  EXPECT_EQ(blank, "Select 0, 0, '  /  /  ', '', '' from Prejali");
  // The blank row has the shape of the table's rows.
  EXPECT_EQ(rows(blank + " where id=7"), QStringList({"0|0|  /  /  ||"}));
}
