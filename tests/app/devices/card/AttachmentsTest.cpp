// Preview pictures and assigned files of a device in a temporary data folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/devices/card/Attachments.h"
#include "app/devices/card/DevicePreview.h"
#include "platform/ui/FileDialogs.h"
#include "tests/app/devices/card/CardFixture.h"

using namespace izorv::card;

namespace {

class Attachments : public cardtest::CardWindows {
 protected:
  void SetUp() override {
    CardWindows::SetUp();
    data = QDir(m_dir.path());
    data.mkpath(QStringLiteral("img"));  // an old installation's lower-case folder
    data.mkpath(QStringLiteral("Dokumenty"));
    picture(data.filePath(QStringLiteral("img/7.jpg")), Qt::red);
    picture(data.filePath(QStringLiteral("img/70.jpg")), Qt::green);
    source = QDir(m_dir.path()).filePath(QStringLiteral("FOTO.JPG"));
    picture(source, Qt::blue);
  }
  static void picture(const QString& path, Qt::GlobalColor colour) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "JPG")) << path.toStdString();
  }
  QString folder() { return DataSubFolder(m_dir.path(), QStringLiteral("Img")); }
  QStringList files() {
    QStringList f = QDir(folder()).entryList(QDir::Files);
    f.sort();
    return f;
  }

  QDir data;
  QString source;
};

TEST_F(Attachments, PictureFamilyStoredFoundAndCleared) {
  EXPECT_EQ(QFileInfo(folder()).fileName(), QStringLiteral("img"));
  QString error;
  ASSERT_TRUE(StorePicture(folder(), 7, source, &error)) << error.toStdString();
  EXPECT_EQ(files(), (QStringList{"7.JPG", "70.jpg"}));
  EXPECT_TRUE(HasPreview(folder(), 7));
  // The stored picture chosen again as its own source survives.
  ASSERT_TRUE(StorePicture(folder(), 7, QDir(folder()).filePath(QStringLiteral("7.JPG")), &error));
  EXPECT_GT(QFileInfo(QDir(folder()).filePath(QStringLiteral("7.JPG"))).size(), 0);
  // A failed copy and a picture of another type leave the stored one.
  EXPECT_FALSE(StorePicture(folder(), 7, data.filePath(QStringLiteral("chybi.jpg")), &error));
  EXPECT_FALSE(StorePicture(folder(), 7, data.filePath(QStringLiteral("foto.png")), &error));
  EXPECT_EQ(error, QStringLiteral("Náhled musí být obrázek typu JPG nebo GIF."));
  EXPECT_EQ(files(), (QStringList{"7.JPG", "70.jpg"}));
  EXPECT_TRUE(ClearPictures(folder(), 7));
  EXPECT_EQ(files(), (QStringList{"70.jpg"}));
  EXPECT_FALSE(HasPreview(folder(), 7));
}

TEST_F(Attachments, AssignedFileNamesStaySafe) {
  EXPECT_TRUE(IsBareFileName(QStringLiteral("O'Brien.pdf")));
  for (const char* bad : {"", ".", "..", "../x.pdf", "/etc/passwd", "a\\b.pdf"})
    EXPECT_FALSE(IsBareFileName(QString::fromLatin1(bad))) << bad;
  EXPECT_FALSE(IsBareFileName(QString(101, QLatin1Char('a'))));
  EXPECT_EQ(AssignedFilePath(m_dir.path(), QStringLiteral("../iZorv.mdb")), QString());
}

TEST_F(Attachments, DeviceCommandsAssignOpenAndClear) {
  select(1);
  DevicePreview& preview = *card->preview();
  // The list's current device is 1; give it a preview.
  picture(data.filePath(QStringLiteral("img/1.jpg")), Qt::red);
  QString chosen;
  preview.chooseFile = [&chosen] { return chosen; };

  // Closing the file choice without a file changes nothing.
  chosen.clear();
  preview.mnuPriradS_Click();
  EXPECT_TRUE(QFile::exists(data.filePath(QStringLiteral("img/1.jpg"))));

  // A name with an apostrophe is stored as it is, after the question about the preview.
  chosen = QStringLiteral("O'Brien.pdf");
  {
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    preview.mnuPriradS_Click();
    EXPECT_EQ(boxes.boxes().first().prompt,
              QStringLiteral("Přiřazením souboru bude nahrazen existující náhled. Pokračovat ?"));
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Přiřazení souboru bylo provedeno:\r\nO'Brien.pdf"));
  }
  EXPECT_EQ(value("SELECT Soubor FROM Zarizeni WHERE Id = 1"), QStringLiteral("O'Brien.pdf"));
  EXPECT_FALSE(QFile::exists(data.filePath(QStringLiteral("img/1.jpg"))));

  // The file is not there: the open command says so.
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    preview.mnuZobraz_Click();
    EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Přiřazený soubor nebyl nalezen. ")));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Náhled zařízení"));
  }
  // Clearing asks about the file; Cancel keeps it, OK removes the assignment.
  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    preview.mnuDelNahled_Click();
  }
  EXPECT_EQ(value("SELECT Soubor FROM Zarizeni WHERE Id = 1"), QStringLiteral("O'Brien.pdf"));
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    preview.mnuDelNahled_Click();
    EXPECT_EQ(boxes.last().prompt,
              QStringLiteral("Opravdu vymazat přiřazení souboru O'Brien.pdf ?\r\n(Soubor zůstane zachován.)"));
  }
  EXPECT_EQ(value("SELECT Soubor FROM Zarizeni WHERE Id = 1"), QStringLiteral(" "));
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    preview.mnuZobraz_Click();
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Náhled zařízení není k dispozici"));
  }
}

// The preview window driven by its buttons: Uložit alone keeps the stored picture, a picture
// found with Vyhledat replaces it, Vymazat and Uložit remove it. Uložit closes the window,
// which holds the record's lock while it is open and releases it when it closes.
TEST_F(Attachments, PreviewWindowChangesOnlyWhatTheUserDid) {
  const struct {
    const char* what;
    bool find;
    bool clear;
    QStringList after;
  } steps[] = {
      {"Uložit alone", false, false, {"7.jpg", "70.jpg"}},
      {"a found picture", true, false, {"7.JPG", "70.jpg"}},
      {"Vymazat", false, true, {"70.jpg"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    frmPriradObr window;
    ui::DialogScript dialogs;
    if (step.find) dialogs.choose(source);
    bool shown = false, picture = false, closedByUlozit = false;
    QString lockWhileOpen;
    QTimer::singleShot(0, [&] {
      shown = window.isVisible();
      lockWhileOpen = value("SELECT Uzivatel, Id FROM S_Lock WHERE Funkce = 'PriNahled'");
      auto button = [&window](const char* name) {
        QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
      };
      if (step.find) {
        button("cmdHledat");
        const QLabel* img = window.findChild<QLabel*>(QStringLiteral("img"));
        picture = img && !img->pixmap().isNull();
      }
      if (step.clear) button("cmdVymazat");
      button("cmdUlozit");
      closedByUlozit = !window.isVisible();
      if (!closedByUlozit) button("cmdStorno");
    });
    window.LoadForm(7, QStringLiteral("Náhled zařízení:  EKG"), QStringLiteral("Img"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(closedByUlozit);
    EXPECT_EQ(picture, step.find);
    EXPECT_EQ(lockWhileOpen, QStringLiteral("jan|7"));
    EXPECT_EQ(value("SELECT count(*) FROM S_Lock WHERE Funkce = 'PriNahled'"), QStringLiteral("0"));
    EXPECT_EQ(files(), step.after);
  }
}

// A stored preview that cannot be read: the window does not open, says why and keeps no lock;
// the stored file is left as it is.
TEST_F(Attachments, AnUnreadableStoredPreviewIsToldAndLocksNothing) {
  QFile broken(data.filePath(QStringLiteral("img/7.jpg")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
  broken.write("not a picture");
  broken.close();
  ui::MsgBoxScript boxes{ui::vbOK};
  frmPriradObr window;
  EXPECT_FALSE(window.Prepare(7, QStringLiteral("Náhled zařízení:  EKG"), QStringLiteral("Img")));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Uložený náhled nelze načíst:")));
  EXPECT_TRUE(boxes.last().prompt.endsWith(QStringLiteral("7.jpg")));
  EXPECT_EQ(value("SELECT count(*) FROM S_Lock WHERE Funkce = 'PriNahled'"), QStringLiteral("0"));
  EXPECT_EQ(files(), (QStringList{"7.jpg", "70.jpg"}));
}

}  // namespace
