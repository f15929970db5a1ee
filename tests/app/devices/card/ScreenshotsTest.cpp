// Pictures of the card's four tabs for looking at them as a user would: written only when
// IZORV_SHOTS names a folder (run under a real display server).
#include <QDir>
#include <QMdiSubWindow>
#include <QTabWidget>

#include "tests/app/devices/card/CardFixture.h"

using cardtest::CardWindows;

TEST_F(CardWindows, Screenshots) {
  const QString folder = qEnvironmentVariable("IZORV_SHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "IZORV_SHOTS not set";
  QDir().mkpath(folder);
  w->resize(1280, 1000);
  settle();
  select(1);
  card->SetNovyZaznam(0);
  ASSERT_TRUE(card->Run());
  settle();
  izorv::card::frmEditE* f = card->form();
  ASSERT_TRUE(f);
  for (int tab = 0; tab < 4; ++tab) {
    f->SSTab()->setCurrentIndex(tab);
    settle();
    f->subWindow()->grab().save(QDir(folder).filePath(QStringLiteral("card-tab%1.png").arg(tab)));
  }
  w->grab().save(QDir(folder).filePath(QStringLiteral("card-main.png")));
}
