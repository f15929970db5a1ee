// The records window over a stand-in device list: records added in the detail and saved with
// their order link and spare parts, the list row of the saved device only, the plans'
// dates following the records, and the pop-up's rows. Pictures of the windows go to
// IZORV_SHOTS (or MAINTENANCE_SHOTS) when that folder is set.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtTest/QTest>

#include "app/core/Globals.h"
#include "app/core/PictureViewer.h"
#include "app/core/Pristupy.h"
#include "app/devices/list/frmPrehled.h"
#include "app/servicing/maintenance/frmInfoServis.h"
#include "app/servicing/maintenance/frmServisy.h"
#include "app/servicing/maintenance/frmServisyDetail.h"
#include "app/shell/Neighbours.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sound/Sound.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/app/shell/StubDeviceList.h"
#include "tests/controls/grid/RowButtonsCheck.h"
#include "tests/support/BoxList.h"
#include "tests/support/QtPrinters.h"

using namespace izorv::servicing;

namespace {

// The device list: its rows are the devices, its current row the one the test chooses;
// every field written into a row is recorded with the row's device.
struct StandInList : StubDeviceList {
  std::shared_ptr<db::Recordset> rs;
  QWidget* window = nullptr;
  QStringList written;
  QWidget* Window() const override { return window; }
  long Rows() const override { return rs ? rs->RecordCount() : 0; }
  vb::Variant Field(const QString& name) const override { return rs ? rs->field(name).Value() : vb::Variant(); }
  void SetField(const QString& name, const vb::Variant& v) override {
    written << rs->field(QStringLiteral("Id")).Value().toString() + QLatin1Char(':') + name + QLatin1Char('=') +
                   (v.isNull() ? QStringLiteral("<null>") : v.toString());
  }
  void moveTo(long id) {
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
      if (rs->field(QStringLiteral("Id")).Value().toLong() == id) return;
  }
};

struct AllRights : IRights {
  bool Administrator() const override { return true; }
  bool IsEnable(int) const override { return true; }
};

void shoot(QWidget& w, const char* name) {
  QString folder = qEnvironmentVariable("IZORV_SHOTS");
  if (folder.isEmpty()) folder = qEnvironmentVariable("MAINTENANCE_SHOTS");
  if (folder.isEmpty()) return;
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  w.grab().save(folder + QStringLiteral("/maintenance-") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

class RecordsWindowTest : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    const char* const sql[] = {
        "INSERT INTO Zarizeni (Id, Nazev, Typ, Sekce, JeObjednavka) VALUES (1, 'EKG', 'BTL-08', 1, 1), (2, 'Monitor', "
        "'M3', 1, 0)",
        "INSERT INTO Objednavky (Id, Cislo, DVystaveni, Stav, Soubor) VALUES (7, '2025/007', '2025-01-15', ' ', "
        "'/nikde/obj7.pdf'), (8, '2025/008', '2025-01-20', 'S', NULL)",
        "INSERT INTO ObjZarizeni (Id_obj, Id_z, Typ, Stav, Id_servisu) VALUES (7, 1, 'K', ' ', 0), (8, 1, 'O', ' ', 0)",
        "INSERT INTO Servisy (Id, Id_z, Typ, Datum, Provedl, Cena, Id_obj) VALUES "
        "(50, 1, 'R', '2024-05-05', 'Novák', 1200, 0), (51, 1, 'R', '2024-03-03', 'Novák', 800, 0)",
        "INSERT INTO Plany (Id_z, Typ, DOd, Interval, DPlan, HlasitPH) VALUES (1, 'R', '2024-05-05', 12, '2025-05-05', "
        "14), "
        "(1, 'K', NULL, 6, '2025-02-01', 0)",
        "UPDATE S_Id SET Hodnota = 100 WHERE Kod IN ('IdServis', 'IdNahrDily')",
    };
    for (const char* s : sql) ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
    db::DbGateway::Connections().Add(m_path);
    cDataPath = m_dir.path();
    w = new frmMdiRiruda();
    w->resize(1280, 900);
    w->show();
    listWidget = new QWidget;
    w->mdiArea()->addSubWindow(listWidget)->show();
    w->mdiArea()->setActiveSubWindow(w->mdiArea()->subWindowList().value(0));
    list.window = listWidget;
    list.rs = db::DbGateway::MainConnection()->OpenRecordset(QStringLiteral("SELECT * FROM Zarizeni ORDER BY Id"),
                                                             db::CursorType::Static, db::LockType::BatchOptimistic,
                                                             db::CursorLocation::Client);
    Neighbours::setDeviceList(&list);
    Neighbours::setRights(&rights);
  }
  void TearDown() override {
    delete w;
    oPristupy.reset();
    lInternet = false;
    Neighbours::clear();
    list.rs.reset();
    db::DbGateway::Connections().clear();
    cDataPath.clear();
    DataFileCopy::TearDown();
  }
  // Opens the records window of the list's current device without its modal loop.
  std::unique_ptr<frmServisy> open() {
    auto form = std::make_unique<frmServisy>(*w);
    form->Form_Load();
    EXPECT_TRUE(form->Loaded());
    form->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return form;
  }
  // The records window of a device of the list, opened and active as the user finds it.
  std::unique_ptr<frmServisy> openActive(long device) {
    list.moveTo(device);
    auto form = open();
    form->activateWindow();
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return form;
  }
  // Runs `fill` on the record detail once it shows, then presses its OK.
  static void whenDetailShows(std::function<void(frmServisyDetail&)> fill) {
    QTimer::singleShot(0, [fill] {
      frmServisyDetail* d = frmServisyDetail::loaded();
      ASSERT_NE(d, nullptr);
      fill(*d);
      d->cmdUlozit()->click();
      if (d->isVisible()) d->cmdStorno()->click();
    });
  }

  settings::ScopedTestStore store;
  SoundRecorder sound;
  frmMdiRiruda* w = nullptr;
  QWidget* listWidget = nullptr;
  StandInList list;
  AllRights rights;
};

// A preview stored over a record's protocol file: the preview window asks first; after OK
// the row shows the preview, and the window's save finds nothing to write back.
TEST_F(RecordsWindowTest, APreviewOverAProtocolFileAsksAndTheRowFollows) {
  ASSERT_EQ(exec(QStringLiteral("UPDATE Servisy SET Soubor = 'protokol 51.pdf' WHERE Id = 51")), SQLITE_OK);
  const QString source = m_dir.filePath(QStringLiteral("foto.jpg"));
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::green);
  ASSERT_TRUE(image.save(source, "JPG"));
  auto form = open();
  tamb::FlexGrid* view = form->flg()->flg();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_EQ(form->flg()->Recordset()->field(QStringLiteral("Id")).Value().toLong(), 51);
  ui::MsgBoxScript boxes{ui::vbOK};
  ui::DialogScript dialogs;
  dialogs.choose(source);
  bool closed = false;
  QTimer::singleShot(0, [&] {
    QWidget* preview = QApplication::activeModalWidget();
    ASSERT_TRUE(preview && preview->objectName() == QStringLiteral("frmPriradObr"));
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("cmdHledat")), Qt::LeftButton);
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("cmdUlozit")), Qt::LeftButton);
    closed = !preview->isVisible();
    if (!closed) QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("cmdStorno")), Qt::LeftButton);
  });
  form->findChild<QAction*>(QStringLiteral("mnuPrirad"))->trigger();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_TRUE(closed);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt,
            QStringLiteral("Náhledem protokolu bude nahrazeno existující přiřazení souboru protokolu. Pokračovat ?"));
  EXPECT_EQ(rows(QStringLiteral("SELECT Soubor FROM Servisy WHERE Id = 51")), QStringList{QStringLiteral(" ")});
  EXPECT_EQ(form->mnuZobraz()->text(), QStringLiteral("Zobrazit náhled"));
  ui::MsgBoxScript none;
  QTest::mouseClick(form->cmdZapis(), Qt::LeftButton);
  EXPECT_TRUE(none.boxes().isEmpty());
  EXPECT_EQ(rows(QStringLiteral("SELECT Soubor FROM Servisy WHERE Id = 51")), QStringList{QStringLiteral(" ")});
}

TEST_F(RecordsWindowTest, TheMainWindowOpensItForTheListsDeviceOnly) {
  InstallMaintenance(*w);
  ILoadedGatedWindow* records = Neighbours::maintenance();
  ASSERT_NE(records, nullptr);
  ASSERT_NE(Neighbours::serviceInfo(), nullptr);
  list.moveTo(2);
  records->Load();
  EXPECT_TRUE(records->Loaded());
  records->Unload();

  // Without the list (or a card) as the active window there is no device to open.
  w->mdiArea()->closeAllSubWindows();
  ui::MsgBoxScript boxes{ui::vbOK};
  records->Load();
  EXPECT_FALSE(records->Loaded());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Funkce je v tomto kontextu nepoužitelná."));
  records->Unload();
}

TEST_F(RecordsWindowTest, ThePopUpListsPlannedAndOrderedTypes) {
  ASSERT_EQ(exec(QStringLiteral("UPDATE Plany SET IntervalPH = 500 WHERE Typ = 'K'")), SQLITE_OK);
  auto rs = OpenServiceInfo(*db::DbGateway::MainConnection(), 1);
  QStringList got;
  for (; !rs->isEOF(); rs->MoveNext()) {
    QStringList cols;
    for (const char* f : {"Servis", "DPlan", "Interval", "Objednavka", "Soubor"}) {
      const vb::Variant v = rs->field(QString::fromLatin1(f)).Value();
      const auto date = QLatin1String(f) == QLatin1String("DPlan") ? DateValue(v) : std::nullopt;
      cols << (v.isNull() ? QStringLiteral("-") : date ? date->toString(Qt::ISODate) : v.toString());
    }
    got << cols.join(QLatin1Char('|'));
  }
  got.sort();
  // The cancelled order's type is not listed; the ordered and planned type is one row.
  EXPECT_EQ(got, (QStringList{QStringLiteral("Kalibrace|2025-02-01|6 měs / 500 h|2025/007|/nikde/obj7.pdf"),
                              QStringLiteral("Revize|2025-05-05|12 měs|-|-")}));

  ServiceInfoPopup popup(*w);
  popup.Show(QStringLiteral("Plán údržby a objednávky - EKG BTL-08"), 1);
  ASSERT_NE(popup.form(), nullptr);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  shoot(*popup.form(), "popup");
  // A missing order document is told, and the pop-up stays.
  ui::MsgBoxScript boxes{ui::vbOK};
  popup.form()->flg()->Recordset()->MoveFirst();
  if (popup.form()->flg()->Recordset()->field(QStringLiteral("Servis")).Value().toString() !=
      QStringLiteral("Kalibrace"))
    popup.form()->flg()->Recordset()->MoveNext();
  popup.form()->tmr_Timer();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Chybí soubor objednávky. /nikde/obj7.pdf"));
  EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Objednávka"));
}

}  // namespace

namespace {

// The row button of a grid, pressed as the user does it: the row buttons act only while the
// grid has the focus, so a grid without it is first clicked into (below its rows), then the
// button takes the focus.
void pressRowButton(tamb::FlgEdit& grid, const char* name) {
  auto* b = grid.findChild<QPushButton*>(QString::fromLatin1(name));
  ASSERT_NE(b, nullptr);
  if (!grid.isAncestorOf(QApplication::focusWidget())) {
    QWidget* area = grid.flg()->viewport();
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(2, area->height() - 3));
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  ASSERT_TRUE(b->isEnabled()) << name;
  b->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Runs `act` on the record detail as soon as it is on the screen, whoever opened it.
void onceDetailIsUp(std::function<void(frmServisyDetail*)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    frmServisyDetail* d = frmServisyDetail::loaded();
    if (!d || !d->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    act(d);
  });
  poll->start(5);
}

}  // namespace

TEST_F(RecordsWindowTest, ANewRecordWhoseDetailIsCancelledLeavesTheWindowAsItWas) {
  list.moveTo(2);  // a device with no maintenance yet
  auto form = open();
  form->activateWindow();
  form->flg()->setFocus();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_EQ(form->flg()->Rows(), 0);
  auto* add = form->flg()->findChild<QPushButton*>(QStringLiteral("cmdAdd"));
  ASSERT_TRUE(add->isEnabled());

  bool shown = false;
  onceDetailIsUp([&shown](frmServisyDetail* d) {
    shown = true;
    d->box(QStringLiteral("ftbDatum"))->setVarValue(vb::Variant(QDate(2026, 12, 12)));
    d->box(QStringLiteral("ftbProvedl"))->setVarValue(vb::Variant("Novák"));
    d->box(QStringLiteral("ftbObjednavka"))->setFormChanged(true);
    d->cmdStorno()->click();
  });
  pressRowButton(*form->flg(), "cmdAdd");
  ASSERT_TRUE(shown);
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  EXPECT_EQ(form->flg()->Rows(), 0);
  EXPECT_TRUE(add->isEnabled());
  EXPECT_FALSE(form->HasPendingChanges());
  ui::MsgBoxScript boxes;
  form->cmdStorno_Click();
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).prompt.toStdString();
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Servisy WHERE Id_z = 2")), QStringList{QStringLiteral("0")});
}

namespace {

// The columns' widths as drawn (whole pixels) against the grid's room, both in twips.
std::pair<int32_t, int32_t> usedAndRoom(tamb::FlgEdit& g) {
  int32_t sum = 0;
  for (int i = 0; i < g.flg()->cols(); ++i) sum += g.flg()->columnWidth(i) * 15;
  return {sum, g.flg()->viewport()->width() * 15};
}

}  // namespace

namespace {

// Keys as the user types them, each to the widget that has the focus at that moment.
void typeKeys(const QString& keys) {
  for (const QChar c : keys) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    const int k = c == QLatin1Char('\t') ? Qt::Key_Tab : c == QLatin1Char('\r') ? Qt::Key_Return : Qt::Key_unknown;
    const QString text = k == Qt::Key_unknown ? QString(c) : QString();
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
    for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

}  // namespace

// Spare parts typed as rows, starting with a click into their grid and on its "Přidat": Enter
// goes on to the next column of the same row; Tab from a cell keeps what was typed and passes
// on to the grid's "Přidat", which adds the next row.
TEST_F(RecordsWindowTest, ASparePartIsTypedAlongItsRowAndTabAddsTheNext) {
  auto form = open();
  form->flg()->Recordset()->MoveFirst();
  QStringList parts;
  onceDetailIsUp([&parts](frmServisyDetail* d) {
    QApplication::setActiveWindow(d);
    for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    pressRowButton(*d->flgNahrDily(), "cmdAdd");
    typeKeys(QStringLiteral("A-17\rPojistka 2A\r2\tB-4\r"));
    tamb::FlgEdit& g = *d->flgNahrDily();
    for (int r = 1; r < g.flg()->rows(); ++r) {
      QStringList row;
      for (const char* f : {"Cislo", "Nazev", "Mnozstvi"})
        row << g.TextMatrix(r, vb::Variant(QString::fromLatin1(f))).trimmed();
      parts << row.join(QLatin1Char('|'));
    }
    d->cmdStorno()->click();
  });
  EXPECT_FALSE(EditRecordDetail(*form));
  EXPECT_EQ(parts.join(QLatin1Char(',')).toStdString(), "A-17|Pojistka 2A|2,B-4||");
}

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The centre of a data cell (rows from 1) in the grid's viewport.
QPoint cellCentre(tamb::FlgEdit& g, int row, const char* column) {
  const int col = g.FlgColumns()(QString::fromLatin1(column))->ColumnIndex();
  return g.flg()->visualRect(g.flg()->model()->index(row - 1, col)).center();
}

void clickCell(tamb::FlgEdit& g, int row, const char* column, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseClick(g.flg()->viewport(), button, Qt::NoModifier, cellCentre(g, row, column));
  settle();
}

void click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton);
  settle();
}

QPushButton* rowButton(tamb::FlgEdit& g, const char* name) {
  return g.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The text of a cell as the grid shows it, in the row whose `key` column shows `keyText`.
QString shown(tamb::FlgEdit& g, const char* key, const QString& keyText, const char* column) {
  for (int r = 1; r <= g.Rows(); ++r)
    if (g.TextMatrix(r, vb::Variant(QString::fromLatin1(key))).trimmed() == keyText)
      return g.TextMatrix(r, vb::Variant(QString::fromLatin1(column))).trimmed();
  return QStringLiteral("<no row>");
}

}  // namespace

// The user picks a record, deletes it with the grid's button and answers the question: Cancel
// keeps it; OK removes the row and moves the plan of its type back to the record left at once;
// the save deletes the record with its spare parts.
TEST_F(RecordsWindowTest, ARecordDeletedByTheUserGoesWithItsSparePartsAndThePlanFollowsAtOnce) {
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO NahrDily (Id, Id_z, Id_Servisu, Nazev) VALUES "
                                "(300, 1, 50, 'Elektroda'), (301, 1, 51, 'Pojistka')")),
            SQLITE_OK);
  auto form = open();
  form->activateWindow();
  settle();
  tamb::FlgEdit& g = *form->flg();
  // Records by date: 51 of 3 March, then 50 of 5 May, which the user deletes.
  ASSERT_EQ(g.TextMatrix(2, vb::Variant(QStringLiteral("Datum"))).trimmed(), QStringLiteral("05.05.2024"));
  clickCell(g, 2, "Datum");
  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    click(rowButton(g, "cmdDel"));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Opravdu zrušit záznam o údržbě ?"));
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Zrušit záznam"));
  }
  EXPECT_EQ(g.Rows(), 2);
  EXPECT_EQ(shown(*form->flgPlan(), "Typ", QStringLiteral("Revize"), "DOd"), QStringLiteral("05.05.2024"));
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    click(rowButton(g, "cmdDel"));
    ASSERT_EQ(boxes.boxes().size(), 1);
  }
  ASSERT_EQ(g.Rows(), 1);
  EXPECT_EQ(g.TextMatrix(1, vb::Variant(QStringLiteral("Datum"))).trimmed(), QStringLiteral("03.03.2024"));
  EXPECT_EQ(shown(*form->flgPlan(), "Typ", QStringLiteral("Revize"), "DOd"), QStringLiteral("03.03.2024"));
  EXPECT_EQ(shown(*form->flgPlan(), "Typ", QStringLiteral("Revize"), "DPlan"), QStringLiteral("03.03.2025"));
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Servisy")), QStringList{QStringLiteral("2")});

  ui::MsgBoxScript none;
  click(form->cmdZapis());
  EXPECT_TRUE(none.boxes().isEmpty()) << none.boxes().value(0).prompt.toStdString();
  EXPECT_EQ(rows(QStringLiteral("SELECT Id FROM Servisy")), QStringList{QStringLiteral("51")});
  EXPECT_EQ(rows(QStringLiteral("SELECT Nazev FROM NahrDily")), QStringList{QStringLiteral("Pojistka")});
  EXPECT_EQ(rows(QStringLiteral("SELECT substr(DOd, 1, 10), substr(DPlan, 1, 10) FROM Plany WHERE Typ = 'R'")),
            QStringList{QStringLiteral("2024-03-03|2025-03-03")});
}

// Who may change the records: the right's level, and in remote access the device checked out
// to the user. A window that only shows keeps its buttons disabled, takes no lock, and nothing
// the user does in it reaches the data file.
TEST_F(RecordsWindowTest, TheRecordsAreChangedOnlyWithTheRightAndInRemoteAccessOnlyOnADeviceCheckedOut) {
  const struct {
    const char* name;
    bool remote;
    const char* zamek;
    int level;  // the user's stored level of the right; -1 none stored (the highest)
    bool refused, readOnly;
  } cases[] = {
      {"no right", false, "", 0, true, true},
      {"view right", false, "", 1, false, true},
      {"change right", false, "", -1, false, false},
      {"remote access, checked out to the user", true, "anna", -1, false, false},
      {"remote access, checked out to another user", true, "petr", -1, false, true},
      {"remote access, not checked out", true, "", -1, false, true},
  };
  InstallMaintenance(*w);
  ILoadedGatedWindow* records = Neighbours::maintenance();
  ASSERT_NE(records, nullptr);
  const QString before = rows(QStringLiteral("SELECT Id || Typ || Datum FROM Servisy ORDER BY Id")).join(',') +
                         rows(QStringLiteral("SELECT Typ || ifnull(Interval, '-') FROM Plany ORDER BY Typ")).join(',');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET Zamek = '%1' WHERE Id = 1").arg(QString::fromLatin1(c.zamek))),
              SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("DELETE FROM Pristupy")), SQLITE_OK);
    if (c.level >= 0) {
      ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('ZaznUdrzby', 'anna', %1)").arg(c.level)), SQLITE_OK);
    }
    lInternet = c.remote;
    oPristupy = std::make_unique<izorv::Pristupy>();
    oPristupy->setLogin(QStringLiteral("anna"));
    list.moveTo(1);

    struct {
      bool seen = false, zapis = true, ok = true, add = true, del = true, edit = true, locked = false;
      bool fileCommands = true;
      bool detailShown = false, detailBoxesLocked = false, partsLocked = false, pending = true;
      QStringList boxes;
    } got;
    QTimer::singleShot(0, [&got, &c, this] {
      auto* f = qobject_cast<frmServisy*>(QApplication::activeModalWidget());
      if (!f) return;
      got.seen = true;
      f->activateWindow();
      settle();
      tamb::FlgEdit& g = *f->flg();
      clickCell(g, 1, "Datum");
      got.zapis = f->cmdZapis()->isEnabled();
      got.ok = f->cmdOk()->isEnabled();
      got.add = rowButton(g, "cmdAdd")->isEnabled();
      got.del = rowButton(g, "cmdDel")->isEnabled();
      got.edit = rowButton(g, "cmdEdit")->isEnabled();
      got.fileCommands = false;
      for (const char* name : {"mnuPrirad", "mnuPriradS", "mnuDelNahled"})
        got.fileCommands = got.fileCommands || f->findChild<QAction*>(QString::fromLatin1(name))->isVisible();
      got.locked = rows(QStringLiteral("SELECT count(*) FROM S_Lock WHERE Id = 1")) != QStringList{QStringLiteral("0")};
      if (!c.readOnly) {
        click(f->findChild<QPushButton*>(QStringLiteral("cmdStorno")));
        return;
      }
      // The user tries anyway: the delete button, a number typed into a plan, the record's
      // detail opened by a double click and confirmed.
      click(rowButton(g, "cmdDel"));
      QApplication::setActiveWindow(f);
      clickCell(*f->flgPlan(), 1, "Interval");
      typeKeys(QStringLiteral("5\r"));
      // A double click opens no detail for change here; one shown would show only.
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&got] {
        frmServisyDetail* d = frmServisyDetail::loaded();
        if (!d || !d->isVisible()) return;
        got.detailShown = true;
        got.detailBoxesLocked = d->box(QStringLiteral("ftbDatum"))->DisplayMode() == tamb::dmVisible &&
                                d->box(QStringLiteral("ftbProvedl"))->DisplayMode() == tamb::dmVisible;
        got.partsLocked = !rowButton(*d->flgNahrDily(), "cmdAdd")->isEnabled();
        d->cmdUlozit()->click();
        if (d->isVisible()) d->cmdStorno()->click();
      });
      poll.start(5);
      QTest::mouseDClick(g.flg()->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(g, 1, "Datum"));
      settle();
      poll.stop();
      got.pending = f->HasPendingChanges();
      ui::MsgBoxScript closing;
      click(f->findChild<QPushButton*>(QStringLiteral("cmdStorno")));
      for (const auto& b : closing.boxes()) got.boxes << b.prompt;
    });
    ui::MsgBoxScript refusal{ui::vbOK};
    records->Load();
    ASSERT_TRUE(records->Loaded());
    EXPECT_EQ(records->Run(), !c.refused);
    if (c.refused) {
      ASSERT_EQ(refusal.boxes().size(), 1);
      EXPECT_EQ(refusal.boxes()[0].prompt, QStringLiteral("K funkci nemáte přiděleno přístupové právo."));
      EXPECT_FALSE(got.seen);
      continue;
    }
    EXPECT_TRUE(refusal.boxes().isEmpty()) << refusal.boxes().value(0).prompt.toStdString();
    ASSERT_TRUE(got.seen);
    EXPECT_EQ(got.zapis, !c.readOnly);
    EXPECT_EQ(got.ok, !c.readOnly);
    EXPECT_EQ(got.add, !c.readOnly);
    EXPECT_EQ(got.del, !c.readOnly);
    EXPECT_EQ(got.edit, !c.readOnly);
    EXPECT_EQ(got.fileCommands, !c.readOnly);
    EXPECT_EQ(got.locked, !c.readOnly);
    if (c.readOnly) {
      if (got.detailShown) {
        EXPECT_TRUE(got.detailBoxesLocked);
        EXPECT_TRUE(got.partsLocked);
      }
      EXPECT_FALSE(got.pending);
      EXPECT_TRUE(got.boxes.isEmpty()) << got.boxes.join(',').toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT Id || Typ || Datum FROM Servisy ORDER BY Id")).join(',') +
                  rows(QStringLiteral("SELECT Typ || ifnull(Interval, '-') FROM Plany ORDER BY Typ")).join(','),
              before);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM S_Lock WHERE Id = 1")), QStringList{QStringLiteral("0")});
  }
}

namespace {

bool viewerOpen() { return PictureViewer::current() && PictureViewer::current()->isVisible(); }

}  // namespace

// The grids of the records window and of a record's detail show their row buttons as the
// user's right allows them: with the right to change, records are added, deleted and edited
// and spare parts added and deleted; with the right to view, nothing. The plan grid takes and
// gives no rows either way. Before and after a click into each grid a click on a disabled
// button changes no row.
TEST_F(RecordsWindowTest, TheRowButtonsOfTheRecordsGridsFollowTheUsersRight) {
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO NahrDily (Id, Id_z, Id_Servisu, Nazev) VALUES (300, 1, 51, 'Pojistka')")),
            SQLITE_OK);
  InstallMaintenance(*w);
  ILoadedGatedWindow* records = Neighbours::maintenance();
  ASSERT_NE(records, nullptr);
  for (const bool viewOnly : {true, false}) {
    SCOPED_TRACE(viewOnly ? "the right to view" : "the right to change");
    ASSERT_EQ(exec(QStringLiteral("DELETE FROM Pristupy")), SQLITE_OK);
    if (viewOnly) {
      ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('ZaznUdrzby', 'anna', 1)")), SQLITE_OK);
    }
    oPristupy = std::make_unique<izorv::Pristupy>();
    oPristupy->setLogin(QStringLiteral("anna"));
    list.moveTo(1);
    bool seen = false, detailShown = false;
    QTimer::singleShot(0, [&seen, &detailShown, viewOnly, this] {
      auto* f = qobject_cast<frmServisy*>(QApplication::activeModalWidget());
      if (!f) return;
      seen = true;
      f->activateWindow();
      settle();
      EXPECT_EQ(f->ReadOnly(), viewOnly);
      const bool change = !viewOnly;
      {
        SCOPED_TRACE("plans");
        gridtest::expectRowButtons(*f->flgPlan(), {false, false, false});
      }
      {
        SCOPED_TRACE("records");
        gridtest::expectRowButtons(*f->flg(), {change, change, change});
      }
      EXPECT_EQ(f->flg()->Recordset()->field(QStringLiteral("Id")).Value().toLong(), 51);
      onceDetailIsUp([&detailShown, change](frmServisyDetail* d) {
        detailShown = true;
        QApplication::setActiveWindow(d);
        settle();
        {
          SCOPED_TRACE("spare parts");
          gridtest::expectRowButtons(*d->flgNahrDily(), {change, change, false});
        }
        d->cmdStorno()->click();
      });
      EXPECT_FALSE(EditRecordDetail(*f));
      click(f->findChild<QPushButton*>(QStringLiteral("cmdStorno")));
    });
    records->Load();
    ASSERT_TRUE(records->Loaded());
    EXPECT_TRUE(records->Run());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(detailShown);
  }
}

// The picture viewer shows one record's picture: moving to another record or closing the
// window closes it.
TEST_F(RecordsWindowTest, ARecordsPictureClosesWhenTheUserMovesOnOrClosesTheWindow) {
  QDir(m_dir.path()).mkpath(QStringLiteral("ImgServisy"));
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(m_dir.filePath(QStringLiteral("ImgServisy/51.jpg"))));
  auto form = open();
  form->activateWindow();
  settle();
  tamb::FlgEdit& g = *form->flg();
  auto showRecordsPicture = [&] {
    QApplication::setActiveWindow(form.get());
    clickCell(g, 1, "Datum");  // record 51
    ASSERT_EQ(form->mnuZobraz()->text(), QStringLiteral("Zobrazit náhled"));
    form->mnuZobraz()->trigger();
    settle();
    ASSERT_TRUE(viewerOpen());
    QApplication::setActiveWindow(form.get());
    settle();
  };
  showRecordsPicture();
  clickCell(g, 2, "Datum");
  EXPECT_FALSE(viewerOpen());

  showRecordsPicture();
  ui::MsgBoxScript none;
  click(form->findChild<QPushButton*>(QStringLiteral("cmdStorno")));
  EXPECT_TRUE(none.boxes().isEmpty());
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(viewerOpen());
}

// A right click highlights the row the menu acts on; once the grid has the focus again, its
// row is marked in the ordinary colour when the user leaves it.
TEST_F(RecordsWindowTest, ARightClicksHighlightEndsWhenTheGridHasTheFocusAgain) {
  auto form = open();
  form->activateWindow();
  settle();
  tamb::FlgEdit& g = *form->flg();
  clickCell(g, 1, "Datum");
  clickCell(g, 2, "Datum", Qt::RightButton);
  auto* menu = form->findChild<QMenu*>(QStringLiteral("mnuNahled"));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(g.MarkBack(), 0xFAE881u);
  menu->close();
  settle();
  QApplication::setActiveWindow(form.get());
  clickCell(*form->flgPlan(), 1, "DPlan");
  clickCell(g, 2, "Datum");
  clickCell(*form->flgPlan(), 1, "DPlan");
  EXPECT_EQ(g.flg()->BackColorSel, QColor(Qt::white));
}

// The save shows the device's new values in the device's own row of the register, also when
// the list's current row has moved to another device meanwhile; the list stays where it is.
TEST_F(RecordsWindowTest, TheSaveShowsItsValuesInTheDevicesOwnListRowWhereverTheListStands) {
  ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET JeObjednavka = 0, DUdrzby = NULL, TypUdrzby = NULL")), SQLITE_OK);
  w->mdiArea()->closeAllSubWindows();
  Neighbours::setDeviceList(nullptr);
  izorv::devices::frmPrehled* real = izorv::devices::InstallDeviceList(*w);
  real->Run(nullptr, false);
  QMdiSubWindow* sub = w->mdiArea()->subWindowList().value(0);
  ASSERT_NE(sub, nullptr);
  sub->show();
  w->mdiArea()->setActiveSubWindow(sub);
  settle();
  tamb::FlgEdit& listGrid = *real->flgE();
  ASSERT_EQ(real->Field(QStringLiteral("Nazev")).toString(), QStringLiteral("EKG"));
  EXPECT_EQ(shown(listGrid, "Nazev", QStringLiteral("EKG"), "Alarm"), QString());

  auto form = open();
  ASSERT_EQ(form->IdZarizeni(), 1);
  clickCell(listGrid, 2, "Nazev");  // the user has moved on in the list
  ASSERT_EQ(real->Field(QStringLiteral("Nazev")).toString(), QStringLiteral("Monitor"));

  QApplication::setActiveWindow(form.get());
  ui::MsgBoxScript none;
  click(form->cmdZapis());
  EXPECT_TRUE(none.boxes().isEmpty()) << none.boxes().value(0).prompt.toStdString();
  EXPECT_EQ(real->Field(QStringLiteral("Nazev")).toString(), QStringLiteral("Monitor"));
  EXPECT_EQ(shown(listGrid, "Nazev", QStringLiteral("EKG"), "DUdrzby"), QStringLiteral("01.02.2025"));
  EXPECT_EQ(shown(listGrid, "Nazev", QStringLiteral("EKG"), "Alarm"), QStringLiteral("TO"));
  EXPECT_EQ(shown(listGrid, "Nazev", QStringLiteral("Monitor"), "DUdrzby"), QString());
  EXPECT_EQ(shown(listGrid, "Nazev", QStringLiteral("Monitor"), "Alarm"), QString());
}

namespace {

// The columns whose text the grid cuts: each drawn cell keeps 3 pixels free at either side.
QStringList cutColumns(tamb::FlgEdit& g, const QStringList& names) {
  QStringList cut;
  const QFontMetrics fm(g.flg()->font());
  for (const QString& name : names) {
    tamb::FlgEColumn* c = g.FlgColumns()(name);
    const int width = g.flg()->columnWidth(c->ColumnIndex());
    for (int r = 1; r <= g.Rows(); ++r) {
      const QString text = g.TextMatrix(r, vb::Variant(name)).trimmed();
      if (fm.horizontalAdvance(text) + 6 > width) cut << name + QLatin1Char('=') + text;
    }
  }
  return cut;
}

// Keys as the user types them, into the widget that has the focus (Czech letters included).
void typeText(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 128) {
      QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    } else {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(QApplication::focusWidget(), &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
  }
}

// Clicks into an input box of the detail, selects what it holds and types over it (or
// deletes it), then Tab.
void typeInto(frmServisyDetail& d, const char* box, const QString& text) {
  tamb::FTextBox* b = d.box(QString::fromLatin1(box));
  ASSERT_NE(b, nullptr) << box;
  QTest::mouseClick(b->txtInput(), Qt::LeftButton);
  settle();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ShiftModifier);
  if (text.isEmpty()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  typeText(text);
  settle();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  settle();
}

// Adds a record as the user does: "Přidat" under the records, the detail filled by `fill` and
// confirmed with its Ok.
void addRecord(tamb::FlgEdit& g, const std::function<void(frmServisyDetail&)>& fill) {
  bool shown = false;
  onceDetailIsUp([&shown, fill](frmServisyDetail* d) {
    shown = true;
    QApplication::setActiveWindow(d);
    settle();
    fill(*d);
    ui::MsgBoxScript none;
    click(d->cmdUlozit());
    EXPECT_TRUE(none.boxes().isEmpty()) << none.boxes().value(0).prompt.toStdString();
    if (d->isVisible()) d->cmdStorno()->click();
  });
  g.flg()->setFocus();
  settle();
  click(rowButton(g, "cmdAdd"));
  ASSERT_TRUE(shown);
  settle();
}

}  // namespace

// A record added to a device without records: the date, invoice and price columns, sized for
// their captions while the grid was empty, widen to what the new row shows; the note column
// gives up the room.
TEST_F(RecordsWindowTest, ANewRecordsDateInvoiceAndPriceAreShownWhole) {
  auto form = openActive(2);
  tamb::FlgEdit& g = *form->flg();
  ASSERT_EQ(g.Rows(), 0);
  addRecord(g, [](frmServisyDetail& d) {
    typeInto(d, "ftbTypUdrzby", QStringLiteral("Revize"));
    typeInto(d, "ftbDatum", QStringLiteral("12122025"));
    typeInto(d, "ftbProvedl", QStringLiteral("Novák"));
    typeInto(d, "ftbFaktura", QStringLiteral("FV-2025/0012345"));
    typeInto(d, "ftbCastka", QStringLiteral("1234567,5"));
  });
  ASSERT_EQ(g.Rows(), 1);
  EXPECT_EQ(g.TextMatrix(1, vb::Variant(QStringLiteral("Doklad"))).trimmed(), QStringLiteral("FV-2025/0012345"));
  EXPECT_EQ(g.TextMatrix(1, vb::Variant(QStringLiteral("Cena"))).trimmed(), QStringLiteral("1 234 567,50"));
  EXPECT_EQ(cutColumns(g, {"Datum", "Doklad", "Cena", "Provedl", "TypS"}), QStringList());
  const auto [used, room] = usedAndRoom(g);
  EXPECT_LE(used, room);
  shoot(*form, "records-new");
  ui::MsgBoxScript none;
  click(form->cmdZapis());
  EXPECT_EQ(rows(QStringLiteral("SELECT Doklad, Cena FROM Servisy WHERE Id_z = 2")),
            QStringList{QStringLiteral("FV-2025/0012345|1234567.5")});
}

// New records added as the user adds them: the note clicked into and typed is stored as typed,
// a note left alone is empty, and the record's location and protocol file hold nothing (no
// blank the new row started with).
TEST_F(RecordsWindowTest, ANewRecordsNoteIsStoredAsTypedAndItsOtherTextsHoldNoBlank) {
  auto form = openActive(2);
  tamb::FlgEdit& g = *form->flg();
  const char* const notes[] = {"Revize po opravě", ""};
  for (const char* note : notes) {
    SCOPED_TRACE(note);
    addRecord(g, [note](frmServisyDetail& d) {
      typeInto(d, "ftbTypUdrzby", QStringLiteral("Revize"));
      typeInto(d, "ftbDatum", QStringLiteral("12122025"));
      if (!*note) return;
      QPlainTextEdit* box = d.txtPoznamka();
      QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->viewport()->rect().center());
      settle();
      typeText(QString::fromUtf8(note));
    });
  }
  ASSERT_EQ(g.Rows(), 2);
  shoot(*form, "records-new-note");
  ui::MsgBoxScript none;
  click(form->cmdZapis());
  EXPECT_TRUE(none.boxes().isEmpty()) << none.boxes().value(0).prompt.toStdString();
  EXPECT_EQ(rows(QStringLiteral("SELECT quote(Poznamka), quote(Umisteni), quote(Soubor) FROM Servisy WHERE Id_z = 2 "
                                "ORDER BY Id")),
            (QStringList{QStringLiteral("'Revize po opravě'|NULL|NULL"), QStringLiteral("''|NULL|NULL")}));
}

// A keyboard user going through a new record's detail: Tab from the note takes no tab
// character and passes on to the spare parts, Shift+Tab comes back into the note; the note is
// saved as typed.
TEST_F(RecordsWindowTest, TabInTheNoteMovesOnToTheSparePartsAndShiftTabComesBack) {
  auto form = openActive(2);
  tamb::FlgEdit& g = *form->flg();
  addRecord(g, [](frmServisyDetail& d) {
    typeInto(d, "ftbTypUdrzby", QStringLiteral("Revize"));
    typeInto(d, "ftbDatum", QStringLiteral("12122025"));
    typeInto(d, "ftbProvedl", QStringLiteral("Novák"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // past the invoice
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // and the price
    settle();
    ASSERT_EQ(QApplication::focusWidget(), d.txtPoznamka());
    typeText(QStringLiteral("výměna"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(d.flgNahrDily()->isAncestorOf(QApplication::focusWidget()))
        << "the focus is on " << QApplication::focusWidget()->objectName().toStdString();
    shoot(d, "detail-tab-to-parts");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), d.txtPoznamka());
    EXPECT_EQ(d.txtPoznamka()->toPlainText().toStdString(), "výměna");
  });
  ASSERT_EQ(g.Rows(), 1);
  ui::MsgBoxScript none;
  click(form->cmdZapis());
  EXPECT_TRUE(none.boxes().isEmpty()) << none.boxes().value(0).prompt.toStdString();
  EXPECT_EQ(rows(QStringLiteral("SELECT Poznamka FROM Servisy WHERE Id_z = 2")), QStringList{QStringLiteral("výměna")});
}

// The columns of the three grids fill their grids (and no more) with every text whole, also
// under the widths stored when the user last closed the window on a device without records;
// the window's menu lies whole above the records and opens its commands.
TEST_F(RecordsWindowTest, TheGridsAreFilledWithEveryTextWholeAndTheMenuOpens) {
  ASSERT_EQ(exec(QStringLiteral("UPDATE Servisy SET Doklad = 'FV-2024/0000777', Cena = 1234567.5, Poznamka = "
                                "'Výměna baterie' WHERE Id = 50")),
            SQLITE_OK);
  list.moveTo(2);
  {
    auto empty = open();
    ui::MsgBoxScript none;
    click(empty->findChild<QPushButton*>(QStringLiteral("cmdStorno")));
    ASSERT_FALSE(empty->isVisible());
  }
  // The column widths stay stored; the window's size is its own again (a headless screen
  // is smaller than the window).
  ASSERT_EQ(exec(QStringLiteral("DELETE FROM S_Sirky WHERE GridId = 'frmServisy'")), SQLITE_OK);
  ASSERT_NE(rows(QStringLiteral("SELECT count(*) FROM S_Sirky WHERE GridId = 'Servisy1'")),
            QStringList{QStringLiteral("0")});
  auto form = openActive(1);

  auto* menu = form->findChild<QMenuBar*>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->geometry(), QRect(0, 0, form->width(), menu->sizeHint().height()));
  EXPECT_GE(form->flg()->geometry().top(), menu->geometry().bottom());
  auto* protokol = form->findChild<QMenu*>(QStringLiteral("mnuNahled"));
  const QRect title = menu->actionGeometry(protokol->menuAction());
  EXPECT_TRUE(menu->rect().contains(title));
  EXPECT_GE(title.width(), menu->fontMetrics().horizontalAdvance(QStringLiteral("Protokol")));
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, title.center());
  settle();
  EXPECT_TRUE(protokol->isVisible());
  protokol->close();
  settle();

  shoot(*form, "records-filled");
  tamb::FlgEdit& g = *form->flg();
  EXPECT_EQ(cutColumns(g, {"Cislo_obj", "TypS", "Datum", "Protokol", "View", "Provedl", "Doklad", "Cena"}),
            QStringList());
  EXPECT_EQ(cutColumns(*form->flgPlan(), {"Typ", "DOd", "Interval", "DPlan", "HlasitPH"}), QStringList());
  for (tamb::FlgEdit* grid : {form->flg(), form->flgPlan()}) {
    SCOPED_TRACE(grid->objectName().toStdString());
    const auto [used, room] = usedAndRoom(*grid);
    EXPECT_LE(used, room);
    EXPECT_GE(used, room - (grid->Cols() + 3) * 15);
  }

  bool shown = false;
  onceDetailIsUp([&shown](frmServisyDetail* d) {
    shown = true;
    settle();
    shoot(*d, "detail-parts");
    const auto [used, room] = usedAndRoom(*d->flgNahrDily());
    EXPECT_LE(used, room);
    EXPECT_GE(used, room - 6 * 15);
    d->cmdStorno()->click();
  });
  QApplication::setActiveWindow(form.get());
  clickCell(g, 1, "Datum");
  click(rowButton(g, "cmdEdit"));
  EXPECT_TRUE(shown);
}

// A record added by the user: "Přidat", then in the detail an order number typed that the
// order list offers, the order's type, a date and a spare part typed as a row, OK, and the
// window's "Uložit". The record carries the order, the order's item is done, the plan of the
// type follows at once and is written with the record and its part.
TEST_F(RecordsWindowTest, ARecordAddedInTheDetailIsSavedWithItsOrderAndSpareParts) {
  auto form = open();
  form->activateWindow();
  settle();
  ASSERT_EQ(form->IdZarizeni(), 1);
  ASSERT_TRUE(form->fraPlan()->isVisible());
  shoot(*form, "records");
  tamb::FlgEdit& g = *form->flg();

  bool detailShown = false;
  onceDetailIsUp([&detailShown](frmServisyDetail* d) {
    detailShown = true;
    QApplication::setActiveWindow(d);
    settle();
    shoot(*d, "detail");
    typeInto(*d, "ftbObjednavka", QStringLiteral("2025/007"));
    typeInto(*d, "ftbTypUdrzby", QStringLiteral("Kalibrace"));
    typeInto(*d, "ftbDatum", QStringLiteral("10022025"));
    pressRowButton(*d->flgNahrDily(), "cmdAdd");
    typeKeys(QStringLiteral("E-1\rElektroda\r1\r"));
    ui::MsgBoxScript none;
    click(d->cmdUlozit());
    EXPECT_TRUE(none.boxes().isEmpty()) << none.boxes().value(0).prompt.toStdString();
    if (d->isVisible()) d->cmdStorno()->click();
  });
  g.flg()->setFocus();
  settle();
  click(rowButton(g, "cmdAdd"));
  ASSERT_TRUE(detailShown);
  settle();
  ASSERT_EQ(g.Rows(), 3);
  EXPECT_TRUE(form->HasPendingChanges());
  // The plan of the new record's type follows it before anything is saved.
  EXPECT_EQ(shown(*form->flgPlan(), "Typ", QStringLiteral("Kalibrace"), "DOd"), QStringLiteral("10.02.2025"));
  EXPECT_EQ(rows(QStringLiteral("SELECT DOd FROM Plany WHERE Typ = 'K'")), QStringList{QStringLiteral("<null>")});

  ui::MsgBoxScript boxes;
  click(form->cmdZapis());
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).prompt.toStdString();
  EXPECT_FALSE(form->HasPendingChanges());
  EXPECT_EQ(rows(QStringLiteral("SELECT Id, Typ, substr(Datum, 1, 10), Id_obj, Cislo_obj FROM Servisy WHERE Id = 101")),
            QStringList{QStringLiteral("101|K|2025-02-10|7|2025/007")});
  EXPECT_EQ(rows(QStringLiteral("SELECT Cislo, Nazev, Mnozstvi FROM NahrDily WHERE Id_Servisu = 101")),
            QStringList{QStringLiteral("E-1|Elektroda|1")});
  EXPECT_EQ(rows(QStringLiteral("SELECT Stav, Id_servisu FROM ObjZarizeni WHERE Id_obj = 7")),
            QStringList{QStringLiteral("V|101")});
  EXPECT_EQ(rows(QStringLiteral("SELECT substr(DOd, 1, 10), substr(DPlan, 1, 10) FROM Plany WHERE Typ = 'K'")),
            QStringList{QStringLiteral("2025-02-10|2025-08-10")});
  // The cancelled order's item still waits, but a cancelled order never counts as open.
  EXPECT_EQ(rows(QStringLiteral("SELECT JeObjednavka, substr(DUdrzby, 1, 10), TypUdrzby FROM Zarizeni WHERE Id = 1")),
            QStringList{QStringLiteral("0|2025-04-21|R")});
  EXPECT_TRUE(list.written.contains(QStringLiteral("1:JeObjednavka=0")));
}

// The detail's list of maintenance types is in Czech order, as the reports sort: Č after C,
// Ch after H, Š after S, capitals and small letters together; so is the list of an order's
// types once an order is chosen.
TEST_F(RecordsWindowTest, TheDetailsTypeListsAreInCzechOrder) {
  const char* const sql[] = {
      "INSERT INTO C_Servisy(Kod,Nazev) VALUES ('C','Čištění'),('CH','Chlazení'),('SK','Školení'),('H','hlídka')",
      "INSERT INTO ObjZarizeni (Id_obj, Id_z, Typ, Stav, Id_servisu) VALUES (7, 1, 'SK', ' ', 0), (7, 1, 'CH', ' ', "
      "0), (7, 1, 'C', ' ', 0), (7, 1, 'H', ' ', 0)",
  };
  for (const char* s : sql) ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
  auto form = open();
  form->activateWindow();
  settle();
  const auto u = [](const char* s) { return QString::fromUtf8(s); };
  struct Case {
    const char* what;
    const char* order;  // typed into the order box first, when not empty
    QStringList names;
  };
  const Case cases[] = {
      {"every type",
       "",
       {u("Čištění"), u("hlídka"), u("Chlazení"), u("Instruktáž"), u("Kalibrace"), u("Měření"), u("Oprava"),
        u("Prohlídka"), u("Revize"), u("Školení"), u("Tech.kontrola")}},
      {"the types of the order chosen",
       "2025/007",
       {u("Čištění"), u("hlídka"), u("Chlazení"), u("Kalibrace"), u("Školení")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList shown;
    bool detailShown = false;
    onceDetailIsUp([&](frmServisyDetail* d) {
      detailShown = true;
      QApplication::setActiveWindow(d);
      settle();
      if (*c.order) typeInto(*d, "ftbObjednavka", QString::fromLatin1(c.order));
      QTest::mouseClick(d->box(QStringLiteral("ftbTypUdrzby"))->txtInput(), Qt::LeftButton);
      settle();
      shown = testenv::listShown(QStringLiteral("maintenance-detail-types-") +
                                 QString::fromLatin1(c.what).replace(QLatin1Char(' '), '-'));
      d->cmdStorno()->click();
    });
    click(rowButton(*form->flg(), "cmdAdd"));
    ASSERT_TRUE(detailShown);
    EXPECT_EQ(shown.join(QStringLiteral(", ")).toStdString(), c.names.join(QStringLiteral(", ")).toStdString());
  }
}

// A spare part typed into a record's detail with nothing else changed: closing asks, Cancel
// keeps the window and the part, and "Ok" saves it.
TEST_F(RecordsWindowTest, SparePartsChangedAloneAreAskedAboutAndSaved) {
  auto form = open();
  form->activateWindow();
  settle();
  tamb::FlgEdit& g = *form->flg();
  clickCell(g, 1, "Datum");  // record 51
  onceDetailIsUp([](frmServisyDetail* d) {
    QApplication::setActiveWindow(d);
    settle();
    pressRowButton(*d->flgNahrDily(), "cmdAdd");
    typeKeys(QStringLiteral("P-2\rPojistka\r1\r"));
    click(d->cmdUlozit());
    if (d->isVisible()) d->cmdStorno()->click();
  });
  click(rowButton(g, "cmdEdit"));
  EXPECT_TRUE(form->HasPendingChanges());
  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    click(form->findChild<QPushButton*>(QStringLiteral("cmdStorno")));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Opravdu ukončit bez uložení provedených změn ?"));
    EXPECT_TRUE(form->isVisible());
  }
  ui::MsgBoxScript none;
  click(form->cmdOk());
  EXPECT_TRUE(none.boxes().isEmpty()) << none.boxes().value(0).prompt.toStdString();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(rows(QStringLiteral("SELECT Cislo, Nazev FROM NahrDily WHERE Id_Servisu = 51")),
            QStringList{QStringLiteral("P-2|Pojistka")});
}

// The detail refuses OK without a type or a date, and with a type whose code-list row another
// user removed meanwhile; nothing reaches the records grid.
TEST_F(RecordsWindowTest, TheDetailRefusesAMissingTypeOrDateAndAnUnknownTypeName) {
  auto form = open();
  form->activateWindow();
  settle();
  tamb::FlgEdit& g = *form->flg();
  const struct {
    const char* type;
    const char* date;
    bool typeDeletedMeanwhile;
    const char* message;
  } cases[] = {
      {"", "01012025", false, "Typ údržby musí být uveden."},
      {"Revize", "", false, "Datum údržby musí být uvedeno."},
      {"Oprava", "01012025", true, "Položka číselníku 'Oprava' byla odstraněna nebo změněna. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    QApplication::setActiveWindow(form.get());
    clickCell(g, 1, "Datum");
    QStringList prompts;
    onceDetailIsUp([&c, &prompts, this](frmServisyDetail* d) {
      QApplication::setActiveWindow(d);
      settle();
      if (c.typeDeletedMeanwhile) {
        ASSERT_EQ(exec(QStringLiteral("DELETE FROM C_Servisy WHERE Kod = 'O'")), SQLITE_OK);
      }
      ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK};
      typeInto(*d, "ftbTypUdrzby", QString::fromUtf8(c.type));
      typeInto(*d, "ftbDatum", QString::fromLatin1(c.date));
      click(d->cmdUlozit());
      for (const auto& b : boxes.boxes()) prompts << b.prompt;
      if (d->isVisible()) click(d->cmdStorno());
    });
    click(rowButton(g, "cmdEdit"));
    EXPECT_TRUE(prompts.contains(QString::fromUtf8(c.message))) << prompts.join(QLatin1Char('|')).toStdString();
  }
  EXPECT_FALSE(form->HasPendingChanges());
  EXPECT_EQ(g.TextMatrix(1, vb::Variant(QStringLiteral("TypS"))).trimmed(), QStringLiteral("Revize"));
}

// The list has moved on to another device while the window was open: the save writes nothing
// into that device's row.
TEST_F(RecordsWindowTest, TheListRowWrittenIsTheSavedDevicesOnly) {
  auto form = open();
  list.moveTo(2);
  ui::MsgBoxScript boxes;
  click(form->cmdZapis());
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_TRUE(list.written.isEmpty()) << list.written.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(rows(QStringLiteral("SELECT JeObjednavka FROM Zarizeni WHERE Id = 2")), QStringList{QStringLiteral("0")});
}

// The "Protokol" menu on a record with a preview picture: assigning a protocol file replaces
// the picture after a question, a choice closed without a file keeps the assignment, and
// removing the assignment is saved.
TEST_F(RecordsWindowTest, AProtocolFileReplacesThePreviewAfterAQuestionAndIsRemovedAgain) {
  QDir(m_dir.path()).mkpath(QStringLiteral("ImgServisy"));
  QFile picture(m_dir.filePath(QStringLiteral("ImgServisy/51.jpg")));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.close();
  auto form = open();
  form->activateWindow();
  settle();
  tamb::FlgEdit& g = *form->flg();
  auto item = [&form](const char* name) { return form->findChild<QAction*>(QString::fromLatin1(name)); };
  clickCell(g, 1, "Datum");  // record 51
  EXPECT_EQ(item("mnuZobraz")->text(), QStringLiteral("Zobrazit náhled"));

  form->chooseFile = [] { return QStringLiteral("protokol 51.pdf"); };
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    item("mnuPriradS")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt,
              QStringLiteral("Přiřazením souboru protokolu bude nahrazen existující náhled protokolu. Pokračovat ?"));
  }
  EXPECT_FALSE(picture.exists());
  EXPECT_EQ(item("mnuZobraz")->text(), QStringLiteral("Otevřít protokol"));
  EXPECT_EQ(g.TextMatrix(1, vb::Variant(QStringLiteral("View"))).trimmed(), QStringLiteral("<Protokol>"));
  EXPECT_TRUE(form->HasPendingChanges());

  form->chooseFile = [] { return QString(); };
  item("mnuPriradS")->trigger();
  EXPECT_EQ(g.TextMatrix(1, vb::Variant(QStringLiteral("View"))).trimmed(), QStringLiteral("<Protokol>"));

  {
    ui::MsgBoxScript boxes{ui::vbOK};
    item("mnuDelNahled")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Opravdu odstranit přiřazení protokolu protokol 51.pdf ?\r\n"
                                                      "(Soubor protokolu zůstane zachován.)"));
  }
  EXPECT_EQ(g.TextMatrix(1, vb::Variant(QStringLiteral("View"))).trimmed(), QString());
  ui::MsgBoxScript none;
  click(form->cmdZapis());
  EXPECT_TRUE(none.boxes().isEmpty());
  EXPECT_EQ(rows(QStringLiteral("SELECT ifnull(Soubor, '-') FROM Servisy WHERE Id = 51")), QStringList{QString()});
}
