// Pictures of the card's four tabs for looking at them as a user would: written only when
// IZORV_SHOTS names a folder (run under a real display server).
#include <QDir>
#include <QMdiSubWindow>
#include <QTabWidget>

#include <QPlainTextEdit>

#include <QFile>
#include <QImage>
#include <QPainter>

#include "app/devices/card/DevicePreview.h"
#include "app/devices/card/frmDokumenty.h"
#include "app/devices/card/frmPoznBlok.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "tests/app/devices/card/CardFixture.h"

using cardtest::CardWindows;

TEST_F(CardWindows, Screenshots) {
  const QString folder = qEnvironmentVariable("IZORV_SHOTS");
  // Nothing runs unless IZORV_SHOTS is set, so ordinary test runs write no files.
  if (folder.isEmpty()) GTEST_SKIP() << "IZORV_SHOTS not set";
  QDir().mkpath(folder);
  // A fixed size for the main window gives every picture the same size from one run to the next.
  w->resize(1280, 1000);
  settle();
  select(1);
  card->SetNovyZaznam(0);
  ASSERT_TRUE(card->Run());
  settle();
  izorv::card::frmEditE* f = card->form();
  ASSERT_TRUE(f);
  // Each of the four tabs is made current in turn and allowed to settle before its picture is
  // taken.
  for (int tab = 0; tab < 4; ++tab) {
    f->SSTab()->setCurrentIndex(tab);
    settle();
    f->subWindow()->grab().save(QDir(folder).filePath(QStringLiteral("card-tab%1.png").arg(tab)));
  }
  // A plan chosen with a click: the plan grid offers its row buttons.
  f->SSTab()->setCurrentIndex(1);
  // The main window is made active so that the click below selects the cell and moves focus into
  // the grid.
  QApplication::setActiveWindow(w);
  settle();
  tamb::FlexGrid* plans = f->flgPlan()->flg();
  // A click on row 0, column 1 of the plan grid chooses a plan, so the grid shows its row buttons
  // in the next picture.
  QTest::mouseClick(plans->viewport(), Qt::LeftButton, Qt::NoModifier,
                    plans->visualRect(plans->model()->index(0, 1)).center());
  settle();
  f->subWindow()->grab().save(QDir(folder).filePath(QStringLiteral("card-tab1-plan-chosen.png")));
  w->grab().save(QDir(folder).filePath(QStringLiteral("card-main.png")));

  // Two documents for device 1, one with a file and one without, give the documents window rows to
  // show.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Dokumenty(Id,Id_z,Typ,Nazev,Umisteni,Soubor) VALUES "
                                "(5,1,'P','Prohlášení o shodě EKG','Šanon 3','shoda.pdf'),"
                                "(6,1,' ','Návod k obsluze','Sklad',NULL)")),
            SQLITE_OK);
  f->SSTab()->setCurrentIndex(0);
  // The documents window needs Load and then Prepare before it is shown; Unload after the picture
  // closes it again before the note pad opens.
  card->documents()->Load();
  izorv::card::frmDokumenty* docs = card->documents()->window();
  ASSERT_TRUE(docs && docs->Prepare());
  docs->show();
  settle();
  docs->grab().save(QDir(folder).filePath(QStringLiteral("card-dokumenty.png")));
  card->documents()->Unload();

  // The note pad is loaded, prepared, filled with a short note and shown in the same way.
  card->notePad()->Load();
  izorv::card::frmPoznBlok* pad = card->notePad()->window();
  ASSERT_TRUE(pad && pad->Prepare());
  pad->txt()->setPlainText(QStringLiteral("Výměna baterie 03/2026.\nKalibrace objednána u servisu."));
  pad->show();
  settle();
  pad->grab().save(QDir(folder).filePath(QStringLiteral("card-poznblok-okno.png")));
  card->notePad()->Unload();

  // The preview picture of a device and the choice of an assigned file.
  const QDir data(m_dir.path());
  data.mkpath(QStringLiteral("Img"));
  data.mkpath(QStringLiteral("Dokumenty"));
  QImage photo(320, 240, QImage::Format_RGB32);
  photo.fill(QColor(70, 130, 180));
  QPainter(&photo).fillRect(40, 40, 240, 160, QColor(240, 240, 240));
  // The picture is saved as Img/1.jpg; Prepare below is given 1 and the folder "Img".
  ASSERT_TRUE(photo.save(data.filePath(QStringLiteral("Img/1.jpg")), "JPG"));
  // Empty files are enough here: only their names appear in the assignment window.
  for (const char* name : {"Návod EKG MAC 1200.pdf", "Prohlášení o shodě.pdf", "revize-2025.docx"}) {
    QFile file(data.filePath(QStringLiteral("Dokumenty/") + QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  {
    izorv::card::frmPriradObr obr;
    ASSERT_TRUE(obr.Prepare(1, QStringLiteral("Náhled zařízení:  EKG"), QStringLiteral("Img")));
    obr.show();
    settle();
    obr.grab().save(QDir(folder).filePath(QStringLiteral("card-prirad-obr.png")));
    // The dialog is rejected so that it closes before it goes out of scope.
    obr.reject();
  }
  {
    izorv::card::frmPriradDok dok;
    dok.show();
    settle();
    dok.grab().save(QDir(folder).filePath(QStringLiteral("card-prirad-dok.png")));
  }
}
