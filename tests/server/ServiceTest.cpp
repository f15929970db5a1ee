// The central server's operations on a data file, without the network.
#include "tests/server/LinkFixture.h"

#include "app/core/LinkPage.h"
#include "app/core/LinkRows.h"
#include "platform/db/DbGateway.h"
#include "platform/net/LinkProtocol.h"
#include "server/LinkService.h"

#include <QJsonArray>
#include <QJsonDocument>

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
