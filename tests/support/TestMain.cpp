// Test entry: a headless QApplication (offscreen unless told otherwise) around GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/sound/Sound.h"
#include "tests/support/TestEnv.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tamb"));
  QApplication::setApplicationName(QStringLiteral("iZorv"));
  testenv::installDefaults();
  // Nothing sounds and nothing waits in tests; a test may install its own recorder.
  SoundRecorder quiet;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
