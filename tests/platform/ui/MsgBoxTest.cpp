/*
 * Tests ui::MsgBox, which takes a prompt, a style summed from button, icon and default-button
 * constants, and an optional title, and returns the constant of the pressed button. A MsgBoxScript
 * answers boxes from its list in order and records each box as a MsgBoxRecord; scripts nest, and
 * the newest one answers. describeMsgBox decodes a style into the same record fields without
 * showing anything. Boxes nobody scripted, and answers that are missing or match no button, end
 * the run. showRealBox shows real boxes and lets a polling timer inspect and close them.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/ui/DialogGuard.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/QtPrinters.h"

using namespace ui;

TEST(MsgBox, ScriptedBoxReturnsTheAnswerAndRecordsTheBox) {
  MsgBoxScript script{vbNo, vbOK};
  EXPECT_EQ(MsgBox(QStringLiteral("Zařízení již je v objednávce uvedeno. Přidat ještě jednou ?"),
                   vbYesNo + vbQuestion + vbDefaultButton2, QStringLiteral("Tvorba objednávky")),
            vbNo);
  EXPECT_EQ(MsgBox(QStringLiteral("Pole musí obsahovat nějakou hodnotu."), vbExclamation), vbOK);
  ASSERT_EQ(script.boxes().size(), 2);
  const MsgBoxRecord& first = script.boxes()[0];
  EXPECT_EQ(first.prompt, QStringLiteral("Zařízení již je v objednávce uvedeno. Přidat ještě jednou ?"));
  EXPECT_EQ(first.title, QStringLiteral("Tvorba objednávky"));
  EXPECT_EQ(first.buttons, vbYesNo);
  EXPECT_EQ(first.icon, vbQuestion);
  EXPECT_EQ(first.defaultAnswer, vbNo);
  EXPECT_EQ(first.answer, vbNo);
  const MsgBoxRecord& second = script.last();
  EXPECT_EQ(second.title, QStringLiteral("iZorv")) << "a box without a title of its own";
  EXPECT_EQ(second.icon, vbExclamation);
  // vbExclamation alone gives just the OK button.
  EXPECT_EQ(second.buttonResults, QList<int>{vbOK});
  EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST(MsgBox, StyleDecodesIntoButtonsIconAndDefaultButton) {
  struct Case {
    int style;
    QList<int> answers;
    int icon;
    int defaultAnswer;
  };
  // Each case gives the expected answers in button order, the icon, and the default answer.
  // Default button 2 or 3 picks the second or third answer when the box has that many.
  const Case cases[] = {
      {vbOKOnly, {vbOK}, 0, vbOK},
      {vbOKCancel + vbQuestion + vbDefaultButton2, {vbOK, vbCancel}, vbQuestion, vbCancel},
      {vbOKCancel + vbQuestion, {vbOK, vbCancel}, vbQuestion, vbOK},
      {vbAbortRetryIgnore + vbCritical + vbDefaultButton3, {vbAbort, vbRetry, vbIgnore}, vbCritical, vbIgnore},
      {vbYesNoCancel + vbInformation + vbDefaultButton3, {vbYes, vbNo, vbCancel}, vbInformation, vbCancel},
      {vbYesNo, {vbYes, vbNo}, 0, vbYes},
      {vbRetryCancel + vbExclamation, {vbRetry, vbCancel}, vbExclamation, vbRetry},
      // A default button the box does not have is the first one.
      {vbYesNo + vbDefaultButton3, {vbYes, vbNo}, 0, vbYes},
      {vbOKOnly + 768, {vbOK}, 0, vbOK},
      // Flags the box does not know are left aside.
      {vbOKCancel + vbCritical + 4096, {vbOK, vbCancel}, vbCritical, vbOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const MsgBoxRecord r = describeMsgBox(c.style);
    EXPECT_EQ(r.buttonResults, c.answers);
    EXPECT_EQ(r.icon, c.icon);
    EXPECT_EQ(r.defaultAnswer, c.defaultAnswer);
  }
}

TEST(MsgBox, DefaultButtonAnswerPressesTheBoxesDefault) {
  // DefaultButton answers with the box's own default: Cancel for default button 2 on OK/Cancel,
  // and Yes, the first button, on Yes/No/Cancel.
  MsgBoxScript script{MsgBoxScript::DefaultButton, MsgBoxScript::DefaultButton};
  EXPECT_EQ(MsgBox(QStringLiteral("a"), vbOKCancel + vbDefaultButton2), vbCancel);
  EXPECT_EQ(MsgBox(QStringLiteral("b"), vbYesNoCancel), vbYes);
}

TEST(MsgBox, ScriptsNestAndTheNewestAnswers) {
  MsgBoxScript outer{vbOK};
  {
    MsgBoxScript inner{vbCancel};
    EXPECT_EQ(MsgBox(QStringLiteral("inner"), vbOKCancel), vbCancel);
    // The inner script took the box; the outer one recorded nothing.
    EXPECT_EQ(outer.boxes().size(), 0);
  }
  EXPECT_EQ(MsgBox(QStringLiteral("outer"), vbOKCancel), vbOK);
  EXPECT_EQ(outer.last().prompt, QStringLiteral("outer"));
}

TEST(MsgBox, OnBoxSeesEachBoxAsItIsAnswered) {
  MsgBoxScript script{vbOK};
  QStringList seen;
  // onBox is called with the record of each box as it is answered.
  script.onBox = [&seen](const MsgBoxRecord& r) { seen << r.prompt; };
  MsgBox(QStringLiteral("x"));
  EXPECT_EQ(seen, QStringList{QStringLiteral("x")});
}

TEST(MsgBoxDeathTest, BoxesNobodyCanAnswerEndTheRunLoudly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(MsgBox(QStringLiteral("Nikdo neodpoví"), vbYesNo, QStringLiteral("Test")),
               "Unscripted dialog.*Nikdo neodpov");
  // An empty script has no answer for its first box.
  EXPECT_DEATH(
      {
        MsgBoxScript script;
        MsgBox(QStringLiteral("Bez odpovědi"));
      },
      "No scripted answer left.*Bez odpov");
  // vbYes appears as 6 in the message, and an OK/Cancel box has no Yes button.
  EXPECT_DEATH(
      {
        MsgBoxScript script{vbYes};
        MsgBox(QStringLiteral("Jen OK a Storno"), vbOKCancel);
      },
      "Scripted answer 6 is not a button");
}

// Shows a real box and lets `act` look at it and close it once it is on screen.
static int showRealBox(const QString& prompt, int style, const QString& title,
                       const std::function<void(QMessageBox*)>& act) {
  // Without this guard a real box would end the run as unscripted.
  RealDialogsAllowed allow;
  bool done = false;
  QTimer poll;
  poll.setInterval(5);
  // MsgBox blocks in the box's own event loop, so this timer, ticking every 5 ms, finds the
  // visible box and hands it to act once.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box && box->isVisible()) {
        done = true;
        act(box);
        return;
      }
    }
  });
  poll.start();
  return MsgBox(prompt, style, title);
}

// Sends Return straight to the box, which presses its default button.
static void pressEnter(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

TEST(MsgBoxReal, CzechCaptionsIconTitleAndDefaultButton) {
  struct Case {
    int style;
    QStringList captions;
    QMessageBox::Icon icon;
    QString defaultCaption;
    int enterAnswer;
  };
  // Each case lists the expected captions, icon, default caption, and the answer Enter gives.
  // Captions are sorted before comparing, so their order on screen does not matter.
  const Case cases[] = {
      {vbOKOnly, {"OK"}, QMessageBox::NoIcon, "OK", vbOK},
      {vbOKCancel + vbQuestion + vbDefaultButton2, {"OK", "Storno"}, QMessageBox::Question, "Storno", vbCancel},
      {vbYesNo + vbQuestion + vbDefaultButton2, {"Ano", "Ne"}, QMessageBox::Question, "Ne", vbNo},
      {vbYesNoCancel + vbExclamation, {"Ano", "Ne", "Storno"}, QMessageBox::Warning, "Ano", vbYes},
      {vbAbortRetryIgnore + vbCritical + vbDefaultButton3,
       {"Přerušit", "Opakovat", "Přeskočit"},
       QMessageBox::Critical,
       "Přeskočit",
       vbIgnore},
      {vbRetryCancel + vbInformation, {"Opakovat", "Storno"}, QMessageBox::Information, "Opakovat", vbRetry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    QStringList captions;
    QString defaultCaption, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const int answer = showRealBox(QStringLiteral("Otázka"), c.style, QString(), [&](QMessageBox* box) {
      for (QAbstractButton* b : box->buttons()) captions << b->text();
      if (box->defaultButton()) defaultCaption = box->defaultButton()->text();
      icon = box->icon();
      title = box->windowTitle();
      pressEnter(box);
    });
    captions.sort();
    QStringList expected = c.captions;
    expected.sort();
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(defaultCaption, c.defaultCaption);
    EXPECT_EQ(icon, c.icon);
    // A box without a title gets iZorv.
    EXPECT_EQ(title, QStringLiteral("iZorv"));
    EXPECT_EQ(answer, c.enterAnswer) << "Enter presses the default button";
  }
}

TEST(MsgBoxReal, PromptIsPlainTextWithLineBreaksAndTheClickedButtonIsTheAnswer) {
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  const int answer = showRealBox(QStringLiteral("Soubor <b>a.txt</b>\r\nřádek 2"), vbYesNo, QStringLiteral("Titulek"),
                                 [&](QMessageBox* box) {
                                   text = box->text();
                                   format = box->textFormat();
                                   box->button(QMessageBox::No)->click();
                                 });
  // \r\n comes out as a single \n, and the tags stay as text because the format is plain.
  EXPECT_EQ(text, QStringLiteral("Soubor <b>a.txt</b>\nřádek 2"));
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(answer, vbNo);
}

TEST(MsgBoxReal, PointerIsTheArrowOverABoxShownUnderTheHourglass) {
  Hourglass wait;
  ASSERT_TRUE(QApplication::overrideCursor());
  Qt::CursorShape during = Qt::WaitCursor;
  showRealBox(QStringLiteral("x"), vbOKOnly, QString(), [&](QMessageBox* box) {
    // Read while the box is on screen.
    during = QApplication::overrideCursor()->shape();
    pressEnter(box);
  });
  // The pointer is the arrow while the box is open, and the wait pointer returns afterwards.
  EXPECT_EQ(during, Qt::ArrowCursor);
  ASSERT_TRUE(QApplication::overrideCursor());
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}
