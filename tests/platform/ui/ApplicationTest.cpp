// An error raised in a button's handler, a timer or a key handler does not end the program:
// the user is told, and the next click works.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/ui/Application.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "tests/support/QtPrinters.h"

namespace {

// Throws from key handling on X and passes every other key to QLineEdit, so the exception is
// raised inside event delivery.
class ThrowingEdit : public QLineEdit {
 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_X) throw std::runtime_error("out of range");
    QLineEdit::keyPressEvent(e);
  }
};

}  // namespace

// qobject_cast confirms that the running application object is a ui::Application, not a plain
// QApplication.
TEST(Application, IsTheProgramsOwn) { ASSERT_NE(qobject_cast<ui::Application*>(qApp), nullptr); }

TEST(Application, AnErrorLeavingAHandlerIsShownAndTheProgramGoesOn) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* failing = new QPushButton(QStringLiteral("Vybrat"), &window);
  auto* working = new QPushButton(QStringLiteral("Storno"), &window);
  auto* edit = new ThrowingEdit;
  layout->addWidget(failing);
  layout->addWidget(working);
  layout->addWidget(edit);
  int worked = 0;
  // The error escapes the click handler; the prompt below expects it as error 6, Overflow.
  QObject::connect(failing, &QPushButton::clicked, [] { vb::raise(vb::errOverflow); });
  QObject::connect(working, &QPushButton::clicked, [&worked] { ++worked; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Three scripted OK answers, one for each error box this test expects.
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK, ui::vbOK};
  QTest::mouseClick(failing, Qt::LeftButton);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Při zpracování akce došlo k chybě, akce nebyla dokončena.\r\n"
                                                "Chyba 6: Overflow"));
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  QTest::mouseClick(working, Qt::LeftButton);
  // The program goes on: the next click runs its handler normally.
  EXPECT_EQ(worked, 1);

  // A timer's slot and a key handler alike.
  QTimer::singleShot(0, [] { throw std::runtime_error("timer failed"); });
  // Gives the zero-delay timer time to run its throwing slot.
  QTest::qWait(20);
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_TRUE(boxes.last().prompt.endsWith(QStringLiteral("timer failed")));
  edit->setFocus();
  // X throws before QLineEdit sees it, so only a and b are typed, and the throw shows the third
  // box.
  QTest::keyClicks(edit, QStringLiteral("axb"));
  ASSERT_EQ(boxes.boxes().size(), 3);
  EXPECT_EQ(edit->text(), QStringLiteral("ab"));
}

// Qt's standard buttons and dialogs speak Czech once the program has loaded Qt's translations.
TEST(Application, StandardButtonsSpeakCzech) {
  // A failure here means the translation files are missing, not that the button captions are
  // wrong.
  ASSERT_TRUE(ui::Application::installQtTranslations()) << "qt6-translations-l10n is not installed";
  QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Ano"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Ne"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Zrušit"));
}
