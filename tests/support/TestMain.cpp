// Test entry: the program's application object, headless (offscreen unless told otherwise),
// around GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/settings/SettingsStore.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Application.h"
#include "tests/support/TestEnv.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The program's application object: an error leaving a handler is reported through the
  // scripted message box, as the program shows it, and ends a test that did not expect it.
  ui::Application app(argc, argv);
  // Temporary files of the program (the safety copy's private folder among them) go to a folder
  // of this test process, so that test programs running side by side never share them.
  QTemporaryDir processTemp;
  if (processTemp.isValid()) setenv("TMPDIR", QFile::encodeName(processTemp.path()).constData(), 1);
  QApplication::setOrganizationName(QStringLiteral("Tamb"));
  QApplication::setApplicationName(QStringLiteral("iZorv"));
  testenv::installDefaults();
  // Nothing sounds and nothing waits in tests; a test may install its own recorder.
  SoundRecorder quiet;
  // Settings go to a temporary file for the whole run; a test may scope its own.
  settings::ScopedTestStore privateSettings;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
