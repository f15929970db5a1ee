// Request keys at a running server, sent as a workstation sends them: a key answers only the
// very request it came with first (the same operation, record and rows, however the text
// wrote them), a key longer than the server keeps is refused, and a key that an earlier
// server kept without the request's digest still answers its retry.
#include "tests/server/LinkFixture.h"
#include "tests/server/RawLink.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "platform/net/LinkProtocol.h"

namespace linktest {
namespace {

class RequestKeys : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    if (HasFatalFailure()) return;
    addFreeCard7();
    version = centralVersion();
  }

  // Alice's link to the running server.
  void signIn() {
    ASSERT_TRUE(w.open(port, path(QStringLiteral("server.pem"))));
    ASSERT_TRUE(w.hello(version));
  }

  // Card 7 checked out under the key: its rows as the server sent them.
  QJsonObject checkOut(const QString& key) {
    const auto out = w.send({{QStringLiteral("seq"), ++seq},
                             {QStringLiteral("op"), net::op::Checkout},
                             {QStringLiteral("kind"), QStringLiteral("card")},
                             {QStringLiteral("id"), 7},
                             {QStringLiteral("key"), key}});
    EXPECT_TRUE(out && out->value(QStringLiteral("result")).toString() == QLatin1String("ok"));
    return out.value_or(QJsonObject());
  }

  // The check-in of card 7 under the key, its name edited here, as a workstation writes it.
  QJsonObject checkIn(const QString& key, const QJsonObject& out, const QString& name) {
    return {{QStringLiteral("seq"), ++seq},
            {QStringLiteral("op"), net::op::CheckinCard},
            {QStringLiteral("id"), 7},
            {QStringLiteral("key"), key},
            {QStringLiteral("row"), named(out.value(QStringLiteral("row")).toObject(), name)},
            {QStringLiteral("deps"), out.value(QStringLiteral("deps"))}};
  }

  static QJsonObject named(const QJsonObject& block, const QString& name) {
    return withValue(block, QStringLiteral("Nazev"), name);
  }
  // The block with the column of its first row set to the value.
  static QJsonObject withValue(QJsonObject block, const QString& column, const QString& value) {
    const QJsonArray columns = block.value(QStringLiteral("columns")).toArray();
    QJsonArray rows = block.value(QStringLiteral("rows")).toArray();
    QJsonArray row = rows.at(0).toArray();
    for (int i = 0; i < columns.size(); ++i)
      if (columns[i].toString().compare(column, Qt::CaseInsensitive) == 0) row[i] = value;
    rows[0] = row;
    block.insert(QStringLiteral("rows"), rows);
    return block;
  }

  // Card 7's name and mark in the central file.
  QString card7() {
    return RawFile(central).value(QStringLiteral("SELECT Nazev||'|'||Zamek FROM Zarizeni WHERE Id=7"));
  }

  static QString text(const std::optional<QJsonObject>& reply) {
    if (!reply) return QStringLiteral("(no reply)");
    QJsonObject r = *reply;
    r.remove(QStringLiteral("seq"));
    return QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
  }

  RawLink w;
  int seq = 1;
  QString version;
};

TEST_F(RequestKeys, AKeyAnswersOnlyTheRequestItCameWithFirst) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  ASSERT_NO_FATAL_FAILURE(signIn());
  const QString k = QStringLiteral("klic-K");
  const QJsonObject first = checkIn(k, checkOut(QStringLiteral("c1")), QStringLiteral("První úprava"));
  const auto answered = w.send(first);
  ASSERT_TRUE(answered && answered->value(QStringLiteral("result")).toString() == QLatin1String("ok"))
      << text(answered).toStdString();
  EXPECT_EQ(card7().toStdString(), "První úprava|");

  // Checked out again and edited otherwise, the card comes back under the same key: refused
  // as another request under a known key, and nothing is written.
  const QJsonObject again = checkOut(QStringLiteral("c2"));
  const auto refused = w.send(checkIn(k, again, QStringLiteral("Druhá úprava")));
  EXPECT_EQ(refused.value_or(QJsonObject()).value(QStringLiteral("error")).toString().toStdString(), "key")
      << text(refused).toStdString();
  EXPECT_EQ(card7().toStdString(), "První úprava|alice");

  // The first request sent again (its reply lost): its first reply, and nothing is carried out
  // again, however its text is written (its keys in another order, spaces between them, the
  // record's number with a fraction of nought, another number on the connection).
  const QByteArray otherwise =
      "{ \"row\" : " + QJsonDocument(first.value(QStringLiteral("row")).toObject()).toJson(QJsonDocument::Indented) +
      " ,\n \"seq\": 1000, \"op\":\"checkin_card\", \"key\" : \"klic-K\", \"id\" : 7.0 , \"deps\" : " +
      QJsonDocument(first.value(QStringLiteral("deps")).toArray()).toJson(QJsonDocument::Indented) + "}";
  for (const QByteArray& retry : {QJsonDocument(first).toJson(QJsonDocument::Compact), otherwise}) {
    EXPECT_EQ(text(w.send(retry)), text(answered)) << retry.left(200).toStdString();
    EXPECT_EQ(card7().toStdString(), "První úprava|alice");
  }

  // A key as long as the server keeps serves; one longer is no key of a workstation, and is
  // refused as a malformed request (cut short, it would meet the first).
  const QString longest(64, QLatin1Char('k'));
  const auto kept = w.send(checkIn(longest, again, QStringLiteral("Třetí úprava")));
  EXPECT_EQ(kept.value_or(QJsonObject()).value(QStringLiteral("result")).toString().toStdString(), "ok")
      << text(kept).toStdString();
  EXPECT_EQ(card7().toStdString(), "Třetí úprava|");
  const QJsonObject third = checkOut(QStringLiteral("c3"));
  const auto tooLong = w.send(checkIn(longest + QLatin1Char('x'), third, QStringLiteral("Čtvrtá úprava")));
  EXPECT_EQ(tooLong.value_or(QJsonObject()).value(QStringLiteral("error")).toString().toStdString(), "request")
      << text(tooLong).toStdString();
  EXPECT_EQ(card7().toStdString(), "Třetí úprava|alice");
  EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT count(*) FROM S_Pozadavky WHERE length(Klic) > 64")), "0");
}

// The card comes back under the key of its first check-in with the same card row, but its
// note (one of its dependent rows) written otherwise: another request under a known key,
// refused, and the note in the central file stays the first one.
TEST_F(RequestKeys, AKeyReusedWithOnlyADependentRowChangedIsRefused) {
  RawFile(central).exec(QStringLiteral("INSERT INTO Poznamky(Id,Poznamka) VALUES (7,'Baterie vyměněna')"));
  ASSERT_NO_FATAL_FAILURE(startServer());
  ASSERT_NO_FATAL_FAILURE(signIn());
  const QString k = QStringLiteral("klic-P");
  const QJsonObject first = checkIn(k, checkOut(QStringLiteral("c1")), QStringLiteral("Defibrilátor"));
  const auto answered = w.send(first);
  ASSERT_TRUE(answered && answered->value(QStringLiteral("result")).toString() == QLatin1String("ok"))
      << text(answered).toStdString();
  checkOut(QStringLiteral("c2"));

  QJsonObject reused = first;
  QJsonArray deps = reused.value(QStringLiteral("deps")).toArray();
  for (qsizetype i = 0; i < deps.size(); ++i)
    if (deps[i].toObject().value(QStringLiteral("table")).toString() == QLatin1String("Poznamky"))
      deps[i] = withValue(deps[i].toObject(), QStringLiteral("Poznamka"), QStringLiteral("Baterie ke kontrole"));
  ASSERT_NE(deps, reused.value(QStringLiteral("deps")).toArray());
  reused.insert(QStringLiteral("deps"), deps);
  reused.insert(QStringLiteral("seq"), ++seq);

  const auto refused = w.send(reused);
  EXPECT_EQ(refused.value_or(QJsonObject()).value(QStringLiteral("error")).toString().toStdString(), "key")
      << text(refused).toStdString();
  EXPECT_EQ(card7().toStdString(), "Defibrilátor|alice");
  EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT Poznamka FROM Poznamky WHERE Id=7")).toStdString(),
            "Baterie vyměněna");
}

// A central file that a server before the digests kept: its stored check-in still answers a
// retry of the check-in it names (whatever rows come with it, as that server answered), and
// no other request.
TEST_F(RequestKeys, AKeyKeptWithoutADigestAnswersTheRetryOfWhatItNames) {
  {
    RawFile c(central);
    c.exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (9,'Monitor',0,'')"));
    c.exec(QStringLiteral(
        "CREATE TABLE S_Pozadavky (Klic VARCHAR(64) NOT NULL PRIMARY KEY, Uzivatel VARCHAR(30), Odpoved LONGTEXT, "
        "Operace VARCHAR(30), Tabulka VARCHAR(30), IdZaznamu INT)"));
    c.exec(
        QStringLiteral("INSERT INTO S_Pozadavky VALUES ('drivejsi','alice','{\"ok\":true,\"result\":\"ok\","
                       "\"renumbered\":{}}','checkin_card','Zarizeni',7)"));
  }
  ASSERT_NO_FATAL_FAILURE(startServer());
  EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT ifnull(Otisk,'<null>') FROM S_Pozadavky")), "<null>");
  ASSERT_NO_FATAL_FAILURE(signIn());
  const QString old = QStringLiteral("drivejsi");
  const auto retry = w.send(checkIn(old, checkOut(QStringLiteral("c1")), QStringLiteral("Upraveno")));
  EXPECT_EQ(text(retry).toStdString(), R"({"ok":true,"renumbered":{},"result":"ok"})");
  EXPECT_EQ(card7().toStdString(), "Defibrilátor|alice") << "answered from the stored reply, not carried out";

  const auto out9 = w.send({{QStringLiteral("seq"), ++seq},
                            {QStringLiteral("op"), net::op::Checkout},
                            {QStringLiteral("kind"), QStringLiteral("card")},
                            {QStringLiteral("id"), 9},
                            {QStringLiteral("key"), QStringLiteral("c9")}});
  ASSERT_TRUE(out9 && out9->value(QStringLiteral("result")).toString() == QLatin1String("ok"));
  const auto other = w.send({{QStringLiteral("seq"), ++seq},
                             {QStringLiteral("op"), net::op::CheckinCard},
                             {QStringLiteral("id"), 9},
                             {QStringLiteral("key"), old},
                             {QStringLiteral("row"), out9->value(QStringLiteral("row"))},
                             {QStringLiteral("deps"), out9->value(QStringLiteral("deps"))}});
  EXPECT_EQ(other.value_or(QJsonObject()).value(QStringLiteral("error")).toString().toStdString(), "key")
      << text(other).toStdString();
  EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=9")).toStdString(), "alice");
}

}  // namespace
}  // namespace linktest
