// Replies that never arrive and keys that come back: a check-out whose reply is lost after
// the server marked the record leaves no mark for good, a check-in sent again after its
// reply was lost gets the first answer, a request key left over from an earlier check-in is
// never answered for another record or another edit of the same (the check-in goes again
// under a new key), and check-outs waiting to be settled that never can be stop no task.
#include "tests/server/RemoteDesk.h"
#include "tests/server/StandInServer.h"

#include "platform/net/LinkProtocol.h"
#include "platform/ui/MsgBox.h"

#include <QJsonDocument>

namespace linktest {
namespace {

class LostReply : public AlicesDesk {
 protected:
  void SetUp() override {
    AlicesDesk::SetUp();
    if (HasFatalFailure()) return;
    b = newWorkstation(QStringLiteral("b"), QStringLiteral("bob"));
  }

  // Alice checks the card or the report out on a server that marks it and then drops the
  // connection: she is told nothing, and only the server shows her mark.
  void checkOutWithTheReplyLost(const QString& table, long id) {
    startServer(QStringLiteral("checkout_drop"));
    sitAt(a, QStringLiteral("alice"));
    ui::MsgBoxScript boxes{ui::vbOK};
    checkOut(table, a, id);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
    EXPECT_EQ(markOf(central, table, id), QStringLiteral("alice"));
    EXPECT_EQ(markOf(a, table, id), QString());
    // The server comes back without the failure point; the program was ended meanwhile.
    startServer();
    sitAt(a, QStringLiteral("alice"));
  }

  QString b;
};

// Whatever task of Alice's next reaches the server, her lost check-out is undone first: the
// same check-out then succeeds, and after any other task Bob can have the record.
TEST_F(LostReply, ACheckOutWhoseReplyIsLostIsUndoneAtTheNextContact) {
  // The same check-out again.
  checkOutWithTheReplyLost(QStringLiteral("Zarizeni"), 7);
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    checkOut(QStringLiteral("Zarizeni"), a, 7);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
  }
  EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7), QStringLiteral("alice"));
  EXPECT_EQ(markOf(a, QStringLiteral("Zarizeni"), 7), QStringLiteral("alice"));
  EXPECT_EQ(list.Field(QStringLiteral("zamek")).toString(), QStringLiteral("alice"));

  // A report, and then a reload of all data as the next task.
  checkOutWithTheReplyLost(QStringLiteral("Revize"), 5);
  RawFile(a).exec(QStringLiteral("UPDATE Zarizeni SET Zamek='' WHERE Id=7"));
  RawFile(central).exec(QStringLiteral("UPDATE Zarizeni SET Zamek='' WHERE Id=7"));
  {
    ui::MsgBoxScript boxes{ui::vbYes, ui::vbOK};
    clickMenu(QStringLiteral("mnuSet"), QStringLiteral("mnuNactiData"));
    EXPECT_EQ(boxes.boxes().size(), 1);
  }
  EXPECT_EQ(markOf(central, QStringLiteral("Revize"), 5), QString());
  sitAt(b, QStringLiteral("bob"));
  ui::MsgBoxScript boxes{ui::vbOK};
  checkOut(QStringLiteral("Revize"), b, 5);
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
  EXPECT_EQ(markOf(central, QStringLiteral("Revize"), 5), QStringLiteral("bob"));
}

// The program ended after the check-out's rows were written here but before it could note
// that the check-out was done: the record is checked out on both sides, and stays so.
TEST_F(LostReply, ACheckOutWrittenHereBeforeTheProgramEndedStands) {
  checkOutWithTheReplyLost(QStringLiteral("Zarizeni"), 7);
  RawFile wa(a);
  wa.exec(QStringLiteral("UPDATE Zarizeni SET Zamek='alice', Nazev='Upraveno zde' WHERE Id=7"));
  ui::MsgBoxScript boxes{ui::vbOK};
  checkIn(QStringLiteral("Zarizeni"), a, 7);
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
  EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT Nazev||'|'||Zamek FROM Zarizeni WHERE Id=7")),
            QStringLiteral("Upraveno zde|"));
  EXPECT_EQ(markOf(a, QStringLiteral("Zarizeni"), 7), QString());
}

// A request key left in the settings from an earlier check-in (of card 7) comes with the
// check-in of card 9, of report 6, or of card 7 checked out again and edited otherwise: the
// server refuses it rather than answer with the earlier check-in's reply, and the check-in
// goes again at once under a key of its own and carries the record in, in one command, with
// nothing to tell.
TEST_F(LostReply, AKeyOfAnEarlierCheckInIsNotTakenForAnotherCheckIn) {
  sitAt(a, QStringLiteral("alice"));
  const QString earlier = QStringLiteral("klic-karty-7");
  setSetting(QStringLiteral("LinkOdemkni7"), earlier);
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    checkOut(QStringLiteral("Zarizeni"), a, 7);
    checkIn(QStringLiteral("Zarizeni"), a, 7);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
  }
  EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7), QString());
  ASSERT_EQ(RawFile(central).value(
                QStringLiteral("SELECT Operace||'|'||IdZaznamu FROM S_Pozadavky WHERE Klic='%1'").arg(earlier)),
            QStringLiteral("checkin_card|7"));

  const struct {
    const char* table;
    long id;
    const char* keyName;
    const char* column;
  } records[] = {{"Zarizeni", 7, "LinkOdemkni7", "Nazev"},
                 {"Zarizeni", 9, "LinkOdemkni9", "Nazev"},
                 {"Revize", 6, "LinkOdemkniR6", "Zavada"}};
  for (const auto& r : records) {
    SCOPED_TRACE(r.table);
    const QString table = QString::fromLatin1(r.table);
    const QString keyName = QString::fromLatin1(r.keyName);
    const QString row = QStringLiteral("SELECT %1||'|'||Zamek FROM %2 WHERE Id=%3").arg(r.column, table).arg(r.id);
    ui::MsgBoxScript boxes{ui::vbOK};
    checkOut(table, a, r.id);
    EXPECT_EQ(markOf(a, table, r.id).toStdString(), "alice");
    setSetting(keyName, earlier);
    RawFile(a).exec(QStringLiteral("UPDATE %1 SET %2='Upraveno zde' WHERE Id=%3").arg(table, r.column).arg(r.id));
    checkIn(table, a, r.id);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
    EXPECT_EQ(RawFile(central).value(row).toStdString(), "Upraveno zde|");
    EXPECT_EQ(markOf(a, table, r.id).toStdString(), "");
    EXPECT_EQ(SettingText(keyName).toStdString(), "") << "the key is kept after the check-in";
  }
}

// The server carried Alice's check-in out, and her program ended before it could apply the
// answer: the card is still hers here and its key is kept. Her next check-in sends the same
// rows under the same key and gets the first answer: nothing is carried out again, and
// there is nothing to tell.
TEST_F(LostReply, ACheckInSentAgainAfterItsAnswerWasLostGetsTheFirstAnswer) {
  sitAt(a, QStringLiteral("alice"));
  const QString key = QStringLiteral("klic-karty-7");
  ui::MsgBoxScript boxes{ui::vbOK};
  checkOut(QStringLiteral("Zarizeni"), a, 7);
  RawFile(a).exec(QStringLiteral("UPDATE Zarizeni SET Nazev='Upraveno zde' WHERE Id=7"));
  setSetting(QStringLiteral("LinkOdemkni7"), key);
  checkIn(QStringLiteral("Zarizeni"), a, 7);
  const QString row = QStringLiteral("SELECT Nazev||'|'||Zamek FROM Zarizeni WHERE Id=7");
  ASSERT_EQ(RawFile(central).value(row).toStdString(), "Upraveno zde|");
  const QStringList requests = RawFile(central).rows(QStringLiteral("SELECT * FROM S_Pozadavky ORDER BY rowid"));
  // As it stood when the answer was lost.
  RawFile(a).exec(QStringLiteral("UPDATE Zarizeni SET Zamek='alice' WHERE Id=7"));
  setSetting(QStringLiteral("LinkOdemkni7"), key);
  sitAt(a, QStringLiteral("alice"));
  checkIn(QStringLiteral("Zarizeni"), a, 7);
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
  EXPECT_EQ(RawFile(central).value(row).toStdString(), "Upraveno zde|");
  EXPECT_EQ(RawFile(central).rows(QStringLiteral("SELECT * FROM S_Pozadavky ORDER BY rowid")), requests);
  EXPECT_EQ(markOf(a, QStringLiteral("Zarizeni"), 7).toStdString(), "");
  EXPECT_EQ(SettingText(QStringLiteral("LinkOdemkni7")).toStdString(), "");
}

// The check-outs waiting to be settled as a damaged or hand-edited setting may hold them.
// An entry that can never be settled is dropped (the server would refuse it at every task),
// and nothing is released for it: the next check-out goes through, a sound entry of another
// user stays, and the card Alice holds on her other workstation stays hers.
TEST_F(LostReply, EntriesOfCheckOutsToSettleThatCanNeverBeSettledAreDropped) {
  sitAt(a, QStringLiteral("alice"));
  const struct {
    const char* what;
    const char* setting;
    const char* after;
  } cases[] = {
      {"an empty kind", R"([{"kind":"","id":7,"login":"alice","key":"k"}])", ""},
      {"an unknown kind", R"([{"kind":"karta","id":7,"login":"alice","key":"k"}])", ""},
      {"no kind", R"([{"id":7,"login":"alice","key":"k"}])", ""},
      {"a negative id", R"([{"kind":"card","id":-1,"login":"alice","key":"k"}])", ""},
      {"an id beyond the range", R"([{"kind":"card","id":1e300,"login":"alice","key":"k"}])", ""},
      {"an id with a fraction", R"([{"kind":"card","id":7.5,"login":"alice","key":"k"}])", ""},
      {"an id as a text", R"([{"kind":"card","id":"7","login":"alice","key":"k"}])", ""},
      {"no id", R"([{"kind":"report","login":"alice","key":"k"}])", ""},
      {"an empty key", R"([{"kind":"card","id":7,"login":"alice","key":""}])", ""},
      {"no key", R"([{"kind":"card","id":7,"login":"alice"}])", ""},
      {"no object", R"([42])", ""},
      {"no list", "poškozeno", ""},
      {"a damaged entry beside another user's sound one",
       R"([{"kind":"card","id":7,"login":"alice","key":""},{"kind":"report","id":5,"login":"bob","key":"klic-boba"}])",
       R"([{"id":5,"key":"klic-boba","kind":"report","login":"bob"}])"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    RawFile(central).exec(QStringLiteral("UPDATE Zarizeni SET Zamek='alice' WHERE Id=7"));
    setSetting(QStringLiteral("LinkZamkni"), QString::fromUtf8(k.setting));
    ui::MsgBoxScript boxes{ui::vbOK};
    checkOut(QStringLiteral("Zarizeni"), a, 9);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
    EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 9).toStdString(), "alice");
    EXPECT_EQ(markOf(a, QStringLiteral("Zarizeni"), 9).toStdString(), "alice");
    EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7).toStdString(), "alice");
    EXPECT_EQ(SettingText(QStringLiteral("LinkZamkni")).toStdString(), k.after);
    // The card is free again for the next case.
    for (const QString& file : {central, a})
      RawFile(file).exec(QStringLiteral("UPDATE Zarizeni SET Zamek='' WHERE Id=9"));
  }
}

// A stand-in server that welcomes every hello, answers a release with the refusal it is
// given (or ends the connection without an answer when there is none) and a check-out with
// the card held by bob, and keeps the operations it was asked for.
class SettlingServer {
 public:
  SettlingServer(const QString& pem, const QString& key, const QString& refusal)
      : m_server(pem, key, [this](QWebSocket* s, const QString& t) { answer(s, t); }), m_refusal(refusal) {}
  quint16 port() const { return m_server.port(); }
  QStringList ops() const { return m_ops; }

 private:
  void answer(QWebSocket* s, const QString& text) {
    const QJsonObject r = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString op = r.value(QStringLiteral("op")).toString();
    m_ops << op;
    QJsonObject reply{{QStringLiteral("seq"), r.value(QStringLiteral("seq"))}, {QStringLiteral("ok"), true}};
    if (op == net::op::Hello) {
      reply.insert(QStringLiteral("login"), r.value(QStringLiteral("login")));
      reply.insert(QStringLiteral("token"), QStringLiteral("t"));
    } else if (op == net::op::Release) {
      if (m_refusal.isEmpty()) {
        s->abort();
        return;
      }
      reply.insert(QStringLiteral("ok"), false);
      reply.insert(QStringLiteral("error"), m_refusal);
    } else if (op == net::op::Checkout) {
      reply.insert(QStringLiteral("result"), QStringLiteral("held"));
      reply.insert(QStringLiteral("holder"), QStringLiteral("bob"));
    }
    s->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
  }

  StandInServer m_server;
  QString m_refusal;
  QStringList m_ops;
};

// A check-out waiting to be settled whose release the server refuses as malformed, or under
// another request's key, can never be settled: it is forgotten and the user's check-out goes
// on. Refused otherwise (the user not let in, a failure of the server) or not answered, it
// is kept for a later contact, and the task ends there.
TEST_F(LostReply, ACheckOutIsForgottenOnlyWhenTheServerRefusesItsReleaseForGood) {
  const struct {
    const char* refusal;
    bool forgotten;
  } cases[] = {{"request", true}, {"key", true}, {"auth", false}, {"failed", false}, {"", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(*k.refusal ? k.refusal : "no answer");
    SettlingServer standIn(path(QStringLiteral("server.pem")), path(QStringLiteral("server.key")),
                           QString::fromLatin1(k.refusal));
    port = standIn.port();
    sitAt(a, QStringLiteral("alice"));
    setSetting(QStringLiteral("LinkZamkni"),
               QStringLiteral(R"([{"kind":"card","id":7,"login":"alice","key":"klic-7"}])"));
    ui::MsgBoxScript boxes{ui::vbOK};
    checkOut(QStringLiteral("Zarizeni"), a, 9);
    if (k.forgotten) {
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.last().prompt, QStringLiteral("Záznam na serveru má uzamčen uživatel 'bob'"));
      EXPECT_EQ(standIn.ops().join(QLatin1Char(' ')).toStdString(), "hello release checkout");
      EXPECT_EQ(SettingText(QStringLiteral("LinkZamkni")).toStdString(), "");
    } else {
      EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
      EXPECT_EQ(standIn.ops().join(QLatin1Char(' ')).toStdString(), "hello release");
      EXPECT_TRUE(SettingText(QStringLiteral("LinkZamkni")).contains(QLatin1String("klic-7")));
    }
  }
}

}  // namespace
}  // namespace linktest
