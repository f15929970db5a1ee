// The pages of a snapshot as a workstation receives them: a page written from the server's
// statement comes back into the data file value for value; a page that is cut, is no JSON,
// has another shape, bad escapes or bad UTF-8, numbers out of range, bytes after its end or
// values that do not fit its columns is refused before any of it reaches SQL; and random
// damage to a good page never crashes the reader nor turns a value into SQL.
#include "tests/app/core/DataFileFixture.h"

#include "app/core/LinkPage.h"
#include "app/core/LinkRows.h"
#include "platform/db/DbConnection.h"
#include "platform/db/TransactionGuard.h"

#include <sqlite3.h>
#include <QDebug>
#include <QRandomGenerator>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

namespace lr = izorv::linkrows;

// A page as the server writes it, with the rows (and, where a case needs it, the table and
// the columns) put in as JSON text, so that each case can do one thing wrong.
const QByteArray kColumns = R"(["Id","Nazev","Sekce","DPorizeni","Premist","PC"])";

// The table and the columns go in as they come, with no escaping, so a case can give a number for
// the table, a broken list of columns or a name carrying SQL; seq is 7 and first is true in every
// page built here.
QByteArray pageText(const QByteArray& rows, const QByteArray& table = "Zarizeni",
                    const QByteArray& columns = kColumns) {
  return R"({"seq":7,"ok":true,"page":{"first":true,"table":")" + table + R"(","columns":)" + columns + R"(,"rows":)" +
         rows + "}}";
}
// A page of one row whose values are given.
QByteArray oneRow(const QByteArray& values) { return pageText("[[" + values + "]]"); }

// One value for each of the six columns of kColumns, in order: Id, Nazev, Sekce, DPorizeni,
// Premist, PC.
const QByteArray kGoodRow = R"(7,"Monitor",0,"2026-01-05",3,1250.5)";
QByteArray goodPage() { return oneRow(kGoodRow); }

// The fault the reader and the check give a message; empty when it may be written.
QString faultOf(const QByteArray& message, const QString& expected = QStringLiteral("Zarizeni")) {
  // A page the reader refuses without saying why gives "?", so a refusal never reads as the empty
  // string that means accepted; a page it reads is then checked against the table it was due for.
  lr::Page page;
  QString fault;
  if (!page.parse(message, &fault)) return fault.isEmpty() ? QStringLiteral("?") : fault;
  return lr::CheckPage(page, expected);
}

TEST(LinkPage, ACutPageIsRefusedWhereverItEnds) {
  const QByteArray good = pageText(R"([[7,"Mon\"itor \u017e\ud83d\ude00",0,"2026-01-05",3,1250.5],)"
                                   R"([8,null,0,null,-3,-1.5e2]])");
  // The whole page must pass first, or the refusals of its prefixes would prove nothing.
  ASSERT_EQ(faultOf(good), QString());
  // Every prefix, from no bytes up to one byte short, must be refused: there is no point where a
  // cut page reads as a whole one.
  for (qsizetype n = 0; n < good.size(); ++n)
    EXPECT_FALSE(faultOf(good.left(n)).isEmpty()) << "cut after " << n << " of " << good.size() << " bytes";
}

TEST(LinkPage, WhitespaceAndTheOrderOfKeysAreFree) {
  // Keys come in another order than the writer uses, with spaces, tabs and line breaks around
  // every token.
  const QByteArray spaced =
      " \t\r\n{ \"page\" : {\n \"rows\" : [ [ 7 , \"Monitor\" , 0 , \"2026-01-05\" , 3 , 1250.5 ] ] ,"
      " \"columns\" : [ \"Id\" , \"Nazev\" , \"Sekce\" , \"DPorizeni\" , \"Premist\" , \"PC\" ] ,"
      "\t\"table\":\"Zarizeni\", \"first\" : false } , \"ok\" : true , \"seq\" : 9 }\n ";
  lr::Page page;
  QString fault;
  ASSERT_TRUE(page.parse(spaced, &fault)) << fault.toStdString();
  EXPECT_EQ(page.seq(), 9);
  // first is false here, so no flag is set.
  EXPECT_EQ(page.flags(), 0);
  EXPECT_EQ(page.rowCount(), 1u);
  EXPECT_EQ(lr::CheckPage(page, QStringLiteral("Zarizeni")), QString());
  // An empty page of a table is a page too.
  EXPECT_EQ(faultOf(pageText("[]")), QString());
}

// Refusals come from two places, the reader for the JSON and its shape and CheckPage for the page
// against the schema of Zarizeni; faultOf gives the first fault either of them finds.
TEST(LinkPage, MalformedPagesAreRefusedWithTheirReason) {
  // Each case checks only that the fault contains the given words, so a message may say more than
  // the phrase.
  struct Case {
    const char* what;
    QByteArray message;
    const char* faultContains;
  } cases[] = {
      // The JSON itself.
      {"no JSON", "garbage", "no JSON object"},
      {"an empty message", "", "no JSON object"},
      {"a list for the message", "[" + goodPage() + "]", "no JSON object"},
      {"a key without its value", R"({"seq" 7})", "without its value"},
      {"a key that is no text", R"({seq:7})", "key that is no text"},
      {"a trailing comma", R"({"seq":7,})", "key that is no text"},
      {"bytes after the message", goodPage() + "x", "bytes after the message"},
      {"a second object after the message", goodPage() + "{}", "bytes after the message"},
      {"a zero byte after the message", goodPage() + QByteArray(1, '\0'), "bytes after the message"},
      // Its shape.
      {"an unknown key", goodPage().replace(R"("ok":true)", R"("ok":true,"sql":"DROP TABLE Zarizeni")"),
       "unknown key in the message"},
      {"an unknown key of the page", goodPage().replace(R"("first":true)", R"("first":true,"where":1)"),
       "unknown key in the page"},
      {"seq twice", goodPage().replace(R"("ok":true)", R"("ok":true,"seq":8)"), "seq twice"},
      {"the table twice", goodPage().replace(R"("first":true)", R"("first":true,"table":"Servisy")"), "table twice"},
      {"the rows twice", goodPage().replace(R"("first":true)", R"("first":true,"rows":[])"), "rows twice"},
      {"a reply that is not ok", goodPage().replace(R"("ok":true)", R"("ok":false)"), "not ok"},
      {"a seq that is a text", goodPage().replace(R"("seq":7)", R"("seq":"7")"), "seq that is no whole number"},
      {"a seq with a fraction", goodPage().replace(R"("seq":7)", R"("seq":7.0)"), "seq that is no whole number"},
      {"no seq", goodPage().replace(R"("seq":7,)", ""), "without its seq or page"},
      {"no page", R"({"seq":7,"ok":true})", "without its seq or page"},
      {"no rows", R"({"seq":7,"page":{"first":true,"table":"Zarizeni","columns":[]}})", "columns or rows"},
      {"the mark of a first page as a number", goodPage().replace(R"("first":true)", R"("first":1)"), "no yes/no"},
      {"a page that is a list", R"({"seq":7,"page":[]})", "page that is no object"},
      {"columns that are no list", pageText("[]", "Zarizeni", R"("Id")"), "columns that are no list"},
      {"a column name that is a number", pageText("[]", "Zarizeni", "[1]"), "column name that is no text"},
      {"a table name that is a number", goodPage().replace(R"("table":"Zarizeni")", R"("table":5)"),
       "table name that is no text"},
      {"rows that are no list", pageText("{}"), "rows that are no list"},
      {"a row that is no list", pageText("[7]"), "row that is no list"},
      {"a list inside a row", oneRow(R"(7,["Monitor"],0,null,null,null)"), "list or an object"},
      {"an object inside a row", oneRow(R"(7,{"a":1},0,null,null,null)"), "list or an object"},
      {"a row shorter than the columns", oneRow(R"(7,"Monitor",0)"), "not as wide"},
      {"a row longer than the columns", oneRow(kGoodRow + ",1"), "not as wide"},
      {"rows of two widths", pageText("[[" + kGoodRow + "],[7]]"), "not as wide"},
      {"a trailing comma in a row", oneRow(kGoodRow + ","), "value that is no JSON"},
      {"a row without its end", pageText("[[" + kGoodRow + "]"), "rows without their end"},
      // Texts.
      {"a text without its end", oneRow(R"(7,"Monitor)"), "without its end"},
      {"an unknown escape", oneRow(R"(7,"Mon\xitor",0,null,null,null)"), "unknown escape"},
      {"a short \\u escape", oneRow(R"(7,"Mon\u12",0,null,null,null)"), "four hex digits"},
      {"a \\u escape that is no hex", oneRow(R"(7,"Mon\u12g4",0,null,null,null)"), "four hex digits"},
      {"a lone high surrogate", oneRow(R"(7,"Mon\ud83d",0,null,null,null)"), "lone surrogate"},
      {"a lone low surrogate", oneRow(R"(7,"Mon\ude00itor",0,null,null,null)"), "lone surrogate"},
      {"a high surrogate before a letter", oneRow(R"(7,"\ud83d\u0041",0,null,null,null)"), "lone surrogate"},
      {"two high surrogates", oneRow(R"(7,"\ud83d\ud83d",0,null,null,null)"), "lone surrogate"},
      {"a raw line break in a text", oneRow("7,\"Mon\nitor\",0,null,null,null"), "control character"},
      {"a raw tab in a text", oneRow("7,\"Mon\titor\",0,null,null,null"), "control character"},
      {"a raw zero byte in a text", oneRow(QByteArray("7,\"Mon") + QByteArray(1, '\0') + "itor\",0,null,null,null"),
       "control character"},
      {"an overlong form", oneRow("7,\"\xC0\xAF\",0,null,null,null"), "no UTF-8"},
      {"a surrogate in UTF-8", oneRow("7,\"\xED\xA0\x80\",0,null,null,null"), "no UTF-8"},
      {"a cut sequence", oneRow("7,\"Monit\xC5\",0,null,null,null"), "no UTF-8"},
      {"a code point above Unicode", oneRow("7,\"\xF4\x90\x80\x80\",0,null,null,null"), "no UTF-8"},
      {"a stray continuation byte", oneRow("7,\"Mo\x80nitor\",0,null,null,null"), "no UTF-8"},
      {"a table name that is no UTF-8", pageText("[]", "Zari\xFFzeni"), "no UTF-8"},
      // Numbers.
      {"a whole number beyond 64 bits", oneRow("9223372036854775808,null,0,null,null,null"), "beyond 64 bits"},
      {"a negative number beyond 64 bits", oneRow("-9223372036854775809,null,0,null,null,null"), "beyond 64 bits"},
      {"a number beyond a double", oneRow("7,null,0,null,null,1e400"), "out of range"},
      {"a leading zero", oneRow("07,null,0,null,null,null"), "row without its end"},
      {"a plus sign", oneRow("+7,null,0,null,null,null"), "value that is no JSON"},
      {"a point without digits", oneRow("7.,null,0,null,null,null"), "number that is no JSON"},
      {"a fraction without its whole", oneRow(".5,null,0,null,null,null"), "value that is no JSON"},
      {"an exponent without digits", oneRow("7e,null,0,null,null,null"), "number that is no JSON"},
      {"a lone minus", oneRow("-,null,0,null,null,null"), "number that is no JSON"},
      {"NaN", oneRow("7,null,0,null,null,NaN"), "value that is no JSON"},
      {"Infinity", oneRow("7,null,0,null,null,-Infinity"), "number that is no JSON"},
      {"a hex number", oneRow("0x10,null,0,null,null,null"), "row without its end"},
      {"a misspelt null", oneRow("7,nul,0,null,null,null"), "value that is no JSON"},
      // The page against the schema.
      {"a table that does not travel", pageText("[[" + kGoodRow + "]]", "S_Lock"), "does not travel"},
      {"SQL for a table", pageText("[]", "Zarizeni; DROP TABLE Zarizeni"), "does not travel"},
      {"another table than the one due", pageText("[]", "Servisy", R"(["Id","Id_z"])"), "was due"},
      {"an unknown column", pageText("[]", "Zarizeni", R"(["Id","Sekce","Heslo"])"), "unknown column"},
      {"SQL for a column", pageText("[]", "Zarizeni", R"(["Id","Sekce","Id\"=1 OR \"Id"])"), "unknown column"},
      {"a column named twice", pageText("[]", "Zarizeni", R"(["Id","Sekce","ID"])"), "named twice"},
      {"a required column left out", pageText("[]", "Zarizeni", R"(["Id","Nazev"])"), "Zarizeni.Sekce is missing"},
      {"a number where a text is due", oneRow("7,12,0,null,null,null"), "Nazev: not a text"},
      {"a text where a number is due", oneRow(R"("7",null,0,null,null,null)"), "Id: not a number"},
      {"a yes/no where a number is due", oneRow("true,null,0,null,null,null"), "Id: not a number"},
      {"a whole number over 32 bits", oneRow("2147483648,null,0,null,null,null"), "Id: number out of range"},
      {"a short number over 16 bits", oneRow("7,null,0,null,32768,null"), "Premist: number out of range"},
      {"a fraction in a whole number", oneRow("7.5,null,0,null,null,null"), "Id: number out of range"},
      {"an amount beyond the currency's range", oneRow("7,null,0,null,null,1e300"), "PC: number out of range"},
      {"Null in a required column", oneRow("7,null,null,null,null,null"), "Sekce: null in a required column"},
      {"no such day", oneRow(R"(7,null,0,"2026-02-30",null,null)"), "DPorizeni: not a date"},
      {"a date as a number", oneRow("7,null,0,46000,null,null"), "DPorizeni: not a date"},
      {"a date before the year 100", oneRow(R"(7,null,0,"0099-12-31",null,null)"), "DPorizeni: not a date"},
      {"61 characters in a column of 60", oneRow("7,\"" + QString(61, QChar(0x17E)).toUtf8() + "\",0,null,null,null"),
       "Nazev: text longer than the column"},
      {"61 escaped characters in a column of 60",
       oneRow("7,\"" + QByteArray("\\u017e").repeated(61) + "\",0,null,null,null"),
       "Nazev: text longer than the column"},
  };
  // A trailing comma leaves the reader expecting a key and finding the closing brace, hence a key
  // that is no text. The 61-character cases use a two-byte letter, 122 bytes as they are and 366
  // escaped, and are refused for their 61 characters.
  for (const Case& c : cases) {
    // Some faults come from a later point than the case's name suggests: in 07 and 0x10 the reader
    // takes 0 as the value and then finds 7 or x where a comma or the row's end must come; +7, .5
    // and NaN start no JSON value, while 7., 7e, a lone minus and -Infinity start a number and
    // break it. 2147483648 is one past 32 bits for Id, and 32768 one past 16 bits for Premist.
    const QString fault = faultOf(c.message);
    EXPECT_TRUE(fault.contains(QString::fromLatin1(c.faultContains))) << c.what << ": '" << fault.toStdString() << "'";
  }
  // A message of tiny values is refused once it holds more than a page may.
  QByteArray many = "[[0" + QByteArray(",0").repeated(qsizetype(lr::MaxPageValues)) + "]]";
  EXPECT_TRUE(faultOf(pageText(many)).contains(QStringLiteral("more values than a page may hold")));
  // With exactly MaxPageValues values the count passes and only the row's width against six
  // columns fails, so the limit itself is allowed.
  many = "[[0" + QByteArray(",0").repeated(qsizetype(lr::MaxPageValues) - 1) + "]]";
  EXPECT_TRUE(faultOf(pageText(many)).contains(QStringLiteral("not as wide"))) << "as many as a page may hold";
  // The width is counted in characters: sixty two-byte letters fit a column of sixty, as
  // they are or escaped.
  EXPECT_EQ(faultOf(oneRow("7,\"" + QString(60, QChar(0x17E)).toUtf8() + "\",0,null,null,null")), QString());
  EXPECT_EQ(faultOf(oneRow("7,\"" + QByteArray("\\u017e").repeated(60) + "\",0,null,null,null")), QString());
}

// Every escape JSON has is read into the text it stands for.
TEST(LinkPage, EscapesAreReadIntoTheirCharacters) {
  const struct {
    QByteArray json;
    QByteArray text;
  } cases[] = {
      {R"(plain)", "plain"},
      {R"(a\"b)", "a\"b"},
      {R"(a\\b)", "a\\b"},
      {R"(a\/b)", "a/b"},
      {R"(\b\f\n\r\t)", "\b\f\n\r\t"},
      {R"(\u0041\u00e9\u017E\u20ac)", "A\xC3\xA9\xC5\xBE\xE2\x82\xAC"},
      {R"(\ud83d\ude00!)", "\xF0\x9F\x98\x80!"},
      {R"(\uDBFF\uDFFF)", "\xF4\x8F\xBF\xBF"},
      {R"(a\u0000b)", QByteArray("a\0b", 3)},
      {R"(\u001f)", "\x1F"},
      {"\xC5\xBEluto\\n\xF0\x9F\x98\x80", "\xC5\xBEluto\n\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    lr::Page page;
    QString fault;
    // Each text goes into a one-column page of Poznamky and is only read, never checked.
    ASSERT_TRUE(page.parse(pageText("[[\"" + c.json + "\"]]", "Poznamky", R"(["Poznamka"])"), &fault))
        << c.json.toStdString() << ": " << fault.toStdString();
    ASSERT_EQ(page.values().size(), 1u);
    const lr::RawValue& v = page.values()[0];
    // The text is compared by its byte count, so an escaped zero inside it must stay in and not
    // end the text.
    EXPECT_EQ(QByteArray(v.text, v.bytes), c.text) << c.json.toStdString();
    // chars must be the character count Utf8Chars gives for the same bytes, not the byte count.
    EXPECT_EQ(v.chars, lr::Utf8Chars(c.text.constData(), size_t(c.text.size()))) << c.json.toStdString();
  }
}

// Works on a copy of the data file through m_db and m_path, so pages are written from and inserted
// into the same file.
class LinkPageWrite : public testdata::DataFileCopy {
 protected:
  // The page of a table's rows as the server writes it.
  QByteArray pageOf(const QString& table, const QStringList& columns, const char* select) {
    // Each row of select goes into one page with seq 42 and PageFirst; take() returns the message
    // as it would be sent.
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(m_db, select, -1, &st, nullptr), SQLITE_OK);
    lr::PageWriter writer(42, lr::PageFirst, table, columns);
    while (sqlite3_step(st) == SQLITE_ROW) EXPECT_TRUE(writer.addRow(st)) << writer.fault().toStdString();
    sqlite3_finalize(st);
    return writer.take();
  }
  // Every schema object's name with its SQL; compared before and after, it shows whether a value
  // was run as SQL.
  QByteArray schemaText() {
    return rows(QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name")).join(QLatin1Char('\n')).toUtf8();
  }
};

TEST_F(LinkPageWrite, APageComesBackIntoTheDataFileValueForValue) {
  // The text closes a quote, runs DROP TABLE, starts a comment and ends with a backslash, a tab
  // and a line break; quotedHostile doubles its quotes only for the INSERT below, and the page
  // carries hostile itself.
  const QString hostile = QStringLiteral("x'); DROP TABLE \"Zarizeni\"; --\\\t\n");
  const QString quotedHostile = QString(hostile).replace(QLatin1Char('\''), QStringLiteral("''"));
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,DPorizeni,Premist,PC,Zamek) VALUES "
                                "(7,'%1',0,'2026-01-05',3,1250.5,''),"
                                "(8,'Žluťoučký kůň 😀',2,'2025-12-31 08:30:00',NULL,NULL,NULL),"
                                "(9,NULL,0,NULL,-3,0.1,'alice')")
                     .arg(quotedHostile)),
            SQLITE_OK);
  const QString longNote(20000, QLatin1Char('p'));
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Poznamky(Id,Poznamka) VALUES (7,'%1')").arg(longNote)), SQLITE_OK);
  // typeof(Id) and typeof(PC) are part of the comparison, so a value that came back stored as
  // another type fails it even with the same digits.
  const QString devices = QStringLiteral(
      "SELECT Id,typeof(Id),Nazev,Sekce,DPorizeni,Premist,PC,typeof(PC),Zamek "
      "FROM Zarizeni ORDER BY Id");
  const QStringList before = rows(devices);
  const QStringList notes = rows(QStringLiteral("SELECT Id, Poznamka FROM Poznamky"));
  const QStringList columns = {QStringLiteral("Id"),        QStringLiteral("Nazev"),   QStringLiteral("Sekce"),
                               QStringLiteral("DPorizeni"), QStringLiteral("Premist"), QStringLiteral("PC"),
                               QStringLiteral("Zamek")};
  // Pages are taken while the rows still exist, then both tables are emptied, so after the insert
  // each row can only have come from a page.
  const QByteArray device = pageOf(QStringLiteral("Zarizeni"), columns,
                                   "SELECT Id,Nazev,Sekce,DPorizeni,Premist,PC,Zamek FROM Zarizeni ORDER BY rowid");
  const QByteArray note = pageOf(QStringLiteral("Poznamky"), {QStringLiteral("Id"), QStringLiteral("Poznamka")},
                                 "SELECT Id, Poznamka FROM Poznamky");
  ASSERT_EQ(exec(QStringLiteral("DELETE FROM Zarizeni")), SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("DELETE FROM Poznamky")), SQLITE_OK);
  {
    // The block ends this connection and the inserter before the fixture reads the tables back.
    auto conn = db::DbConnection::open(m_path);
    lr::PageInserter inserter(*conn);
    for (const QByteArray* message : {&device, &note}) {
      lr::Page page;
      QString fault;
      ASSERT_TRUE(page.parse(*message, &fault)) << fault.toStdString();
      EXPECT_EQ(page.seq(), 42);
      // The check takes only the page, with no table due; the page must pass it before insert, as
      // APageThatWasNotCheckedIsNotWritten shows.
      ASSERT_EQ(lr::CheckPage(page), QString());
      inserter.insert(page);
    }
  }
  EXPECT_EQ(rows(devices), before);
  EXPECT_EQ(rows(QStringLiteral("SELECT Id, Poznamka FROM Poznamky")), notes);
}

// The writer's JSON is read back value for value: whole numbers at the limits of 64 bits,
// numbers in their shortest exact form (and still numbers when whole), texts with every
// character JSON must escape, non-ASCII and four-byte UTF-8.
TEST_F(LinkPageWrite, EveryValueIsReadBackAsItWasWritten) {
  // The lowest 64-bit number is written as -max - 1 because the literal 9223372036854775808 would
  // not be read as an integer. The reals cover zero with its sign, a whole 3.0, a tiny and a huge
  // value and one exact in binary; the text holds a quote, a backslash, a slash and control
  // characters, and an empty text stands next to a NULL.
  const char* select =
      "SELECT 9223372036854775807, -9223372036854775807-1, 0, 0.1, 1e300, -0.0, 3.0, -2.5e-300, 123456789.125,"
      " 'a\"b\\c/d' || char(10) || char(13) || char(9) || char(8) || char(12) || char(1) || char(31) || char(127),"
      " 'Žluťoučký kůň 😀 €', '', NULL, '2025-12-31 08:30:00'";
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(m_db, select, -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  QStringList columns;
  for (int i = 0; i < sqlite3_column_count(st); ++i) columns << QStringLiteral("c%1").arg(i);
  // seq -3 and flags 0 differ from pageOf's, and the table name holds quotes the writer must
  // escape.
  lr::PageWriter writer(-3, 0, QStringLiteral("Tabulka \"x\""), columns);
  // The statement stays on its row, so adding it twice gives two equal rows; the expected values
  // below are read from that same row, and the statement is finalized only after.
  ASSERT_TRUE(writer.addRow(st));
  ASSERT_TRUE(writer.addRow(st));
  const QByteArray message = writer.take();
  // No raw control character travels: they are all escaped.
  for (char ch : message) EXPECT_GE(uchar(ch), 0x20u) << message.toStdString();
  lr::Page page;
  QString fault;
  ASSERT_TRUE(page.parse(message, &fault)) << fault.toStdString() << "\n" << message.toStdString();
  EXPECT_EQ(page.seq(), -3);
  EXPECT_EQ(page.flags(), 0);
  EXPECT_EQ(page.table(), QStringLiteral("Tabulka \"x\""));
  EXPECT_EQ(page.columns(), columns);
  ASSERT_EQ(page.rowCount(), 2u);
  ASSERT_EQ(page.values().size(), size_t(2 * columns.size()));
  for (int row = 0; row < 2; ++row) {
    for (int c = 0; c < int(columns.size()); ++c) {
      // Values lie row after row in one flat list, so row r, column c is at r * columns + c.
      const lr::RawValue& v = page.values()[size_t(row * columns.size() + c)];
      SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(row).arg(c).toStdString());
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
          EXPECT_EQ(v.kind, lr::RawValue::Whole);
          EXPECT_EQ(v.whole, sqlite3_column_int64(st, c));
          break;
        case SQLITE_FLOAT: {
          EXPECT_EQ(v.kind, lr::RawValue::Real);
          const double d = sqlite3_column_double(st, c);
          // Bits are compared, not values: EXPECT_EQ would take -0.0 for 0.0, and the writer must
          // give back the exact double.
          EXPECT_EQ(std::memcmp(&v.real, &d, sizeof d), 0) << v.real << " for " << d;
          break;
        }
        case SQLITE_NULL:
          EXPECT_EQ(v.kind, lr::RawValue::Null);
          break;
        default: {
          EXPECT_EQ(v.kind, lr::RawValue::Text);
          const QByteArray text(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
          EXPECT_EQ(QByteArray(v.text, v.bytes), text);
          EXPECT_EQ(v.chars, lr::Utf8Chars(text.constData(), size_t(text.size())));
        }
      }
    }
  }
  sqlite3_finalize(st);
  // 3.0 keeps its point, so it reads back as a real and not a whole number.
  EXPECT_TRUE(message.contains(",3.0,")) << "a whole number kept as a number";
  EXPECT_TRUE(message.contains(",-0.0,")) << "the sign of zero";
  EXPECT_TRUE(message.contains(",0.1,")) << "the shortest form";
}

// A number that is not finite cannot be written as JSON: the row is refused, and the page
// stays as it was before it.
TEST_F(LinkPageWrite, ANumberThatIsNotFiniteIsRefusedByTheWriter) {
  // SQLite reads 1e999 as infinity, so rows 1 and 2 hold numbers that are not finite and only row
  // 3 can be written.
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(m_db, "SELECT 1, 1e999 UNION ALL SELECT 2, -1e999 UNION ALL SELECT 3, 4.5", -1, &st, nullptr),
      SQLITE_OK);
  lr::PageWriter writer(1, lr::PageFirst, QStringLiteral("Servisy"), {QStringLiteral("Id"), QStringLiteral("Cena")});
  int written = 0;
  while (sqlite3_step(st) == SQLITE_ROW) written += writer.addRow(st) ? 1 : 0;
  sqlite3_finalize(st);
  // Only row 3 is counted, and the fault of a refused row is still there after row 3 was added.
  EXPECT_EQ(written, 1);
  EXPECT_TRUE(writer.fault().contains(QStringLiteral("not finite")));
  const QByteArray message = writer.take();
  lr::Page page;
  QString fault;
  ASSERT_TRUE(page.parse(message, &fault)) << fault.toStdString() << "\n" << message.toStdString();
  EXPECT_EQ(page.rowCount(), 1u);
  // The refused rows left nothing behind: the page's one row is row 3.
  EXPECT_EQ(page.values()[0].whole, 3);
}

TEST_F(LinkPageWrite, APageThatWasNotCheckedIsNotWritten) {
  auto conn = db::DbConnection::open(m_path);
  lr::PageInserter inserter(*conn);
  const QByteArray message = goodPage();
  lr::Page page;
  // parse accepts nullptr where it gives no fault.
  ASSERT_TRUE(page.parse(message, nullptr));
  // The page was read but not checked, so insert throws and Zarizeni stays empty.
  EXPECT_THROW(inserter.insert(page), std::exception);
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Zarizeni")), QStringList{QStringLiteral("0")});
}

// Random damage to good pages (bytes changed, cut, doubled, lengths set large): the reader
// and the check never crash, and whatever they let through is written as data only. Longer
// runs: IZORV_FUZZ_SEED and IZORV_FUZZ_MESSAGES.
TEST_F(LinkPageWrite, DamagedPagesNeverCrashTheReaderNorBecomeSql) {
  // Three good pages of three tables, one with a text that looks like SQL and escapes of every
  // kind.
  const QByteArray seeds[] = {
      goodPage(),
      pageText(R"([[7,"x'); DROP TABLE Zarizeni; --"],[8,null],[9,"\u017elu\"t\\o\n\ud83d\ude00"]])", "Poznamky",
               R"(["Id","Poznamka"])"),
      pageText(R"([[50,7,"O","2026-01-05",12.5]])", "Servisy", R"(["Id","Id_z","Typ","Datum","Cena"])"),
  };
  // A fixed seed makes a failure repeat; IZORV_FUZZ_SEED picks another.
  const uint seed =
      qEnvironmentVariableIsSet("IZORV_FUZZ_SEED") ? qEnvironmentVariable("IZORV_FUZZ_SEED").toUInt() : 20260201;
  // std::max lets IZORV_FUZZ_MESSAGES raise the count above 3000 but never lower it; unset, it
  // reads as 0.
  const int messages = std::max(qEnvironmentVariableIntValue("IZORV_FUZZ_MESSAGES"), 3000);
  QRandomGenerator random(seed);
  const QByteArray schema = schemaText();
  auto conn = db::DbConnection::open(m_path);
  int accepted = 0;
  for (int i = 0; i < messages; ++i) {
    QByteArray m = seeds[random.bounded(int(std::size(seeds)))];
    // One to three changes to a message, as bounded leaves its upper end out.
    for (int k = int(random.bounded(1, 4)); k > 0; --k) {
      const int at = int(random.bounded(int(m.size())));
      // Five kinds of damage: a random byte, a cut, a run of 1 to 11 bytes doubled in place, 1 to
      // 4 bytes set to 0xff, or one bit flipped.
      switch (random.bounded(5)) {
        case 0:
          m[at] = char(random.bounded(256));
          break;
        case 1:
          m.truncate(at);
          break;
        case 2:
          m.insert(at, m.mid(at, int(random.bounded(1, 12))));
          break;
        case 3:
          // Done only where at least four bytes remain, so the memset of at most four bytes stays
          // inside the message.
          if (m.size() - at >= 4) std::memset(m.data() + at, 0xff, size_t(random.bounded(1, 5)));
          break;
        default:
          m[at] = char(m[at] ^ (1 << random.bounded(8)));
      }
      // A message cut to nothing stops here, as bounded(0) for the next position is not allowed.
      if (m.isEmpty()) break;
    }
    lr::Page page;
    // Only pages that both read and pass the check go on to the inserter.
    if (!page.parse(m, nullptr) || !lr::CheckPage(page).isEmpty()) continue;
    ++accepted;
    db::TransactionGuard tx(*conn);  // never committed: each page's rows go back
    try {
      // Each page gets a fresh inserter inside its own uncommitted transaction.
      lr::PageInserter(*conn).insert(page);
    } catch (const std::exception& e) {
      // A key or a constraint of the data file refused it: data, not SQL.
      qDebug() << "a damaged page refused by the data file:" << e.what();
    }
  }
  // Had any value run as SQL, a schema object would be gone or changed here.
  EXPECT_EQ(schemaText(), schema) << "a value became SQL";
  // More than ten pages must pass, or the run hardly reached the inserter.
  EXPECT_GT(accepted, 10) << "the damage left too few pages to write";
  std::printf("damaged pages: %d of %d passed the check\n", accepted, messages);
}

// Utf8Chars gives the number of characters, or -1 when the bytes are not UTF-8: a zero byte counts
// as one character, a four-byte letter as one, and a sequence cut at the end is refused like any
// other bad one.
TEST(LinkPage, TextsAreCountedInCharactersAndMustBeUtf8) {
  const struct {
    QByteArray utf8;
    qsizetype chars;
  } cases[] = {
      {"", 0},
      {"Monitor", 7},
      {"Žluťoučký kůň", 13},
      {"příliš dlouhý text s háčky a čárkami", 36},
      {"😀😀", 2},
      {QByteArray("a\0b", 3), 3},
      {"\xC0\x80", -1},
      {"\xE0\x80\x80", -1},
      {"\xF0\x80\x80\x80", -1},
      {"\xED\xBF\xBF", -1},
      {"\xF5\x80\x80\x80", -1},
      {"\x80", -1},
      {"abcdefgh\xC5", -1},
      {"abc\xE2\x82", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lr::Utf8Chars(c.utf8.constData(), size_t(c.utf8.size())), c.chars) << c.utf8.toHex().toStdString();
}

}  // namespace
