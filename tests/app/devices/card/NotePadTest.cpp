// The note pad: finding the device, the lock, saving, and the printed note in a PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <string>

#include "app/devices/card/frmPoznBlok.h"
#include "app/reports/ReportRun.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/TextMeasure.h"
#include "tests/app/devices/card/CardFixture.h"
#include "tests/platform/report/PdfSupport.h"

using izorv::card::frmPoznBlok;

namespace {

// Every test below reaches the note pad through pad(), which hands back the card's note pad by
// reference, so Load, window, Prepare and Unload all work on the one object the card keeps.
class NotePad : public cardtest::CardWindows {
 protected:
  izorv::card::NotePad& pad() { return *card->notePad(); }
};

TEST_F(NotePad, SavesTheNoteOfTheCardsDevice) {
  ASSERT_TRUE(open(0));
  pad().Load();
  ASSERT_TRUE(pad().Loaded());
  frmPoznBlok* w = pad().window();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Poznámky k zařízení:  EKG"));
  ASSERT_TRUE(w->Prepare());
  // The lock row for function 'PoznBlok' and device Id 1 is present once Prepare has run, and it
  // names the user who opened the card.
  EXPECT_EQ(value("SELECT Uzivatel FROM S_Lock WHERE Funkce = 'PoznBlok' AND Id = 1"), QStringLiteral("jan"));
  EXPECT_TRUE(w->txt()->toPlainText().isEmpty());
  // The apostrophe in the note checks that the text reaches the table intact rather than cutting
  // the SQL short.
  w->txt()->setPlainText(QStringLiteral("Výměna baterie u O'Neila"));
  EXPECT_TRUE(w->Changed());
  ASSERT_TRUE(w->SaveNote());
  // A second save of the same device overwrites: the table still holds one row, Id 1, with the
  // later two-line text.
  w->txt()->setPlainText(QStringLiteral("Výměna baterie u O'Neila\ndruhý řádek"));
  ASSERT_TRUE(w->SaveNote());
  EXPECT_EQ(rows(QStringLiteral("SELECT Id, Poznamka FROM Poznamky")),
            (QStringList{QStringLiteral("1|Výměna baterie u O'Neila\ndruhý řádek")}));
  // Unload releases the lock, so no 'PoznBlok' row is left behind.
  pad().Unload();
  EXPECT_EQ(value("SELECT count(*) FROM S_Lock WHERE Funkce = 'PoznBlok'"), QStringLiteral("0"));
}

// A keyboard user: Tab from the note types no tab character and moves on to the buttons, where
// Space on "Uložit" saves the note; Shift+Tab comes back into the note.
TEST_F(NotePad, TabInTheNoteMovesOnToTheButtonsAndShiftTabComesBack) {
  ASSERT_TRUE(open(0));
  pad().Load();
  ASSERT_TRUE(pad().Loaded());
  frmPoznBlok* win = pad().window();
  ASSERT_TRUE(win->Prepare());
  win->show();
  // The window has to be active before focus moves; otherwise the click and the Tab keys below
  // would not change the focus widget.
  QApplication::setActiveWindow(win);
  settle();
  QPlainTextEdit* txt = win->txt();
  // A click in the middle of the viewport gives the editor focus the way a user would.
  QTest::mouseClick(txt->viewport(), Qt::LeftButton, {}, txt->viewport()->rect().center());
  settle();
  ASSERT_EQ(QApplication::focusWidget(), txt);
  cardtest::typeText(txt, QStringLiteral("Výměna"));
  auto focusName = [] {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string();
  };
  // The first Tab leaves the editor for cmdTisk instead of inserting a tab character.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  settle();
  EXPECT_EQ(focusName(), "cmdTisk");
  const QString shots = qEnvironmentVariable("IZORV_SHOTS");
  // A picture is written only when IZORV_SHOTS names a folder.
  if (!shots.isEmpty()) win->grab().save(shots + QStringLiteral("/card-poznblok-tab.png"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  settle();
  ASSERT_EQ(focusName(), "cmdUlozit");
  // Space presses cmdUlozit; the saved row then holds exactly "Výměna", which shows that no tab
  // character was typed into the note.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  settle();
  EXPECT_EQ(rows(QStringLiteral("SELECT Poznamka FROM Poznamky WHERE Id = 1")), QStringList{QStringLiteral("Výměna")});
  // Two Shift+Tab steps go back over cmdTisk and into the note.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  settle();
  EXPECT_EQ(QApplication::focusWidget(), txt);
  pad().Unload();
}

TEST_F(NotePad, NoDeviceNoWindow) {
  {
    // No child window that has a device.
    ui::MsgBoxScript boxes{ui::vbOK};
    // No card has been opened yet, so Load shows a message box and loads nothing.
    pad().Load();
    EXPECT_FALSE(pad().Loaded());
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Funkce je v tomto kontextu nepoužitelná."));
  }
  // A copy not yet saved is no device of its own: declining to save opens nothing.
  ASSERT_TRUE(open(2));
  // The script answers Cancel to the question about saving the unsaved copy opened by open(2).
  ui::MsgBoxScript boxes{ui::vbCancel};
  pad().Load();
  EXPECT_FALSE(pad().Loaded());
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Karta nového zařízení musí být nejprve uložena. Uložit ?"));
  // The device count stays at 3, so declining added no device row.
  EXPECT_EQ(value("SELECT count(*) FROM Zarizeni"), QStringLiteral("3"));
}

TEST_F(NotePad, PrintedNoteHoldsTheDeviceAndEveryLine) {
  // The PDF text and page count are read with Poppler's pdftotext, so the test is skipped where
  // that tool is missing.
  if (!reporttest::havePoppler()) GTEST_SKIP() << "pdftotext is missing";
  QStringList lines;
  // 150 lines are enough to run the note past one page, and the page check below relies on that.
  for (int i = 1; i <= 150; ++i) lines << QStringLiteral("řádek poznámky %1").arg(i);
  izorv::ReportRun run;
  auto report = izorv::card::NotePadReport(run.open(QStringLiteral("SELECT * FROM Zarizeni WHERE id = 1")),
                                           lines.join(QLatin1Char('\n')));
  const QString shots = qEnvironmentVariable("IZORV_SHOTS");
  // The PDF goes to the test's temporary folder unless IZORV_SHOTS names a folder to keep it in.
  const QString pdf =
      shots.isEmpty() ? m_dir.filePath(QStringLiteral("blok.pdf")) : shots + QStringLiteral("/card-poznblok.pdf");
  // Laying the report out with FontMeasurer measures text with real fonts, so the page breaks come
  // out as they would in real use.
  ASSERT_TRUE(report::writePdfFile(report->layout(report::FontMeasurer()), pdf));
  const QString text = reporttest::pdfText(pdf);
  EXPECT_GE(reporttest::pdfPages(pdf), 2);
  // Both the first and the last note line are looked for, so a page break that dropped lines would
  // fail here.
  for (const char* want : {"Poznámkový blok", "EKG", "Inventární číslo", "Výrobní číslo", "Nákl. středisko",
                           "řádek poznámky 1", "řádek poznámky 150"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want;
}

}  // namespace
