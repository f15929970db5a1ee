// The pages of a snapshot as a workstation receives them: a page written from the server's
// statement comes back into the data file value for value; a page that is cut, oversized,
// mistagged, followed by stray bytes or holding values that do not fit its columns is
// refused before any of it reaches SQL; and random damage to a good page never crashes the
// reader nor turns a value into SQL.
#include "tests/app/core/DataFileFixture.h"

#include "app/core/LinkPage.h"
#include "app/core/LinkRows.h"
#include "platform/db/DbConnection.h"
#include "platform/db/TransactionGuard.h"
#include "platform/net/LinkProtocol.h"

#include <QRandomGenerator>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

namespace lr = izorv::linkrows;

// A page put together byte by byte, so that each case can do one thing wrong.
class Bytes {
 public:
  explicit Bytes(qint64 seq = 7) { net::writeBinaryHead(m_b, seq); }
  Bytes& u8(uint8_t v) { return raw(&v, 1); }
  Bytes& u16(uint16_t v) {
    const char b[2] = {char(v & 0xff), char(v >> 8)};
    return raw(b, 2);
  }
  Bytes& u32(uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xff);
    return raw(b, 4);
  }
  Bytes& u64(uint64_t v) {
    char b[8];
    for (int i = 0; i < 8; ++i) b[i] = char((v >> (8 * i)) & 0xff);
    return raw(b, 8);
  }
  Bytes& name(const QByteArray& utf8) { return u16(uint16_t(utf8.size())).raw(utf8.constData(), utf8.size()); }
  Bytes& head(const char* table, const QList<QByteArray>& columns, uint32_t rows, uint8_t flags = lr::PageFirst) {
    u8(flags).name(table).u16(uint16_t(columns.size()));
    for (const QByteArray& c : columns) name(c);
    return u32(rows);
  }
  Bytes& null() { return u8(0); }
  Bytes& whole(int64_t v) { return u8(1).u64(uint64_t(v)); }
  Bytes& real(double d) {
    uint64_t u = 0;
    std::memcpy(&u, &d, 8);
    return u8(2).u64(u);
  }
  Bytes& text(const QByteArray& utf8) { return u8(3).u32(uint32_t(utf8.size())).raw(utf8.constData(), utf8.size()); }
  Bytes& raw(const void* p, qsizetype n) {
    m_b.append(static_cast<const char*>(p), n);
    return *this;
  }
  QByteArray bytes() const { return m_b; }

 private:
  QByteArray m_b;
};

const QList<QByteArray> kColumns = {"Id", "Nazev", "Sekce", "DPorizeni", "Premist", "PC"};

// One good device row after the head; each case changes one value.
Bytes goodRow(Bytes b) { return b.whole(7).text("Monitor").whole(0).text("2026-01-05").whole(3).real(1250.5); }
QByteArray goodPage() { return goodRow(Bytes().head("Zarizeni", kColumns, 1)).bytes(); }

// The fault the reader and the check give a message; empty when it may be written.
QString faultOf(const QByteArray& message, const QString& expected = QStringLiteral("Zarizeni")) {
  lr::Page page;
  QString fault;
  if (!page.parse(message, &fault)) return fault.isEmpty() ? QStringLiteral("?") : fault;
  return lr::CheckPage(page, expected);
}

TEST(LinkPage, ACutPageIsRefusedWhereverItEnds) {
  const QByteArray good = goodPage();
  ASSERT_EQ(faultOf(good), QString());
  for (qsizetype n = 0; n < good.size(); ++n)
    EXPECT_FALSE(faultOf(good.left(n)).isEmpty()) << "cut after " << n << " of " << good.size() << " bytes";
}

TEST(LinkPage, MalformedPagesAreRefusedWithTheirReason) {
  const QByteArray overlong("\xC0\xAF", 2), surrogate("\xED\xA0\x80", 3), cutSequence("Monit\xC5", 6),
      aboveUnicode("\xF4\x90\x80\x80", 4);
  struct Case {
    const char* what;
    QByteArray message;
    const char* faultContains;
  } cases[] = {
      {"another magic", QByteArray("IZP2") + goodPage().mid(4), "without the page's head"},
      {"unknown flags", goodRow(Bytes().head("Zarizeni", kColumns, 1, 0x80)).bytes(), "unknown flags"},
      {"a table name longer than the message", Bytes().u8(1).u16(0xffff).raw("Zarizeni", 8).bytes(), "table name"},
      {"a column name longer than the message", Bytes().u8(1).name("Zarizeni").u16(1).u16(900).raw("Id", 2).bytes(),
       "column name"},
      {"a table name that is no UTF-8", Bytes().head("Zari\xFFzeni", kColumns, 0).bytes(), "table name"},
      {"a column name that is no UTF-8", Bytes().head("Zarizeni", {"Id", "Naz\xC0\xAF"}, 0).bytes(), "column name"},
      {"more rows than the message could hold", goodRow(Bytes().head("Zarizeni", kColumns, 0xffffffffu)).bytes(),
       "more rows than bytes"},
      {"a row fewer than counted", goodRow(Bytes().head("Zarizeni", kColumns, 2)).bytes(), "is cut"},
      {"a text longer than the message",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).u8(3).u32(0xfffffff0u).raw("Monitor", 7).bytes(), "is cut"},
      {"an unknown tag", Bytes().head("Zarizeni", kColumns, 1).whole(7).u8(9).raw("Monitor", 7).bytes(),
       "unknown value"},
      {"a byte after the last row", goodPage() + QByteArray(1, '\0'), "bytes after the last row"},
      {"a whole row too many", goodPage() + goodRow(Bytes()).bytes().mid(net::LinkBinaryHeadBytes),
       "bytes after the last row"},
      {"a table that does not travel", goodRow(Bytes().head("S_Lock", kColumns, 1)).bytes(), "does not travel"},
      {"SQL for a table", goodRow(Bytes().head("Zarizeni; DROP TABLE Zarizeni", kColumns, 1)).bytes(),
       "does not travel"},
      {"another table than the one due", Bytes().head("Servisy", {"Id", "Id_z"}, 0).bytes(), "was due"},
      {"an unknown column", Bytes().head("Zarizeni", {"Id", "Sekce", "Heslo"}, 0).bytes(), "unknown column"},
      {"SQL for a column", Bytes().head("Zarizeni", {"Id", "Sekce", "Id\"=1 OR \"Id"}, 0).bytes(), "unknown column"},
      {"a column named twice", Bytes().head("Zarizeni", {"Id", "Sekce", "ID"}, 0).bytes(), "named twice"},
      {"a required column left out", Bytes().head("Zarizeni", {"Id", "Nazev"}, 0).bytes(), "Zarizeni.Sekce is missing"},
      {"a number where a text is due",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).whole(12).whole(0).null().null().null().bytes(),
       "Nazev: not a text"},
      {"a text where a number is due",
       Bytes().head("Zarizeni", kColumns, 1).text("7").null().whole(0).null().null().null().bytes(),
       "Id: not a number"},
      {"a whole number over 32 bits",
       Bytes().head("Zarizeni", kColumns, 1).whole(2147483648LL).null().whole(0).null().null().null().bytes(),
       "Id: number out of range"},
      {"a short number over 16 bits",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).null().whole(0).null().whole(32768).null().bytes(),
       "Premist: number out of range"},
      {"a fraction in a whole number",
       Bytes().head("Zarizeni", kColumns, 1).real(7.5).null().whole(0).null().null().null().bytes(),
       "Id: number out of range"},
      {"an amount that is no number",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).null().whole(0).null().null().real(qQNaN()).bytes(),
       "PC: not a number"},
      {"an amount beyond the currency's range",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).null().whole(0).null().null().real(1e300).bytes(),
       "PC: number out of range"},
      {"Null in a required column",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).null().null().null().null().null().bytes(),
       "Sekce: null in a required column"},
      {"no such day",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).null().whole(0).text("2026-02-30").null().null().bytes(),
       "DPorizeni: not a date"},
      {"a date as a number",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).null().whole(0).whole(46000).null().null().bytes(),
       "DPorizeni: not a date"},
      {"a date before the year 100",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).null().whole(0).text("0099-12-31").null().null().bytes(),
       "DPorizeni: not a date"},
      {"61 characters in a column of 60",
       Bytes()
           .head("Zarizeni", kColumns, 1)
           .whole(7)
           .text(QString(61, QChar(0x17E)).toUtf8())
           .whole(0)
           .null()
           .null()
           .null()
           .bytes(),
       "Nazev: text longer than the column"},
      {"an overlong form",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).text(overlong).whole(0).null().null().null().bytes(),
       "Nazev: text that is no UTF-8"},
      {"a surrogate",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).text(surrogate).whole(0).null().null().null().bytes(),
       "Nazev: text that is no UTF-8"},
      {"a cut sequence",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).text(cutSequence).whole(0).null().null().null().bytes(),
       "Nazev: text that is no UTF-8"},
      {"a code point above Unicode",
       Bytes().head("Zarizeni", kColumns, 1).whole(7).text(aboveUnicode).whole(0).null().null().null().bytes(),
       "Nazev: text that is no UTF-8"},
  };
  for (const Case& c : cases) {
    const QString fault = faultOf(c.message);
    EXPECT_TRUE(fault.contains(QString::fromLatin1(c.faultContains))) << c.what << ": '" << fault.toStdString() << "'";
  }
  // The width is counted in characters: sixty two-byte letters fit a column of sixty.
  EXPECT_EQ(faultOf(Bytes()
                        .head("Zarizeni", kColumns, 1)
                        .whole(7)
                        .text(QString(60, QChar(0x17E)).toUtf8())
                        .whole(0)
                        .null()
                        .null()
                        .null()
                        .bytes()),
            QString());
}

class LinkPageWrite : public testdata::DataFileCopy {
 protected:
  // The page of a table's rows as the server writes it.
  QByteArray pageOf(const QString& table, const QStringList& columns, const char* select) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(m_db, select, -1, &st, nullptr), SQLITE_OK);
    lr::PageWriter writer(42, lr::PageFirst, table, columns);
    while (sqlite3_step(st) == SQLITE_ROW) writer.addRow(st);
    sqlite3_finalize(st);
    return writer.take();
  }
  QByteArray schemaText() {
    return rows(QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name")).join(QLatin1Char('\n')).toUtf8();
  }
};

TEST_F(LinkPageWrite, APageComesBackIntoTheDataFileValueForValue) {
  const QString hostile = QStringLiteral("x'); DROP TABLE Zarizeni; --");
  const QString quotedHostile = QString(hostile).replace(QLatin1Char('\''), QStringLiteral("''"));
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,DPorizeni,Premist,PC,Zamek) VALUES "
                                "(7,'%1',0,'2026-01-05',3,1250.5,''),"
                                "(8,'Žluťoučký kůň 😀',2,'2025-12-31 08:30:00',NULL,NULL,NULL),"
                                "(9,NULL,0,NULL,-3,0.1,'alice')")
                     .arg(quotedHostile)),
            SQLITE_OK);
  const QString longNote(20000, QLatin1Char('p'));
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Poznamky(Id,Poznamka) VALUES (7,'%1')").arg(longNote)), SQLITE_OK);
  const QString devices = QStringLiteral(
      "SELECT Id,typeof(Id),Nazev,Sekce,DPorizeni,Premist,PC,typeof(PC),Zamek "
      "FROM Zarizeni ORDER BY Id");
  const QStringList before = rows(devices);
  const QStringList notes = rows(QStringLiteral("SELECT Id, Poznamka FROM Poznamky"));
  const QStringList columns = {QStringLiteral("Id"),        QStringLiteral("Nazev"),   QStringLiteral("Sekce"),
                               QStringLiteral("DPorizeni"), QStringLiteral("Premist"), QStringLiteral("PC"),
                               QStringLiteral("Zamek")};
  const QByteArray device = pageOf(QStringLiteral("Zarizeni"), columns,
                                   "SELECT Id,Nazev,Sekce,DPorizeni,Premist,PC,Zamek FROM Zarizeni ORDER BY rowid");
  const QByteArray note = pageOf(QStringLiteral("Poznamky"), {QStringLiteral("Id"), QStringLiteral("Poznamka")},
                                 "SELECT Id, Poznamka FROM Poznamky");
  ASSERT_EQ(exec(QStringLiteral("DELETE FROM Zarizeni")), SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("DELETE FROM Poznamky")), SQLITE_OK);
  {
    auto conn = db::DbConnection::open(m_path);
    lr::PageInserter inserter(*conn);
    for (const QByteArray* message : {&device, &note}) {
      lr::Page page;
      QString fault;
      ASSERT_TRUE(page.parse(*message, &fault)) << fault.toStdString();
      EXPECT_EQ(page.seq(), 42);
      ASSERT_EQ(lr::CheckPage(page), QString());
      inserter.insert(page);
    }
  }
  EXPECT_EQ(rows(devices), before);
  EXPECT_EQ(rows(QStringLiteral("SELECT Id, Poznamka FROM Poznamky")), notes);
}

TEST_F(LinkPageWrite, APageThatWasNotCheckedIsNotWritten) {
  auto conn = db::DbConnection::open(m_path);
  lr::PageInserter inserter(*conn);
  const QByteArray message = goodPage();
  lr::Page page;
  ASSERT_TRUE(page.parse(message, nullptr));
  EXPECT_THROW(inserter.insert(page), std::exception);
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Zarizeni")), QStringList{QStringLiteral("0")});
}

// Random damage to good pages (bytes changed, cut, doubled, lengths set large): the reader
// and the check never crash, and whatever they let through is written as data only. Longer
// runs: IZORV_FUZZ_SEED and IZORV_FUZZ_MESSAGES.
TEST_F(LinkPageWrite, DamagedPagesNeverCrashTheReaderNorBecomeSql) {
  const QByteArray seeds[] = {
      goodPage(),
      Bytes()
          .head("Poznamky", {"Id", "Poznamka"}, 2)
          .whole(7)
          .text("x'); DROP TABLE Zarizeni; --")
          .whole(8)
          .null()
          .bytes(),
      Bytes()
          .head("Servisy", {"Id", "Id_z", "Typ", "Datum", "Cena"}, 1)
          .whole(50)
          .whole(7)
          .text("O")
          .text("2026-01-05")
          .real(12.5)
          .bytes(),
  };
  const uint seed =
      qEnvironmentVariableIsSet("IZORV_FUZZ_SEED") ? qEnvironmentVariable("IZORV_FUZZ_SEED").toUInt() : 20260201;
  const int messages = std::max(qEnvironmentVariableIntValue("IZORV_FUZZ_MESSAGES"), 3000);
  QRandomGenerator random(seed);
  const QByteArray schema = schemaText();
  auto conn = db::DbConnection::open(m_path);
  int accepted = 0;
  for (int i = 0; i < messages; ++i) {
    QByteArray m = seeds[random.bounded(int(std::size(seeds)))];
    for (int k = int(random.bounded(1, 4)); k > 0; --k) {
      const int at = int(random.bounded(int(m.size())));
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
          if (m.size() - at >= 4) std::memset(m.data() + at, 0xff, size_t(random.bounded(1, 5)));
          break;
        default:
          m[at] = char(m[at] ^ (1 << random.bounded(8)));
      }
      if (m.isEmpty()) break;
    }
    lr::Page page;
    if (!page.parse(m, nullptr) || !lr::CheckPage(page).isEmpty()) continue;
    ++accepted;
    db::TransactionGuard tx(*conn);  // never committed: each page's rows go back
    try {
      lr::PageInserter(*conn).insert(page);
    } catch (const std::exception&) {
      // A key or a constraint of the data file refused it: data, not SQL.
    }
  }
  EXPECT_EQ(schemaText(), schema) << "a value became SQL";
  EXPECT_GT(accepted, 10) << "the damage left too few pages to write";
  std::printf("damaged pages: %d of %d passed the check\n", accepted, messages);
}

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
