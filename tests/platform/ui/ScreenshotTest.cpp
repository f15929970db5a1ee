// The standard dialogs as the user sees them, in Czech: the file dialog of saving a report as
// PDF and a Yes/No question. Skipped unless IZORV_SHOTS names a folder:
//   IZORV_SHOTS=<folder> QT_QPA_PLATFORM=xcb xvfb-run -a test_izui --gtest_filter='*Screenshots*'
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/ui/Application.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MsgBox.h"

namespace {

// Saves the dialog that opens next, once it has painted, and closes it.
void shootNextDialog(const QString& file) {
  QTimer::singleShot(400, [file] {
    QPointer<QWidget> dialog = QApplication::activeModalWidget();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->grab().save(file));
    QMetaObject::invokeMethod(dialog.data(), "reject", Qt::QueuedConnection);
  });
}

}  // namespace

TEST(Screenshots, StandardDialogsInCzech) {
  const QString dir = qEnvironmentVariable("IZORV_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "IZORV_SHOTS names no folder";
  ASSERT_TRUE(ui::Application::installQtTranslations());
  shootNextDialog(QDir(dir).filePath(QStringLiteral("file-dialog.png")));
  ui::getSaveFileName(QStringLiteral("Uložit sestavu jako PDF"), QStringLiteral("Soubor PDF (*.pdf)|*.pdf"),
                      QDir::tempPath(), QStringLiteral("pdf"));
  shootNextDialog(QDir(dir).filePath(QStringLiteral("question.png")));
  ui::MsgBox(QStringLiteral("Opravdu ukončit výběr ?"), ui::vbYesNo + ui::vbQuestion, QStringLiteral("Výběr záznamů"));
}
