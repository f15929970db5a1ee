/*
 * Tests the ui dialog wrappers: qtNameFilters, which turns runtime filter strings into Qt name
 * filters, and the file, folder and printer dialog functions under a DialogScript that answers
 * them in order and records each request. A real QPrintDialog is driven by a polling timer, and
 * the Hourglass wait pointer and the twips-to-pixels conversion are checked as well. Real dialogs
 * appear only while a RealDialogsAllowed lives. A dialog covered by neither it nor a script, or a
 * script answer of the wrong kind, ends the process.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/ui/DialogGuard.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/Twips.h"
#include "tests/support/QtPrinters.h"

using namespace ui;

TEST(FileDialogs, RuntimeFiltersBecomeQtNameFilters) {
  // Description and pattern alternate at each '|', and a lone entry serves as both. Semicolons
  // between patterns become spaces, '*.*' becomes '*', the description loses its trailing space,
  // and an empty filter gives no filters.
  const std::pair<QString, QStringList> cases[] = {
      {"Soubor iZorv.mdb |iZorv.mdb", {"Soubor iZorv.mdb (iZorv.mdb)"}},
      {"Obrázky (*.jpg;*.gif) |*.jpg;*.gif", {"Obrázky (*.jpg;*.gif) (*.jpg *.gif)"}},
      {"Texty|*.txt|Vše|*.*", {"Texty (*.txt)", "Vše (*)"}},
      {"*.*", {"*.* (*)"}},
      {"", {}},
  };
  for (const auto& [filter, expected] : cases) {
    SCOPED_TRACE(filter.toStdString());
    EXPECT_EQ(qtNameFilters(filter), expected);
  }
}

TEST(FileDialogs, ScriptedDialogsAnswerInOrderAndRecordTheRequests) {
  DialogScript script;
  // Answers are used in order: a path, a cancel, then a folder.
  script.choose(QStringLiteral("/data/iZorv.mdb")).cancel().choose(QStringLiteral("/zaloha"));
  EXPECT_EQ(getOpenFileName(QStringLiteral("Vyhledání datového souboru Zorv"),
                            QStringLiteral("Soubor iZorv.mdb |iZorv.mdb"), QStringLiteral("/data")),
            QStringLiteral("/data/iZorv.mdb"));
  EXPECT_EQ(getSaveFileName(QStringLiteral("Uložit"), QStringLiteral("*.*"), QString(), QStringLiteral("xlsx")),
            QString())
      << "Cancel gives an empty path";
  EXPECT_EQ(getExistingDirectory(QStringLiteral("Složka zálohy")), QStringLiteral("/zaloha"));
  ASSERT_EQ(script.dialogs().size(), 3);
  const DialogRecord& open = script.dialogs()[0];
  EXPECT_EQ(open.kind, DialogKind::OpenFile);
  EXPECT_EQ(open.title, QStringLiteral("Vyhledání datového souboru Zorv"));
  EXPECT_EQ(open.filter, QStringLiteral("Soubor iZorv.mdb |iZorv.mdb"));
  EXPECT_EQ(open.initialDir, QStringLiteral("/data"));
  EXPECT_TRUE(open.accepted);
  EXPECT_EQ(script.dialogs()[1].kind, DialogKind::SaveFile);
  EXPECT_EQ(script.dialogs()[1].defaultSuffix, QStringLiteral("xlsx"));
  EXPECT_FALSE(script.dialogs()[1].accepted);
  EXPECT_EQ(script.dialogs()[2].kind, DialogKind::Folder);
  // All three answers were used.
  EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST(FileDialogs, ScriptedPrinterDialogSetsThePrinterOrLeavesItOnCancel) {
  QPrinter printer;
  printer.setPageOrientation(QPageLayout::Landscape);
  DialogScript script;
  // The first printer dialog is cancelled; the second chooses Portrait with an empty printer name.
  script.cancel().choosePrinter(QString(), QPageLayout::Portrait);
  EXPECT_FALSE(printerSetup(printer, QStringLiteral("Přehled zařízení")));
  // Cancel leaves the printer's settings as they were.
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_TRUE(printerSetup(printer));
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_EQ(script.dialogs()[0].kind, DialogKind::Printer);
  EXPECT_EQ(script.dialogs()[0].orientation, QPageLayout::Landscape) << "the preset orientation is recorded";
  EXPECT_EQ(script.dialogs()[0].title, QStringLiteral("Přehled zařízení"));
}

// The printer dialog offers printing into a PDF file, also on a computer without a printer:
// the user picks that entry of the printer list and clicks Print; the printer then writes
// into the file the dialog names.
TEST(PrinterDialog, OffersPrintingIntoAPdfFile) {
  QTemporaryDir folder;
  const QString pdfPath = folder.filePath(QStringLiteral("prehled.pdf"));
  // Lets the real dialog appear instead of ending the run.
  RealDialogsAllowed allow;
  QPrinter printer;
  QStringList entries;
  bool shown = false;
  // printerSetup runs the dialog modally, so the test can act only through this timer, which fires
  // every 5 ms inside the dialog's event loop.
  QTimer poll;
  poll.setInterval(5);
  QStringList questions;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        questions << box->text();
        box->reject();
      }
    // Acts on the print dialog only once.
    if (shown) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QPrintDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      shown = true;
      // 'printers' and 'filename' are object names of children inside Qt's own dialog. If the
      // combo box is missing the dialog is rejected, and the assertions below then fail.
      auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
      if (!printers) {
        dialog->reject();
        return;
      }
      for (int i = 0; i < printers->count(); ++i) entries << printers->itemText(i);
      // The last entry is the file; the user chooses it from the keyboard, names the file and
      // clicks Print.
      printers->setFocus();
      // End selects the last entry, the file output, from the keyboard as a user would.
      QTest::keyClick(printers, Qt::Key_End);
      if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename")); file && file->isEnabled()) {
        QTest::mouseClick(file, Qt::LeftButton);
        file->selectAll();
        QTest::keyClicks(file, pdfPath);
      }
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      QAbstractButton* print = nullptr;
      // The button with AcceptRole is taken as Print.
      for (QAbstractButton* b : buttons ? buttons->buttons() : QList<QAbstractButton*>())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) print = b;
      if (print)
        QTimer::singleShot(0, print, [print] { QTest::mouseClick(print, Qt::LeftButton); });
      else
        dialog->reject();
      return;
    }
  });
  poll.start();
  const bool accepted = printerSetup(printer, QStringLiteral("Tisk přehledu zařízení"));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char('|')).toStdString();
  // Exactly one printer entry mentions PDF.
  EXPECT_TRUE(entries.filter(QStringLiteral("PDF")).size() == 1) << entries.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(accepted);
  EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(printer.outputFileName(), pdfPath);
}

TEST(FileDialogsDeathTest, UnscriptedOrMismatchedDialogsEndTheRunLoudly) {
  // The threadsafe style re-executes the test binary for each death check instead of only forking.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No script is active, so the open dialog ends the run.
  EXPECT_DEATH(getOpenFileName(QStringLiteral("Otevřít"), QStringLiteral("*.*")), "Unscripted dialog.*open-file");
  // A choose answer met by a printer dialog is of the wrong kind.
  EXPECT_DEATH(
      {
        DialogScript script;
        script.choose(QStringLiteral("/x"));
        QPrinter printer;
        printerSetup(printer);
      },
      "wrong kind.*printer dialog");
}

TEST(Hourglass, NestedHourglassesKeepTheWaitPointerUntilTheOutermostEnds) {
  ASSERT_FALSE(QApplication::overrideCursor());
  {
    Hourglass outer;
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      Hourglass inner;
      EXPECT_TRUE(Hourglass::isShown());
    }
    // The inner hourglass ending does not remove the pointer while the outer one lives.
    EXPECT_TRUE(Hourglass::isShown());
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_FALSE(Hourglass::isShown());
  EXPECT_FALSE(QApplication::overrideCursor());
}

TEST(Hourglass, ResetEndsEveryHourglassAndLeavesOtherPointersAlone) {
  QApplication::setOverrideCursor(Qt::CrossCursor);  // someone else's
  {
    Hourglass outer;
    Hourglass inner;
    inner.release();
    // resetAll removes only the hourglass pointers; the cross pointer set before stays.
    Hourglass::resetAll();
    EXPECT_FALSE(Hourglass::isShown());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    Hourglass after;  // a new one after the reset works as usual
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  // Ending after, inner and outer after the reset leaves the cross pointer in place.
  ASSERT_TRUE(QApplication::overrideCursor());
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
  // Pops the test's own pointer, so later tests start without one.
  QApplication::restoreOverrideCursor();
  EXPECT_FALSE(QApplication::overrideCursor());
}

TEST(Twips, FifteenTwipsToAPixel) {
  // 1440 twips / 15 = 96 pixels.
  EXPECT_EQ(twipsToPixels(1440), 96);
  // 7/15 ≈ 0.47 rounds to 0 and 8/15 ≈ 0.53 rounds to 1, so the result is rounded to nearest; -15
  // gives -1.
  EXPECT_EQ(twipsToPixels(7), 0);
  EXPECT_EQ(twipsToPixels(8), 1);
  EXPECT_EQ(twipsToPixels(-15), -1);
  EXPECT_EQ(pixelsToTwips(96), 1440);
}
