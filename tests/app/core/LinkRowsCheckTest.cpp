// The row blocks that come from the other end of the server link: what the check refuses
// before any of it reaches SQL, and that a checked block is written as data only.
#include "tests/app/core/DataFileFixture.h"

#include "app/core/LinkRows.h"
#include "platform/db/DbConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

namespace lr = izorv::linkrows;

// Builds a link block as a JSON object with the keys table, columns and rows, the rows kept in the
// given order; for example block("Zarizeni", kColumns, {goodRow()}) gives one row of six cells.
QJsonObject block(const QString& table, const QStringList& columns, const QList<QJsonArray>& rows) {
  QJsonArray list;
  for (const QJsonArray& r : rows) list.append(r);
  return QJsonObject{{QStringLiteral("table"), table},
                     {QStringLiteral("columns"), QJsonArray::fromStringList(columns)},
                     {QStringLiteral("rows"), list}};
}

// Parses raw JSON into an object so cases can build blocks that block() cannot shape, such as a
// number as the table or a string as the columns; text that is not a JSON object yields an empty
// object.
QJsonObject fromJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// One good row of a device, to which each case does one thing wrong.
const QStringList kColumns = {QStringLiteral("Id"),        QStringLiteral("Nazev"),   QStringLiteral("Sekce"),
                              QStringLiteral("DPorizeni"), QStringLiteral("Premist"), QStringLiteral("PC")};
// The cells follow kColumns in order: Id 7, Nazev "Monitor", Sekce 0, DPorizeni as an ISO day,
// Premist 3 and PC 1250.5, so a change to one cell leaves exactly one fault in the row.
QJsonArray goodRow() { return QJsonArray{7, QStringLiteral("Monitor"), 0, QStringLiteral("2026-01-05"), 3, 1250.5}; }
// Copies the good row and replaces cell i, so withCell(1, 12) puts a number where Nazev's text is
// due.
QJsonArray withCell(int i, const QJsonValue& v) {
  QJsonArray row = goodRow();
  row[i] = v;
  return row;
}

// One expected refusal: what is printed when the case fails, the block to check, the table passed
// as due, and a part of the fault text.
struct Refusal {
  const char* what;
  QJsonObject block;
  const char* expectedTable;  // nullptr: any table
  // Matched as a substring, so a case fixes the reason and the column named in it but not the
  // whole message.
  const char* faultContains;
};

TEST(LinkRowsCheck, AGoodBlockPassesAndEachFaultIsRefusedWithItsReason) {
  // An empty string from CheckBlock is the pass; any other text is the fault.
  ASSERT_EQ(lr::CheckBlock(block(QStringLiteral("Zarizeni"), kColumns, {goodRow()})), QString());
  ASSERT_EQ(lr::CheckBlock(block(QStringLiteral("Zarizeni"), kColumns, {withCell(1, QJsonValue::Null)})), QString())
      << "Null in a column that allows it";
  // A block with no rows passes when its table is the one due.
  ASSERT_EQ(lr::CheckBlock(block(QStringLiteral("Zarizeni"), kColumns, {}), QStringLiteral("Zarizeni")), QString());

  // 61 characters, which the "text over the width" case expects to exceed Nazev.
  const QString sixtyOne(61, QLatin1Char('x'));
  // Each case breaks one rule. The range cases sit one past a limit: 2147483648 is 2^31, one above
  // the largest 32-bit integer, and 32768 is one above the largest 16-bit one.
  const Refusal cases[] = {
      {"unknown table", block(QStringLiteral("Zarizeni2"), kColumns, {goodRow()}), nullptr, "does not travel"},
      {"table that exists but does not travel", block(QStringLiteral("S_Lock"), {QStringLiteral("Id")}, {}), nullptr,
       "does not travel"},
      {"SQL as a table name", block(QStringLiteral("Zarizeni; DROP TABLE Zarizeni"), kColumns, {}), nullptr,
       "does not travel"},
      {"another table than the one due", block(QStringLiteral("Servisy"), {QStringLiteral("Id")}, {}), "Zarizeni",
       "was due"},
      {"block without its table", fromJson(R"({"columns":["Id"],"rows":[]})"), nullptr, "without its table"},
      {"table that is no text", fromJson(R"({"table":5,"columns":["Id"],"rows":[]})"), nullptr, "without its table"},
      {"columns that are no list", fromJson(R"({"table":"Zarizeni","columns":"Id","rows":[]})"), nullptr,
       "without columns or rows"},
      {"rows missing", fromJson(R"({"table":"Zarizeni","columns":["Id"]})"), nullptr, "without columns or rows"},
      {"unknown column", block(QStringLiteral("Zarizeni"), {QStringLiteral("Id"), QStringLiteral("Heslo")}, {}),
       nullptr, "unknown column"},
      {"column that is SQL", block(QStringLiteral("Zarizeni"), {QStringLiteral("Id\"=1 OR \"Id")}, {}), nullptr,
       "unknown column"},
      {"column that is no text", fromJson(R"({"table":"Zarizeni","columns":[1],"rows":[]})"), nullptr,
       "unknown column"},
      {"column twice", block(QStringLiteral("Zarizeni"), {QStringLiteral("Id"), QStringLiteral("ID")}, {}), nullptr,
       "named twice"},
      {"text over the width", block(QStringLiteral("Zarizeni"), kColumns, {withCell(1, sixtyOne)}), nullptr,
       "Nazev: text longer than the column"},
      {"number where a text is due", block(QStringLiteral("Zarizeni"), kColumns, {withCell(1, 12)}), nullptr,
       "Nazev: not a text"},
      {"text where a number is due", block(QStringLiteral("Zarizeni"), kColumns, {withCell(0, QStringLiteral("7"))}),
       nullptr, "Id: not a number"},
      {"text where an amount is due", block(QStringLiteral("Zarizeni"), kColumns, {withCell(5, QStringLiteral("1,5"))}),
       nullptr, "PC: not a number"},
      {"Null in NOT NULL", block(QStringLiteral("Zarizeni"), kColumns, {withCell(2, QJsonValue::Null)}), nullptr,
       "Sekce: null in a required column"},
      {"no such day", block(QStringLiteral("Zarizeni"), kColumns, {withCell(3, QStringLiteral("2026-02-30"))}), nullptr,
       "DPorizeni: not a date"},
      {"a Czech date", block(QStringLiteral("Zarizeni"), kColumns, {withCell(3, QStringLiteral("5.1.2026"))}), nullptr,
       "DPorizeni: not a date"},
      {"a date as a number", block(QStringLiteral("Zarizeni"), kColumns, {withCell(3, 46000)}), nullptr,
       "DPorizeni: not a date"},
      {"integer over 32 bits", block(QStringLiteral("Zarizeni"), kColumns, {withCell(0, 2147483648.0)}), nullptr,
       "Id: number out of range"},
      {"short integer over 16 bits", block(QStringLiteral("Zarizeni"), kColumns, {withCell(4, 32768)}), nullptr,
       "Premist: number out of range"},
      {"fraction in an integer", block(QStringLiteral("Zarizeni"), kColumns, {withCell(0, 7.5)}), nullptr,
       "Id: number out of range"},
      {"row shorter than the columns",
       block(QStringLiteral("Zarizeni"), kColumns, {QJsonArray{7, QStringLiteral("x")}}), nullptr,
       "with 2 values for 6 columns"},
      {"row longer than the columns",
       block(QStringLiteral("Zarizeni"), {QStringLiteral("Id"), QStringLiteral("Sekce")},
             {QJsonArray{7, 0, QStringLiteral("x")}}),
       nullptr, "with 3 values for 2 columns"},
      {"row that is no list", fromJson(R"({"table":"Zarizeni","columns":["Id","Sekce"],"rows":[{"Id":7}]})"), nullptr,
       "no list"},
      {"a required column left out",
       block(QStringLiteral("Servisy"), {QStringLiteral("Id_z"), QStringLiteral("Typ")},
             {QJsonArray{7, QStringLiteral("S")}}),
       nullptr, "the required column Servisy.Id is missing"},
  };
  for (const Refusal& c : cases) {
    // A null expectedTable becomes a null QString, which the cases use to mean no particular table
    // is due.
    const QString fault = lr::CheckBlock(c.block, c.expectedTable ? QString::fromLatin1(c.expectedTable) : QString());
    EXPECT_FALSE(fault.isEmpty()) << c.what;
    // Prints the actual fault so a changed message shows what CheckBlock now says.
    EXPECT_TRUE(fault.contains(QString::fromLatin1(c.faultContains))) << c.what << ": " << fault.toStdString();
  }
}

// Runs on the fixture's copy of the data file, whose m_path, exec and rows are used below.
class LinkRowsWrite : public testdata::DataFileCopy {};

TEST_F(LinkRowsWrite, ATextThatLooksLikeSqlIsStoredAsDataAndComesBackTheSame) {
  // Both strings close a quote and append a statement, so they would change the database if
  // spliced into SQL instead of bound.
  const QString hostile = QStringLiteral("x'); DROP TABLE Zarizeni; --");
  const QString hostileName = QStringLiteral("\"; DELETE FROM Servisy; --");
  QJsonObject device = block(QStringLiteral("Zarizeni"), kColumns, {goodRow()});
  // Replaces the rows with one row whose Nazev carries the hostile name.
  device.insert(QStringLiteral("rows"), QJsonArray{QJsonValue(withCell(1, hostileName))});
  const QJsonObject note =
      block(QStringLiteral("Poznamky"), {QStringLiteral("Id"), QStringLiteral("Poznamka")}, {QJsonArray{7, hostile}});
  ASSERT_EQ(lr::CheckBlock(device), QString());
  ASSERT_EQ(lr::CheckBlock(note), QString());
  // Seeds one Servisy row so that the count at the end shows whether the DELETE hidden in
  // hostileName ran.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Servisy(Id,Id_z,Typ) VALUES (1,7,'S')")), SQLITE_OK);
  {
    // This connection lives only inside the braces; the checks after them read through the
    // fixture.
    auto conn = db::DbConnection::open(m_path);
    lr::InsertBlock(*conn, device);
    lr::InsertBlock(*conn, note);
    // The filter value 7 is bound to the placeholder, not written into the text.
    const QJsonObject back =
        lr::ReadBlock(*conn, QStringLiteral("Poznamky"), QStringLiteral("Id = ?"), {vb::Variant(7)});
    // RowObject turns row 0 of the block read back into an object keyed by column name.
    EXPECT_EQ(lr::RowObject(back, 0).value(QStringLiteral("Poznamka")).toString(), hostile);
  }
  EXPECT_EQ(rows(QStringLiteral("SELECT Poznamka FROM Poznamky WHERE Id=7")), QStringList{hostile});
  EXPECT_EQ(rows(QStringLiteral("SELECT Nazev FROM Zarizeni WHERE Id=7")), QStringList{hostileName});
  // One row still in Servisy means the DELETE in the stored name was never executed.
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Servisy")), QStringList{QStringLiteral("1")});
}

}  // namespace
