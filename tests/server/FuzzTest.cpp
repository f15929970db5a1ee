// Malformed and hostile messages against a running server, before and after a correct hello:
// the server never ends, a refused request never changes the central file, and a correct
// workstation is served afterwards.
#include "tests/server/LinkFixture.h"
#include "tests/server/RawLink.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <optional>

#include "app/core/LinkPage.h"
#include "platform/net/LinkProtocol.h"

namespace linktest {
namespace {

// A digest of every table of the central file, row by row.
QByteArray centralDigest(RawFile& c) {
  // Table names are read in name order and rows in rowid order, so two reads of an unchanged file
  // feed the hash the same bytes in the same order; a table added, dropped or renamed, or any row
  // whose text as rows() renders it differs, gives another digest.
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const QString& table :
       c.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))) {
    hash.addData(table.toUtf8());
    // Each row ends with a newline, which keeps two different splits of the same row texts from
    // hashing alike.
    for (const QString& row : c.rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table)))
      hash.addData(row.toUtf8() + '\n');
  }
  return hash.result();
}

// Values that a careless server would trip over.
QJsonValue oddValue(QRandomGenerator& r) {
  // Sixteen cases, picked evenly; 15 falls to the default, an empty string. They mix null, text
  // shaped like SQL, overlong text, numbers out of an identifier's range or with a fraction,
  // values of the wrong JSON type, control characters and the real card id 7.
  switch (r.bounded(16)) {
    case 0:
      return QJsonValue::Null;
    case 1:
      return QStringLiteral("x'); DROP TABLE Zarizeni; --");
    case 2:
      return QStringLiteral("\" OR 1=1; DELETE FROM Servisy; --");
    case 3:
      // bounded(70000) gives 0 to 69,999 copies of one character, so the length runs from empty to
      // far longer than any field.
      return QString(int(r.bounded(70000)), QChar(0x17E));
    case 4:
      return -1;
    case 5:
      // One past the largest 32-bit signed integer, so it fits a double but not an int.
      return 2147483648.0;
    case 6:
      return 7.5;
    case 7:
      return 1e300;
    case 8:
      return true;
    case 9:
      return QJsonArray{1, QStringLiteral("a"), QJsonArray{}};
    case 10:
      return QJsonObject{{QStringLiteral("table"), QStringLiteral("Zarizeni")}};
    case 11:
      // A date-shaped string whose day does not exist in its month.
      return QStringLiteral("2026-02-30");
    case 12:
      // QString(QChar(0)) is a one-character string holding NUL, so this text starts with a NUL,
      // followed by other control characters and a newline.
      return QString(QChar(0)) + QStringLiteral("\x01\x7f\n");
    case 13:
      // Card 7 exists after SetUp, so some odd values hit a real row.
      return 7;
    case 14:
      return 0;
    default:
      return QString();
  }
}

// Real table names mixed with a differently cased one, one carrying SQL, the SQLite catalogue and
// an empty name, picked evenly.
QString oddTable(QRandomGenerator& r) {
  static const char* const names[] = {"Zarizeni",      "Servisy",
                                      "Revize",        "S_Lock",
                                      "sqlite_master", "S_Pozadavky",
                                      "Poznamky",      "Zarizeni; DROP TABLE Zarizeni",
                                      "ZARIZENI",      "",
                                      "NahrDily",      "Dokumenty"};
  return QString::fromLatin1(names[r.bounded(int(std::size(names)))]);
}

// A block shaped like a row payload: 0 to 4 column names (repeats possible) and 0 to 2 rows whose
// lengths need not match the column list.
QJsonObject oddBlock(QRandomGenerator& r) {
  static const char* const columns[] = {"Id",    "Id_z",  "Nazev",       "Zamek",    "Typ",
                                        "Heslo", "rowid", "Id\" = 1 --", "Poznamka", "Sekce"};
  QJsonArray names;
  const int n = int(r.bounded(5));
  for (int i = 0; i < n; ++i) names.append(QString::fromLatin1(columns[r.bounded(int(std::size(columns)))]));
  QJsonArray rows;
  for (int k = int(r.bounded(3)); k > 0; --k) {
    QJsonArray row;
    // bounded(n + 2) gives 0 to n + 1 values, so a row can be empty or one value longer than its
    // columns; two values in three are 7.
    for (int i = int(r.bounded(n + 2)); i > 0; --i) row.append(r.bounded(3) ? QJsonValue(7) : oddValue(r));
    rows.append(row);
  }
  QJsonObject b{
      {QStringLiteral("table"), oddTable(r)}, {QStringLiteral("columns"), names}, {QStringLiteral("rows"), rows}};
  // One block in six loses its "rows" key altogether.
  if (r.bounded(6) == 0) b.remove(QStringLiteral("rows"));
  return b;
}

// Each key but seq is present only some of the time, and each value is a plausible one or an odd
// one, so requests range from nearly correct to nonsense.
QJsonObject oddRequest(QRandomGenerator& r) {
  static const char* const ops[] = {"checkout",
                                    "release",
                                    "mark_state",
                                    "checkin_card",
                                    "checkin_report",
                                    "issue_report_number",
                                    "snapshot_begin",
                                    "snapshot_next",
                                    "snapshot_end",
                                    "hello",
                                    "CHECKOUT",
                                    "drop_table",
                                    ""};
  // seq is always present, in 0 to 999.
  QJsonObject o{{QStringLiteral("seq"), qint64(r.bounded(1000))}};
  // Nine times in ten the op is a name from the list (which includes a wrong case, an unknown one
  // and an empty one), otherwise an odd value.
  if (r.bounded(10))
    o.insert(QStringLiteral("op"), QString::fromLatin1(ops[r.bounded(int(std::size(ops)))]));
  else
    o.insert(QStringLiteral("op"), oddValue(r));
  // kind is present two times in three, and half of those it is "card".
  if (r.bounded(3)) o.insert(QStringLiteral("kind"), r.bounded(2) ? QJsonValue(QStringLiteral("card")) : oddValue(r));
  // id is present three times in four; half of those it is card 7.
  if (r.bounded(4)) o.insert(QStringLiteral("id"), r.bounded(2) ? QJsonValue(7) : oddValue(r));
  if (r.bounded(2))
    o.insert(QStringLiteral("key"), r.bounded(2) ? QJsonValue(QStringLiteral("k%1").arg(r.bounded(50))) : oddValue(r));
  // Half the requests carry a row; two in three of those are blocks.
  if (r.bounded(2)) o.insert(QStringLiteral("row"), r.bounded(3) ? QJsonValue(oddBlock(r)) : oddValue(r));
  if (r.bounded(2)) {
    QJsonArray deps;
    // 0 to 8 entries, three in four of them blocks.
    for (int i = int(r.bounded(9)); i > 0; --i) deps.append(r.bounded(4) ? QJsonValue(oddBlock(r)) : oddValue(r));
    // Four times in five deps is the array, otherwise an odd value of any type.
    o.insert(QStringLiteral("deps"), r.bounded(5) ? QJsonValue(deps) : oddValue(r));
  }
  return o;
}

class LinkFuzz : public LinkFixture {
 protected:
  // Card 7 gets a maintenance row and a Revize row so that its check-out has dependent rows; card
  // 9 gets none and serves as the clean card for expectServed.
  void SetUp() override {
    LinkFixture::SetUp();
    // A fatal failure in the base set-up leaves no central file to write into, so nothing more is
    // done.
    if (HasFatalFailure()) return;
    RawFile c(central);
    c.exec(
        QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (7,'Defibrilátor',0,''),(9,'Monitor',0,'')"));
    c.exec(QStringLiteral("INSERT INTO Servisy(Id,Id_z,Typ) VALUES (50,7,'O')"));
    c.exec(QStringLiteral("INSERT INTO Revize(Id,Id_Z,Zamek,Stav) VALUES (5,7,'','')"));
    // Read after the inserts, and used for every hello of the tests.
    version = centralVersion();
  }

  // A correct workstation is served: it checks card 9 out and in.
  void expectServed() {
    // A fresh connection, so the outcome does not hang on whatever state the fuzzing left on its
    // own link.
    RawLink w;
    ASSERT_TRUE(w.open(port, path(QStringLiteral("server.pem")))) << "the server no longer accepts";
    ASSERT_TRUE(w.hello(version, QStringLiteral("bob")));
    // The test takes an empty answer as a check-out and check-in that both went through.
    ASSERT_EQ(w.checkOutAndIn(9, QStringLiteral("served")).toStdString(), "");
    // After the check-in card 9's lock column must be empty again.
    EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=9")), QString());
  }

  QString version;
};

// Each text is sent on a fresh connection that has not said hello; then a check-out on the same
// connection must not succeed.
TEST_F(LinkFuzz, BeforeTheHelloEveryMessageEndsTheConnectionAndNothingChanges) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  RawFile c(central);
  const QByteArray before = centralDigest(c);
  // Non-JSON, JSON that is no object, operations before any hello, hellos missing fields or with
  // wrong types, a login carrying SQL, op as an array and a duplicated op key.
  const QByteArray texts[] = {
      "garbage",
      "",
      "{",
      "[1,2,3]",
      "\"hello\"",
      "42",
      "null",
      "{\"op\":\"checkout\",\"kind\":\"card\",\"id\":7}",
      "{\"op\":\"snapshot_begin\"}",
      "{\"op\":\"hello\"}",
      "{\"op\":\"hello\",\"protocol\":\"1\"}",
      "{\"op\":\"hello\",\"protocol\":1,\"version\":\"x\",\"login\":\"alice\",\"password\":\"heslo-alice\"}",
      "{\"op\":\"hello\",\"protocol\":1,\"login\":\"alice' OR '1'='1\",\"password\":\"' OR '1'='1\"}",
      "{\"op\":[\"hello\"],\"protocol\":1}",
      "{\"op\":\"hello\",\"op\":\"checkout\"}"};
  for (const QByteArray& text : texts) {
    RawLink w;
    ASSERT_TRUE(w.open(port, path(QStringLiteral("server.pem")))) << text.toStdString();
    // No reply within 3 s passes as well; only a reply with ok set fails.
    const auto reply = w.send(text, 3000);
    if (reply) {
      EXPECT_FALSE(reply->value(QStringLiteral("ok")).toBool()) << text.toStdString();
    }
    // Whatever the answer, the connection is not open for an operation.
    const auto op = w.send(QByteArray("{\"seq\":9,\"op\":\"checkout\",\"kind\":\"card\",\"id\":7}"), 3000);
    // Either no answer or an answer without ok passes.
    EXPECT_FALSE(op && op->value(QStringLiteral("ok")).toBool()) << text.toStdString();
  }
  {
    RawLink w;
    ASSERT_TRUE(w.open(port, path(QStringLiteral("server.pem"))));
    // The length is given because the bytes start with a NUL, at which a C-string length would
    // stop: two bytes plus the fourteen of the JSON text make 16.
    w.sendBinary(QByteArray("\x00\xff{\"op\":\"hello\"}", 16));
    EXPECT_TRUE(w.closed()) << "a binary message closes the connection";
  }
  // Compared once, after every text and the binary message.
  EXPECT_EQ(centralDigest(c), before);
  ASSERT_NO_FATAL_FAILURE(expectServed());
}

TEST_F(LinkFuzz, AfterTheHelloRandomRequestsAreRefusedWithoutChangingTheCentralFile) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  RawFile c(central);
  // The baseline moves on after each accepted request, so only changes made by refused or dropped
  // messages are caught.
  QByteArray digest = centralDigest(c);
  // A longer or another run: IZORV_FUZZ_SEED and IZORV_FUZZ_MESSAGES (at most 20,000).
  const uint seed =
      qEnvironmentVariableIsSet("IZORV_FUZZ_SEED") ? qEnvironmentVariable("IZORV_FUZZ_SEED").toUInt() : 20260201;
  // An unset variable reads as 0, so the clamp makes 400 the least count; larger values are capped
  // at 20,000.
  const int messages = std::clamp(qEnvironmentVariableIntValue("IZORV_FUZZ_MESSAGES"), 400, 20000);
  // The same seed gives the same messages, so a failing run can be repeated with IZORV_FUZZ_SEED.
  QRandomGenerator random(seed);
  auto link = std::make_unique<RawLink>();
  int refused = 0, accepted = 0, dropped = 0;
  QElapsedTimer clock;
  clock.start();
  // The run also stops after ten minutes, whatever the message count.
  for (int i = 0; i < messages && clock.elapsed() < 600000; ++i) {
    // A malformed message may make the server close the link; a new one says hello first, so each
    // message is judged after a correct hello.
    if (link->closed()) {
      link = std::make_unique<RawLink>();
      ASSERT_TRUE(link->open(port, path(QStringLiteral("server.pem")))) << "message " << i << ": the server is gone";
      ASSERT_TRUE(link->hello(version)) << "message " << i;
    }
    std::optional<QJsonObject> reply;
    QByteArray sent;
    // Cases 0, 1 and 2 each come one time in twenty; the other seventeen send a random request.
    switch (random.bounded(20)) {
      case 0:
        sent = "not json at all";
        reply = link->send(sent);
        break;
      case 1:
        sent = "[{\"op\":\"checkout\"}]";
        reply = link->send(sent);
        break;
      case 2:
        // A binary message gets no reply, so reply stays empty and the message counts as dropped.
        link->sendBinary("\x01\x02");
        sent = "<binary>";
        break;
      default: {
        const QJsonObject request = oddRequest(random);
        sent = QJsonDocument(request).toJson(QJsonDocument::Compact);
        reply = link->send(sent);
      }
    }
    const QByteArray now = centralDigest(c);
    // An accepted request may change the file lawfully; its result becomes the new baseline.
    if (reply && reply->value(QStringLiteral("ok")).toBool()) {
      ++accepted;
      digest = now;
      continue;
    }
    // An answer without ok counts as refused; no answer at all counts as dropped.
    reply ? ++refused : ++dropped;
    ASSERT_EQ(now, digest) << "message " << i
                           << " changed the central file though it was refused: " << sent.left(400).toStdString();
  }
  // Lower bounds show that the run went down both paths and did not merely get accepted requests.
  EXPECT_GT(refused, 100);
  EXPECT_GT(dropped, 5);
  // Whatever the fuzzing left checked out, the server still serves a workstation.
  ASSERT_NO_FATAL_FAILURE(expectServed());
  // Table names carrying DROP TABLE did not remove Zarizeni.
  EXPECT_EQ(c.value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='Zarizeni'")), QStringLiteral("1"));
  std::printf("fuzzing: %d refused, %d accepted, %d dropped\n", refused, accepted, dropped);
}

TEST_F(LinkFuzz, OneRequestLargerThanTheLimitIsRefusedAndTheServerServesOn) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  RawFile c(central);
  const QByteArray before = centralDigest(c);
  RawLink w;
  ASSERT_TRUE(w.open(port, path(QStringLiteral("server.pem"))));
  ASSERT_TRUE(w.hello(version));
  QByteArray huge = "{\"seq\":2,\"op\":\"checkout\",\"kind\":\"card\",\"id\":7,\"pad\":\"";
  // 1024 bytes of padding beyond net::LinkMaxMessageBytes put the message over the limit on the
  // padding alone; the wait is longer to let it travel.
  huge += QByteArray(int(net::LinkMaxMessageBytes) + 1024, 'a');
  huge += "\"}";
  const auto reply = w.send(huge, 20000);
  EXPECT_FALSE(reply && reply->value(QStringLiteral("ok")).toBool());
  EXPECT_EQ(centralDigest(c), before);
  ASSERT_NO_FATAL_FAILURE(expectServed());
}

// A workstation asks for at most one request more before an answer has come. One that sends
// request after request without waiting for their answers, while the central file is held by
// another program and nothing is answered soon, is closed before its requests pile up in the
// server; the others are served.
TEST_F(LinkFuzz, RequestsSentOneAfterAnotherWithoutWaitingForTheirAnswersCloseTheConnection) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  RawLink w;
  ASSERT_TRUE(w.open(port, path(QStringLiteral("server.pem"))));
  ASSERT_TRUE(w.hello(version));
  {
    // An exclusive transaction from another connection keeps the server from finishing the
    // mark_state requests soon, so they stay unanswered.
    RawFile holder(central);
    holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    // Sixteen requests, seq 2 to 17, are posted without waiting for any answer.
    for (int seq = 2; seq < 18; ++seq)
      w.post({{QStringLiteral("seq"), seq},
              {QStringLiteral("op"), net::op::MarkState},
              {QStringLiteral("kind"), QStringLiteral("card")},
              {QStringLiteral("id"), 7}});
    // The lock is still held while waiting up to 15 s for the close.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.closed(); }, 15000));
    // Releasing the lock lets the checks that follow write to the file.
    holder.exec(QStringLiteral("ROLLBACK"));
  }
  ASSERT_NO_FATAL_FAILURE(expectServed());
}

// Check-ins of a card that is checked out, with blocks that pass the type check but do not
// fit the card: each is refused and the card stays as it was.
TEST_F(LinkFuzz, CheckInsOfACheckedOutCardWithBlocksThatDoNotFitAreRefused) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  RawFile c(central);
  RawLink w;
  ASSERT_TRUE(w.open(port, path(QStringLiteral("server.pem"))));
  ASSERT_TRUE(w.hello(version));
  const auto out = w.send({{QStringLiteral("seq"), 2},
                           {QStringLiteral("op"), net::op::Checkout},
                           {QStringLiteral("kind"), QStringLiteral("card")},
                           {QStringLiteral("id"), 7}});
  // The check-out's row and deps serve as templates for the check-ins below.
  ASSERT_TRUE(out && out->value(QStringLiteral("result")).toString() == QLatin1String("ok"));
  // Taken after the check-out, so the lock it set belongs to the baseline and each refused
  // check-in must leave it in place.
  const QByteArray before = centralDigest(c);
  const QJsonArray deps = out->value(QStringLiteral("deps")).toArray();
  // Copies deps and replaces every block of the named table; if deps has no block of that table,
  // the copy is the same as deps.
  auto depsWith = [&](const QString& table, const QJsonObject& block) {
    QJsonArray d = deps;
    for (int i = 0; i < d.size(); ++i)
      if (d[i].toObject().value(QStringLiteral("table")).toString() == table) d[i] = block;
    return d;
  };
  auto rowsBlock = [](const QString& table, const QStringList& columns, const QJsonArray& rows) {
    return QJsonObject{{QStringLiteral("table"), table},
                       {QStringLiteral("columns"), QJsonArray::fromStringList(columns)},
                       {QStringLiteral("rows"), rows}};
  };
  const struct {
    const char* what;
    QJsonArray deps;
  } cases[] = {
      {"maintenance rows without their Id column",
       depsWith(QStringLiteral("Servisy"),
                rowsBlock(QStringLiteral("Servisy"), {QStringLiteral("Id_z"), QStringLiteral("Typ")},
                          QJsonArray{QJsonArray{7, QStringLiteral("S")}}))},
      {"maintenance rows without the device column",
       depsWith(QStringLiteral("Servisy"),
                rowsBlock(QStringLiteral("Servisy"), {QStringLiteral("Id"), QStringLiteral("Typ")},
                          QJsonArray{QJsonArray{50, QStringLiteral("S")}}))},
      {"a document of another device",
       depsWith(QStringLiteral("Dokumenty"),
                rowsBlock(QStringLiteral("Dokumenty"), {QStringLiteral("Id"), QStringLiteral("Id_z")},
                          QJsonArray{QJsonArray{1, 9}}))},
      {"spare parts without their Id column",
       depsWith(QStringLiteral("NahrDily"),
                rowsBlock(QStringLiteral("NahrDily"), {QStringLiteral("Id_z")}, QJsonArray{QJsonArray{7}}))},
      {"one table too few",
       [&] {
         QJsonArray d = deps;
         d.removeLast();
         return d;
       }()},
  };
  for (const auto& k : cases) {
    // Every case reuses seq 3 and the check-out's row; the key is the case's description.
    const auto in = w.send({{QStringLiteral("seq"), 3},
                            {QStringLiteral("op"), net::op::CheckinCard},
                            {QStringLiteral("id"), 7},
                            {QStringLiteral("key"), QString::fromLatin1(k.what)},
                            {QStringLiteral("row"), out->value(QStringLiteral("row"))},
                            {QStringLiteral("deps"), k.deps}});
    // A closed connection is reported as a failure, with a probe on a new connection telling
    // whether the server still accepts; the remaining cases are skipped.
    if (w.closed()) {
      ADD_FAILURE() << k.what << ": the connection ended (the server is "
                    << (RawLink().open(port, path(QStringLiteral("server.pem"))) ? "alive)" : "gone)");
      return;
    }
    ASSERT_TRUE(in.has_value()) << k.what;
    EXPECT_FALSE(in->value(QStringLiteral("ok")).toBool() &&
                 in->value(QStringLiteral("result")).toString() == QLatin1String("ok"))
        << k.what;
    // The digest must equal the one after check-out, so neither the card nor its lock moved.
    EXPECT_EQ(centralDigest(c), before) << k.what;
  }
  ASSERT_NO_FATAL_FAILURE(expectServed());
}

}  // namespace
}  // namespace linktest

namespace linktest {
namespace {

// A maintenance block without its Id column is refused by the check, as a fault of the rows,
// before anything is renumbered or written.
TEST_F(LinkFuzz, AMaintenanceBlockWithoutItsIdIsRefusedAsAFaultOfTheRows) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  RawLink w;
  ASSERT_TRUE(w.open(port, path(QStringLiteral("server.pem"))));
  ASSERT_TRUE(w.hello(version));
  const auto out = w.send({{QStringLiteral("seq"), 2},
                           {QStringLiteral("op"), net::op::Checkout},
                           {QStringLiteral("kind"), QStringLiteral("card")},
                           {QStringLiteral("id"), 7}});
  ASSERT_TRUE(out && out->value(QStringLiteral("result")).toString() == QLatin1String("ok"));
  QJsonArray deps = out->value(QStringLiteral("deps")).toArray();
  // Only the Servisy block is replaced; every other dependent block stays as the check-out gave
  // it.
  for (int i = 0; i < deps.size(); ++i)
    if (deps[i].toObject().value(QStringLiteral("table")).toString() == QLatin1String("Servisy"))
      deps[i] = QJsonDocument::fromJson(R"({"table":"Servisy","columns":["Id_z","Typ"],"rows":[[7,"S"]]})").object();
  const auto in = w.send({{QStringLiteral("seq"), 3},
                          {QStringLiteral("op"), net::op::CheckinCard},
                          {QStringLiteral("id"), 7},
                          {QStringLiteral("key"), QStringLiteral("no-id")},
                          {QStringLiteral("row"), out->value(QStringLiteral("row"))},
                          {QStringLiteral("deps"), deps}});
  ASSERT_TRUE(in.has_value());
  // The error must name the rows; the server's message is shown if it does not.
  EXPECT_EQ(in->value(QStringLiteral("error")).toString().toStdString(), "rows")
      << in->value(QStringLiteral("message")).toString().toStdString();
}

}  // namespace
}  // namespace linktest

namespace linktest {
namespace {

// Identifiers written as numbers no identifier can be (beyond every integer, negative, with
// a fraction, or beyond a double): each operation that takes one refuses the request as
// malformed, or, where the text is no JSON a reader takes, the connection ends; the central
// file stays as it was and the server serves on.
TEST_F(LinkFuzz, IdentifiersBeyondTheRangeAreRefusedAndChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  RawFile c(central);
  const QByteArray before = centralDigest(c);
  // Beyond a double, beyond 64-bit signed and unsigned integers, beyond a 32-bit int, negative,
  // with a fraction, and the smallest positive subnormal double.
  const char* const ids[] = {"1e300",
                             "-1e300",
                             "9223372036854775808",
                             "-9223372036854775809",
                             "18446744073709551616",
                             "2147483648",
                             "-1",
                             "7.5",
                             "1e400",
                             "-1e400",
                             "4.9e-324"};
  const char* const ops[] = {"checkout", "release", "mark_state", "checkin_card", "checkin_report"};
  auto link = std::make_unique<RawLink>();
  // Eleven identifiers times five operations give 55 messages.
  for (const char* id : ids)
    for (const char* op : ops) {
      // A new connection with a hello replaces one the server closed, so each message is sent
      // after a hello.
      if (link->closed()) {
        link = std::make_unique<RawLink>();
        ASSERT_TRUE(link->open(port, path(QStringLiteral("server.pem"))));
        ASSERT_TRUE(link->hello(version));
      }
      // seq stays 5 and row and deps are empty, so only the identifier decides the outcome.
      const QByteArray text = QByteArray("{\"seq\":5,\"op\":\"") + op + "\",\"kind\":\"card\",\"id\":" + id +
                              ",\"key\":\"k\",\"row\":{},\"deps\":[]}";
      const auto reply = link->send(text);
      // Qt's parser decides which outcome is expected: text it reads as an object must get a
      // "request" error; text it refuses must get no reply and a closed connection.
      if (QJsonDocument::fromJson(text).isObject()) {
        ASSERT_TRUE(reply.has_value()) << text.toStdString();
        EXPECT_EQ(reply->value(QStringLiteral("error")).toString().toStdString(), "request") << text.toStdString();
      } else {
        EXPECT_FALSE(reply.has_value()) << text.toStdString();
        EXPECT_TRUE(link->closed()) << text.toStdString();
      }
    }
  // All 55 messages together left the central file as it was.
  EXPECT_EQ(centralDigest(c), before);
  ASSERT_NO_FATAL_FAILURE(expectServed());
}

}  // namespace
}  // namespace linktest
