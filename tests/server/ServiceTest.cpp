// The central server's operations on a data file, without the network.
#include "tests/server/LinkFixture.h"

#include "app/core/LinkPage.h"
#include "app/core/LinkRows.h"
#include "platform/db/DbGateway.h"
#include "platform/net/LinkProtocol.h"
#include "server/LinkService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <limits>

namespace linktest {
namespace {

class Service : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    file = m_dir.filePath(QStringLiteral("iZorv.mdb"));
    ASSERT_TRUE(QFile::copy(suppliedDataFile(), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    RawFile raw(file);
    raw.exec(QStringLiteral(
        "INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (7,'Defibrilátor',0,''),(8,'Monitor',0,'bob')"));
    raw.exec(QStringLiteral("INSERT INTO Servisy(Id,Id_z,Typ) VALUES (50,7,'O')"));
    conn = db::DbGateway::Connections().Add(file);
    service = std::make_unique<izorv::server::LinkService>(conn);
    session.login = QStringLiteral("alice");
  }
  void TearDown() override {
    service.reset();
    conn.reset();
    db::DbGateway::Connections().clear();
  }
  QJsonObject call(const QJsonObject& request) { return service->handle(session, request); }

  QTemporaryDir m_dir;
  QString file;
  std::shared_ptr<db::DbConnection> conn;
  std::unique_ptr<izorv::server::LinkService> service;
  izorv::server::LinkSession session;
};

TEST_F(Service, ACardIsCheckedOutOnceAndOnlyByTheFirst) {
  const QJsonObject first = call({{"op", "checkout"}, {"kind", "card"}, {"id", 7}});
  ASSERT_EQ(first.value("result").toString(), QStringLiteral("ok")) << QJsonDocument(first).toJson().toStdString();
  EXPECT_EQ(izorv::linkrows::RowObject(first.value("row").toObject(), 0).value("Zamek").toString(),
            QStringLiteral("alice"));
  EXPECT_EQ(first.value("deps").toArray().size(), izorv::linkrows::CardTables().size());
  session.login = QStringLiteral("bob");
  const QJsonObject second = call({{"op", "checkout"}, {"kind", "card"}, {"id", 7}});
  EXPECT_EQ(second.value("result").toString(), QStringLiteral("held"));
  EXPECT_EQ(second.value("holder").toString(), QStringLiteral("alice"));
  EXPECT_EQ(call({{"op", "checkout"}, {"kind", "card"}, {"id", 99}}).value("result").toString(),
            QStringLiteral("missing"));
}

}  // namespace
}  // namespace linktest

namespace linktest {
namespace {
// A snapshot read to its end in pages, each a checked page of the table due, does not keep
// a card from being checked out afterwards.
TEST_F(Service, ASnapshotIsReadInPagesAndACheckOutFollows) {
  service->setChunkRows(1);
  EXPECT_TRUE(call({{"op", "snapshot_begin"}}).value("ok").toBool());
  const QStringList& tables = izorv::linkrows::SyncTables();
  int next = 0, devices = 0;
  bool done = false;
  for (int i = 0; i < 200 && !done; ++i) {
    QByteArray bytes;
    const QJsonObject reply = service->handle(session, {{"op", "snapshot_next"}, {"seq", 40 + i}}, &bytes);
    ASSERT_TRUE(reply.value("ok").toBool()) << QJsonDocument(reply).toJson().toStdString();
    if (bytes.isEmpty()) {
      done = reply.value("done").toBool();
      continue;
    }
    izorv::linkrows::Page page;
    QString fault;
    ASSERT_TRUE(page.parse(bytes, &fault)) << fault.toStdString();
    EXPECT_EQ(page.seq(), 40 + i);
    if (page.flags() & izorv::linkrows::PageFirst) ++next;
    ASSERT_EQ(izorv::linkrows::CheckPage(page, tables.value(next - 1)), QString());
    EXPECT_LE(page.rowCount(), 1u);
    if (page.table() == QLatin1String("Zarizeni")) devices += int(page.rowCount());
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(next, tables.size());
  EXPECT_EQ(devices, 2);
  call({{"op", "snapshot_end"}});
  const QJsonObject first = call({{"op", "checkout"}, {"kind", "card"}, {"id", 7}});
  EXPECT_EQ(first.value("result").toString(), QStringLiteral("ok")) << QJsonDocument(first).toJson().toStdString();
}
}  // namespace
}  // namespace linktest

namespace linktest {
namespace {

// Long notes end a page before its row count does: no page comes near the largest message,
// though the notes together are larger than it.
TEST_F(Service, LongNotesTravelInPagesBelowTheMessageLimit) {
  RawFile raw(file);
  raw.exec(
      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20) "
                     "INSERT INTO Poznamky(Id,Poznamka) SELECT i, printf('%.*c', 1000000, 'p') FROM n"));
  ASSERT_TRUE(call({{"op", "snapshot_begin"}}).value("ok").toBool());
  int notePages = 0, notes = 0;
  for (int i = 0; i < 400; ++i) {
    QByteArray bytes;
    const QJsonObject reply = service->handle(session, {{"op", "snapshot_next"}, {"seq", i}}, &bytes);
    ASSERT_TRUE(reply.value("ok").toBool());
    if (bytes.isEmpty()) break;
    EXPECT_LT(bytes.size(), net::LinkMaxMessageBytes / 2);
    izorv::linkrows::Page page;
    ASSERT_TRUE(page.parse(bytes, nullptr));
    ASSERT_EQ(izorv::linkrows::CheckPage(page), QString());
    if (page.table() == QLatin1String("Poznamky")) ++notePages, notes += int(page.rowCount());
  }
  EXPECT_EQ(notes, 20);
  EXPECT_GE(notePages, 4);
}

}  // namespace
}  // namespace linktest

namespace linktest {
namespace {

// The request keys of the workstations: a key answers only the request it was first sent
// with; the same request under it gets its first reply, any other request is refused.
class ServiceKeys : public Service {
 protected:
  void SetUp() override {
    Service::SetUp();
    RawFile raw(file);
    raw.exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (9,'Pumpa',0,'')"));
    raw.exec(QStringLiteral("INSERT INTO Revize(Id,Id_Z,Zamek,Stav) VALUES (5,7,'','')"));
    raw.exec(QStringLiteral("UPDATE S_Id SET Hodnota=41 WHERE Kod='IdRevize'"));
  }
  QJsonObject checkIn(qint64 id, const QString& key, const QJsonObject& out) {
    return call(
        {{"op", "checkin_card"}, {"id", id}, {"key", key}, {"row", out.value("row")}, {"deps", out.value("deps")}});
  }
  QString cell(const QString& sql) { return RawFile(file).value(sql); }
};

TEST_F(ServiceKeys, AKeyIsAnsweredOnlyForTheRequestItWasFirstSentWith) {
  const QJsonObject card7 = call({{"op", "checkout"}, {"kind", "card"}, {"id", 7}});
  ASSERT_EQ(card7.value("result").toString(), QStringLiteral("ok"));
  ASSERT_EQ(checkIn(7, QStringLiteral("k"), card7).value("result").toString(), QStringLiteral("ok"));
  const QJsonObject card9 = call({{"op", "checkout"}, {"kind", "card"}, {"id", 9}});
  const QJsonObject report5 = call({{"op", "checkout"}, {"kind", "report"}, {"id", 5}});
  ASSERT_EQ(card9.value("result").toString(), QStringLiteral("ok"));
  ASSERT_EQ(report5.value("result").toString(), QStringLiteral("ok"));
  // The marks of the cards and reports and the series.
  const auto state = [this] {
    return cell(
        QStringLiteral("SELECT group_concat(Zamek,'|') FROM (SELECT Zamek FROM Zarizeni "
                       "UNION ALL SELECT Zamek FROM Revize UNION ALL SELECT Hodnota FROM S_Id)"));
  };
  const QString before = state();
  struct Case {
    const char* what;
    std::function<QJsonObject()> send;
  };
  const Case cases[] = {
      {"the check-in of another card", [&] { return checkIn(9, QStringLiteral("k"), card9); }},
      {"the check-in of a report",
       [&] {
         return call({{"op", "checkin_report"}, {"id", 5}, {"key", "k"}, {"row", report5.value("row")}});
       }},
      {"a report number",
       [&] {
         return call({{"op", "issue_report_number"}, {"key", "k"}});
       }},
      {"a check-out",
       [&] {
         return call({{"op", "checkout"}, {"kind", "card"}, {"id", 9}, {"key", "k"}});
       }},
      {"a release",
       [&] {
         return call({{"op", "release"}, {"kind", "card"}, {"id", 7}, {"key", "k"}});
       }},
      {"the same check-in by another user",
       [&] {
         session.login = QStringLiteral("bob");
         const QJsonObject reply = checkIn(7, QStringLiteral("k"), card7);
         session.login = QStringLiteral("alice");
         return reply;
       }},
  };
  for (const Case& k : cases) {
    const QJsonObject reply = k.send();
    EXPECT_FALSE(reply.value("ok").toBool()) << k.what << ": " << QJsonDocument(reply).toJson().toStdString();
    EXPECT_EQ(reply.value("error").toString(), QStringLiteral("key")) << k.what;
  }
  EXPECT_EQ(state(), before);
  // The same check-in again (its reply lost) gets its first reply.
  EXPECT_EQ(checkIn(7, QStringLiteral("k"), card7).value("result").toString(), QStringLiteral("ok"));
}

// A central file of an earlier server keeps its stored replies: the table gets the columns
// of the operation and the record, and an old key still answers its own user's retry.
TEST(ServiceKeysOfAnEarlierServer, AreKeptAndAnswerTheirRetry) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("iZorv.mdb"));
  ASSERT_TRUE(QFile::copy(suppliedDataFile(), file));
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  {
    RawFile raw(file);
    raw.exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (7,'Defibrilátor',0,'alice')"));
    raw.exec(
        QStringLiteral("CREATE TABLE S_Pozadavky (Klic VARCHAR(64) NOT NULL PRIMARY KEY, Uzivatel VARCHAR(30), "
                       "Odpoved LONGTEXT)"));
    raw.exec(QStringLiteral(
        "INSERT INTO S_Pozadavky VALUES ('stary','alice','{\"ok\":true,\"result\":\"ok\",\"renumbered\":{}}')"));
  }
  auto conn = db::DbGateway::Connections().Add(file);
  {
    izorv::server::LinkService service(conn);
    izorv::server::LinkSession session;
    session.login = QStringLiteral("alice");
    const QJsonObject row = izorv::linkrows::ReadBlock(*conn, QStringLiteral("Zarizeni"), QStringLiteral("Id = 7"), {});
    QJsonArray deps;
    for (const auto& d : izorv::linkrows::CardTables())
      deps.append(izorv::linkrows::ReadBlock(*conn, d.table, d.deviceColumn + QStringLiteral(" = 7"), {}));
    const QJsonObject retry{{"op", "checkin_card"}, {"id", 7}, {"key", "stary"}, {"row", row}, {"deps", deps}};
    EXPECT_EQ(service.handle(session, retry).value("result").toString(), QStringLiteral("ok"));
    EXPECT_EQ(RawFile(file).value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")), QStringLiteral("alice"))
        << "the retry was answered from its stored reply, not carried out again";
    session.login = QStringLiteral("bob");
    EXPECT_EQ(service.handle(session, retry).value("error").toString(), QStringLiteral("key"));
    session.login = QStringLiteral("alice");
    EXPECT_EQ(
        service.handle(session, {{"op", "checkin_card"}, {"id", 7}, {"key", "novy"}, {"row", row}, {"deps", deps}})
            .value("result")
            .toString(),
        QStringLiteral("ok"));
  }
  EXPECT_EQ(RawFile(file).rows(QStringLiteral("SELECT Klic, ifnull(Operace,'-'), ifnull(Tabulka,'-'), "
                                              "ifnull(IdZaznamu,'-') FROM S_Pozadavky ORDER BY rowid")),
            (QStringList{QStringLiteral("stary|-|-|-"), QStringLiteral("novy|checkin_card|Zarizeni|7")}));
  // The requests are indexed by their record, and a release's look-up of the record's latest
  // request reads the index, not the whole table.
  EXPECT_EQ(RawFile(file)
                .rows(QStringLiteral("SELECT i.name, c.name FROM pragma_index_list('S_Pozadavky') i, "
                                     "pragma_index_info(i.name) c WHERE i.origin = 'c' ORDER BY c.seqno"))
                .join(QLatin1Char(' '))
                .toStdString(),
            "S_Pozadavky_Zaznam|Tabulka S_Pozadavky_Zaznam|IdZaznamu");
  const QString plan = RawFile(file)
                           .rows(QStringLiteral("EXPLAIN QUERY PLAN SELECT Klic FROM S_Pozadavky WHERE Tabulka = "
                                                "'Zarizeni' AND IdZaznamu = 7 AND Operace <> 'release' ORDER BY "
                                                "rowid DESC LIMIT 1"))
                           .join(QLatin1Char(' '));
  EXPECT_TRUE(plan.contains(QLatin1String("INDEX S_Pozadavky_Zaznam"))) << plan.toStdString();
  conn.reset();
  db::DbGateway::Connections().clear();
}

// A release under a check-out's key takes back the mark of that check-out, and nothing else.
TEST_F(ServiceKeys, AReleaseUnderACheckOutsKeyTakesBackOnlyThatCheckOutsMark) {
  const auto checkout = [&](const QString& key) {
    return call({{"op", "checkout"}, {"kind", "card"}, {"id", 7}, {"key", key}}).value("result").toString();
  };
  const auto release = [&](const QString& key) {
    return call({{"op", "release"}, {"kind", "card"}, {"id", 7}, {"key", key}});
  };
  const auto markOf7 = [&] { return cell(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")); };

  // Its own mark goes; asked again, the same answer, and a later mark of another user stays.
  ASSERT_EQ(checkout(QStringLiteral("k1")), QStringLiteral("ok"));
  EXPECT_TRUE(release(QStringLiteral("k1")).value("released").toBool());
  EXPECT_EQ(markOf7(), QString());
  session.login = QStringLiteral("bob");
  ASSERT_EQ(checkout(QStringLiteral("b1")), QStringLiteral("ok"));
  session.login = QStringLiteral("alice");
  EXPECT_TRUE(release(QStringLiteral("k1")).value("released").toBool());
  EXPECT_EQ(markOf7(), QStringLiteral("bob"));
  session.login = QStringLiteral("bob");
  EXPECT_EQ(release(QStringLiteral("b1")).value("error").toString(), QString());

  // The mark was taken back elsewhere and the same user checked the card out again under
  // another key (on another workstation): the first key's release leaves it.
  session.login = QStringLiteral("alice");
  ASSERT_EQ(checkout(QStringLiteral("k2")), QStringLiteral("ok"));
  RawFile(file).exec(QStringLiteral("UPDATE Zarizeni SET Zamek='' WHERE Id=7"));
  ASSERT_EQ(checkout(QStringLiteral("k3")), QStringLiteral("ok"));
  EXPECT_FALSE(release(QStringLiteral("k2")).value("released").toBool());
  EXPECT_EQ(markOf7(), QStringLiteral("alice"));

  // Another user's key is refused.
  session.login = QStringLiteral("bob");
  EXPECT_EQ(release(QStringLiteral("k3")).value("error").toString(), QStringLiteral("key"));
  EXPECT_EQ(markOf7(), QStringLiteral("alice"));
  session.login = QStringLiteral("alice");
  EXPECT_TRUE(release(QStringLiteral("k3")).value("released").toBool());

  // A check-out that the server had not seen when its release came is refused later.
  EXPECT_FALSE(release(QStringLiteral("k4")).value("released").toBool());
  EXPECT_EQ(call({{"op", "checkout"}, {"kind", "card"}, {"id", 7}, {"key", "k4"}}).value("error").toString(),
            QStringLiteral("key"));
  EXPECT_EQ(markOf7(), QString());
}

// Identifiers that are no identifier (beyond the range, negative, fractional, not a number,
// not numbers at all) are refused as a malformed request by every operation that takes one,
// and the largest identifier is a record that is not there.
TEST_F(Service, AnIdentifierOutsideTheRangeIsRefusedAsAMalformedRequest) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    QJsonValue id;
  } ids[] = {
      {"1e300", 1e300},
      {"-1e300", -1e300},
      {"2^63", 9223372036854775808.0},
      {"-2^63", -9223372036854775808.0},
      {"2^31", 2147483648.0},
      {"-1", -1},
      {"7.5", 7.5},
      {"NaN", std::numeric_limits<double>::quiet_NaN()},
      {"infinity", inf},
      {"-infinity", -inf},
      {"a text", QStringLiteral("7")},
      {"true", true},
      {"null", QJsonValue::Null},
  };
  const char* const ops[] = {"checkout", "release", "mark_state", "checkin_card", "checkin_report"};
  for (const auto& k : ids)
    for (const char* op : ops) {
      const QJsonObject reply = call(
          {{"op", op}, {"kind", "card"}, {"id", k.id}, {"key", "k"}, {"row", QJsonObject()}, {"deps", QJsonArray()}});
      EXPECT_FALSE(reply.value("ok").toBool()) << op << " " << k.what;
      EXPECT_EQ(reply.value("error").toString().toStdString(), "request") << op << " " << k.what;
    }
  EXPECT_EQ(call({{"op", "checkout"}, {"kind", "card"}, {"id", 2147483647.0}}).value("result").toString().toStdString(),
            "missing");
  EXPECT_EQ(RawFile(file).value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")).toStdString(), "");
}

}  // namespace
}  // namespace linktest
