// Replies that never arrive and keys that come back: a check-out whose reply is lost after
// the server marked the record leaves no mark for good, and a request key left over from
// an earlier check-in is never answered for another record.
#include "tests/server/RemoteDesk.h"

#include "platform/ui/MsgBox.h"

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
// check-in of card 9 or of report 6: the server refuses it rather than answer with card 7's
// reply, and the check-in goes again at once under a key of its own and carries the record
// in, in one command, with nothing to tell.
TEST_F(LostReply, AKeyOfAnEarlierCheckInIsNotTakenForAnotherCard) {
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
  } records[] = {{"Zarizeni", 9, "LinkOdemkni9", "Nazev"}, {"Revize", 6, "LinkOdemkniR6", "Zavada"}};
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

}  // namespace
}  // namespace linktest
