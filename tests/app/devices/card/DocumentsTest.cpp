// The documents of a device: the name prefix of a type, the marker column, the save in one
// transaction and its lock.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/devices/card/frmDokumenty.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "platform/ui/FileDialogs.h"
#include "tests/app/devices/card/CardFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UserKeys.h"

using izorv::card::DocumentName;
using izorv::card::frmDokumenty;

namespace {

// Each case passes the type as a one-letter code. The name gets the type's title prefix only when
// it does not already start with it, and the result is cut to 50 characters. For the long case the
// prefix "Prohlášení o shodě " is 19 characters; 19 + 45 = 64, so left(50) keeps the prefix and 31
// of the x's. Type " " adds no prefix.
TEST(DocumentNames, TypePrefixOnceAndCut) {
  const QString long45(45, QLatin1Char('x'));
  const struct {
    const char* typ;
    QString name;
    QString want;
  } cases[] = {
      {"P", QStringLiteral("Návod"), QStringLiteral("Prohlášení o shodě Návod")},
      {"P", QStringLiteral("Prohlášení o shodě Návod"), QStringLiteral("Prohlášení o shodě Návod")},
      {"N", QStringLiteral("Pád"), QStringLiteral("Nežádoucí příhoda Pád")},
      {"P", long45, (QStringLiteral("Prohlášení o shodě ") + long45).left(50)},
      {" ", QStringLiteral("Návod"), QStringLiteral("Návod")},
  };
  // Streaming the type code labels a failing case, since several cases share the same type.
  for (const auto& c : cases) EXPECT_EQ(DocumentName(QString::fromLatin1(c.typ), c.name), c.want) << c.typ;
}

class Documents : public cardtest::CardWindows {
 protected:
  // Device 1 gets two stored documents: 5 has type P and an assigned file, and 6 has a blank type
  // and no file.
  void SetUp() override {
    CardWindows::SetUp();
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Dokumenty(Id,Id_z,Typ,Nazev,Soubor) VALUES "
                                  "(5,1,'P','Prohlášení o shodě EKG','shoda.pdf'),(6,1,' ','Návod',NULL)")),
              SQLITE_OK);
    // The IdDokument counter is set to the highest Id inserted above.
    ASSERT_EQ(exec(QStringLiteral("UPDATE S_Id SET Hodnota = 6 WHERE Kod = 'IdDokument'")), SQLITE_OK);
    // Document 6 gets a preview file in imgdokumenty. Only the file's presence matters, so a bare
    // header is written.
    QDir(m_dir.path()).mkpath(QStringLiteral("imgdokumenty"));
    QFile gif(QDir(m_dir.path()).filePath(QStringLiteral("imgdokumenty/6.GIF")));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write("GIF89a");
  }
  // EXPECT rather than ASSERT is used here because gtest's ASSERT macros only compile in functions
  // returning void. The window is opened, loaded and prepared before any test touches its grid.
  frmDokumenty* window() {
    EXPECT_TRUE(open(0));
    card->documents()->Load();
    frmDokumenty* w = card->documents()->window();
    EXPECT_TRUE(w && w->Loaded());
    EXPECT_TRUE(w->Prepare());
    return w;
  }
  // Appends a row for device 1 straight into the grid's recordset. It then marks the grid unsaved,
  // as an edit in the window would.
  void addRow(frmDokumenty* w, long id, const char* name) {
    auto rs = w->flg()->Recordset();
    rs->AddNew();
    rs->field(QStringLiteral("Id")).setValue(vb::Variant(int32_t(id)));
    rs->field(QStringLiteral("Id_z")).setValue(vb::Variant(int32_t(1)));
    rs->field(QStringLiteral("Nazev")).setValue(vb::Variant(QString::fromUtf8(name)));
    rs->Update();
    w->flg()->setSaved(false);
  }
};

// Row 1 is document 5 with its file, and row 2 is document 6 with its preview file. Loading locks
// the device's documents for user jan, and Unload removes that lock.
TEST_F(Documents, MarkersShowFileOrPreview) {
  frmDokumenty* w = window();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Dokumenty k zařízení: EKG"));
  ASSERT_EQ(w->flg()->Rows(), 2);
  EXPECT_EQ(w->flg()->TextMatrix(1, vb::Variant(QStringLiteral("View"))), QStringLiteral("<Dokument>"));
  EXPECT_EQ(w->flg()->TextMatrix(2, vb::Variant(QStringLiteral("View"))), QStringLiteral("<Náhled>"));
  EXPECT_EQ(value("SELECT Uzivatel FROM S_Lock WHERE Funkce = 'Dokumenty' AND Id = 1"), QStringLiteral("jan"));
  card->documents()->Unload();
  EXPECT_EQ(value("SELECT count(*) FROM S_Lock WHERE Funkce = 'Dokumenty'"), QStringLiteral("0"));
}

// Id 7 is new, but Id 5 is already stored. Because the save runs in one transaction, the failure
// on row 5 also keeps row 7 out of the table.
TEST_F(Documents, FailedSaveWritesNothingAndKeepsTheRows) {
  frmDokumenty* w = window();
  addRow(w, 7, "Servisní manuál");
  addRow(w, 5, "Stejné číslo");  // the key of a stored document: the save fails
  {
    // Answers the error box with OK and records its prompt.
    ui::MsgBoxScript boxes{ui::vbOK};
    EXPECT_FALSE(w->SaveList());
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Při ukládání změn došlo k chybě."));
  }
  EXPECT_EQ(value("SELECT count(*) FROM Dokumenty"), QStringLiteral("2"));
  // The grid stays unsaved, so the pending rows are kept for a second attempt.
  EXPECT_FALSE(w->flg()->Saved());
  // Fixed, the pending rows are written.
  auto rs = w->flg()->Recordset();
  // The last row is the duplicate; giving it Id 8 lets the same pending rows save.
  rs->MoveLast();
  rs->field(QStringLiteral("Id")).setValue(vb::Variant(int32_t(8)));
  rs->Update();
  ASSERT_TRUE(w->SaveList());
  EXPECT_EQ(rows(QStringLiteral("SELECT Id, Nazev FROM Dokumenty WHERE Id > 6 ORDER BY Id")),
            (QStringList{"7|Servisní manuál", "8|Stejné číslo"}));
}

}  // namespace

namespace {

// The menu's first action changes its text on aboutToShow, based on what the current row holds: a
// file or a preview.
TEST_F(Documents, MenuFollowsTheRowAndReadOnlyHidesChanges) {
  frmDokumenty* w = window();
  QAction* zobraz = w->mnuNahled()->actions().at(0);
  w->flg()->MoveRowCol(1, 1);
  emit w->mnuNahled()->aboutToShow();
  EXPECT_EQ(zobraz->text(), QStringLiteral("Otevřít dokument"));
  w->flg()->MoveRowCol(2, 1);
  emit w->mnuNahled()->aboutToShow();
  EXPECT_EQ(zobraz->text(), QStringLiteral("Zobrazit náhled"));
  // Both windows are closed before the card is run again in a different mode.
  card->documents()->Unload();
  card->form()->Unload();
  settle();

  // On a workstation in remote access a device not checked out is read-only here.
  lInternet = true;
  // In read-only mode, editing is off, the menu's second action is hidden and no lock row is
  // written.
  card->SetProhlizeni(true, true, true);
  select(1);
  ASSERT_TRUE(card->Run());
  settle();
  card->documents()->Load();
  w = card->documents()->window();
  ASSERT_TRUE(w && w->Prepare());
  EXPECT_TRUE(w->ReadOnly());
  EXPECT_FALSE(w->flg()->EnableEdit());
  EXPECT_FALSE(w->mnuNahled()->actions().at(1)->isVisible());
  EXPECT_EQ(value("SELECT count(*) FROM S_Lock WHERE Funkce = 'Dokumenty'"), QStringLiteral("0"));
}

}  // namespace

namespace {

// A preview stored over a document that has an assigned file: Uložit asks first; Cancel
// keeps the window and changes nothing; OK stores the picture, the row shows the preview
// and keeps the user's pending edit, and the window's save writes that edit without a
// conflict and without the old file.
TEST_F(Documents, APreviewOverAnAssignedFileAsksAndTheRowFollows) {
  // A 16×16 JPEG is created for the scripted file dialog to return.
  const QString picture = QDir(m_dir.path()).filePath(QStringLiteral("FOTO.JPG"));
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(picture, "JPG"));
  frmDokumenty* w = window();
  w->show();
  settle();
  // The user has renamed the document (pending in the grid) and picks its row.
  auto rs = w->flg()->Recordset();
  // The first recordset row must be document 5, the one with an assigned file.
  rs->MoveFirst();
  ASSERT_EQ(rs->field(QStringLiteral("Id")).Value().toLong(), 5);
  rs->field(QStringLiteral("Nazev")).setValue(vb::Variant(QStringLiteral("Prohlášení o shodě EKG 2019")));
  rs->Update();
  w->flg()->setSaved(false);
  tamb::FlexGrid* view = w->flg()->flg();
  // Model row 0 is grid row 1, as the next check shows.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 2)).center());
  settle();
  ASSERT_EQ(w->flg()->Row(), 1);

  // Cancel runs first and must leave everything as it was, so the OK pass starts from the same row
  // and pending edit.
  for (const int answer : {ui::vbCancel, ui::vbOK}) {
    SCOPED_TRACE(answer);
    ui::MsgBoxScript boxes{answer};
    ui::DialogScript dialogs;
    dialogs.choose(picture);
    bool stillOpen = false;
    // The menu action opens a modal window and blocks, so the clicks are queued to run inside its
    // event loop. They search (taking the scripted picture) and then store. If the window is still
    // open, Storno closes it.
    QTimer::singleShot(0, [&] {
      QWidget* preview = QApplication::activeModalWidget();
      ASSERT_TRUE(preview && preview->objectName() == QStringLiteral("frmPriradObr"));
      QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("cmdHledat")), Qt::LeftButton);
      QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("cmdUlozit")), Qt::LeftButton);
      stillOpen = preview->isVisible();
      if (stillOpen) QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("cmdStorno")), Qt::LeftButton);
    });
    QAction* prirad = nullptr;
    for (QAction* a : w->mnuNahled()->actions())
      if (a->text() == QStringLiteral("Vložit náhled")) prirad = a;
    ASSERT_NE(prirad, nullptr);
    prirad->trigger();
    settle();
    // Each pass shows exactly one question, the one about replacing the assigned file.
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt,
              QStringLiteral("Náhledem dokumentu bude nahrazeno existující přiřazení dokumentu. Pokračovat ?"));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Uložit náhled"));
    EXPECT_EQ(stillOpen, answer == ui::vbCancel);
    const QString marker = w->flg()->TextMatrix(1, vb::Variant(QStringLiteral("View")));
    if (answer == ui::vbCancel) {
      EXPECT_EQ(marker, QStringLiteral("<Dokument>"));
      EXPECT_EQ(value("SELECT Soubor FROM Dokumenty WHERE Id = 5"), QStringLiteral("shoda.pdf"));
      EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("imgdokumenty/5.JPG"))));
    } else {
      EXPECT_EQ(marker, QStringLiteral("<Náhled>"));
      // Storing the preview sets Soubor to a single blank, which turns the row's marker into
      // "<Náhled>".
      EXPECT_EQ(value("SELECT Soubor FROM Dokumenty WHERE Id = 5"), QStringLiteral(" "));
      EXPECT_TRUE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("imgdokumenty/5.JPG"))));
    }
  }
  {
    // No message box may appear during the window's save, so the pending rename goes through
    // without a conflict.
    ui::MsgBoxScript none;
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdZapis")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
  }
  // The save keeps the user's rename and the blank Soubor written by the preview.
  EXPECT_EQ(value("SELECT Nazev, Soubor FROM Dokumenty WHERE Id = 5"), QStringLiteral("Prohlášení o shodě EKG 2019| "));
}

}  // namespace

namespace {

// New documents typed as the user types them (a click on "Přidat", then into each cell): the
// texts are stored as typed, a cell left alone holds nothing, and no document has a file
// assigned (no blank that the grid starts a new row's texts with).
TEST_F(Documents, NewDocumentsHoldWhatWasTypedAndNoFile) {
  frmDokumenty* w = window();
  w->show();
  // Key presses go to the active window, so the window is made active before any typing.
  QApplication::setActiveWindow(w);
  settle();
  tamb::FlgEdit* g = w->flg();
  // An empty text skips the cell entirely, so it is never entered. Row()-1 turns the grid row into
  // the model row. Characters are typed one at a time, and Return ends the cell edit.
  const auto typeIntoCell = [g](const char* column, const char* text) {
    if (!*text) return;
    const int col = g->FlgColumns()(QString::fromLatin1(column))->ColumnIndex();
    QTest::mouseClick(g->flg()->viewport(), Qt::LeftButton, {},
                      g->flg()->visualRect(g->flg()->model()->index(g->Row() - 1, col)).center());
    settle();
    for (const QChar c : QString::fromUtf8(text)) testenv::press(0, QString(c));
    testenv::press(Qt::Key_Return);
  };
  const struct {
    const char* name;
    const char* place;
    const char* note;
  } documents[] = {{"Návod k obsluze", "Skříň 3", "Originál u výrobce"}, {"Servisní manuál", "", ""}};
  for (const auto& d : documents) {
    QTest::mouseClick(g->findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);
    settle();
    typeIntoCell("Nazev", d.name);
    typeIntoCell("Umisteni", d.place);
    typeIntoCell("Poznamka", d.note);
  }
  // A screenshot is saved only when IZORV_SHOTS names a folder.
  if (const QString folder = qEnvironmentVariable("IZORV_SHOTS"); !folder.isEmpty())
    w->grab().save(folder + QStringLiteral("/card-dokumenty-new.png"));
  {
    ui::MsgBoxScript none;
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdZapis")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
  }
  // quote() tells NULL apart from an empty or blank string. This shows that Soubor stays NULL
  // rather than taking the blank that the grid starts new rows with.
  EXPECT_EQ(rows(QStringLiteral("SELECT quote(Nazev), quote(Umisteni), quote(Poznamka), quote(Soubor) FROM Dokumenty "
                                "WHERE Id > 6 ORDER BY Id")),
            (QStringList{QStringLiteral("'Návod k obsluze'|'Skříň 3'|'Originál u výrobce'|NULL"),
                         QStringLiteral("'Servisní manuál'|NULL|NULL|NULL")}));
}

}  // namespace
