// The records window over a stand-in device list: records added in the detail and saved with
// their order link and spare parts, the list row of the saved device only, the plans'
// dates following the records, and the pop-up's rows. Pictures of the windows go to
// MAINTENANCE_SHOTS when that folder is set.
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
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/core/Globals.h"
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
#include "tests/support/QtPrinters.h"

using namespace izorv::servicing;

namespace {

// The device list: its rows are the devices, its current row the one the test chooses;
// every field written into a row is recorded with the row's device.
struct StandInList : IDeviceList {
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
  void Refresh(bool) override {}
  void ClearColumns() override {}
  QString cSelect() const override { return {}; }
  void setCSelect(const QString&) override {}
  SqlCondition cWhere() const override { return {}; }
  void setCWhere(const SqlCondition&) override {}
  void Run(std::shared_ptr<db::Recordset>, bool) override {}
  void NastavMenu() override {}
  void Delete() override {}
  void DeleteAll() override {}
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
  const QString folder = qEnvironmentVariable("MAINTENANCE_SHOTS");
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

TEST_F(RecordsWindowTest, ARecordAddedInTheDetailIsSavedWithItsOrderAndSpareParts) {
  auto form = open();
  ASSERT_EQ(form->IdZarizeni(), 1);
  ASSERT_TRUE(form->fraPlan()->isVisible());
  shoot(*form, "records");

  // A new row: the detail takes a typed order number that the order list offers, the
  // order's type, a date and a spare part.
  form->flg()->Recordset()->AddNew();
  form->flg()->Recordset()->field(QStringLiteral("Id")).setValue(vb::Variant(static_cast<int32_t>(101)));
  form->flg()->Recordset()->field(QStringLiteral("Id_z")).setValue(vb::Variant(static_cast<int32_t>(1)));
  form->flg()->Recordset()->Update();
  whenDetailShows([this](frmServisyDetail& d) {
    shoot(d, "detail");
    d.box(QStringLiteral("ftbObjednavka"))->setVarValue(vb::Variant("2025/007"));
    d.box(QStringLiteral("ftbTypUdrzby"))->setVarValue(vb::Variant("Kalibrace"));
    d.box(QStringLiteral("ftbDatum"))->setVarValue(vb::Variant(QDate(2025, 2, 10)));
    d.box(QStringLiteral("ftbObjednavka"))->setFormChanged(true);
    auto& parts = *d.flgNahrDily()->Recordset();
    parts.AddNew();
    parts.field(QStringLiteral("Id")).setValue(vb::Variant(static_cast<int32_t>(900)));
    parts.field(QStringLiteral("Id_z")).setValue(vb::Variant(static_cast<int32_t>(1)));
    parts.field(QStringLiteral("Id_Servisu")).setValue(vb::Variant(static_cast<int32_t>(101)));
    parts.field(QStringLiteral("Nazev")).setValue(vb::Variant("Elektroda"));
    parts.Update();
    d.flgNahrDily()->setSaved(false);
  });
  ASSERT_TRUE(EditRecordDetail(*form));
  EXPECT_TRUE(form->HasPendingChanges());

  // The plan of the new record's type follows it before anything is saved.
  EXPECT_EQ(rows(QStringLiteral("SELECT DOd FROM Plany WHERE Typ = 'K'")), QStringList{QStringLiteral("<null>")});
  ui::MsgBoxScript boxes;
  ASSERT_TRUE(form->SaveServisy());
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_FALSE(form->HasPendingChanges());
  EXPECT_EQ(rows(QStringLiteral("SELECT Id, Typ, substr(Datum, 1, 10), Id_obj, Cislo_obj FROM Servisy WHERE Id = 101")),
            QStringList{QStringLiteral("101|K|2025-02-10|7|2025/007")});
  EXPECT_EQ(rows(QStringLiteral("SELECT Nazev FROM NahrDily WHERE Id_Servisu = 101")),
            QStringList{QStringLiteral("Elektroda")});
  EXPECT_EQ(rows(QStringLiteral("SELECT Stav, Id_servisu FROM ObjZarizeni WHERE Id_obj = 7")),
            QStringList{QStringLiteral("V|101")});
  EXPECT_EQ(rows(QStringLiteral("SELECT substr(DOd, 1, 10), substr(DPlan, 1, 10) FROM Plany WHERE Typ = 'K'")),
            QStringList{QStringLiteral("2025-02-10|2025-08-10")});
  // The cancelled order's item still waits, but a cancelled order never counts as open.
  EXPECT_EQ(rows(QStringLiteral("SELECT JeObjednavka, substr(DUdrzby, 1, 10), TypUdrzby FROM Zarizeni WHERE Id = 1")),
            QStringList{QStringLiteral("0|2025-04-21|R")});
  EXPECT_TRUE(list.written.contains(QStringLiteral("1:JeObjednavka=0")));
}

TEST_F(RecordsWindowTest, SparePartsChangedAloneAreAskedAboutAndSaved) {
  auto form = open();
  form->flg()->Recordset()->MoveFirst();
  whenDetailShows([](frmServisyDetail& d) {
    auto& parts = *d.flgNahrDily()->Recordset();
    parts.AddNew();
    parts.field(QStringLiteral("Id")).setValue(vb::Variant(static_cast<int32_t>(901)));
    parts.field(QStringLiteral("Id_z")).setValue(vb::Variant(static_cast<int32_t>(1)));
    parts.field(QStringLiteral("Id_Servisu")).setValue(vb::Variant(static_cast<int32_t>(51)));
    parts.field(QStringLiteral("Nazev")).setValue(vb::Variant("Pojistka"));
    parts.Update();
    d.flgNahrDily()->setSaved(false);
  });
  EXPECT_FALSE(EditRecordDetail(*form));  // no box changed: the row stays as it was
  EXPECT_TRUE(form->HasPendingChanges());

  // Closing asks; Cancel keeps the window and the part.
  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    form->cmdStorno_Click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Opravdu ukončit bez uložení provedených změn ?"));
    EXPECT_TRUE(form->isVisible());
  }
  ui::MsgBoxScript none;
  form->cmdOk_Click();
  EXPECT_EQ(rows(QStringLiteral("SELECT Nazev FROM NahrDily WHERE Id_Servisu = 51")),
            QStringList{QStringLiteral("Pojistka")});
}

TEST_F(RecordsWindowTest, TheDetailRefusesAMissingTypeOrDateAndAnUnknownTypeName) {
  auto form = open();
  form->flg()->Recordset()->MoveFirst();
  const struct {
    const char* type;
    bool date;
    bool typeDeletedMeanwhile;
    const char* message;
  } cases[] = {
      {"", true, false, "Typ údržby musí být uveden."},
      {"Revize", false, false, "Datum údržby musí být uvedeno."},
      {"Oprava", true, true, "Položka číselníku 'Oprava' byla odstraněna nebo změněna. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ui::MsgBoxScript boxes{ui::vbOK};
    whenDetailShows([&c, this](frmServisyDetail& d) {
      if (c.typeDeletedMeanwhile) {
        ASSERT_EQ(exec(QStringLiteral("DELETE FROM C_Servisy WHERE Kod = 'O'")), SQLITE_OK);
      }
      d.box(QStringLiteral("ftbTypUdrzby"))->setVarValue(vb::Variant(QString::fromUtf8(c.type)));
      d.box(QStringLiteral("ftbDatum"))->setVarValue(c.date ? vb::Variant(QDate(2025, 1, 1)) : vb::Variant::Null());
      d.box(QStringLiteral("ftbObjednavka"))->setFormChanged(true);
    });
    EXPECT_FALSE(EditRecordDetail(*form));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, QString::fromUtf8(c.message));
  }
  EXPECT_FALSE(form->HasPendingChanges());
}

TEST_F(RecordsWindowTest, TheListRowWrittenIsTheSavedDevicesOnly) {
  auto form = open();
  list.moveTo(2);  // the list has moved on while the window was open
  ui::MsgBoxScript boxes;
  ASSERT_TRUE(form->SaveServisy());
  EXPECT_TRUE(list.written.isEmpty()) << list.written.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(rows(QStringLiteral("SELECT JeObjednavka FROM Zarizeni WHERE Id = 2")), QStringList{QStringLiteral("0")});
}

TEST_F(RecordsWindowTest, DeletingARecordRecomputesThePlansAtOnceAndWritesAtTheSave) {
  auto form = open();
  // Records by date: 51 of 3 March, then 50 of 5 May, which is deleted.
  form->flg()->Recordset()->MoveFirst();
  ASSERT_EQ(form->flg()->Recordset()->field(QStringLiteral("Id")).Value().toLong(), 51);
  form->flg()->Recordset()->MoveNext();
  ui::MsgBoxScript boxes{ui::vbOK};
  bool enable = true;
  int typ = tamb::usDelete;
  emit form->flg()->ForceUpdate(&enable, &typ);
  ASSERT_TRUE(enable);
  form->flg()->Recordset()->Delete();
  form->UpdatePlanLastDates();
  auto plans = form->flgPlan()->Recordset()->Clone();
  for (plans->MoveFirst(); plans->field(QStringLiteral("Typ")).Value().toString() != QStringLiteral("R");
       plans->MoveNext()) {
  }
  EXPECT_EQ(izorv::servicing::DateValue(plans->field(QStringLiteral("DOd")).Value()), QDate(2024, 3, 3));
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Servisy")), QStringList{QStringLiteral("2")});
  form->flg()->setSaved(false);
  ASSERT_TRUE(form->SaveServisy());
  EXPECT_EQ(rows(QStringLiteral("SELECT Id FROM Servisy")), QStringList{QStringLiteral("51")});
  EXPECT_EQ(rows(QStringLiteral("SELECT substr(DOd, 1, 10), substr(DPlan, 1, 10) FROM Plany WHERE Typ = 'R'")),
            QStringList{QStringLiteral("2024-03-03|2025-03-03")});
}

TEST_F(RecordsWindowTest, AProtocolFileReplacesThePreviewAfterAQuestionAndIsRemovedAgain) {
  QDir(m_dir.path()).mkpath(QStringLiteral("ImgServisy"));
  QFile picture(m_dir.filePath(QStringLiteral("ImgServisy/51.jpg")));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.close();
  auto form = open();
  form->flg()->Recordset()->MoveFirst();  // record 51
  form->flg_RowChange();
  EXPECT_EQ(form->mnuZobraz()->text(), QStringLiteral("Zobrazit náhled"));

  form->chooseFile = [] { return QStringLiteral("protokol 51.pdf"); };
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    form->mnuPriradS_Click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt,
              QStringLiteral("Přiřazením souboru protokolu bude nahrazen existující náhled protokolu. Pokračovat ?"));
  }
  EXPECT_FALSE(picture.exists());
  EXPECT_EQ(form->mnuZobraz()->text(), QStringLiteral("Otevřít protokol"));
  EXPECT_TRUE(form->HasPendingChanges());

  // A choice closed without a file keeps the assignment.
  form->chooseFile = [] { return QString(); };
  form->mnuPriradS_Click();
  EXPECT_EQ(form->flg()->Recordset()->field(QStringLiteral("Soubor")).Value().toString(),
            QStringLiteral("protokol 51.pdf"));

  {
    ui::MsgBoxScript boxes{ui::vbOK};
    form->mnuDelNahled_Click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Opravdu odstranit přiřazení protokolu protokol 51.pdf ?\r\n"
                                                      "(Soubor protokolu zůstane zachován.)"));
  }
  EXPECT_TRUE(form->flg()->Recordset()->field(QStringLiteral("Soubor")).Value().toString().isEmpty());
  ui::MsgBoxScript none;
  ASSERT_TRUE(form->SaveServisy());
  EXPECT_EQ(rows(QStringLiteral("SELECT ifnull(Soubor, '-') FROM Servisy WHERE Id = 51")), QStringList{QString()});
}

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

// The row button of a grid, pressed as the user does it (the button takes the focus).
void pressRowButton(tamb::FlgEdit& grid, const char* name) {
  auto* b = grid.findChild<QPushButton*>(QString::fromLatin1(name));
  ASSERT_NE(b, nullptr);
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

// Without stored widths the columns of the three grids fill their grids (and no more), and
// the window's menu lies whole inside the window above the records.
TEST_F(RecordsWindowTest, TheGridsAreFilledAndTheMenuIsWhole) {
  auto form = open();
  auto* menu = form->findChild<QMenuBar*>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->geometry(), QRect(0, 0, form->width(), menu->sizeHint().height()));
  EXPECT_GE(form->flg()->geometry().top(), menu->geometry().bottom());

  bool shown = false;
  onceDetailIsUp([&shown](frmServisyDetail* d) {
    shown = true;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    shoot(*d, "detail-parts");
    const auto [used, room] = usedAndRoom(*d->flgNahrDily());
    EXPECT_LE(used, room);
    EXPECT_GE(used, room - 6 * 15);
    d->cmdStorno()->click();
  });
  form->flg()->Recordset()->MoveFirst();
  EXPECT_FALSE(EditRecordDetail(*form));
  ASSERT_TRUE(shown);

  shoot(*form, "records-filled");
  for (tamb::FlgEdit* g : {form->flg(), form->flgPlan()}) {
    SCOPED_TRACE(g->objectName().toStdString());
    const auto [used, room] = usedAndRoom(*g);
    EXPECT_LE(used, room);
    EXPECT_GE(used, room - (g->Cols() + 3) * 15);
  }
}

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

// Spare parts typed as rows, starting with a click on "Přidat" from another box of the window:
// Enter goes on to the next column of the same row; Tab from a cell keeps what was typed and
// passes on to the grid's "Přidat", which adds the next row.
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
