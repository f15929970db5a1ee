// The records window opened over the device card takes the card's device: the stored
// device, or a new card's device once the card has been saved at the window's question.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/servicing/maintenance/frmServisy.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/Recordset.h"
#include "tests/app/devices/card/CardFixture.h"

namespace {

using izorv::servicing::frmServisy;

class CardDevice : public cardtest::CardWindows {
 protected:
  std::unique_ptr<frmServisy> records() {
    auto form = std::make_unique<frmServisy>(*w);
    form->Form_Load();
    return form;
  }
  // The user opens the records from the main window's menu, presses Uložit there and
  // closes the window with OK.
  void saveRecordsFromTheMenu() {
    izorv::servicing::InstallMaintenance(*w);
    bool saved = false;
    QTimer::singleShot(0, [&saved] {
      QWidget* records = QApplication::activeModalWidget();
      ASSERT_NE(records, nullptr);
      ASSERT_EQ(records->objectName(), QStringLiteral("frmServisy"));
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      QTest::mouseClick(records->findChild<QPushButton*>(QStringLiteral("cmdZapis")), Qt::LeftButton);
      QTest::mouseClick(records->findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
      saved = true;
    });
    w->MenuItem(QStringLiteral("mnuServis"))->trigger();
    settle();
    ASSERT_TRUE(saved);
  }
  // The user clicks into a box of the card and types.
  void typeInto(const char* name, const QString& text) {
    QLineEdit* edit = card->form()->box(QString::fromLatin1(name))->txtInput();
    QTest::mouseClick(edit, Qt::LeftButton);
    cardtest::typeText(edit, text);
  }
  void click(const char* button) {
    QTest::mouseClick(card->form()->button(QString::fromLatin1(button)), Qt::LeftButton);
    settle();
  }
};

TEST_F(CardDevice, TheRecordsWindowTakesTheCardsDevice) {
  ASSERT_NE(open(0, 3), nullptr);
  // The list's current row is another device: the active card decides.
  select(2);
  IDeviceCard* shown = Neighbours::deviceCard();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->IdZarizeni(), 3);
  ui::MsgBoxScript none;
  const auto form = records();
  EXPECT_TRUE(form->Loaded());
  EXPECT_EQ(form->IdZarizeni(), 3);
}

TEST_F(CardDevice, ANewCardIsSavedFirstAndItsNewDeviceTaken) {
  ASSERT_NE(open(1), nullptr);
  tamb::FTextBox* name = card->form()->box(QStringLiteral("ftbNazev"));
  name->setValue(QStringLiteral("Defibrilátor"));
  name->setChanged(true);
  EXPECT_EQ(Neighbours::deviceCard()->IdZarizeni(), 0);
  ui::MsgBoxScript boxes{ui::vbOK};
  const auto form = records();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Karta nového zařízení musí být nejprve uložena. Uložit ?"));
  EXPECT_TRUE(form->Loaded());
  EXPECT_EQ(form->IdZarizeni(), 11);
  EXPECT_EQ(Neighbours::deviceCard()->IdZarizeni(), 11);
  EXPECT_EQ(value("SELECT Nazev FROM Zarizeni WHERE Id = 11"), QStringLiteral("Defibrilátor"));
}

// A plan changed on the card and not saved is not dropped when the records window rereads
// the plans: the window asks to save the card first; Storno keeps the change pending on the
// card and opens nothing, OK saves it before the window opens.
TEST_F(CardDevice, PlanChangesOfTheCardAreSavedFirstOrKept) {
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "OK" : "Storno");
    izorv::card::frmEditE* f = open(0, 1);
    ASSERT_NE(f, nullptr);
    clickTab(1);
    tamb::FlgEdit* plans = f->flgPlan();
    ASSERT_NE(plans, nullptr);
    ASSERT_GE(plans->Rows(), 1);
    plans->MoveRowCol(1, 1);
    const QString typ = plans->Recordset()->field(QStringLiteral("Typ")).Value().toString();
    plans->Recordset()->field(QStringLiteral("Interval")).setValue(vb::Variant(int32_t(7)));
    plans->setSaved(false);
    ui::MsgBoxScript boxes{save ? ui::vbOK : ui::vbCancel};
    const auto form = records();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt,
              QStringLiteral("Karta zařízení obsahuje neuložené změny, které musí být nejprve uloženy. Uložit ?"));
    EXPECT_EQ(form->Loaded(), save);
    const QString stored = value(QStringLiteral("SELECT Interval FROM Plany WHERE Id_z = 1 AND Typ = '%1'").arg(typ));
    if (save) {
      EXPECT_EQ(stored, QStringLiteral("7"));
      EXPECT_TRUE(plans->Saved());
    } else {
      EXPECT_NE(stored, QStringLiteral("7"));
      EXPECT_FALSE(plans->Saved());
      EXPECT_EQ(plans->Recordset()->field(QStringLiteral("Interval")).Value().toLong(), 7);
      ui::MsgBoxScript discard{ui::vbOK};
      f->close();
    }
  }
}

// The records saved from the card write the device's next maintenance and open-order flag
// into its row: that is the card's own doing, not another user's. The card shows the new
// next maintenance, saves the user's later edit over it, and closes without a question.
TEST_F(CardDevice, WhatTheRecordsWindowSavedIsTheCardsOwn) {
  // The stored next maintenance is behind the plans: the records' save writes 1 May.
  ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET DUdrzby = '2026-04-01', JeObjednavka = 1 WHERE Id = 1")),
            SQLITE_OK);
  izorv::card::frmEditE* f = open(0, 1);
  ASSERT_NE(f, nullptr);
  saveRecordsFromTheMenu();
  ASSERT_EQ(value(QStringLiteral("SELECT DUdrzby, JeObjednavka FROM Zarizeni WHERE Id = 1")),
            QStringLiteral("2026-05-01|0"));
  EXPECT_EQ(f->box(QStringLiteral("ftbDUdrzby"))->varValue(), vb::Variant(QDate(2026, 5, 1)));
  EXPECT_FALSE(f->HasChanges());

  typeInto("ftbVC", QStringLiteral("SN-7"));
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
  }
  EXPECT_EQ(value(QStringLiteral("SELECT VC, DUdrzby, TypUdrzby FROM Zarizeni WHERE Id = 1")),
            QStringLiteral("SN-7|2026-05-01|R"));
  {
    ui::MsgBoxScript none;
    click("cmdStorno");
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
  }
  EXPECT_FALSE(card->Loaded());
}

// Another user's change of the device meanwhile is still refused after the records' save.
TEST_F(CardDevice, AnotherUsersChangeIsStillRefusedAfterTheRecordsSave) {
  ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET DUdrzby = '2026-04-01' WHERE Id = 1")), SQLITE_OK);
  izorv::card::frmEditE* f = open(0, 1);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET Typ = 'MAC 1600' WHERE Id = 1")), SQLITE_OK);
  saveRecordsFromTheMenu();
  typeInto("ftbVC", QStringLiteral("SN-7"));
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    click("cmdUlozit");
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Záznam zařízení mezitím změnil jiný uživatel")));
  }
  EXPECT_EQ(value(QStringLiteral("SELECT VC, Typ FROM Zarizeni WHERE Id = 1")), QStringLiteral("<null>|MAC 1600"));
  ui::MsgBoxScript discard{ui::vbOK};
  click("cmdStorno");
  EXPECT_EQ(discard.boxes().size(), 1);
}

}  // namespace
