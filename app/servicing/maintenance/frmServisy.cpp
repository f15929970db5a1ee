/*
 * Implements the modal window of one device's maintenance records. Form_Load takes the device from
 * the active device card or from the active device list's current row, and Run checks the access
 * right, takes the records lock unless the window is read-only, and runs the dialog. On the first
 * show, FirstActivate reads the records into one grid and the device's plans into a second grid,
 * which is shown only when plans exist. Edits stay in client-side batch recordsets and in
 * m_pending until SaveServisy hands them to WriteMaintenance. After that, the device list row and
 * an open card of the same device are updated. MaintenanceWindow drives Load, Run and Unload, and
 * InstallMaintenance registers it with Neighbours.
 */
#include "app/servicing/maintenance/frmServisy.h"

#include <QTimer>

#include "app/codelists/frmCodeList.h"
#include "app/core/Globals.h"
#include "app/core/LayoutRows.h"
#include "app/core/Locks.h"
#include "app/core/NumberSeries.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/Pristupy.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/devices/card/Attachments.h"
#include "app/devices/card/DevicePreview.h"
#include "app/devices/card/frmEditE.h"
#include "app/servicing/maintenance/MaintenanceLog.h"
#include "app/servicing/maintenance/MaintenanceUtil.h"
#include "app/servicing/maintenance/RecordsLock.h"
#include "app/servicing/maintenance/frmInfoServis.h"
#include "app/servicing/maintenance/frmServisyDetail.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/RuntimeError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace izorv::servicing {

using namespace util;

namespace {

// Run checks this right both to open the window at all and, per device, to make it read-only.
constexpr int kRightZaznUdrzby = 7;
// The right that gates assigning and removing protocol previews and files (previewAllowed).
constexpr int kRightPriNahled = 24;
// The lock name Unload releases for the device once Run has taken the records lock.
const QString kLockName = QStringLiteral("ZaznUdrzby");
constexpr uint32_t kGridBack = 0xCFBB5Au, kGridInactive = 0xBBAF93u, kReadOnlyBack = 0xE1E1E1u;

// Both grids share this look. Delete warnings are off because flg_ForceUpdate asks its own
// question before a record is deleted.
void styleGrid(tamb::FlgEdit& g) {
  g.setBackColor(kGridBack);
  g.setInactiveBack(kGridInactive);
  g.setRdOnlyCellBack(kReadOnlyBack);
  g.setWarnDel(false);
  g.setTitleBar(false);
}

// The widget of the main window's active child window (the current one while the program
// itself is not the active application).
QWidget* activeChild(frmMdiRiruda& main) {
  QMdiArea* area = main.mdiArea();
  // activeSubWindow is null while another application is active, so currentSubWindow stands in.
  // With no MDI area the result is null.
  QMdiSubWindow* sub = area ? (area->activeSubWindow() ? area->activeSubWindow() : area->currentSubWindow()) : nullptr;
  return sub ? sub->widget() : nullptr;
}

// The open device card when it is the main window's active child window.
card::DeviceCard* activeCard(frmMdiRiruda& main) {
  auto* c = dynamic_cast<card::DeviceCard*>(Neighbours::deviceCard());
  // A card that is open but not the active child window, for example behind the device list, does
  // not count. Form_Load then looks at the list.
  if (!c || !c->Loaded() || !c->form() || activeChild(main) != c->Window()) return nullptr;
  return c;
}

}  // namespace

// Without a parent the dialog is owned by the main window. buildControls only creates the widgets;
// nothing is read until FirstActivate.
frmServisy::frmServisy(frmMdiRiruda& main, QWidget* parent) : QDialog(parent ? parent : &main), m_main(main) {
  setObjectName(QStringLiteral("frmServisy"));
  setWindowTitle(QStringLiteral("Záznamy o údržbě"));
  setModal(true);
  buildControls();
}

frmServisy::~frmServisy() {
  // Destroying a still-loaded window releases a held records lock through Unload.
  if (m_loaded) Unload();
}

void frmServisy::buildControls() {
  m_menuBar = new QMenuBar(this);
  // The same menu serves the menu bar and the right-click pop-up of the records grid (see the
  // MouseDown handler).
  m_mnuNahled = m_menuBar->addMenu(QStringLiteral("Protokol"));
  m_mnuNahled->setObjectName(QStringLiteral("mnuNahled"));
  auto item = [this](const char* name, const char* text) {
    QAction* a = m_mnuNahled->addAction(QString::fromUtf8(text));
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  m_mnuZobraz = item("mnuZobraz", "Otevřít");
  m_mnuPrirad = item("mnuPrirad", "Vložit náhled");
  m_mnuPriradS = item("mnuPriradS", "Přiřadit protokol");
  m_mnuDelNahled = item("mnuDelNahled", "Vymazat");
  connect(m_mnuZobraz, &QAction::triggered, this, [this] { mnuZobraz_Click(); });
  connect(m_mnuPrirad, &QAction::triggered, this, [this] { mnuPrirad_Click(); });
  connect(m_mnuPriradS, &QAction::triggered, this, [this] { mnuPriradS_Click(); });
  connect(m_mnuDelNahled, &QAction::triggered, this, [this] { mnuDelNahled_Click(); });

  // The records grid. The detail dialog started from flg_RowEdit does the editing, and the grid's
  // Saved state is what HasPendingChanges reads.
  m_flg = new tamb::FlgEdit(this);
  m_flg->setObjectName(QStringLiteral("flg"));
  m_flg->setEditId(QStringLiteral("Servisy1"));
  m_flg->setRowMode(true);
  m_flg->setCaption(QStringLiteral("Edit"));
  m_flg->setAppearance(1);
  m_flg->setBorderEffect(2);
  m_flg->setBorderWidth(50);
  styleGrid(*m_flg);
  // The marked row normally has this background. A right click switches it to the highlight, and
  // the focus returning to the grid switches it back.
  m_flg->setMarkBack(0xFFFFFFu);

  m_fraPlan = new QGroupBox(QStringLiteral("Plán údržby zařízení"), this);
  m_fraPlan->setObjectName(QStringLiteral("fraPlan"));
  m_flgPlan = new tamb::FlgEdit(m_fraPlan);
  m_flgPlan->setObjectName(QStringLiteral("flgPlan"));
  m_flgPlan->setEditId(QStringLiteral("Servisy2"));
  // The plans grid only edits existing plan rows: no adding, deleting or header sorting.
  // FirstActivate turns editing off in read-only mode.
  m_flgPlan->setSortOnHeadClick(false);
  m_flgPlan->setEnableButtons(false);
  m_flgPlan->setEnableAdd(false);
  m_flgPlan->setEnableDel(false);
  m_flgPlan->setCaption(QString());
  m_flgPlan->setAppearance(0);
  m_flgPlan->setBorderEffect(0);
  m_flgPlan->setBorderWidth(0);
  styleGrid(*m_flgPlan);
  auto* planLayout = new QVBoxLayout(m_fraPlan);
  planLayout->addWidget(m_flgPlan);

  m_fra = new QWidget(this);
  m_fra->setObjectName(QStringLiteral("fra"));
  auto* buttons = new QHBoxLayout(m_fra);
  buttons->setContentsMargins(0, 0, 0, 0);
  m_cmdZapis = new QPushButton(QStringLiteral("&Uložit"), m_fra);
  m_cmdOk = new QPushButton(QStringLiteral("&Ok"), m_fra);
  m_cmdStorno = new QPushButton(QStringLiteral("Storno"), m_fra);
  m_cmdZapis->setObjectName(QStringLiteral("cmdZapis"));
  m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
  m_cmdStorno->setObjectName(QStringLiteral("cmdStorno"));
  m_cmdStorno->setProperty("CausesValidation", false);
  for (QPushButton* b : {m_cmdZapis, m_cmdOk, m_cmdStorno}) {
    // With autoDefault off, Enter in a grid does not press a focused button.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  connect(m_cmdZapis, &QPushButton::clicked, this, [this] { cmdZapis_Click(); });
  connect(m_cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
  connect(m_cmdStorno, &QPushButton::clicked, this, [this] { cmdStorno_Click(); });

  connect(m_flg, &tamb::FlgEdit::RowAdd, this, [this] { flg_RowAdd(); });
  // The handler gets a pointer to the grid's enable flag. Setting it false there keeps a row the
  // user declined to delete.
  connect(m_flg, &tamb::FlgEdit::ForceUpdate, this, [this](bool* e, int* t) { flg_ForceUpdate(e, t); });
  connect(m_flg, &tamb::FlgEdit::Updated, this, [this](int* t) {
    // Once a delete is applied, the plans' last and planned dates are worked out again from the
    // records that remain.
    if (*t == tamb::usDelete) UpdatePlanLastDates();
  });
  connect(m_flg, &tamb::FlgEdit::ReadVirtualData, this,
          [this](vb::Variant* v, tamb::FlgEColumn* c, int r) { flg_ReadVirtualData(v, c, r); });
  connect(m_flg, &tamb::FlgEdit::RowChange, this, [this] { flg_RowChange(); });
  // Another record: the picture viewer stops showing the previous record's picture.
  connect(m_flg, &tamb::FlgEdit::EnterCell, this, [] { NotifyViewer(); });
  // The grid getting the focus back ends the highlight of a right click.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    auto inGrid = [this](QWidget* w) { return w && (w == m_flg || m_flg->isAncestorOf(w)); };
    if (inGrid(now) && !inGrid(old)) m_flg->setMarkBack(0xFFFFFFu);
  });
  connect(m_flg, &tamb::FlgEdit::RowEdit, this, [this](bool* cancel) { flg_RowEdit(cancel); });
  connect(m_flg, &tamb::FlgEdit::EditChange, this, [this](int* typ, QString*) {
    // The Saved state before an add is kept, so flg_RowEdit can restore it when the new row is
    // dropped.
    if (*typ == tamb::usAdd) m_savedBeforeAdd = m_flg->Saved();
  });
  connect(m_flg, &tamb::FlgEdit::MouseDown, this, [this](int* button, int*) {
    // Only the right button (2) on a grid with rows marks the row, updates the menu items for it
    // and pops the menu up at the cursor.
    if (*button != 2 || m_flg->Rows() < 1) return;
    m_flg->setMarkBack(0xFAE881u);
    m_flg->MarkRow();
    flg_RowChange();
    m_mnuNahled->popup(QCursor::pos());
  });
  connect(m_flgPlan, &tamb::FlgEdit::ReadVirtualData, this, [this](vb::Variant* v, tamb::FlgEColumn* c, int) {
    // The plans grid shows the code list name for the plan's type code, through the same lookup as
    // the records grid.
    if (c->Name() == QLatin1String("Typ") && m_flgPlan->Recordset())
      *v = vb::Variant(TypeName(textOf(m_flgPlan->Recordset()->field(QStringLiteral("Typ")).Value())));
  });
  connect(m_flgPlan, &tamb::FlgEdit::Edited, this, [this](int* t, QString* c) { flgPlan_Edited(t, c); });
  // Wide enough for every column of the plans grid.
  resize(ui::twipsToPixels(15000), ui::twipsToPixels(8400));
}

// ---- opening ----------------------------------------------------------------------------

void frmServisy::Form_Load() {
  // Every early return below leaves m_loaded false, and Run then returns false without opening the
  // window.
  m_loaded = false;
  if (card::DeviceCard* c = activeCard(m_main)) {
    card::frmEditE* form = c->form();
    // A card with changes not saved is saved first: the records window rereads its plans.
    if (c->IdZarizeni() == 0 || form->HasChanges()) {
      Sound::systemBeep();
      const QString question = c->IdZarizeni() == 0
                                   ? QStringLiteral("Karta nového zařízení musí být nejprve uložena. Uložit ?")
                                   : QStringLiteral(
                                         "Karta zařízení obsahuje neuložené změny, které musí být nejprve "
                                         "uloženy. Uložit ?");
      // Cancel, or a card save that fails, ends the load with nothing opened.
      if (ui::MsgBox(question, ui::vbOKCancel | ui::vbQuestion) != ui::vbOK) return;
      if (!c->Zapis()) return;
    }
    // The Id is read after a possible save, so a new device has its Id by now.
    m_idZarizeni = c->IdZarizeni();
    tamb::FTextBox* nazev = form->box(QStringLiteral("ftbNazev"));
    m_deviceName = nazev ? textOf(nazev->varValue()) : QString();
  } else if (IDeviceList* list = Neighbours::deviceList();
             list && list->Window() && activeChild(m_main) == list->Window() && list->Rows() > 0) {
    // The list's current row gives the device. An empty list falls through to the message below.
    m_idZarizeni = NumberValue(list->Field(QStringLiteral("Id")));
    m_deviceName = textOf(list->Field(QStringLiteral("Nazev")));
  } else {
    Sound::systemBeep();
    ui::MsgBox(QStringLiteral("Funkce je v tomto kontextu nepoužitelná."), ui::vbExclamation);
    return;
  }
  setWindowTitle(QStringLiteral("Záznamy o údržbě ") + m_deviceName);
  try {
    // A position that cannot be read is only logged; the window opens at its default size.
    LoadFormPos(conn(), login(), *this);
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "the window position could not be read:" << vb::describe(e);
  }
  m_loaded = true;
  // This makes showEvent read the data on the first show only.
  m_firstActivate = true;
}

bool frmServisy::Run() {
  // A window not yet loaded is loaded here, and one that failed to load opens nothing.
  if (!m_loaded) Form_Load();
  if (!m_loaded) return false;
  // oPristupy decides when it exists. Otherwise Neighbours::rights decides, and with neither the
  // window is allowed.
  const bool allowed = oPristupy ? oPristupy->IsEnable(kRightZaznUdrzby)
                                 : (!Neighbours::rights() || Neighbours::rights()->IsEnable(kRightZaznUdrzby));
  if (!allowed) {
    Unload();
    return false;
  }
  // In remote access the records of a device are changed only while it is checked out to
  // the user: the device asked about is the one this window shows.
  try {
    m_readOnly = oPristupy && oPristupy->IsROnly(kRightZaznUdrzby, idValue(m_idZarizeni));
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "the check-out of the device could not be read:" << vb::describe(e);
    // A check-out that cannot be read opens the window read-only rather than editable.
    m_readOnly = true;
  }
  if (!m_readOnly) {
    try {
      // A lock refused without an error ends the run without a message from this window.
      if (!AcquireRecordsLock(conn(), login(), m_idZarizeni)) {
        Unload();
        return false;
      }
      m_locked = true;
    } catch (const std::exception& e) {
      qCWarning(lcMaint) << "the records lock could not be taken:" << vb::describe(e);
      ui::MsgBox(QStringLiteral("Záznamy o údržbě nelze otevřít:\r\n") + vb::describe(e), ui::vbCritical,
                 windowTitle());
      Unload();
      return false;
    }
  }
  // exec blocks until done() ends the dialog. Run returns true whichever way it was closed.
  exec();
  return true;
}

void frmServisy::Unload() {
  if (m_locked) {
    try {
      // The lock is released only when Run took it. A failed release is logged, and the flag is
      // cleared anyway.
      ReleaseLock(conn(), login(), kLockName, idValue(m_idZarizeni));
    } catch (const std::exception& e) {
      qCWarning(lcMaint) << "the records lock could not be released:" << vb::describe(e);
    }
    m_locked = false;
  }
  m_loaded = false;
  // The picture viewer stops showing this window's record.
  NotifyViewer();
  if (isVisible()) {
    // This marks the close as already decided, so queryUnload does not ask about unsaved changes.
    m_closingByOk = true;
    done(QDialog::Accepted);
  }
}

void frmServisy::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Only the first show reads the data; later shows, for example after a restore, keep the grids
  // as they are.
  if (m_firstActivate) FirstActivate();
}

void frmServisy::FirstActivate() {
  if (!m_firstActivate) return;
  m_firstActivate = false;
  // Deleted ids, spare parts and recordsets pending from an earlier run are dropped before reading
  // anew.
  m_pending = PendingMaintenance{};
  m_typeNames.clear();
  try {
    const auto types =
        conn().OpenRecordset(QStringLiteral("SELECT Kod, Nazev FROM C_Servisy"), db::CursorType::ForwardOnly);
    for (; !types->isEOF(); types->MoveNext())
      m_typeNames.insert(textOf(types->field(0).Value()).toUpper(), textOf(types->field(1).Value()));
    // A client-side batch-optimistic recordset: grid edits, adds and deletes stay local until
    // WriteMaintenance writes them.
    m_pending.records = conn().OpenRecordset(QStringLiteral("SELECT * FROM Servisy WHERE Id_z = ? order by datum"),
                                             {idValue(m_idZarizeni)}, db::CursorType::Static,
                                             db::LockType::BatchOptimistic, db::CursorLocation::Client);
    m_flg->setRecordset(m_pending.records);
    // The columns are added once; a grid that already has columns only gets the new recordset.
    if (m_flg->FlgColumns().Count() == 0) addRecordColumns();
    auto plans =
        conn().OpenRecordset(QStringLiteral("SELECT * FROM Plany WHERE Id_z = ?"), {idValue(m_idZarizeni)},
                             db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
    // With no plans, m_pending.plans stays null. Every later plans step checks that instead of the
    // grid.
    if (plans->RecordCount() > 0) {
      m_pending.plans = plans;
      m_flgPlan->setRecordset(plans);
      addPlanColumns();
      m_fraPlan->show();
    } else {
      m_fraPlan->hide();
    }
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "the records could not be read:" << vb::describe(e);
    // After a read error the window still opens, with whatever was read.
    ui::MsgBox(QStringLiteral("Při načítání záznamů o údržbě došlo k chybě:\r\n") + vb::describe(e), ui::vbCritical,
               windowTitle());
  }
  layoutControls();
  // Without stored widths the grids size their columns to the texts; the note column then
  // takes the rest of the grid's width, once the shown window has its size.
  loadWidths(*m_flg);
  m_flg->Refresh();
  if (m_pending.plans) {
    loadWidths(*m_flgPlan);
    m_flgPlan->Refresh();
  }
  // A zero-delay timer runs after the shown window has its size. Whether plans exist is captured
  // as a value for that moment.
  QTimer::singleShot(0, this, [this, plans = bool(m_pending.plans)] {
    try {
      codelists::FillGridWidth(*m_flg, QStringLiteral("Poznamka"));
      fitContentColumns();
      if (plans) codelists::FillGridWidth(*m_flgPlan, QStringLiteral("Poznamka"));
    } catch (const std::exception& e) {
      qCWarning(lcMaint) << "the grids' widths could not be fitted:" << vb::describe(e);
    }
  });
  // Read-only mode locks both grids and hides the menu items that change protocols. Viewing stays
  // possible.
  m_flg->setEnableEdit(!m_readOnly);
  m_flg->setEnableAdd(!m_readOnly);
  m_flg->setEnableDel(!m_readOnly);
  m_flgPlan->setEnableEdit(!m_readOnly);
  m_cmdZapis->setEnabled(!m_readOnly);
  m_cmdOk->setEnabled(!m_readOnly);
  m_mnuPrirad->setVisible(!m_readOnly);
  m_mnuPriradS->setVisible(!m_readOnly);
  m_mnuDelNahled->setVisible(!m_readOnly);
  // Sets the menu items for the row the grid starts on.
  flg_RowChange();
}

void frmServisy::addRecordColumns() {
  auto field = [this](const char* name, const char* title, bool editable = true) {
    tamb::FlgEColumn* c = m_flg->AddColumn(vb::Variant(QString::fromLatin1(name)), editable);
    c->setTitle(QString::fromUtf8(title));
    return c;
  };
  // Virtual columns hold no field of the recordset; flg_ReadVirtualData supplies their texts.
  auto virt = [this](const char* name, int size, const char* title) {
    m_flg->AddVirtualColumn(QString::fromLatin1(name), tamb::dtAlfanum, size, tamb::cmEditable);
    tamb::FlgEColumn* c = m_flg->FlgColumns()(QString::fromLatin1(name));
    c->setTitle(QString::fromUtf8(title));
    return c;
  };
  field("Cislo_obj", "Interní obj.");
  virt("TypS", 20, "Typ údržby");
  field("Datum", "Datum");
  field("Protokol", "Původní obj.");
  // flg_RowChange reads this column's "<Protokol>" or "<Náhled>" text to choose the menu texts.
  virt("View", 3, "Protokol")->setAlignment(tamb::caCenter);
  field("Provedl", "Provedl");
  field("Doklad", "Faktura");
  field("Cena", "Cena")->setFormatStr(QStringLiteral("# ### ##0.00"));
  field("Poznamka", "Poznámka");
  field("Id_obj", "", false)->setVisible(false);
  field("Typ", "", false)->setVisible(false);
}

void frmServisy::addPlanColumns() {
  // Clearing the columns first keeps repeated calls from adding them twice.
  m_flgPlan->FlgColumns().setCount(0);
  m_flgPlan->AddVirtualColumn(QStringLiteral("Typ"), tamb::dtAlfanum, 20, tamb::cmReadOnly);
  tamb::FlgEColumn* typ = m_flgPlan->FlgColumns()(QStringLiteral("Typ"));
  typ->setTitle(QStringLiteral("Typ údržby"));
  typ->setAlignment(tamb::caCenter);
  struct Col {
    const char* name;
    const char* title;
    const char* format;
    bool editable, center;
  };
  // DOd is read-only here because UpdatePlanLastDates sets it from the records. The three
  // intervals feed flgPlan_Edited's recomputation of DPlan.
  const Col cols[] = {{"DOd", "Minulá údržba", "", false, false},
                      {"Interval", "Čas.interval(měs)", "###", true, true},
                      {"IntervalPH", "Prov.interval(hod)", "######", true, true},
                      {"VytizeniPH", "Vytížení(hod/měs)", "###", true, true},
                      {"DPlan", "Plán udržby", "", true, false},
                      {"HlasitPH", "Hlásit předem(dnů)", "##", true, true},
                      {"Poznamka", "Poznámka", "", true, false}};
  for (const Col& c : cols) {
    tamb::FlgEColumn* col = m_flgPlan->AddColumn(vb::Variant(QString::fromLatin1(c.name)), c.editable);
    col->setTitle(QString::fromUtf8(c.title));
    // An empty format string means the column keeps the grid's default format.
    if (*c.format) col->setFormatStr(QString::fromLatin1(c.format));
    if (c.center) col->setAlignment(tamb::caCenter);
  }
}

void frmServisy::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  layoutControls();
}

void frmServisy::layoutControls() {
  // A minimized window has no usable size to lay out.
  if (isMinimized()) return;
  const int top = m_menuBar->sizeHint().height();
  const int w = width(), h = height();
  m_menuBar->setGeometry(0, 0, w, top);
  const int margin = ui::twipsToPixels(100);
  const int buttonsH = m_fra->sizeHint().height();
  m_fra->setGeometry(w - m_fra->sizeHint().width() - margin, h - buttonsH - margin, m_fra->sizeHint().width(),
                     buttonsH);
  // The buttons sit in the bottom right corner, and the grids end one margin above them. For
  // example, with h 600, buttonsH 30 and a margin of 6 pixels, gridsBottom is 600 - 30 - 12 = 558.
  const int gridsBottom = h - buttonsH - 2 * margin;
  // isVisibleTo works before the dialog itself is shown, for example when FirstActivate lays out
  // during the first showEvent.
  if (m_fraPlan->isVisibleTo(this)) {
    const int planH = ui::twipsToPixels(1900);
    // The plans frame keeps a fixed height just above the buttons, and the records grid gets the
    // rest above it.
    m_flg->setGeometry(margin / 2, top + margin / 2, w - margin, gridsBottom - planH - top - margin);
    m_fraPlan->setGeometry(margin / 2, gridsBottom - planH, w - margin, planH);
  } else {
    m_flg->setGeometry(margin / 2, top + margin / 2, w - margin, gridsBottom - top - margin / 2);
  }
  setMinimumSize(ui::twipsToPixels(5500), ui::twipsToPixels(5000));
}

// ---- records grid -----------------------------------------------------------------------

QString frmServisy::TypeName(const QString& kod) const {
  // A code missing from C_Servisy is shown as the code itself.
  const auto it = m_typeNames.constFind(kod.toUpper());
  return it == m_typeNames.constEnd() ? kod : *it;
}

void frmServisy::flg_ReadVirtualData(vb::Variant* value, tamb::FlgEColumn* col, int) {
  const auto& rs = m_flg->Recordset();
  // With no current record the value is left as the grid gave it.
  if (!rs || rs->isEOF() || rs->isBOF()) return;
  if (col->Name() == QLatin1String("TypS")) {
    *value = vb::Variant(TypeName(textOf(rs->field(QStringLiteral("Typ")).Value())));
  } else if (col->Name() == QLatin1String("View")) {
    // An assigned file wins over a preview. Previews are looked for only when a data path is set.
    const bool file = !textOf(rs->field(QStringLiteral("Soubor")).Value()).trimmed().isEmpty();
    const bool preview = !file && !cDataPath.isEmpty() &&
                         card::HasPreview(pictureFolder(), NumberValue(rs->field(QStringLiteral("Id")).Value()));
    *value = vb::Variant(file ? QStringLiteral("<Protokol>") : preview ? QStringLiteral("<Náhled>") : QString());
  }
}

void frmServisy::flg_RowChange() {
  // With no rows the whole protocol menu is disabled, so the pop-up cannot act on a missing
  // record.
  if (m_flg->Rows() < 1) {
    m_mnuNahled->setEnabled(false);
    return;
  }
  m_mnuNahled->setEnabled(true);
  // The current row's View text, as flg_ReadVirtualData produced it, decides the items.
  const QString view = m_flg->TextMatrix(m_flg->Row(), vb::Variant(QStringLiteral("View")));
  const bool any = !view.isEmpty();
  m_mnuZobraz->setEnabled(any);
  if (any) {
    const bool protocol = view == QLatin1String("<Protokol>");
    m_mnuZobraz->setText(protocol ? QStringLiteral("Otevřít protokol") : QStringLiteral("Zobrazit náhled"));
    m_mnuDelNahled->setText(protocol ? QStringLiteral("Odstranit přiřazení protokolu")
                                     : QStringLiteral("Vymazat náhled"));
  }
  m_mnuDelNahled->setEnabled(any);
  // An open detail window mirrors whether there is something to view.
  if (frmServisyDetail* d = frmServisyDetail::loaded()) d->setViewEnabled(m_mnuZobraz->isEnabled());
}

QString frmServisy::pictureFolder() const {
  return card::DataSubFolder(cDataPath, QString::fromLatin1(card::kRecordFolder));
}

// Both helpers read the record the grid's recordset stands on, so callers first check that the
// grid has rows.
long frmServisy::rowId() const { return NumberValue(m_flg->Recordset()->field(QStringLiteral("Id")).Value()); }

QString frmServisy::rowSoubor() const {
  return textOf(m_flg->Recordset()->field(QStringLiteral("Soubor")).Value()).trimmed();
}

void frmServisy::mnuZobraz_Click() {
  if (m_flg->Rows() <= 0) return;
  const QString file = rowSoubor();
  // An assigned protocol file is opened instead of any preview.
  if (!file.isEmpty()) {
    card::OpenAssignedFile(cDataPath, file, QStringLiteral("Protokol"));
    return;
  }
  if (!card::HasPreview(pictureFolder(), rowId())) {
    WarningTone();
    ui::MsgBox(QStringLiteral("Protokol nebo náhled protokolu není k dispozici"), ui::vbInformation,
               QStringLiteral("Náhled protokolu"));
    return;
  }
  ShowPicture(QDir(pictureFolder()).filePath(QString::number(rowId())), QStringLiteral("Náhled protokolu"));
}

// Without oPristupy, previews are always allowed.
bool frmServisy::previewAllowed() const { return oPristupy ? oPristupy->IsEnable(kRightPriNahled) : true; }

void frmServisy::mnuPrirad_Click() {
  if (m_flg->Rows() <= 0 || m_readOnly || !previewAllowed()) return;
  // When the previewWindow callable is set, it handles the row instead of the frmPriradObr dialog.
  if (previewWindow) {
    previewWindow(rowId());
  } else {
    card::frmPriradObr window(this);
    window.setGridRow(m_flg->Recordset());
    window.LoadForm(rowId(), QStringLiteral("Náhled protokolu"), QString::fromLatin1(card::kRecordFolder));
  }
  // Refresh(true) recomputes the View column, so the menu texts follow the new preview.
  m_flg->Refresh(true);
  flg_RowChange();
}

void frmServisy::mnuPriradS_Click() {
  if (m_flg->Rows() <= 0 || m_readOnly || !previewAllowed()) return;
  QString chosen;
  if (chooseFile) {
    chosen = chooseFile();
  } else {
    card::frmPriradDok window(this);
    window.exec();
    chosen = window.Soubor();
  }
  // Closing the choice without a file keeps the row's assignment.
  if (chosen.isEmpty() || !card::IsBareFileName(chosen)) return;
  const long id = rowId();
  // Existing preview pictures are removed after confirmation: a file and a preview for the same
  // record would compete for the View column, where the file wins.
  if (!card::PictureFiles(pictureFolder(), id).isEmpty()) {
    WarningTone();
    if (ui::MsgBox(
            QStringLiteral("Přiřazením souboru protokolu bude nahrazen existující náhled protokolu. Pokračovat ?"),
            ui::vbOKCancel | ui::vbQuestion, QStringLiteral("Přiřadit protokol")) != ui::vbOK)
      return;
    card::ClearPictures(pictureFolder(), id);
  }
  m_flg->Recordset()->field(QStringLiteral("Soubor")).setValue(vb::Variant(chosen));
  // Update writes only to the client recordset. Marking the grid unsaved makes OK write it and
  // makes closing ask.
  m_flg->Recordset()->Update();
  m_flg->Refresh(true);
  m_flg->setSaved(false);
  flg_RowChange();
}

void frmServisy::mnuDelNahled_Click() {
  if (m_flg->Rows() <= 0 || m_readOnly || !previewAllowed()) return;
  const QString file = rowSoubor();
  const long id = rowId();
  const QString title = QStringLiteral("Odstranit protokol");
  WarningTone();
  // There are three cases: remove a file assignment (the file itself stays), delete preview
  // pictures, or report that there is nothing to remove.
  if (!file.isEmpty()) {
    if (ui::MsgBox(QStringLiteral("Opravdu odstranit přiřazení protokolu ") + file +
                       QStringLiteral(" ?\r\n(Soubor protokolu zůstane zachován.)"),
                   ui::vbOKCancel | ui::vbQuestion, title) != ui::vbOK)
      return;
  } else if (!card::PictureFiles(pictureFolder(), id).isEmpty()) {
    if (ui::MsgBox(QStringLiteral("Opravdu vymazat náhled protokolu ?"), ui::vbOKCancel | ui::vbQuestion, title) !=
        ui::vbOK)
      return;
  } else {
    ui::MsgBox(QStringLiteral("Není náhled ani přiřazení protokolu."), ui::vbExclamation,
               QStringLiteral("Vymazat náhled"));
    return;
  }
  // Pictures are cleared in the file case as well; removing a file assignment does not leave old
  // pictures behind.
  card::ClearPictures(pictureFolder(), id);
  m_flg->Recordset()->field(QStringLiteral("Soubor")).setValue(vb::Variant(QString()));
  m_flg->Recordset()->Update();
  m_flg->setSaved(false);
  m_flg->Refresh(true);
  flg_RowChange();
}

void frmServisy::flg_RowAdd() {
  // The Id comes from the "IdServis" number series. When none is given, the new row is left as the
  // grid made it.
  const std::optional<long> id = NewRowNumber(*m_flg, QStringLiteral("IdServis"), windowTitle());
  if (!id) return;
  m_flg->Recordset()->field(QStringLiteral("Id")).setValue(idValue(*id));
  // Id_z ties the record to this device; WriteMaintenance writes it under that device.
  m_flg->Recordset()->field(QStringLiteral("Id_z")).setValue(idValue(m_idZarizeni));
  // A new record has no location and no protocol file (a protocol is assigned later): they
  // hold nothing, not the blank the grid starts a new row's texts with.
  for (const char* none : {"Umisteni", "Soubor"})
    m_flg->Recordset()->field(QString::fromLatin1(none)).setValue(vb::Variant::Null());
}

void frmServisy::flg_ForceUpdate(bool* enable, int* typ) {
  // Only deletes are asked about; other updates pass unchanged.
  if (*typ != tamb::usDelete) return;
  // The row to delete is marked before the question is shown.
  m_flg->setError(1);
  m_flg->MarkRow();
  m_flg->setError(0);
  WarningTone();
  if (ui::MsgBox(QStringLiteral("Opravdu zrušit záznam o údržbě ?"), ui::vbOKCancel | ui::vbQuestion,
                 QStringLiteral("Zrušit záznam")) == ui::vbOK) {
    // The deleted Id waits in m_pending until a save writes the delete. Declining sets the flag
    // false and keeps the row.
    m_pending.deletedIds << m_flg->Recordset()->field(QStringLiteral("Id")).Value();
  } else {
    *enable = false;
  }
}

void frmServisy::flg_RowEdit(bool* cancel) {
  // Whether the row is new is read before the detail dialog runs.
  const bool added = m_flg->RowStatus() == tamb::usAdd;
  *cancel = !EditRecordDetail(*this);
  // The grid drops a new record left without OK: what was pending before it is all that is.
  if (*cancel && added) m_flg->setSaved(m_savedBeforeAdd);
  // Once the grid shows the row taken over, its texts are shown whole.
  if (!*cancel) QTimer::singleShot(0, this, [this] { fitContentColumns(); });
}

// Every column but the note is at least as wide as its caption and the texts it shows; the
// note column gives up the room while it has more than its own caption needs. Widths the
// user stored stay as they are where nothing is cut.
void frmServisy::fitContentColumns() {
  try {
    // For example: a column 100 wide whose longest text needs 150 grows by 50. A note column 400
    // wide then shrinks to 350, but never below its own title plus the margin.
    tamb::FlgEColumn* note = m_flg->FlgColumns()(QStringLiteral("Poznamka"));
    constexpr int32_t kCellMargin = 8 * 15;  // the cell's free edges and its line, in twips
    int32_t taken = 0;
    for (int i = 0; i < m_flg->Cols(); ++i) {
      tamb::FlgEColumn* c = m_flg->FlgColumns()[i];
      if (!c->Visible() || c == note) continue;
      int32_t need = m_flg->MeasureTextWidth(c->Title());
      // Rows are counted from 1 here, and every shown row's text is measured with its spaces
      // trimmed.
      for (int r = 1; r <= m_flg->Rows(); ++r)
        need = std::max(need, m_flg->MeasureTextWidth(m_flg->flg()->textMatrix(r, c->ColumnIndex()).trimmed()));
      need += kCellMargin;
      // A column already wide enough keeps its width, even if wider than needed.
      if (need <= c->PixelWidth()) continue;
      taken += need - c->PixelWidth();
      c->setPixelWidth(need);
    }
    // When the note column reaches its least width, the grid ends up wider in total.
    if (taken > 0 && note && note->Visible()) {
      const int32_t least = m_flg->MeasureTextWidth(note->Title()) + kCellMargin;
      note->setPixelWidth(std::max(least, note->PixelWidth() - taken));
    }
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "the records' columns could not be fitted:" << vb::describe(e);
  }
}

// ---- plans ------------------------------------------------------------------------------

void frmServisy::UpdatePlanLastDates() {
  // The known types are the code list's upper-case codes.
  const QSet<QString> types(m_typeNames.keyBegin(), m_typeNames.keyEnd());
  QList<RecordDate> records;
  if (const auto& rs = m_pending.records; rs && rs->RecordCount() > 0) {
    // A clone walks the rows without moving the grid's current record. Rows deleted but not yet
    // written are skipped.
    const auto rows = rs->Clone();
    for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
      if (rows->Status() & db::adRecDeleted) continue;
      records << RecordDate{textOf(rows->field(QStringLiteral("Typ")).Value()),
                            DateValue(rows->field(QStringLiteral("Datum")).Value())};
    }
  }
  // With no plans there is nothing to update, whatever the records hold.
  if (!m_pending.plans) return;
  const QHash<QString, QDate> last = LastDates(records, types);
  auto& plans = *m_pending.plans;
  for (plans.MoveFirst(); !plans.isEOF(); plans.MoveNext()) {
    // Each plan passes through ApplyLastDates as a one-element list, so it can be compared with
    // its state before.
    QList<PlanRow> one{{textOf(plans.field(QStringLiteral("Typ")).Value()),
                        DateValue(plans.field(QStringLiteral("DOd")).Value()),
                        DateValue(plans.field(QStringLiteral("DPlan")).Value()),
                        NumberValue(plans.field(QStringLiteral("Interval")).Value()),
                        NumberValue(plans.field(QStringLiteral("IntervalPH")).Value()),
                        NumberValue(plans.field(QStringLiteral("VytizeniPH")).Value())}};
    const PlanRow before = one[0];
    ApplyLastDates(one, last, types);
    // An unchanged plan is not updated, and the plans grid keeps its Saved state.
    if (one[0].DOd == before.DOd && one[0].DPlan == before.DPlan) continue;
    // DOd can become null when no record of the type is left. DPlan is overwritten only when a
    // date was worked out.
    plans.field(QStringLiteral("DOd")).setValue(one[0].DOd ? vb::Variant(*one[0].DOd) : vb::Variant::Null());
    if (one[0].DPlan) plans.field(QStringLiteral("DPlan")).setValue(vb::Variant(*one[0].DPlan));
    plans.Update();
    m_flgPlan->setSaved(false);
  }
  // The plans recordset is moved back to its first row before the grid is redrawn.
  if (plans.RecordCount() > 0) plans.MoveFirst();
  m_flgPlan->Refresh();
}

void frmServisy::flgPlan_Edited(int* typ, QString* col) {
  if (*typ != tamb::usUpdate) return;
  // Only the three inputs of the plan date start a recomputation. A DPlan edited by hand stays as
  // typed.
  if (*col != QLatin1String("Interval") && *col != QLatin1String("IntervalPH") && *col != QLatin1String("VytizeniPH"))
    return;
  auto value = [this](const char* name) { return m_flgPlan->FlgColumns()(QString::fromLatin1(name))->Value(); };
  const auto date = PlanDate({DateValue(value("DOd")), NumberValue(value("Interval")), NumberValue(value("IntervalPH")),
                              NumberValue(value("VytizeniPH"))});
  // When PlanDate gives no date, the DPlan cell keeps its value.
  if (date) m_flgPlan->FlgColumns()(QStringLiteral("DPlan"))->setValue(vb::Variant(*date));
}

// ---- saving and closing -----------------------------------------------------------------

bool frmServisy::HasPendingChanges() const {
  // Spare parts waiting in m_pending count as changes, even when both grids are saved.
  return !m_flg->Saved() || (m_pending.plans && !m_flgPlan->Saved()) || !m_pending.spareParts.isEmpty();
}

bool frmServisy::SaveServisy() {
  // A row the grid cannot take over stops the save before anything is written.
  if (!m_flg->UpdateRow()) return false;
  if (m_pending.plans && !m_flgPlan->UpdateRow()) return false;
  SavedDevice saved;
  try {
    // Today's date is passed to WriteMaintenance along with the device and everything pending.
    saved = WriteMaintenance(conn(), m_idZarizeni, m_pending, vb::Clock::today());
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "the maintenance records were not saved:" << vb::describe(e);
    Sound::systemBeep();
    ui::MsgBox(SaveFailedMessage(), ui::vbCritical, windowTitle());
    return false;
  }
  // The grids are marked saved only after a successful write. A failure keeps everything pending
  // for another try.
  m_flg->setSaved(true);
  if (m_pending.plans) m_flgPlan->setSaved(true);
  m_pending.spareParts.clear();
  // Errors in updating other windows are only logged; the save still counts as done.
  refreshAfterSave(saved);
  return true;
}

void frmServisy::refreshAfterSave(const SavedDevice& saved) {
  try {
    // The list row written is this device's own, found by its Id wherever the list's cursor
    // stands; another device's row is left alone.
    if (IDeviceList* list = Neighbours::deviceList()) {
      // JeObjednavka is always written. The next maintenance date and type are written only when
      // the save worked out a plan, with a null date when none is due.
      QList<std::pair<QString, vb::Variant>> values{
          {QStringLiteral("JeObjednavka"), vb::Variant(static_cast<int16_t>(saved.JeObjednavka))}};
      if (saved.planned) {
        values.append(
            {QStringLiteral("DUdrzby"), saved.next.date ? vb::Variant(*saved.next.date) : vb::Variant::Null()});
        values.append({QStringLiteral("TypUdrzby"), vb::Variant(saved.next.Typ)});
      }
      list->SetDeviceFields(m_idZarizeni, values);
    }
    // An open card of the device takes what was written into its row as its own (its next
    // maintenance shown, its plans read again unless it holds plan edits of its own).
    auto* c = dynamic_cast<card::DeviceCard*>(Neighbours::deviceCard());
    if (c && c->Loaded() && c->form() && c->IdZarizeni() == m_idZarizeni) {
      QStringList written{QStringLiteral("JeObjednavka")};
      if (saved.planned) written << QStringLiteral("DUdrzby") << QStringLiteral("TypUdrzby");
      c->form()->DeviceColumnsWritten(written);
    }
    if (saved.planned) m_flgPlan->Refresh();
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "the saved device could not be shown anew:" << vb::describe(e);
  }
}

void frmServisy::cmdZapis_Click() { SaveServisy(); }

void frmServisy::cmdOk_Click() {
  // OK without changes closes without writing, and a failed save keeps the window open.
  if (HasPendingChanges() && !SaveServisy()) return;
  m_closingByOk = true;
  Unload();
}

void frmServisy::cmdStorno_Click() {
  // Storno goes through close and closeEvent, so unsaved changes are asked about there.
  m_storno = true;
  close();
}

// Esc and other rejects also go through close instead of ending the dialog directly.
void frmServisy::reject() { close(); }

bool frmServisy::queryUnload() {
  // A close already decided by OK or Unload skips the question.
  if (m_closingByOk) return true;
  m_storno = false;
  bool stay = false;
  // A read-only window never asks, since nothing there can be saved.
  if (HasPendingChanges() && !m_readOnly) {
    Sound::systemBeep();
    stay = ui::MsgBox(QStringLiteral("Opravdu ukončit bez uložení provedených změn ?"), ui::vbOKCancel | ui::vbQuestion,
                      windowTitle()) != ui::vbOK;
  }
  // Widths and position are stored even when the user chooses to stay.
  saveLayout();
  return !stay;
}

void frmServisy::saveLayout() {
  saveWidths(*m_flg);
  if (m_pending.plans) saveWidths(*m_flgPlan);
  // Only a normal window stores its position, so a minimized or maximized geometry is never
  // stored.
  if (!isMinimized() && !isMaximized()) {
    try {
      SaveFormPos(conn(), login(), *this);
    } catch (const std::exception& e) {
      qCWarning(lcMaint) << "the window position could not be stored:" << vb::describe(e);
    }
  }
}

void frmServisy::closeEvent(QCloseEvent* e) {
  if (!queryUnload()) {
    e->ignore();
    return;
  }
  e->accept();
  // Unload runs only for a window still loaded, and done then ends exec in Run.
  const bool wasLoaded = m_loaded;
  m_closingByOk = true;
  if (wasLoaded) Unload();
  QDialog::closeEvent(e);
  done(QDialog::Accepted);
}

// ---- the main window's side -------------------------------------------------------------

void MaintenanceWindow::Load() {
  // One form is made and reused until Unload deletes it.
  if (!m_form) m_form = new frmServisy(m_main);
  m_form->Form_Load();
}

bool MaintenanceWindow::Run() {
  if (!m_form) Load();
  // Every run ends by deleting the form, so the next run builds and reads a fresh window.
  const bool ran = m_form->Run();
  Unload();
  return ran;
}

void MaintenanceWindow::Unload() {
  if (!m_form) return;
  if (m_form->Loaded()) m_form->Unload();
  // The QPointer turns null once the form is deleted, and the next Load creates a new form.
  delete m_form.data();
}

void InstallMaintenance(frmMdiRiruda& main) {
  // The static pointers let a repeated call delete the previous window and pop-up before
  // installing new ones for the given main window.
  static MaintenanceWindow* window = nullptr;
  static ServiceInfoPopup* popup = nullptr;
  delete window;
  delete popup;
  window = new MaintenanceWindow(main);
  popup = new ServiceInfoPopup(main);
  Neighbours::setMaintenance(window);
  Neighbours::setServiceInfo(popup);
}

}  // namespace izorv::servicing
