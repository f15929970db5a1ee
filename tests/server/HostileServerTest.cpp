// A server that sends the workstation bad pages in the middle of a full synchronisation:
// the link window refuses each (no JSON, cut, bytes after the end, unknown keys, bad values,
// lone surrogates, out of order, a reply nobody asked for, an end before the last table,
// random damage) and the workstation's file stays exactly as it was. The same server,
// sending its pages undamaged (or with their keys in another order), is followed faithfully.
#include "tests/server/LinkFixture.h"
#include "tests/server/StandInServer.h"

#include "app/core/LinkPage.h"
#include "app/core/LinkRows.h"
#include "platform/db/DbConnection.h"
#include "platform/net/LinkProtocol.h"

#include <sqlite3.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QWebSocket>
#include <functional>

namespace linktest {
namespace {

namespace lr = izorv::linkrows;

// Puts the request's seq into a page written with another.
void setSeq(QByteArray& m, qint64 seq) {
  const qsizetype end = m.indexOf(',');
  m.replace(0, end, "{\"seq\":" + QByteArray::number(seq));
}

// The same page with its keys in another order and spaces between them.
QByteArray reordered(const QByteArray& m) {
  const QJsonObject o = QJsonDocument::fromJson(m).object();
  const QJsonObject p = o.value(QStringLiteral("page")).toObject();
  QByteArray out = "{ \"page\" : { \"rows\" : " +
                   QJsonDocument(p.value(QStringLiteral("rows")).toArray()).toJson(QJsonDocument::Indented);
  out += ", \"columns\": " + QJsonDocument(p.value(QStringLiteral("columns")).toArray()).toJson();
  out += ", \"first\": " + QByteArray(p.value(QStringLiteral("first")).toBool() ? "true" : "false");
  out += ", \"table\": \"" + p.value(QStringLiteral("table")).toString().toUtf8() + "\" },\n";
  out += " \"ok\": true, \"seq\": " + QByteArray::number(o.value(QStringLiteral("seq")).toInteger()) + " }";
  return out;
}

// Answers the hello and the snapshot's requests on loopback, with the pages of a data file
// (two rows a page) and, at one page, whatever the case puts in its place.
class FakeServer {
 public:
  using Damage = std::function<void(QByteArray& message, const QList<QByteArray>& pages, int at)>;

  FakeServer(const QString& pem, const QString& key)
      : m_server(pem, key, [this](QWebSocket* s, const QString& t) { answer(s, t); }) {}
  quint16 port() const { return m_server.port(); }

  // The pages of every synchronised table of a data file, as the server writes them.
  void pagesFrom(const QString& file) {
    m_pages.clear();
    auto conn = db::DbConnection::open(file);
    for (const QString& table : lr::SyncTables()) {
      const QStringList columns = lr::FileColumns(*conn, table);
      QStringList quoted;
      for (const QString& c : columns) quoted << QLatin1Char('"') + c + QLatin1Char('"');
      sqlite3_stmt* st = conn->prepareOne(
          QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(quoted.join(QLatin1Char(',')), table));
      bool first = true, more = true;
      while (more) {
        lr::PageWriter writer(0, first ? lr::PageFirst : 0, table, columns);
        while (writer.rows() < 2 && (more = sqlite3_step(st) == SQLITE_ROW)) EXPECT_TRUE(writer.addRow(st));
        m_pages << writer.take();
        first = false;
      }
      sqlite3_finalize(st);
    }
  }
  const QList<QByteArray>& pages() const { return m_pages; }
  void damage(int at, Damage d) {
    m_at = at;
    m_damage = std::move(d);
  }

 private:
  void answer(QWebSocket* s, const QString& text) {
    const QJsonObject r = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString op = r.value(QStringLiteral("op")).toString();
    const qint64 seq = r.value(QStringLiteral("seq")).toInteger();
    QJsonObject reply{{QStringLiteral("seq"), seq}, {QStringLiteral("ok"), true}};
    if (op == net::op::Hello) {
      reply.insert(QStringLiteral("login"), r.value(QStringLiteral("login")));
      reply.insert(QStringLiteral("token"), QStringLiteral("t"));
    } else if (op == net::op::SnapshotBegin) {
      m_next = 0;
    } else if (op == net::op::SnapshotNext && m_next < m_pages.size()) {
      QByteArray m = m_pages[m_next];
      setSeq(m, seq);
      if (m_next == m_at && m_damage) m_damage(m, m_pages, m_next);
      ++m_next;
      if (!m.isEmpty()) {
        s->sendTextMessage(QString::fromUtf8(m));
        return;
      }
      reply.insert(QStringLiteral("done"), true);  // an empty damage: the end, early
    } else if (op == net::op::SnapshotNext) {
      reply.insert(QStringLiteral("done"), true);
    }
    s->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
  }

  StandInServer m_server;
  QList<QByteArray> m_pages;
  int m_next = 0;
  int m_at = -1;
  Damage m_damage;
};

class HostileServer : public LinkFixture {
 protected:
  // Every table of the workstation's file, row by row.
  QStringList everything(const QString& file) {
    RawFile w(file);
    QStringList out;
    for (const QString& table :
         w.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")))
      out << table << w.rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
    return out;
  }
  // The page where the devices begin.
  int devicesPage(const FakeServer& f) {
    for (int i = 0; i < f.pages().size(); ++i) {
      lr::Page p;
      if (p.parse(f.pages()[i], nullptr) && p.table() == QLatin1String("Zarizeni")) return i;
    }
    return -1;
  }
};

TEST_F(HostileServer, BadPagesInTheMiddleOfASynchronisationAreRefusedAndTheWorkstationStaysAsItWas) {
  RawFile c(central);
  c.exec(QStringLiteral("INSERT INTO C_Kat(Kateg,Nazev) VALUES ('K1','Kategorie')"));
  c.exec(
      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<7) "
                     "INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek,PC,DPorizeni) "
                     "SELECT i,'Přístroj '||i,0,'',i*1.5,'2020-01-15' FROM n"));
  FakeServer fake(path(QStringLiteral("server.pem")), path(QStringLiteral("server.key")));
  ASSERT_NE(fake.port(), 0);
  port = fake.port();
  fake.pagesFrom(central);
  const QString a = makeWorkstation(QStringLiteral("a"));
  useWorkstation(a, QStringLiteral("alice"));
  typePasswordWhenAsked();
  ASSERT_TRUE(link->Synchronizuj()) << "the undamaged pages are followed";
  RawFile wa(a);
  EXPECT_EQ(wa.rows(QStringLiteral("SELECT Id, Nazev, PC FROM Zarizeni ORDER BY Id")),
            c.rows(QStringLiteral("SELECT Id, Nazev, PC FROM Zarizeni ORDER BY Id")));
  EXPECT_EQ(wa.rows(QStringLiteral("SELECT * FROM C_Kat")), QStringList{QStringLiteral("K1|Kategorie")});

  // The central data changes; each bad page below must keep it from arriving.
  c.exec(QStringLiteral("UPDATE C_Kat SET Nazev='Jiná'"));
  c.exec(QStringLiteral("UPDATE Zarizeni SET Nazev=Nazev||' (nový)'"));
  fake.pagesFrom(central);
  const QStringList before = everything(a);
  const int devices = devicesPage(fake);
  ASSERT_GT(devices, 0);
  const struct {
    const char* what;
    FakeServer::Damage damage;
  } cases[] = {
      {"a message that is no JSON", [](QByteArray& m, auto&, int) { m = QByteArray("garbage"); }},
      {"a page for a request nobody made", [](QByteArray& m, auto&, int) { setSeq(m, 999999); }},
      {"a page cut in half", [](QByteArray& m, auto&, int) { m.truncate(m.size() / 2); }},
      {"a byte after the page", [](QByteArray& m, auto&, int) { m.append('x'); }},
      {"an unknown key", [](QByteArray& m, auto&, int) { m.replace("\"ok\":true", "\"ok\":true,\"sql\":\"x\""); }},
      {"the table twice",
       [](QByteArray& m, auto&, int) { m.replace("\"first\":true", "\"first\":true,\"table\":\"C_Kat\""); }},
      {"a value that is no JSON", [](QByteArray& m, auto&, int) { m.replace("\"rows\":[[", "\"rows\":[[+"); }},
      {"a row wider than the columns", [](QByteArray& m, auto&, int) { m.replace("\"rows\":[[", "\"rows\":[[1,"); }},
      {"a lone surrogate", [](QByteArray& m, auto&, int) { m.replace("\"rows\":[[1,\"", "\"rows\":[[1,\"\\ud800"); }},
      {"a number beyond 64 bits",
       [](QByteArray& m, auto&, int) { m.replace("\"rows\":[[1,", "\"rows\":[[99999999999999999999,"); }},
      {"a list where a value is due", [](QByteArray& m, auto&, int) { m.replace("\"rows\":[[1,", "\"rows\":[[[1],"); }},
      {"the first page of a table without its mark",
       [](QByteArray& m, auto&, int) { m.replace("\"first\":true", "\"first\":false"); }},
      {"a later table's page where the devices are due",
       [](QByteArray& m, const QList<QByteArray>& pages, int at) {
         const qint64 seq = QJsonDocument::fromJson(m).object().value(QStringLiteral("seq")).toInteger();
         m = pages[at + 4];
         setSeq(m, seq);
       }},
      {"the end before the last table", [](QByteArray& m, auto&, int) { m.clear(); }},
  };
  for (const auto& k : cases) {
    fake.damage(devices, k.damage);
    EXPECT_FALSE(link->Synchronizuj()) << k.what;
    EXPECT_EQ(everything(a), before) << k.what;
  }

  // Random damage to the devices' page: refused, or (a changed letter) written whole.
  QRandomGenerator random(20260201);
  int refused = 0;
  QStringList now = before;
  for (int i = 0; i < 40; ++i) {
    fake.damage(devices, [&random](QByteArray& m, auto&, int) {
      for (int k = int(random.bounded(1, 4)); k > 0; --k) {
        const int at = int(random.bounded(int(m.size())));
        m[at] = char(m[at] ^ (1 << random.bounded(8)));
      }
    });
    if (link->Synchronizuj()) {
      now = everything(a);
      continue;
    }
    ++refused;
    EXPECT_EQ(everything(a), now) << "damage " << i;
  }
  EXPECT_GT(refused, 10);

  // Keys in another order, spaces and line breaks: the page is followed as it is.
  c.exec(QStringLiteral("UPDATE Zarizeni SET Nazev='Jinak ' || Id"));
  fake.pagesFrom(central);
  fake.damage(devices, [](QByteArray& m, auto&, int) { m = reordered(m); });
  ASSERT_TRUE(link->Synchronizuj()) << "a page whose keys come in another order";
  EXPECT_EQ(wa.value(QStringLiteral("SELECT Nazev FROM Zarizeni WHERE Id=3")), QStringLiteral("Jinak 3"));

  // Undamaged again, the changes arrive.
  c.exec(QStringLiteral("UPDATE Zarizeni SET Nazev='Přístroj ' || Id || ' (nový)'"));
  fake.pagesFrom(central);
  fake.damage(-1, {});
  ASSERT_TRUE(link->Synchronizuj());
  EXPECT_EQ(wa.rows(QStringLiteral("SELECT Nazev FROM C_Kat")), QStringList{QStringLiteral("Jiná")});
  EXPECT_EQ(wa.value(QStringLiteral("SELECT Nazev FROM Zarizeni WHERE Id=3")), QStringLiteral("Přístroj 3 (nový)"));
}

}  // namespace
}  // namespace linktest
