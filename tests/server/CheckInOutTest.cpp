// What the user meets when checking device cards and inspection reports out and in from
// the menus of a remote workstation: every answer of the check-in (not checked out here, the
// server's mark lost, another user's mark here, the record gone from the server), the marks
// that count as free, and a check-out whose rows this workstation cannot write.
#include "tests/server/RemoteDesk.h"

#include "platform/ui/MsgBox.h"

namespace linktest {
namespace {

const QString kNeverMarked = QStringLiteral("Záznam nebyl dosud zamčen.");
const QString kMarkLost = QStringLiteral(
    "Záznam na serveru již nemáte uzamčen. Pokuste se záznam znovu uzamknout.\r\n"
    "Při opětovném uzamčení budou vaše stávající data přepsána daty ze serveru!");
const QString kNotOnServer = QStringLiteral("Záznam neexistuje na serveru");

// A card or a report: its table, and the record the cases use (7 and 5 are on the server;
// 30 and 31 are only here).
struct Kind {
  const char* name;
  QString table;
  long onServer;
  long onlyHere;
};
const Kind kCard{"card", QStringLiteral("Zarizeni"), 7, 30};
const Kind kReport{"report", QStringLiteral("Revize"), 5, 31};

// A mark as SQL: NULL or a quoted text.
QString markSql(const char* mark) { return mark ? QStringLiteral("'%1'").arg(QString::fromUtf8(mark)) : "NULL"; }

class CheckInOut : public AlicesDesk {
 protected:
  // Alice's workstation has a card and a report that the server does not have.
  void SetUp() override {
    AlicesDesk::SetUp();
    if (HasFatalFailure()) return;
    RawFile wa(a);
    wa.exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (30,'Jen zde',0,'alice')"));
    wa.exec(QStringLiteral("INSERT INTO Revize(Id,Id_Z,Zamek,Stav) VALUES (31,30,'alice','')"));
  }

  QStringList rowOf(const QString& file, const Kind& kind, long id) {
    return RawFile(file).rows(QStringLiteral("SELECT * FROM %1 WHERE Id=%2").arg(kind.table).arg(id));
  }
};

// A record that carries no mark here is not checked out: the user is told so, and the server
// is not asked (nobody listens on its port).
TEST_F(CheckInOut, ARecordWithoutAMarkHereIsNeverCheckedOutAndTheServerIsNotAsked) {
  stopServer();
  for (const Kind& kind : {kCard, kReport}) {
    for (const char* mark : {"", " ", "   ", static_cast<const char*>(nullptr)}) {
      SCOPED_TRACE(std::string(kind.name) + " with the mark " + (mark ? "'" + std::string(mark) + "'" : "Null"));
      RawFile(a).exec(
          QStringLiteral("UPDATE %1 SET Zamek=%2 WHERE Id=%3").arg(kind.table, markSql(mark)).arg(kind.onServer));
      ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
      checkIn(kind.table, a, kind.onServer);
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.last().prompt, kNeverMarked);
      EXPECT_EQ(boxes.last().icon, ui::vbInformation);
      EXPECT_EQ(boxes.last().title, QStringLiteral("iZorv"));
      EXPECT_EQ(markOf(a, kind.table, kind.onServer), mark ? QString::fromUtf8(mark) : QStringLiteral("<null>"));
    }
  }
}

// Every other answer of a check-in, for a card and for a report. The local mark and the
// server's mark (or the record missing there) decide; the server's record never changes.
TEST_F(CheckInOut, EachAnswerOfTheServerToACheckInIsToldAndLeavesTheRightMarks) {
  struct Case {
    const char* what;
    const char* here;    // the local mark
    const char* server;  // the server's mark
    bool missing;        // the record is not on the server
    QString message;     // what the user is told ("" nothing)
    int icon;
    const char* after;  // the local mark afterwards
  };
  const Case cases[] = {
      {"the server's mark is gone", "alice", "", false, kMarkLost, ui::vbExclamation, ""},
      {"the server's mark is one blank", "alice", " ", false, kMarkLost, ui::vbExclamation, ""},
      {"another user holds it on the server", "alice", "bob", false, kMarkLost, ui::vbExclamation, ""},
      {"another user's mark here, free on the server", "bob", "", false, QString(), 0, ""},
      {"another user's mark here, Null on the server", "bob", nullptr, false, QString(), 0, ""},
      {"another user's mark here, blanks on the server", "bob", "   ", false, QString(), 0, ""},
      {"another user's mark here, held on the server", "bob", "bob", false,
       QStringLiteral("Záznam na serveru má uzamčen uživatel 'bob'"), ui::vbInformation, "bob"},
      {"the user's mark here, the record gone from the server", "alice", nullptr, true, kNotOnServer, ui::vbExclamation,
       "alice"},
      {"another user's mark here, the record gone from the server", "bob", nullptr, true, kNotOnServer,
       ui::vbExclamation, "bob"},
  };
  for (const Kind& kind : {kCard, kReport}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + k.what);
      const long id = k.missing ? kind.onlyHere : kind.onServer;
      RawFile wa(a), c(central);
      wa.exec(QStringLiteral("UPDATE %1 SET Zamek=%2 WHERE Id=%3").arg(kind.table, markSql(k.here)).arg(id));
      c.exec(
          QStringLiteral("UPDATE %1 SET Zamek=%2 WHERE Id=%3").arg(kind.table, markSql(k.server)).arg(kind.onServer));
      // An edit here that must not reach the server.
      wa.exec(QStringLiteral("UPDATE Zarizeni SET Nazev='Upraveno zde' WHERE Id=7"));
      wa.exec(QStringLiteral("UPDATE Revize SET Zavada='Upraveno zde' WHERE Id=5"));
      const QStringList before = rowOf(central, kind, kind.onServer);
      ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
      checkIn(kind.table, a, id);
      if (k.message.isEmpty()) {
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
      } else {
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.last().prompt, k.message);
        EXPECT_EQ(boxes.last().icon, k.icon);
        EXPECT_EQ(boxes.last().title, QStringLiteral("iZorv"));
      }
      EXPECT_EQ(markOf(a, kind.table, id), QString::fromUtf8(k.after));
      EXPECT_EQ(rowOf(central, kind, kind.onServer), before);
    }
  }
}

// A check-out of a record the server does not have is told, and nothing is marked.
TEST_F(CheckInOut, ACheckOutOfARecordMissingOnTheServerIsTold) {
  for (const Kind& kind : {kCard, kReport}) {
    SCOPED_TRACE(kind.name);
    RawFile(a).exec(QStringLiteral("UPDATE %1 SET Zamek='' WHERE Id=%2").arg(kind.table).arg(kind.onlyHere));
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    checkOut(kind.table, a, kind.onlyHere);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, kNotOnServer);
    EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
    EXPECT_EQ(markOf(a, kind.table, kind.onlyHere), QString());
    EXPECT_EQ(SettingText(QStringLiteral("LinkZamkni")), QString()) << "a refused check-out is left to settle";
  }
}

// An empty mark, one blank, several blanks and Null all leave the record free: it is checked
// out. A login is never blank, and a mark of blanks is one that the check-in here already
// takes for no mark at all; were it held, nobody could ever check that record out or in.
TEST_F(CheckInOut, AnyMarkOfBlanksOrNullOnTheServerIsFree) {
  for (const Kind& kind : {kCard, kReport}) {
    for (const char* mark : {"", " ", "   ", static_cast<const char*>(nullptr)}) {
      SCOPED_TRACE(std::string(kind.name) + " with the mark " + (mark ? "'" + std::string(mark) + "'" : "Null"));
      RawFile c(central);
      c.exec(QStringLiteral("UPDATE %1 SET Zamek=%2 WHERE Id=%3").arg(kind.table, markSql(mark)).arg(kind.onServer));
      RawFile(a).exec(QStringLiteral("UPDATE %1 SET Zamek='' WHERE Id=%2").arg(kind.table).arg(kind.onServer));
      ui::MsgBoxScript boxes{ui::vbOK};
      checkOut(kind.table, a, kind.onServer);
      EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
      EXPECT_EQ(markOf(central, kind.table, kind.onServer), QStringLiteral("alice"));
      EXPECT_EQ(markOf(a, kind.table, kind.onServer), QStringLiteral("alice"));
    }
  }
}

// The server marks the record, but this workstation cannot write its rows (a rule of its data
// file refuses them): the server's mark is released at once, and another user checks the
// record out.
TEST_F(CheckInOut, ACheckOutWhoseRowsCannotBeWrittenHereLeavesTheServersMarkFree) {
  const QString b = newWorkstation(QStringLiteral("b"), QStringLiteral("bob"));
  for (const Kind& kind : {kCard, kReport}) {
    SCOPED_TRACE(kind.name);
    sitAt(a, QStringLiteral("alice"));
    RawFile wa(a);
    wa.exec(kind.table == QLatin1String("Zarizeni")
                ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Servisy BEGIN SELECT RAISE(ABORT, 'ne'); END")
                : QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Revize BEGIN SELECT RAISE(ABORT, 'ne'); END"));
    const QStringList here = rowOf(a, kind, kind.onServer);
    {
      ui::MsgBoxScript boxes{ui::vbOK};
      checkOut(kind.table, a, kind.onServer);
      EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
    }
    wa.exec(QStringLiteral("DROP TRIGGER refuse"));
    EXPECT_EQ(rowOf(a, kind, kind.onServer), here);
    EXPECT_EQ(markOf(central, kind.table, kind.onServer), QString());

    overview.reset();
    sitAt(b, QStringLiteral("bob"));
    ui::MsgBoxScript boxes{ui::vbOK};
    checkOut(kind.table, b, kind.onServer);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
    EXPECT_EQ(markOf(central, kind.table, kind.onServer), QStringLiteral("bob"));
    overview.reset();
  }
}

}  // namespace
}  // namespace linktest
