// The central server's operations on a data file, without the network.
#include "tests/server/LinkFixture.h"

#include "app/core/LinkRows.h"
#include "platform/db/DbGateway.h"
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
TEST_F(Service, DebugSnapshotThenCheckout) {
  EXPECT_TRUE(call({{"op", "snapshot_begin"}}).value("ok").toBool());
  for (int i = 0; i < 40; ++i)
    if (call({{"op", "snapshot_next"}}).value("done").toBool()) break;
  call({{"op", "snapshot_end"}});
  const QJsonObject first = call({{"op", "checkout"}, {"kind", "card"}, {"id", 7}});
  EXPECT_EQ(first.value("result").toString(), QStringLiteral("ok")) << QJsonDocument(first).toJson().toStdString();
}
}  // namespace
}  // namespace linktest
