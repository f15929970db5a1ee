/*
 * The device list window: a grid bound to a recordset of devices, and the free AlarmValue that
 * fills its Alarm column. Run takes or opens the recordset, builds the columns from the stored set
 * or the defaults, widens them, restores the sort and shows the window; Form_Activate then updates
 * the menus and the record count. Other windows work through its methods: Field and SetField on
 * the current row, SetDeviceFields and AddDevice for one device, ListedIds and Requery for bulk
 * work, and Delete and DeleteAll for removal, guarded by rights, the open card and locks. m_cOrder
 * and m_lDescend keep the sort across reloads. m_alarmFields and m_today hold the Alarm lookups
 * until the next Run.
 */
#include "app/devices/list/frmPrehled.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/devices/list/DeviceDeletion.h"
#include "app/devices/list/ListLog.h"
#include "app/devices/list/ListSupport.h"
#include "app/devices/list/MenuState.h"
#include "app/shell/Sections.h"
#include "app/shell/frmConnect.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::devices {

namespace {

constexpr int kRightDelete = 6;  // ZrusKartu
constexpr int kRightBulk = 26;   // HZmeny

const QString kLoadWarning =
    QStringLiteral("Při načítání uživatelského nastavení přehledu došlo k chybě. Bude obnoveno implicitní nastavení.");
const QString kQuestion = QStringLiteral("Opravdu chcete zrušit evidenční záznam ?");

// The card window's frame (its child window in the main window, or the window itself).
QWidget* cardFrame(const IDeviceCard* card) {
  QWidget* w = card ? card->Window() : nullptr;
  if (!w) return nullptr;
  QWidget* p = w->parentWidget();
  return qobject_cast<QMdiSubWindow*>(p) ? p : w;
}

}  // namespace

QString AlarmValue(const vb::Variant& DUdrzby, const vb::Variant& JeObjednavka) {
  return AlarmValue(DUdrzby, JeObjednavka, vb::Variant(vb::Clock::today()).toDate());
}

// "T" when the maintenance date lies before today; "O" is appended when the order value is
// nonzero. Example: maintenance yesterday and order 1 give "TO"; maintenance today at 14:00 floors
// to today and gives "" (or "O"). today is a whole date value.
QString AlarmValue(const vb::Variant& DUdrzby, const vb::Variant& JeObjednavka, double today) {
  QString s;
  // The date alone counts: a maintenance planned for today is not yet due.
  if (!DUdrzby.isNull() && !DUdrzby.isEmpty() && std::floor(vb::CDate(DUdrzby).toDate()) < today)
    s = QStringLiteral("T");
  if (!JeObjednavka.isNull() && !JeObjednavka.isEmpty() && vb::CDbl(JeObjednavka) != 0) s += QLatin1Char('O');
  return s;
}

const QString frmPrehled::kCaption = QStringLiteral("Přehled ");

frmPrehled::frmPrehled(frmMdiRiruda& main) : m_main(main) {
  setObjectName(QStringLiteral("frmPrehled"));
  setWindowTitle(kCaption);
  setProperty("HelpContextID", 10);

  m_flgE = new tamb::FlgEdit(this);
  m_flgE->setObjectName(QStringLiteral("flgE"));
  m_flgE->setEditId(QStringLiteral("Prehled"));
  m_flgE->setRowMode(true);
  m_flgE->setSortOnHeadClick(true);
  m_flgE->setEnableButtons(false);
  m_flgE->setTitleBar(false);
  m_flgE->setWarnDel(false);
  m_flgE->setAutoWidth(false);
  m_flgE->setAutoColumnWidth(false);
  m_flgE->setAutoRefresh(false);
  m_flgE->setTrimCols(false);
  m_flgE->setMaxRows(0);
  m_flgE->setCurSkipMode(tamb::smNextWCol);
  m_flgE->setBorderStyle_(tamb::EditBorderNone);
  m_flgE->setBorderEffect(tamb::flgEFlat);
  m_flgE->setBorderWidth(50);
  m_flgE->setBackColor(0x00C0C0C0);
  m_flgE->setInactiveBack(0x00C0C0C0);
  m_flgE->setTitleBack(0x80000002);
  m_flgE->setTitleFore(0x80000009);
  m_flgE->setMarkBack(0x00FAE881);
  m_flgE->setRdOnlyCellBack(0x00FAE881);
  m_flgE->setMarkFore(0x80000008);
  m_flgE->setRdOnlyCellFore(0x00000000);
  // A connection name the gateway does not hold: the grid works on the main connection.
  m_flgE->setDefaultDsn(QStringLiteral("DulmData"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_flgE);

  // The picture viewer is told of every cell entered; its failure is only logged, so moving
  // through the grid never fails.
  connect(m_flgE, &tamb::FlgEdit::EnterCell, this, [] {
    try {
      NotifyViewer();
    } catch (const std::exception& e) {
      qCWarning(lcList) << "the picture viewer's notice failed:" << vb::describe(e);
    }
  });
  connect(m_flgE, &tamb::FlgEdit::RowEdit, this, [this](bool*) { rowEdit(); });
  connect(m_flgE, &tamb::FlgEdit::MouseDown, this, [this](int* button, int*) { mouseDown(*button); });
  // The grid fills the Alarm cells while its recordset stands on the row's record.
  connect(m_flgE, &tamb::FlgEdit::ReadVirtualData, this, [this](vb::Variant* value, tamb::FlgEColumn*, int) {
    const std::shared_ptr<db::Recordset> rs = m_flgE->Recordset();
    // With no record under the cursor, the cell keeps what the grid gave it.
    if (!rs || rs->isBOF() || rs->isEOF()) return;
    if (m_alarmFields.first < 0) {
      m_alarmFields = {rs->fieldIndex(QStringLiteral("DUdrzby")), rs->fieldIndex(QStringLiteral("JeObjednavka"))};
      m_today = vb::Variant(vb::Clock::today()).toDate();
      if (m_alarmFields.first < 0 || m_alarmFields.second < 0) return;
    }
    using Source = db::Recordset::ValueSource;
    *value = vb::Variant(AlarmValue(rs->fieldValue(m_alarmFields.first, Source::Current),
                                    rs->fieldValue(m_alarmFields.second, Source::Current), m_today));
  });
  // The user's header-click sort is remembered, so Run and ReSort can apply it again; a null
  // column clears it.
  connect(m_flgE, &tamb::FlgEdit::Sorted, this, [this](tamb::FlgEColumn* column, bool* descend) {
    m_cOrder = column ? column->Name() : QString();
    m_lDescend = *descend;
  });
}

frmPrehled::~frmPrehled() {
  // Unregisters only when this window is still the registered list.
  if (Neighbours::deviceList() == this) Neighbours::setDeviceList(nullptr);
}

QWidget* frmPrehled::Window() const { return const_cast<frmPrehled*>(this); }

long frmPrehled::Rows() const { return m_flgE->Recordset() ? m_flgE->Rows() : 0; }

// Field returns an empty Variant, and SetField does nothing, unless an open recordset stands on a
// record.
bool frmPrehled::hasCurrentRecord() const {
  const std::shared_ptr<db::Recordset> rs = m_flgE->Recordset();
  return rs && rs->State() == db::adStateOpen && Rows() > 0 && !rs->isBOF() && !rs->isEOF();
}

vb::Variant frmPrehled::Field(const QString& name) const {
  if (!hasCurrentRecord()) return {};
  return m_flgE->Recordset()->field(name).Value();
}

void frmPrehled::SetField(const QString& name, const vb::Variant& value) {
  if (!hasCurrentRecord()) return;
  const std::shared_ptr<db::Recordset> rs = m_flgE->Recordset();
  rs->field(name).setValue(value);
  rs->Update();
}

// Pairs of the recordset's field name and the Zarizeni column behind it, so callers can map list
// fields to device columns. Fields without base-table information, or from other tables, are
// skipped; the table name is trimmed and compared in lower case.
QList<std::pair<QString, QString>> frmPrehled::DeviceColumns() const {
  QList<std::pair<QString, QString>> out;
  const std::shared_ptr<db::Recordset> rs = m_flgE->Recordset();
  if (!rs || rs->State() != db::adStateOpen) return out;
  db::Fields fields = rs->fields();
  for (int i = 0; i < fields.Count(); ++i) {
    const db::Field f = fields.Item(i);
    const vb::Variant table = f.Properties(QStringLiteral("BASETABLENAME"));
    const vb::Variant column = f.Properties(QStringLiteral("BASECOLUMNNAME"));
    if (table.isEmpty() || column.isEmpty() || table.toString().trimmed().toLower() != QLatin1String("zarizeni"))
      continue;
    out.append({f.Name(), column.toString()});
  }
  return out;
}

void frmPrehled::Refresh(bool lSingleRow) { m_flgE->Refresh(lSingleRow); }

bool frmPrehled::SetDeviceFields(long id, const QList<std::pair<QString, vb::Variant>>& values) {
  const std::shared_ptr<db::Recordset> rs = m_flgE->Recordset();
  // False when there is no open recordset, there are no rows, or the Id is not found.
  if (!rs || rs->State() != db::adStateOpen || Rows() <= 0) return false;
  // A second cursor finds the device's row, so that the list's own cursor stays put.
  const std::shared_ptr<db::Recordset> row = rs->Clone();
  row->Find(QStringLiteral("Id"), vb::Variant(static_cast<int32_t>(id)));
  if (row->isEOF()) return false;
  for (const auto& [name, value] : values) row->field(name).setValue(value);
  row->Update();
  // Only that device's grid row is redrawn, found through the clone's bookmark.
  m_flgE->RefreshRow(m_flgE->BookmarkToRow(vb::Variant(row->Bookmark())));
  return true;
}

void frmPrehled::ClearColumns() { m_flgE->FlgColumns().setCount(0); }

bool frmPrehled::hasColumn(const QString& name) const { return m_flgE->FlgColumns().indexOf(name) >= 0; }

void frmPrehled::addColumns(const QList<ListColumn>& columns) {
  for (const ListColumn& c : columns) {
    int align = 0;
    int width = 0;
    // Width and alignment must start with a number, or error 13 is raised. A failing column leaves
    // the columns added before it in place, which buildColumns clears.
    if (!LeadingNumber(c.align, align) || !LeadingNumber(c.width, width))
      vb::raise(13, QStringLiteral("frmPrehled"), QStringLiteral("Nesoulad typů: ") + c.field);
    tamb::FlgEColumn* col = nullptr;
    // Alarm is a read-only one-character virtual column, filled by ReadVirtualData; its first sort
    // is descending.
    if (c.field == QLatin1String("Alarm")) {
      m_flgE->AddVirtualColumn(c.field, tamb::dtAlfanum, 1, tamb::cmReadOnly);
      col = m_flgE->FlgColumns()(c.field);
      col->setSortAscending(false);
    } else {
      // Every other column must be a field of the recordset, or error 3265 is raised.
      if (!m_flgE->Recordset() || m_flgE->Recordset()->fieldIndex(c.field) < 0)
        vb::raise(3265, QStringLiteral("frmPrehled"), QStringLiteral("Položka nebyla nalezena: ") + c.field);
      col = m_flgE->AddColumn(vb::Variant(c.field));
      if (c.field == QLatin1String("Zamek")) col->setSortAscending(false);
      // Amount columns use thousand groups and two decimals.
      if (c.field == QLatin1String("Pc") || c.field == QLatin1String("CenaCelkem"))
        col->setFormatStr(QStringLiteral("# ### ### ##0.00"));
    }
    col->setTitle(c.title);
    col->setAlignment(align);
    col->setPixelWidth(width);
  }
}

void frmPrehled::buildColumns() {
  // A set that cannot be shown is replaced by the default set after one warning; no set
  // at all by the default set without one.
  QList<ListColumn> stored = StoredColumns();
  if (!stored.isEmpty()) {
    try {
      ClearColumns();
      addColumns(stored);
      return;
    } catch (const std::exception& e) {
      qCWarning(lcList) << "the stored columns of the device list cannot be used:" << vb::describe(e);
      WarningTone();
      ui::Hourglass::resetAll();
      ui::MsgBox(kLoadWarning, ui::vbExclamation, kCaption);
    }
  }
  // ResetRegistru runs on both fallback paths. A failure of the default set is not caught here and
  // reaches Run's caller.
  ResetRegistru();
  ClearColumns();
  addColumns(DefaultColumns());
}

void frmPrehled::widenColumns() {
  // A stored width too narrow for the column's title or its first rows (the screen font is
  // wider than the one the widths were made for) is widened, so that nothing is cut off.
  constexpr int kSampleRows = 50;
  constexpr int32_t kPadding = 150;  // twips
  // Only the first 50 rows are measured, counted from 1. Example: the title needs 900 and the
  // widest sampled text 1200; a stored 1000 is below 1200 + 150, so it becomes 1350.
  const int rows = std::min<long>(m_flgE->Rows(), kSampleRows);
  for (long i = 0; i < m_flgE->FlgColumns().Count(); ++i) {
    tamb::FlgEColumn* c = m_flgE->FlgColumns()[int(i)];
    int32_t needed = m_flgE->MeasureTextWidth(c->Title());
    for (int r = 1; r <= rows; ++r)
      needed = std::max(needed, m_flgE->MeasureTextWidth(m_flgE->TextMatrix(r, vb::Variant(int32_t(i))).trimmed()));
    if (c->PixelWidth() < needed + kPadding) c->setPixelWidth(needed + kPadding);
  }
}

void frmPrehled::sortBy(const QString& column, bool descend) {
  m_flgE->Sort(vb::Variant(column), descend);
  m_cOrder = column;
  m_lDescend = descend;
}

// Takes the given recordset or opens the default one. Columns are built only while the grid has
// none, so a reload keeps the user's columns and widths.
void frmPrehled::Run(std::shared_ptr<db::Recordset> rs, bool /*unused*/) {
  // Loading is long data work: user input and commands wait until the list stands.
  std::optional<ui::LongWork> work(std::in_place);
  if (frmConnect* splash = m_main.Splash(); splash && splash->isVisible()) {
    splash->lblKoment()->setText(QStringLiteral("Probíhá načítání dat z iZorv.mdb..."));
    splash->raise();
  }
  ui::LongWork::pump();

  // The default load is the whole list for the current section, with no selection condition.
  // m_cWhere is emptied, so NastavMenu sees no selection.
  if (!rs) {
    m_cSelect = DeviceListSelect();
    m_cWhere = {};
    rs = db::DbGateway::MainConnection()->OpenRecordset(m_cSelect + izorv::shell::SectionCondition(nSekce),
                                                        m_cWhere.values, db::CursorType::Static,
                                                        db::LockType::BatchOptimistic, db::CursorLocation::Client);
  }
  m_flgE->setRecordset(rs);
  // Reset on each Run, so a new recordset's field positions and the current date are fetched
  // again.
  m_alarmFields = {-1, -1};  // looked up (with today's date) when the first row is filled
  const bool newColumns = m_flgE->Cols() == 0;
  if (newColumns) buildColumns();

  ui::LongWork::pump();
  m_flgE->Refresh();
  ui::LongWork::pump();
  if (newColumns) widenColumns();

  // An empty result is not sorted.
  if (!rs->isEOF()) {
    // A column the user has removed since it was sorted (or the name column) is not sorted by.
    if (!m_cOrder.isEmpty() && !hasColumn(m_cOrder)) m_cOrder.clear();
    if (!m_cOrder.isEmpty())
      sortBy(m_cOrder, m_lDescend);
    else if (hasColumn(QStringLiteral("Nazev")))
      sortBy(QStringLiteral("Nazev"), false);
  }
  m_flgE->MoveRowCol(0);
  // Long work ends before the window is shown, so input is accepted again once the list stands.
  work.reset();

  QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  QWidget* frame = sub ? static_cast<QWidget*>(sub) : this;
  if (!frame->isVisible()) {
    // The first showing: the list stands and becomes the active child window.
    frame->show();
    m_main.PrehledResize();
    if (sub) m_main.mdiArea()->setActiveSubWindow(sub);
    m_flgE->setFocus();
    Form_Activate();
  } else {
    // New rows: the count in the status bar follows them at once.
    m_main.SetStatusPanel(1, QStringLiteral("Počet záznamů: ") + QString::number(Rows()));
  }
}

void frmPrehled::Form_Activate() {
  // While the splash window is still shown, it is raised and then Zhasni is called.
  if (frmConnect* splash = m_main.Splash(); splash && splash->isVisible()) {
    splash->raise();
    m_main.Zhasni();
  }
  ui::Hourglass::resetAll();
  NastavMenu();
  m_main.SetStatusPanel(1, QStringLiteral("Počet záznamů: ") + QString::number(Rows()));
}

void frmPrehled::NastavMenu() {
  const std::shared_ptr<db::Recordset> rs = m_flgE->Recordset();
  const bool rows = rs && rs->State() == db::adStateOpen && rs->RecordCount() > 0;
  // The inputs are whether the open recordset has records and whether a selection condition is in
  // force.
  ApplyMenuRules(m_main, CurrentMenuInputs(m_main, rows, !m_cWhere.isEmpty()));
}

void frmPrehled::ReSort() {
  if (m_cOrder.isEmpty()) return;
  // A sort column the user has since removed is forgotten, not sorted by.
  if (!hasColumn(m_cOrder)) {
    m_cOrder.clear();
    return;
  }
  const std::shared_ptr<db::Recordset> rs = m_flgE->Recordset();
  if (!rs) return;
  // The grid's current row is first set to the recordset's record: to the last row when the
  // recordset stands past its end, and left alone before its start.
  if (rs->isEOF())
    m_flgE->MoveRowCol(int(m_flgE->Rows()));
  else if (!rs->isBOF())
    m_flgE->MoveRowCol(m_flgE->BookmarkToRow(vb::Variant(rs->Bookmark())));
  sortBy(m_cOrder, m_lDescend);
}

void frmPrehled::SaveColWidth() {
  QList<int> widths;
  for (long i = 0; i < m_flgE->FlgColumns().Count(); ++i) widths << m_flgE->FlgColumns()[int(i)]->PixelWidth();
  // Widths are saved in column order; with no columns nothing is stored.
  if (!widths.isEmpty()) SaveWidths(widths);
}

void frmPrehled::rowEdit() {
  try {
    NotifyViewer();
  } catch (const std::exception& e) {
    qCWarning(lcList) << "the picture viewer's notice failed:" << vb::describe(e);
  }
  // The card opens only while editing is allowed, and only when it is installed.
  IDeviceCard* card = Neighbours::deviceCard();
  const QAction* edit = m_main.MenuItem(QStringLiteral("mnuUpravit"));
  // The card opens only when it is registered and the mnuUpravit item exists and is wanted.
  if (!card || !edit || !m_main.ItemWanted(QStringLiteral("mnuUpravit"))) return;
  card->SetNovyZaznam(0);
  ui::LongWork::pump();
  card->Run();
}

void frmPrehled::mouseDown(int button) {
  // Only a right button press on a list with rows marks the row and opens the local menu at the
  // cursor.
  if (button != Qt::RightButton && button != 2) return;
  if (Rows() <= 0) return;
  m_flgE->MarkRow();
  m_main.PopupLokal(QCursor::pos());
}

void frmPrehled::markCurrentRowAsError() {
  // The current row is marked again with the grid's error state set, and the state is then
  // cleared.
  m_flgE->MarkRow(false);
  m_flgE->setError(1);
  m_flgE->MarkRow();
  m_flgE->setError(0);
}

void frmPrehled::reportDeleteFailure(const QString& text, const QString& description) {
  ui::Hourglass::resetAll();
  Sound::systemBeep();
  ui::MsgBox(text + QStringLiteral("\r\n") + description, ui::vbCritical, kCaption);
  try {
    // The cursor returns to the grid row; a failure here is only logged, so the first error's
    // message stands.
    m_flgE->MoveRowCol(-1, 0);
  } catch (const std::exception& e) {
    qCWarning(lcList) << "the cursor could not return to the row:" << vb::describe(e);
  }
}

void frmPrehled::Delete() {
  IRights* rights = Neighbours::rights();
  if (!rights || !rights->IsEnable(kRightDelete)) return;
  if (!hasCurrentRecord()) return;
  const vb::Variant id = Field(QStringLiteral("Id"));
  // A row without an Id deletes nothing in the data. After OK the grid is only read again.
  if (id.isNull() || id.isEmpty()) {
    // A row that is not a stored device.
    markCurrentRowAsError();
    Sound::systemBeep();
    if (ui::MsgBox(kQuestion, ui::vbOKCancel | ui::vbQuestion | ui::vbDefaultButton2, kCaption) == ui::vbOK) {
      m_flgE->Requery();
      Form_Activate();
    }
    m_flgE->MoveRowCol(-1, 0);
    ui::Hourglass::resetAll();
    return;
  }
  const long deviceId = vb::CLng(id);

  // The device open in this workstation's card, or held by another user, stays.
  const IDeviceCard* card = Neighbours::deviceCard();
  // Deleting the device open in the card is refused. The card's frame is shown for the message and
  // minimised again afterwards.
  if (card && card->Loaded() && card->IdZarizeni() == deviceId) {
    Sound::systemBeep();
    QWidget* frame = cardFrame(card);
    if (frame) frame->showNormal();
    ui::LongWork::pump();
    ui::MsgBox(QStringLiteral("Záznam je v režimu aktualizace - nelze zrušit."), ui::vbExclamation, kCaption);
    if (frame) frame->showMinimized();
    return;
  }
  db::DbConnection& conn = *db::DbGateway::MainConnection();
  try {
    // An empty name means the device is free; otherwise the message names the user who holds it.
    const QString holder = DeviceLockedBy(conn, CurrentUserName(), deviceId);
    if (!holder.isEmpty()) {
      WarningTone();
      ui::MsgBox(QStringLiteral("Záznam je uzamčen - je využíván uživatelem '") + holder + QLatin1Char('\''),
                 ui::vbExclamation, QString::fromUtf8(kAccessControlTitle));
      return;
    }
    // An unsettled order adds a warning line above the question. vbDefaultButton2 makes Cancel the
    // default.
    const bool openOrder = HasOpenOrder(conn, deviceId);
    markCurrentRowAsError();
    Sound::systemBeep();
    const QString question =
        (openOrder ? QStringLiteral("K zařízení je navedena nevyřízená objednávka.\r\n") : QString()) + kQuestion;
    if (ui::MsgBox(question, ui::vbOKCancel | ui::vbQuestion | ui::vbDefaultButton2, kCaption) != ui::vbOK) {
      m_flgE->MoveRowCol(-1, 0);
      ui::Hourglass::resetAll();
      return;
    }
    ui::LongWork work;
    DeleteDeviceData(conn, cDataPath, deviceId);
    // After the data is gone, only this row leaves the grid; there is no requery.
    m_flgE->DeleteRow();
    Form_Activate();
  } catch (const std::exception& e) {
    reportDeleteFailure(QStringLiteral("Pokus o vymazání záznamu selhal."), ErrorText(e));
    return;
  }
  ui::Hourglass::resetAll();
}

QList<long> frmPrehled::ListedIds() const {
  // Read from a copy, so that the grid keeps its row.
  QList<long> ids;
  const std::shared_ptr<db::Recordset> rs = m_flgE->Recordset();
  // Empty or closed recordsets give an empty list.
  if (!rs || rs->State() != db::adStateOpen || rs->RecordCount() <= 0) return ids;
  const std::shared_ptr<db::Recordset> copy = rs->Clone();
  for (; !copy->isEOF(); copy->MoveNext()) {
    const vb::Variant id = copy->field(QStringLiteral("Id")).Value();
    // Rows without an Id are left out.
    if (!id.isNull() && !id.isEmpty()) ids << vb::CLng(id);
  }
  return ids;
}

void frmPrehled::Requery() { m_flgE->Requery(); }

void frmPrehled::AddDevice(long id) {
  const std::shared_ptr<db::Recordset> rs = m_flgE->Recordset();
  if (!rs) return;
  // The device is read by its Id with the list's own SELECT, at most one record, forward-only and
  // read-only.
  const auto saved = db::DbGateway::MainConnection()->OpenRecordset(
      DeviceListSelect() + QStringLiteral("WHERE Zarizeni.Id = ?"), {vb::Variant(static_cast<int32_t>(id))},
      db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  if (saved->isEOF()) return;
  // The row lives in the list's rows only; it is never sent from there.
  rs->AddNew();
  // Values are copied by field name; fields the list does not have are skipped.
  for (int i = 0; i < saved->fieldCount(); ++i) {
    const int to = rs->fieldIndex(saved->fieldInfo(i).name);
    if (to >= 0) rs->field(to).setValue(saved->field(i).Value());
  }
  rs->Update();
  const double bookmark = rs->Bookmark();
  // The grid takes in the new row by its bookmark, moves to it, and the count follows.
  m_flgE->RefreshAdd(bookmark);
  m_flgE->MoveRowCol(m_flgE->BookmarkToRow(vb::Variant(bookmark)));
  m_flgE->Refresh(true);
  m_main.SetStatusPanel(1, QStringLiteral("Počet záznamů: ") + QString::number(Rows()));
}

void frmPrehled::DeleteAll() {
  IRights* rights = Neighbours::rights();
  // Right 26 is required; a missing right or rights object returns silently.
  if (!rights || !rights->IsEnable(kRightBulk)) return;
  WarningTone();
  if (ui::MsgBox(QStringLiteral("Je vybráno ") + QString::number(Rows()) +
                     QStringLiteral(" záznamů. Opravdu chcete zrušit všechny tyto záznamy ?"),
                 ui::vbOKCancel | ui::vbQuestion, kCaption) != ui::vbOK)
    return;

  int skipped = 0;
  try {
    ui::LongWork work;
    const QList<long> ids = ListedIds();
    db::DbConnection& conn = *db::DbGateway::MainConnection();
    const IDeviceCard* card = Neighbours::deviceCard();
    const QString login = CurrentUserName();
    for (long id : ids) {
      // The device open in this workstation's card or in another user's hands stays.
      if ((card && card->Loaded() && card->IdZarizeni() == id) || !DeviceLockedBy(conn, login, id).isEmpty()) {
        ++skipped;
        continue;
      }
      DeleteDeviceData(conn, cDataPath, id);
    }
    // A single requery after the loop removes all deleted devices from the grid at once.
    m_flgE->Requery();
    Form_Activate();
  } catch (const std::exception& e) {
    // The devices deleted before the failure leave the list as well.
    try {
      // On failure the list is read again too, so devices already deleted disappear before the
      // error is shown.
      m_flgE->Requery();
      Form_Activate();
    } catch (const std::exception& again) {
      qCWarning(lcList) << "the device list could not be read again:" << vb::describe(again);
    }
    reportDeleteFailure(QStringLiteral("Pokus o vymazání záznamů selhal."), ErrorText(e));
    return;
  }
  ui::Hourglass::resetAll();
  // The skipped devices are reported by count only.
  if (skipped > 0)
    ui::MsgBox(QStringLiteral("Záznamy, které jsou právě otevřeny k úpravám, nebyly zrušeny (počet: ") +
                   QString::number(skipped) + QStringLiteral(")."),
               ui::vbInformation, kCaption);
}

void frmPrehled::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The grid always fills the whole window.
  m_flgE->setGeometry(rect());
}

void frmPrehled::closeEvent(QCloseEvent* event) {
  try {
    // A failure to store the widths is only logged; the close always goes ahead.
    SaveColWidth();
  } catch (const std::exception& e) {
    qCWarning(lcList) << "the column widths of the device list could not be stored:" << vb::describe(e);
  }
  event->accept();
}

frmPrehled* InstallDeviceList(frmMdiRiruda& w) {
  auto* list = new frmPrehled(w);
  QMdiSubWindow* sub = w.AddChild(list);
  // Borderless: the list is not moved, sized or closed by the user.
  sub->setWindowFlags(Qt::FramelessWindowHint);
  sub->hide();
  QObject::connect(w.mdiArea(), &QMdiArea::subWindowActivated, list, [list, sub](QMdiSubWindow* active) {
    // Activation refreshes the menus and count only for this child window, and only once it has a
    // recordset.
    if (active != sub || !list->flgE()->Recordset()) return;
    try {
      list->Form_Activate();
    } catch (const std::exception& e) {
      qCWarning(lcList) << "activation of the device list failed:" << vb::describe(e);
      ui::MsgBox(ErrorText(e), ui::vbCritical, frmPrehled::kCaption);
    }
  });
  // Other windows find the list through Neighbours; the destructor removes the entry again.
  Neighbours::setDeviceList(list);
  return list;
}

}  // namespace izorv::devices
