// Pictures of the card's four tabs for looking at them as a user would: written only when
// IZORV_SHOTS names a folder (run under a real display server).
#include <QDir>
#include <QMdiSubWindow>
#include <QTabWidget>

#include <QPlainTextEdit>

#include "app/devices/card/frmDokumenty.h"
#include "app/devices/card/frmPoznBlok.h"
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

  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Dokumenty(Id,Id_z,Typ,Nazev,Umisteni,Soubor) VALUES "
                                "(5,1,'P','Prohlášení o shodě EKG','Šanon 3','shoda.pdf'),"
                                "(6,1,' ','Návod k obsluze','Sklad',NULL)")),
            SQLITE_OK);
  f->SSTab()->setCurrentIndex(0);
  card->documents()->Load();
  izorv::card::frmDokumenty* docs = card->documents()->window();
  ASSERT_TRUE(docs && docs->Prepare());
  docs->show();
  settle();
  docs->grab().save(QDir(folder).filePath(QStringLiteral("card-dokumenty.png")));
  card->documents()->Unload();

  card->notePad()->Load();
  izorv::card::frmPoznBlok* pad = card->notePad()->window();
  ASSERT_TRUE(pad && pad->Prepare());
  pad->txt()->setPlainText(QStringLiteral("Výměna baterie 03/2026.\nKalibrace objednána u servisu."));
  pad->show();
  settle();
  pad->grab().save(QDir(folder).filePath(QStringLiteral("card-poznblok-okno.png")));
  card->notePad()->Unload();
}
