/*
 * Tests opening files through a scripted desktop, waiting for processes and showing pictures in a
 * viewer window. The fixture points the global cDataPath at a temporary folder that has a
 * Dokumenty subfolder, and restores the old value afterwards. The scripted desktop, message boxes
 * and sound recorder capture everything the code under test shows or plays, so each test checks
 * those records. The picture tests close the viewer with NotifyViewer and then flush deferred
 * deletes, because the closed window lingers until that flush.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/core/Globals.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/PictureViewer.h"
#include "platform/shell/Desktop.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/QtPrinters.h"

namespace {

// Parent folders are created first so nested names such as "Revize 2026/foto.JPG" can be written.
// A failed ASSERT here returns only from this helper, not from the test.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// The contents are always a real 40x30 JPEG, whatever extension the path has, so the viewer gets a
// decodable image. writeFile only writes raw bytes.
void writePicture(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(path, "JPEG")) << path.toStdString();
}

// A data folder with its documents folder; the desktop, the message boxes and the sounds
// are scripted.
class OutsideProgramsTest : public ::testing::Test {
 protected:
  // The old global is saved before it is overwritten so the destructor can put it back. Dokumenty
  // must exist because the default origin confines documents to that folder.
  OutsideProgramsTest() : m_savedDataPath(cDataPath) {
    cDataPath = data.path();
    QDir(data.path()).mkpath("Dokumenty");
  }
  // Any viewer is closed and its deferred deletion flushed before the path is restored, so
  // PictureViewer::current() starts empty in the next test.
  ~OutsideProgramsTest() override {
    NotifyViewer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    cDataPath = m_savedDataPath;
  }
  // doc("") gives the documents folder itself, with a trailing slash.
  QString doc(const QString& name) const { return data.path() + "/Dokumenty/" + name; }

  QTemporaryDir data;
  shell::ScriptedDesktop desktop;
  ui::MsgBoxScript boxes;
  SoundRecorder sounds;

 private:
  QString m_savedDataPath;
};

TEST_F(OutsideProgramsTest, DocumentInDokumentyIsHandedToTheDesktop) {
  writeFile(doc("zprava.pdf"), "%PDF-1.4\n");
  writeFile(doc("Revize 2026/foto.JPG"), "\xff\xd8\xff\xe0");
  // Success is a result above 32. Every refusal in these tests returns 0.
  EXPECT_GT(OpenDocument(doc("zprava.pdf"), false), 32);
  // Folder and file names are matched without regard to case.
  EXPECT_GT(OpenDocument(data.path() + "/DOKUMENTY/revize 2026/foto.jpg", false), 32);
  // The desktop receives the path as it is spelled on disk, not the upper- or lower-cased spelling
  // the caller passed.
  EXPECT_EQ(desktop.opened, QStringList({doc("zprava.pdf"), doc("Revize 2026/foto.JPG")}));
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(sounds.count(), 0);
}

TEST_F(OutsideProgramsTest, DocumentThatCannotBeOpenedIsToldWithTheWarningTone) {
  writeFile(doc("tabulka.xyz"), "data");
  struct Case {
    QString file;
    bool desktopHasProgram;
    QString prompt;
  };
  // Missing file, missing folder, the folder itself and an empty path all fail before the desktop
  // is asked. Only the last case reaches it, and there the desktop reports that no program is
  // associated.
  const Case cases[] = {
      {doc("chybi.pdf"), true, "Soubor nebyl nalezen: " + doc("chybi.pdf")},
      {doc("slozka/chybi.pdf"), true, "Cesta k souboru nebyla nalezena: " + doc("slozka/chybi.pdf")},
      {doc(""), true, "Soubor nebyl nalezen: " + doc("")},
      {QString(), true, "Soubor nebyl nalezen: "},
      {doc("tabulka.xyz"), false, "Souboru není přiřazena žádná aplikace: " + doc("tabulka.xyz")},
  };
  for (const Case& c : cases) {
    boxes.clear();
    sounds.clear();
    boxes.answer(ui::vbOK);
    // false makes the scripted desktop's open fail, which yields the no-application message.
    desktop.openResult = c.desktopHasProgram;
    EXPECT_EQ(OpenDocument(c.file, false), 0) << c.prompt.toStdString();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, c.prompt);
    EXPECT_EQ(boxes.last().title, "Otevřít soubor");
    EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
    EXPECT_EQ(sounds.events(), QList<SoundRecorder::Event>({SoundRecorder::toneEvent(400, 150)}));
  }
  // Only the file the desktop had no program for reached it.
  EXPECT_EQ(desktop.opened, QStringList({doc("tabulka.xyz")}));
}

TEST_F(OutsideProgramsTest, FilesOutsideDokumentyAndProgramsAreRefused) {
  QTemporaryDir elsewhere;
  writeFile(data.path() + "/iZorv.mdb", "SQLite format 3");
  writeFile(elsewhere.filePath("tajne.pdf"), "%PDF-1.4\n");
  // The link lies inside Dokumenty but points outside, and it is refused as outside, so the link
  // target is checked rather than the link's own location.
  ASSERT_TRUE(QFile::link(elsewhere.filePath("tajne.pdf"), doc("odkaz.pdf")));
  QFile elf("/bin/true");
  ASSERT_TRUE(elf.open(QIODevice::ReadOnly));
  // The file is named .pdf but holds executable bytes, and it is still refused as a program. The
  // check therefore looks at content as well as the extension, as the script, desktop entry and MZ
  // header cases also show.
  writeFile(doc("faktura.pdf"), elf.readAll());
  writeFile(doc("instalace.sh"), "#!/bin/sh\nrm -rf ~\n");
  writeFile(doc("spust.desktop"), "[Desktop Entry]\nType=Application\nExec=xterm\n");
  writeFile(doc("setup.EXE"), "MZ\x90");

  const QString outside = QStringLiteral("Soubor neleží ve složce dokumentů a nebude otevřen: ");
  const QString program = QStringLiteral("Soubor je spustitelný program a nebude otevřen: ");
  struct Case {
    QString file;
    DocumentOrigin origin;
    QString refusal;
  };
  const Case cases[] = {
      {data.path() + "/iZorv.mdb", DocumentOrigin::Dokumenty, outside},
      {doc("../iZorv.mdb"), DocumentOrigin::Dokumenty, outside},
      {"/etc/passwd", DocumentOrigin::Dokumenty, outside},
      {doc("odkaz.pdf"), DocumentOrigin::Dokumenty, outside},
      {doc("faktura.pdf"), DocumentOrigin::Dokumenty, program},
      {doc("instalace.sh"), DocumentOrigin::Dokumenty, program},
      {doc("spust.desktop"), DocumentOrigin::Dokumenty, program},
      {doc("setup.EXE"), DocumentOrigin::Dokumenty, program},
      {doc("setup.EXE"), DocumentOrigin::OrderDocument, program},
  };
  for (const Case& c : cases) {
    boxes.clear();
    boxes.answer(ui::vbOK);
    EXPECT_EQ(OpenDocument(c.file, false, c.origin), 0) << c.file.toStdString();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, c.refusal + c.file);
    EXPECT_EQ(boxes.last().title, "Otevřít soubor");
  }
  EXPECT_TRUE(desktop.opened.isEmpty());

  // An order's document may lie anywhere the user chose it.
  EXPECT_GT(OpenDocument(elsewhere.filePath("tajne.pdf"), false, DocumentOrigin::OrderDocument), 32);
  EXPECT_EQ(desktop.opened, QStringList({elsewhere.filePath("tajne.pdf")}));
}

TEST_F(OutsideProgramsTest, WithoutADataFolderNoDocumentOpens) {
  // The file exists, because data.path() is unchanged, but with cDataPath empty no documents
  // folder is known and nothing is handed over.
  cDataPath.clear();
  writeFile(doc("zprava.pdf"), "%PDF-1.4\n");
  boxes.answer(ui::vbOK);
  EXPECT_EQ(OpenDocument(doc("zprava.pdf"), false), 0);
  EXPECT_TRUE(desktop.opened.isEmpty());
}

// Codes 5, 26, 8 and 32 each have their own text, and only some of those texts name the file.
// Every other code falls to the general message, which also names the file.
TEST(OpenDocumentMessageTest, TextsEndingInAColonNameTheFile) {
  EXPECT_EQ(OpenDocumentMessage(5, "/d/a.pdf"), "Přístup zakázán: /d/a.pdf");
  EXPECT_EQ(OpenDocumentMessage(26, "/d/a.pdf"), "Narušeno sdílení: /d/a.pdf");
  EXPECT_EQ(OpenDocumentMessage(8, "/d/a.pdf"), "Nedostatek paměti");
  EXPECT_EQ(OpenDocumentMessage(32, "/d/a.pdf"), "Knihovna DLL nebyla nalezena");
  for (int other : {0, 1, 4, 12, 25})
    EXPECT_EQ(OpenDocumentMessage(other, "/d/a.pdf"), "Nepředvídaná chyba při otevírání souboru: /d/a.pdf");
}

TEST_F(OutsideProgramsTest, WaitForProcessGivesTheExitCode) {
  desktop.exitCode = 3;
  // The scripted desktop reports exit code 3 on the first wait. The same pid then gives 0 because
  // the process is gone, and an unknown pid also gives 0.
  const qint64 pid = shell::Desktop::current().startProcess("/opt/izorv/Brusk", {});
  EXPECT_EQ(WaitForProcess(pid, false), 3);
  EXPECT_EQ(WaitForProcess(pid, false), 0);  // ended and gone
  EXPECT_EQ(WaitForProcess(12345, false), 0);
}

TEST_F(OutsideProgramsTest, ShowPictureOpensTheFileFoundWhateverItsExtension) {
  struct Case {
    QStringList files;  // in the picture folder "IMG"
    QString shown;      // empty: nothing is shown
  };
  // A picture is the base name "12" plus any extension. "120", "x12" and a bare "12" do not
  // qualify. With "12.jpg" and "12.JPG", the ordinal sort puts 'J' (0x4A) before 'j' (0x6A), so
  // "12.JPG" is shown.
  const Case cases[] = {
      {{"12.jpeg"}, "12.jpeg"},
      {{"12.JPG"}, "12.JPG"},
      {{"120.jpg", "x12.jpg", "12"}, ""},  // other records' pictures; no extension
      {{"12.jpg", "12.JPG"}, "12.JPG"},    // the first by sorted name
      {{}, ""},
  };
  for (const Case& c : cases) {
    QTemporaryDir folder;
    cDataPath = folder.path();
    for (const QString& f : c.files) writePicture(folder.path() + "/IMG/" + f);
    // The case with no files still needs the IMG folder.
    if (c.files.isEmpty()) QDir(folder.path()).mkpath("IMG");
    // Deferred deletes are not flushed here, so the previous case's viewer may still exist but be
    // hidden. That is why the check below accepts either a null viewer or an invisible one.
    NotifyViewer();
    // The path uses lower-case "img" while the folder is "IMG", so the folder is matched
    // regardless of case.
    ShowPicture(folder.path() + "/img/12", "Náhled zařízení 12");
    PictureViewer* viewer = PictureViewer::current();
    if (c.shown.isEmpty()) {
      EXPECT_TRUE(!viewer || !viewer->isVisible()) << c.files.join(',').toStdString();
      continue;
    }
    ASSERT_TRUE(viewer) << c.files.join(',').toStdString();
    EXPECT_EQ(viewer->file(), folder.path() + "/IMG/" + c.shown);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "Náhled zařízení 12");
    EXPECT_EQ(viewer->objectName(), "Skevo");
  }
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(sounds.count(), 0);
}

TEST_F(OutsideProgramsTest, EmptyCaptionTitlesTheViewerWithTheFileName) {
  writePicture(data.path() + "/img/7.png");
  ShowPicture(data.path() + "/img/7", "");
  ASSERT_TRUE(PictureViewer::current());
  EXPECT_EQ(PictureViewer::current()->windowTitle(), "7.png");
}

TEST_F(OutsideProgramsTest, PictureThatCannotBeReadIsTold) {
  // Undecodable contents give a critical box with a beep instead of the warning tone, and no
  // viewer is left open.
  writeFile(data.path() + "/img/5.jpg", "not a picture");
  boxes.answer(ui::vbOK);
  ShowPicture(data.path() + "/img/5", "Náhled");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, "Soubor náhledu nelze zobrazit: " + data.path() + "/img/5.jpg");
  EXPECT_EQ(boxes.last().title, "Zobrazení náhledu");
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  EXPECT_EQ(sounds.events(), QList<SoundRecorder::Event>({SoundRecorder::beepEvent()}));
  EXPECT_FALSE(PictureViewer::current());
}

TEST_F(OutsideProgramsTest, NotifyViewerClosesAnOpenViewerAndIsSilentWithoutOne) {
  NotifyViewer();  // no viewer open
  writePicture(data.path() + "/img/3.jpg");
  ShowPicture(data.path() + "/img/3", "Náhled");
  ASSERT_TRUE(PictureViewer::current());
  NotifyViewer();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(PictureViewer::current());
  NotifyViewer();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(sounds.count(), 0);
}

TEST_F(OutsideProgramsTest, APictureShownRightAfterTheNoticeStaysOpen) {
  writePicture(data.path() + "/img/3.jpg");
  writePicture(data.path() + "/img/4.jpg");
  ShowPicture(data.path() + "/img/3", "Náhled");
  NotifyViewer();  // the closed window is deleted only later
  ShowPicture(data.path() + "/img/4", "Náhled");
  // Flushing deletes only the earlier, closed window. The viewer opened after the notice remains
  // current and visible.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(PictureViewer::current());
  EXPECT_TRUE(PictureViewer::current()->isVisible());
}

}  // namespace
