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
// check-in of card 9: the server refuses it rather than answer with card 7's reply, and the
// next check-in, under a key of its own, carries card 9 in.
TEST_F(LostReply, AKeyOfAnEarlierCheckInIsNotTakenForAnotherCard) {
  sitAt(a, QStringLiteral("alice"));
  setSetting(QStringLiteral("LinkOdemkni7"), QStringLiteral("klic-karty-7"));
  for (long id : {7, 9}) {
    ui::MsgBoxScript boxes{ui::vbOK};
    checkOut(QStringLiteral("Zarizeni"), a, id);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
  }
  checkIn(QStringLiteral("Zarizeni"), a, 7);
  EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7), QString());

  setSetting(QStringLiteral("LinkOdemkni9"), QStringLiteral("klic-karty-7"));
  RawFile(a).exec(QStringLiteral("UPDATE Zarizeni SET Nazev='Monitor LX' WHERE Id=9"));
  const auto checkNineIn = [&] {
    ui::MsgBoxScript boxes{ui::vbOK};
    checkIn(QStringLiteral("Zarizeni"), a, 9);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
  };
  checkNineIn();
  EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT Nazev||'|'||Zamek FROM Zarizeni WHERE Id=9")),
            QStringLiteral("Monitor|alice"));
  EXPECT_EQ(markOf(a, QStringLiteral("Zarizeni"), 9), QStringLiteral("alice"));
  checkNineIn();
  EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT Nazev||'|'||Zamek FROM Zarizeni WHERE Id=9")),
            QStringLiteral("Monitor LX|"));
  EXPECT_EQ(markOf(a, QStringLiteral("Zarizeni"), 9), QString());
}

}  // namespace
}  // namespace linktest
