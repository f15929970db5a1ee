// A code-list window as a user works in it: clicks on the grid's buttons and cells, typed
// keys, Esc, "&Ok", and the message boxes that answer them.
#include "tests/app/codelists/CodeListFixture.h"

#include "app/codelists/frmCisOrganizace.h"
#include "app/codelists/frmCodeList.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/UserKeys.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

using namespace cltest;

namespace {

frmCodeList* shown(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == QLatin1String(name)) return qobject_cast<frmCodeList*>(w);
  return nullptr;
}

// Runs the steps once the window is up (also one opened from another list's window, within a
// generous time); a window left open afterwards is closed by Storno (its question answered by
// the test's script).
void whileOpen(const char* name, std::function<void(frmCodeList&)> steps) {
  auto* poll = new QTimer;
  const QDeadlineTimer deadline(30000);
  QObject::connect(poll, &QTimer::timeout, [poll, name, steps, deadline] {
    frmCodeList* w = shown(name);
    if (!w && !deadline.hasExpired()) return;
    poll->stop();
    poll->deleteLater();
    ASSERT_NE(w, nullptr) << name << " is not shown";
    QApplication::setActiveWindow(w);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    steps(*w);
    if (w->isVisible()) w->cmdStorno()->click();
  });
  poll->start(5);
}

using testenv::press;
using testenv::settle;

void type(const QString& text) {
  for (QChar c : text) press(0, QString(c));
}

// Text typed into the current cell and stored with Enter (the grid moves on by itself).
void enterCell(const QString& text) {
  type(text);
  press(Qt::Key_Return);
}

// A click as a user makes it: the press, whatever it starts, then the release.
void click(QWidget* w) {
  QTest::mousePress(w, Qt::LeftButton);
  settle();
  QTest::mouseRelease(w, Qt::LeftButton);
  settle();
}

class TypingTest : public CodeListTest {
 protected:
  void SetUp() override {
    CodeListTest::SetUp();
    liveAsAnna();
  }
  // Boxes behave as real ones do: each is a window of its own that takes the focus while it
  // waits for its answer.
  static void boxesTakeTheFocus(ui::MsgBoxScript& boxes) {
    boxes.onBox = [](const ui::MsgBoxRecord& r) {
      QMessageBox box(QMessageBox::NoIcon, r.title, r.prompt, QMessageBox::Ok, QApplication::activeWindow());
      QTimer::singleShot(50, &box, [&box] { box.accept(); });
      box.exec();
      settle();
    };
  }
};

// Two technicians typed in and saved together: the data file numbers each row itself.
TEST_F(TypingTest, TwoNewTechniciansAreSavedTogetherEachWithItsOwnNumber) {
  sql("INSERT INTO C_Technici(Technik,RevTechnik,Pristroj) VALUES('Adam','A. Adam','Metr')");
  ui::MsgBoxScript noBoxes;
  frmCodeList w(ListId::Technici);
  whileOpen("frmCisTechnici", [](frmCodeList& w) {
    tamb::FlgEdit& g = *w.grid();
    for (const char* name : {"Novák", "Svoboda"}) {
      click(g.cmdAdd());
      ASSERT_EQ(g.Col(), 0);
      enterCell(u(name));
      enterCell(u("Ing. ") + u(name));
      enterCell(u("Revex 2000"));
    }
    click(w.cmdOk());
  });
  EXPECT_TRUE(w.Run());
  EXPECT_TRUE(noBoxes.boxes().isEmpty()) << noBoxes.last().prompt.toStdString();
  EXPECT_EQ(
      rows("SELECT Technik, RevTechnik, Pristroj FROM C_Technici ORDER BY Technik"),
      (QStringList{u("Adam|A. Adam|Metr"), u("Novák|Ing. Novák|Revex 2000"), u("Svoboda|Ing. Svoboda|Revex 2000")}));
  EXPECT_EQ(rows("SELECT count(DISTINCT Id), min(Id) > 0 FROM C_Technici"), QStringList{"3|1"});
}

// Esc drops what was typed into a new row's required cell without a word; the next Esc
// leaves the window with the one question about the changes not saved.
TEST_F(TypingTest, EscInANewRowDropsTheTypingSilentlyThenAsksOnceBeforeClosing) {
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  boxesTakeTheFocus(boxes);
  frmCodeList w(ListId::Zarizeni);
  whileOpen("frmCisZarizeni", [&boxes](frmCodeList& w) {
    tamb::FlgEdit& g = *w.grid();
    click(g.cmdAdd());
    type(u("Defi"));
    ASSERT_TRUE(g.Editing());
    press(Qt::Key_Escape);
    EXPECT_FALSE(g.Editing());
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
    EXPECT_EQ(g.TextMatrix(1, vb::Variant("Nazev")), QString());
    EXPECT_TRUE(w.isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
  });
  EXPECT_TRUE(w.Run());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, u("Opravdu ukončit bez uložení provedených změn ?"));
  EXPECT_EQ(boxes.last().title, u("Číselník typů zařízení"));
  EXPECT_TRUE(rows("SELECT * FROM C_Zarizeni").isEmpty());
}

// A data file that cannot be written (opened read-only, say) is told as a failure to write,
// never as one to read; nothing is half-saved and the save can be repeated once it can write.
TEST_F(TypingTest, AReadOnlyDataFileIsToldAsAWriteFailureAndNothingIsHalfSaved) {
  auto main = db::DbGateway::MainConnection();
  const QString saveFailed =
      u("Při ukládání změn došlo k chybě.\r\nDo datového souboru nelze zapisovat (je jen pro čtení).");
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK, ui::vbOK};
  frmCodeList types(ListId::Zarizeni);
  whileOpen("frmCisZarizeni", [&](frmCodeList& w) {
    main->Execute(QStringLiteral("PRAGMA query_only = 1"));
    click(w.grid()->cmdAdd());  // takes a number of the series: a write
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.last().prompt.startsWith(saveFailed)) << boxes.last().prompt.toStdString();
    EXPECT_EQ(boxes.last().icon, ui::vbCritical);
    EXPECT_EQ(w.grid()->Rows(), 0);  // the new row is gone again
    main->Execute(QStringLiteral("PRAGMA query_only = 0"));
  });
  EXPECT_TRUE(types.Run());  // closed by Storno, which asks about the deleted row
  ASSERT_EQ(boxes.boxes().size(), 2);

  frmCodeList technicians(ListId::Technici);
  whileOpen("frmCisTechnici", [&](frmCodeList& w) {
    for (const char* name : {"Novák", "Svoboda"}) {
      click(w.grid()->cmdAdd());
      enterCell(u(name));
    }
    main->Execute(QStringLiteral("PRAGMA query_only = 1"));
    click(w.cmdOk());
    ASSERT_EQ(boxes.boxes().size(), 3);
    EXPECT_TRUE(boxes.last().prompt.startsWith(saveFailed)) << boxes.last().prompt.toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(rows("SELECT * FROM C_Technici").isEmpty());
    main->Execute(QStringLiteral("PRAGMA query_only = 0"));
    click(w.cmdOk());
    EXPECT_FALSE(w.isVisible());
  });
  EXPECT_TRUE(technicians.Run());
  EXPECT_EQ(rows("SELECT Technik FROM C_Technici ORDER BY Technik"), (QStringList{u("Novák"), u("Svoboda")}));
}

// "&Ok" clicked while the new row misses its required name: the row's message once, and
// nothing saved; the window stays open for the name.
TEST_F(TypingTest, OkWithARequiredCellEmptyTellsItOnceAndSavesNothing) {
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  boxesTakeTheFocus(boxes);
  frmCodeList w(ListId::Zarizeni);
  whileOpen("frmCisZarizeni", [&boxes](frmCodeList& w) {
    click(w.grid()->cmdAdd());
    click(w.cmdOk());
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, u("Položka  'Název zařízení' musí být vyplněna"));
    boxes.clear();
    boxes.answer(ui::vbOK);  // Storno's question
  });
  EXPECT_TRUE(w.Run());
  EXPECT_TRUE(rows("SELECT * FROM C_Zarizeni").isEmpty());
}

// A new organisation and a new contact of it typed in, each with its first detail line typed
// after a click into its box and the other lines never entered: they hold what was typed and
// nothing else (no blank that the grid starts a new row's texts with).
TEST_F(TypingTest, ANewOrganisationAndItsContactHoldWhatWasTypedAndNoBlanks) {
  struct Case {
    ListId list;
    const char* window;
    const char* contactsWindow;
    QStringList cells;  // typed into the new row's cells
    const char* organisation;
    const char* contact;
  };
  const Case cases[] = {
      {ListId::Org,
       "frmCisOrg",
       "frmCisKont",
       {u("Medika")},
       "SELECT quote(Nazev), quote(Adr1), quote(Adr2), quote(Adr3) FROM C_Organ",
       "SELECT quote(Jmeno), quote(Kontakt), quote(Poznamka) FROM C_Kontakty"},
      {ListId::SOrg,
       "frmCisSOrg",
       "frmCisSKont",
       {u("12345"), u("Medika")},
       "SELECT quote(Nazev), quote(Adr1), quote(Adr2), quote(Adr3) FROM C_SOrgan",
       "SELECT quote(Jmeno), quote(Kontakt), quote(Poznamka) FROM C_SKontakty"},
  };
  // A picture of the window with the new row, when IZORV_SHOTS names a folder.
  const auto shoot = [](QWidget& window, const char* name) {
    const QString folder = qEnvironmentVariable("IZORV_SHOTS");
    if (!folder.isEmpty())
      window.grab().save(folder + QStringLiteral("/codelists-new-row-") + QLatin1String(name) + QStringLiteral(".png"));
  };
  // A click into a detail box and the text typed; the next click leaves the box.
  const auto typeInto = [](tamb::FTextBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->txtInput(), Qt::LeftButton);
    settle();
    type(text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    ui::MsgBoxScript noBoxes;
    frmCisOrganizace w(c.list);
    whileOpen(c.window, [&](frmCodeList& list) {
      auto& org = static_cast<frmCisOrganizace&>(list);
      click(org.grid()->cmdAdd());
      for (const QString& cell : c.cells) enterCell(cell);
      // The detail boxes follow the new row once the window has looked at it.
      ASSERT_TRUE(QTest::qWaitFor([&org] { return org.cmdKontakty()->isEnabled(); }, 5000));
      typeInto(org.ftbAdr(1), u("Dlouhá 1"));
      whileOpen(c.contactsWindow, [&](frmCodeList& contacts) {
        click(contacts.grid()->cmdAdd());
        enterCell(u("Novák"));
        typeInto(contacts.findChild<tamb::FTextBox*>(QStringLiteral("ftbKontakt")), u("602 111 222"));
        shoot(contacts, c.contactsWindow);
        click(contacts.cmdOk());
      });
      click(org.cmdKontakty());
      shoot(org, c.window);
      click(org.cmdOk());
    });
    ASSERT_TRUE(w.Run());
    EXPECT_TRUE(noBoxes.boxes().isEmpty()) << noBoxes.last().prompt.toStdString();
    EXPECT_EQ(rows(c.organisation), QStringList{u("'Medika'|'Dlouhá 1'|NULL|NULL")});
    EXPECT_EQ(rows(c.contact), QStringList{u("'Novák'|'602 111 222'|NULL")});
  }
}

}  // namespace
