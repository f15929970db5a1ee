/*
 * Shows the device register as a read-only grid (flgE) over DeviceListModel, which copies each
 * record of a shared recordset into a row that keeps the record's bookmark. Run opens the
 * register's recordset or takes one that is passed in. It then builds the columns, loads the rows,
 * fits the widths once, applies the last sort order (Nazev ascending by default) and selects the
 * first row. Each change of the grid's current row moves the recordset to that row's record, so
 * Field, SetField and Refresh(true) act on the selected device. Form_Activate and NastavMenu set
 * the main window's menu items from the row count and the neighbour windows that are loaded.
 * InstallDeviceList creates the window as a hidden, frameless child and registers it in
 * Neighbours.
 */
#include "app/shell/frmPrehled.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QCollator>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/core/Globals.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/Settings.h"
#include "app/shell/ShellLog.h"
#include "app/shell/frmConnect.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::shell {

namespace {

// Serves as the window title and as the caption of this window's message boxes.
const QString kCaption = QStringLiteral("Přehled ");

// One grid column: the recordset field it reads, its header title, its horizontal alignment and
// its width in twips.
struct Column {
  QString field;
  QString title;
  Qt::Alignment align;
  int widthTwips;
};

// The columns of the plain list, with the titles and widths of the column catalogue.
const QList<Column>& fixedColumns() {
  // Built once, on the first call. VyrNazev and SerNazev are the aliases that kBaseSelect's joins
  // give the manufacturer and location names.
  static const QList<Column> columns = {
      {QStringLiteral("Nazev"), QStringLiteral("Název zařízení"), Qt::AlignLeft, 2730},
      {QStringLiteral("Typ"), QStringLiteral("Typ zařízení"), Qt::AlignLeft, 2730},
      {QStringLiteral("InvCis"), QStringLiteral("Id.číslo"), Qt::AlignLeft, 1290},
      {QStringLiteral("VC"), QStringLiteral("Výr.číslo"), Qt::AlignLeft, 1410},
      {QStringLiteral("VyrNazev"), QStringLiteral("Výrobce"), Qt::AlignLeft, 2000},
      {QStringLiteral("SerNazev"), QStringLiteral("Umístění"), Qt::AlignLeft, 2000},
      {QStringLiteral("DUdrzby"), QStringLiteral("Plán údržby"), Qt::AlignHCenter, 930},
      {QStringLiteral("TypUdrzby"), QStringLiteral("Údržba"), Qt::AlignHCenter, 615},
  };
  return columns;
}

// The default column set of the device list in PFields: field, title, alignment and width
// in twips, as the stored values hold them.
struct StoredColumn {
  const char* field;
  const char* title;
  const char* align;
  const char* width;
};
constexpr StoredColumn kDefaultColumns[] = {
    {"Alarm", "!", "4", "400"},
    {"Nazev", "Název zařízení", "1", "2730"},
    {"Typ", "Typ zařízení", "1", "2730"},
    {"InvCis", "Id.číslo", "1", "1290"},
    {"Dudrzby", "Plán údržby", "4", "930"},
    {"TypUdrzby", "Údržba", "4", "615"},
    {"SerNazev", "Umístění", "1", "2000"},
    {"Poznamka", "Poznámka", "1", "5130"},
    {"Zamek", "Zamčeno", "1", "2000"},
};

// Replaces whatever PFields holds by the default column set (this removes "Sekce" too).
// The column settings window owns the set; the list stores it when it finds none.
void ResetRegistru() {
  // Deleting the whole key first means that no ColN or TitleN values of an earlier, longer set
  // survive next to the new ones.
  const QString key = PFieldsKey();
  if (RegistryKeyExists(HKEY_CURRENT_USER, key)) RegistryDeleteKey(HKEY_CURRENT_USER, key);
  auto write = [&key](const QString& name, const QString& value) {
    RegistryCreateValue(HKEY_CURRENT_USER, key, REG_SZ, vb::Variant(name), vb::Variant(value));
  };
  // kDefaultColumns has nine entries, so Count is stored as "9".
  write(QStringLiteral("Count"), QString::number(std::size(kDefaultColumns)));
  int i = 0;
  for (const StoredColumn& c : kDefaultColumns) {
    // Numbering starts at 1: the first entry is stored as Col1, Title1, Align1 and Width1.
    const QString n = QString::number(++i);
    write(QStringLiteral("Col") + n, QString::fromUtf8(c.field));
    write(QStringLiteral("Title") + n, QString::fromUtf8(c.title));
    write(QStringLiteral("Align") + n, QString::fromUtf8(c.align));
    write(QStringLiteral("Width") + n, QString::fromUtf8(c.width));
  }
}

// The number of stored columns; 0 when the key, the value or a usable number is missing.
long storedColumnCount() {
  vb::Variant count{QString()};
  if (!RegistryGetValue(HKEY_CURRENT_USER, PFieldsKey(), QStringLiteral("Count"), REG_SZ, count, false)) return 0;
  // Val reads the stored text as a number. The caller treats any result of 0 or less as a missing
  // set.
  return long(vb::Val(vb::CStr(count)));
}

// Orders null values first, numbers and dates by value, texts in Czech order without
// regard to case.
int compareValues(const vb::Variant& a, const vb::Variant& b, const QCollator& collator) {
  // Null and empty values both count as missing.
  const bool aNone = a.isNull() || a.isEmpty();
  const bool bNone = b.isNull() || b.isEmpty();
  // If both are missing the result is 0 (equal). If only a is missing it is -1, so a sorts first;
  // if only b is missing it is 1.
  if (aNone || bNone) return int(bNone) - int(aNone);
  if ((a.isNumber() || a.isDate()) && (b.isNumber() || b.isDate())) {
    // A date is compared through its numeric value, so a date and a number are measured on the
    // same scale.
    const double x = a.isDate() ? a.toDate() : a.toDouble();
    const double y = b.isDate() ? b.toDate() : b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Every other pairing, including a number against a text, is compared as text.
  return collator.compare(a.toString(), b.toString());
}

}  // namespace

// ----- The grid's rows ---------------------------------------------------------------------

// The rows of the bound recordset as the grid shows them; each row keeps the bookmark of
// its record, so that the current row of the grid is the recordset's current record.
class DeviceListModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // values follow the order of columns. The bookmark is what moves the recordset back to this
  // row's record.
  struct Row {
    double bookmark = 0;
    QList<vb::Variant> values;
  };

  QList<Column> columns;
  QList<Row> rows;

  // The model is a flat table: no index has children.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(columns.size()); }

  QVariant data(const QModelIndex& index, int role) const override {
    // Stale or out-of-range indexes yield no data rather than reading past the lists.
    if (!index.isValid() || index.row() >= rows.size() || index.column() >= columns.size()) return {};
    if (role == Qt::DisplayRole) {
      const vb::Variant& v = rows[index.row()].values.value(index.column());
      // Null and empty values show as a blank cell.
      return (v.isNull() || v.isEmpty()) ? QString() : v.toString();
    }
    // Each cell uses its column's horizontal alignment and is always centred vertically.
    if (role == Qt::TextAlignmentRole) return int(columns[index.column()].align | Qt::AlignVCenter);
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns.size())
      return columns[section].title;
    return {};
  }

  // The shown values of the recordset's current record.
  Row readRow(db::Recordset& rs) const {
    Row row;
    row.bookmark = rs.Bookmark();
    for (const Column& c : columns) {
      const int i = rs.fieldIndex(c.field);
      // A column whose field the recordset lacks shows blanks instead of failing.
      row.values << (i < 0 ? vb::Variant() : rs.field(i).Value());
    }
    return row;
  }

  void load(db::Recordset* rs) {
    // A model reset makes the view drop its indexes and its current row.
    beginResetModel();
    rows.clear();
    // A null, closed or empty recordset leaves the grid with no rows. After a load the recordset
    // stands past its last record, so callers move it back through moveToRow or a new current row.
    if (rs && rs->State() == db::adStateOpen && rs->RecordCount() > 0) {
      rs->MoveFirst();
      while (!rs->isEOF()) {
        rows << readRow(*rs);
        rs->MoveNext();
      }
    }
    endResetModel();
  }

  void sortRows(int column, bool descend) {
    QCollator collator(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Persistent indexes are not remapped, so the view's current index keeps its row number, not
    // its record. sortBy moves it back to the record by its bookmark.
    emit layoutAboutToBeChanged();
    // The sort is stable, so rows with equal values keep their earlier order in both directions.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
      const int c = compareValues(a.values.value(column), b.values.value(column), collator);
      return descend ? c > 0 : c < 0;
    });
    emit layoutChanged();
  }

  // New columns (none: the grid has no columns); the rows go with the old ones.
  void setColumns(const QList<Column>& newColumns) {
    // The rows are dropped because their values follow the old column order.
    beginResetModel();
    columns = newColumns;
    rows.clear();
    endResetModel();
  }
};

// ----- The window ----------------------------------------------------------------------------

const QString frmPrehled::kBaseSelect = QStringLiteral(
    "SELECT Zarizeni.*, A.Nazev as DodNazev , B.nazev as VyrNazev, C.Nazev as SerNazev FROM (((zarizeni left "
    "outer join c_organ A on zarizeni.dodavatel = A.id) left outer join c_organ B on zarizeni.vyrobce = B.id) "
    "left outer join c_sorgan C on zarizeni.servisorg = c.id) ");

// Builds the WHERE part for a section, ending with a space so that m_cWhere can be appended. For
// example, section 5 gives "WHERE  Sekce = 5 ". Section 0 compares Sekce with itself, which in SQL
// matches every record whose Sekce is not null.
QString SectionCondition(int section) {
  if (section == 0) return QStringLiteral("WHERE  Sekce = Sekce ");
  // No section open to the user: an empty register, never all records.
  if (section == kNoSection) return QStringLiteral("WHERE  1 = 0 ");
  return QStringLiteral("WHERE  Sekce = ") + QString::number(section) + QLatin1Char(' ');
}

// Only a reference to the main window is kept, so the main window must outlive this list.
frmPrehled::frmPrehled(frmMdiRiruda& main) : m_main(main) {
  setObjectName(QStringLiteral("frmPrehled"));
  setWindowTitle(kCaption);
  // Read by frmMdiRiruda::HelpContextID to open the help for this list.
  setProperty("HelpContextID", 10);

  m_model = new DeviceListModel(this);

  m_flgE = new QTableView(this);
  m_flgE->setObjectName(QStringLiteral("flgE"));
  m_flgE->setModel(m_model);
  m_flgE->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_flgE->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_flgE->setSelectionMode(QAbstractItemView::SingleSelection);
  m_flgE->setAlternatingRowColors(false);
  m_flgE->setWordWrap(false);
  m_flgE->verticalHeader()->setDefaultSectionSize(m_flgE->fontMetrics().height() + 6);
  // 250 twips sets the width of the row header.
  m_flgE->verticalHeader()->setMinimumWidth(ui::twipsToPixels(250));
  m_flgE->horizontalHeader()->setSectionsClickable(true);
  m_flgE->horizontalHeader()->setHighlightSections(false);
  m_flgE->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_flgE->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    // A column is sorted descending only when it is already the order column and is currently
    // ascending. Clicking Nazev three times therefore gives ascending, then descending, then
    // ascending.
    const bool descend = m_model->columns.value(column).field == m_cOrder && !m_lDescend;
    sortBy(column, descend);
  });
  connect(m_flgE, &QWidget::customContextMenuRequested, this, &frmPrehled::showPopup);
  connect(m_flgE->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!current.isValid()) return;
            // Keeps the recordset's current record in step with the selected grid row.
            moveToRow(current.row());
            // Errors of the picture viewer's notice never leave the grid.
            try {
              NotifyViewer();
            } catch (const std::exception& e) {
              qCWarning(lcShell) << "telling the picture viewer the new record failed:" << vb::describe(e);
            }
          });

  auto* layout = new QVBoxLayout(this);
  // No margins, so the grid fills the whole window.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_flgE);
}

frmPrehled::~frmPrehled() {
  // The list is unregistered only while it is still the registered device list.
  if (Neighbours::deviceList() == this) Neighbours::setDeviceList(nullptr);
}

QWidget* frmPrehled::Window() const { return const_cast<frmPrehled*>(this); }

// Counts the grid's rows, not the recordset's RecordCount.
long frmPrehled::Rows() const { return m_model->rowCount(); }

void frmPrehled::moveToRow(int row) {
  if (!m_rs || row < 0 || row >= m_model->rows.size()) return;
  m_rs->setBookmark(m_model->rows[row].bookmark);
}

vb::Variant frmPrehled::Field(const QString& name) const {
  // Returns an empty Variant when there is no open recordset, no row or no current record.
  if (!m_rs || m_rs->State() != db::adStateOpen || m_model->rows.isEmpty() || m_rs->isBOF() || m_rs->isEOF())
    return {};
  return m_rs->field(name).Value();
}

void frmPrehled::SetField(const QString& name, const vb::Variant& value) {
  if (!m_rs || m_model->rows.isEmpty() || m_rs->isBOF() || m_rs->isEOF()) return;
  // Each call writes one field and saves it at once through Update.
  m_rs->field(name).setValue(value);
  m_rs->Update();
}

void frmPrehled::Refresh(bool lSingleRow) {
  if (lSingleRow) {
    // Rereads only the selected row. This relies on moveToRow having left the recordset on that
    // row's record.
    const int row = m_flgE->currentIndex().row();
    if (!m_rs || row < 0 || row >= m_model->rows.size() || m_rs->isBOF() || m_rs->isEOF()) return;
    m_model->rows[row] = m_model->readRow(*m_rs);
    emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    return;
  }
  // A full reload reapplies the stored order and then selects row 0. That selection moves the
  // recordset off the end that load leaves it at.
  m_model->load(m_rs.get());
  if (!m_cOrder.isEmpty() && Rows() > 0) {
    for (int i = 0; i < m_model->columns.size(); ++i)
      if (m_model->columns[i].field == m_cOrder) m_model->sortRows(i, m_lDescend);
  }
  if (Rows() > 0) m_flgE->setCurrentIndex(m_model->index(0, 0));
}

void frmPrehled::ClearColumns() { m_model->setColumns({}); }

void frmPrehled::buildColumns() {
  // A missing or empty column set in the settings is replaced by the default set.
  if (storedColumnCount() <= 0) ResetRegistru();
  // The grid always shows fixedColumns; the stored set is only made to exist.
  m_model->setColumns(fixedColumns());
  // Widths are fitted after the rows load, because sizeHintForColumn measures the loaded rows.
  m_widthsPending = true;
}

void frmPrehled::fitColumnWidths() {
  // The set widths, widened where the title or the first rows would not fit.
  QHeaderView* header = m_flgE->horizontalHeader();
  for (int i = 0; i < m_model->columns.size(); ++i) {
    // Each column gets the widest of its set width, its title and its content. For example, at 15
    // twips a pixel a 2730-twip column starts at 182 pixels.
    const int wanted = std::max({ui::twipsToPixels(m_model->columns[i].widthTwips), header->sectionSizeHint(i),
                                 static_cast<QAbstractItemView*>(m_flgE)->sizeHintForColumn(i)});
    m_flgE->setColumnWidth(i, wanted);
  }
}

void frmPrehled::sortBy(int column, bool descend) {
  if (column < 0 || column >= m_model->columns.size()) return;
  const int row = m_flgE->currentIndex().row();
  // -1 marks that no row was current before the sort.
  const double bookmark = row >= 0 && row < m_model->rows.size() ? m_model->rows[row].bookmark : -1;
  m_model->sortRows(column, descend);
  // The stored field lets Refresh and Run reapply the order, and lets a later header click toggle
  // its direction.
  m_cOrder = m_model->columns[column].field;
  m_lDescend = descend;
  m_flgE->horizontalHeader()->setSortIndicatorShown(true);
  m_flgE->horizontalHeader()->setSortIndicator(column, descend ? Qt::DescendingOrder : Qt::AscendingOrder);
  // The cursor stays on its record.
  for (int i = 0; i < m_model->rows.size(); ++i) {
    if (m_model->rows[i].bookmark == bookmark) {
      m_flgE->setCurrentIndex(m_model->index(i, std::max(0, m_flgE->currentIndex().column())));
      break;
    }
  }
}

void frmPrehled::Run(std::shared_ptr<db::Recordset> rs, bool /*unused*/) {
  // Loading is long data work: user input and commands wait until the list stands.
  std::optional<ui::LongWork> work(std::in_place);
  if (frmConnect* splash = m_main.Splash(); splash && splash->isVisible()) {
    splash->lblKoment()->setText(QStringLiteral("Probíhá načítání dat z iZorv.mdb..."));
    splash->raise();
  }
  // Lets the splash repaint its new text before the query runs.
  ui::LongWork::pump();

  // With no recordset given, any earlier filter in m_cWhere is dropped and the current section
  // nSekce is opened.
  if (!rs) {
    m_cSelect = kBaseSelect;
    m_cWhere.clear();
    rs = db::DbGateway::MainConnection()->OpenRecordset(m_cSelect + SectionCondition(nSekce) + m_cWhere,
                                                        db::CursorType::Static, db::LockType::BatchOptimistic,
                                                        db::CursorLocation::Client, 0, -1);
  }
  m_rs = rs;
  // Columns are built only the first time, or after ClearColumns has emptied them.
  if (m_model->columns.isEmpty()) buildColumns();

  m_model->load(m_rs.get());
  if (m_widthsPending) {
    fitColumnWidths();
    m_widthsPending = false;
  }
  if (Rows() > 0) {
    int column = -1;
    // Without a stored order the list sorts by Nazev ascending; a stored order keeps its
    // direction.
    const QString by = m_cOrder.isEmpty() ? QStringLiteral("Nazev") : m_cOrder;
    for (int i = 0; i < m_model->columns.size(); ++i)
      if (m_model->columns[i].field == by) column = i;
    // If the order field is not among the columns, the rows keep the recordset's order.
    if (column >= 0) sortBy(column, !m_cOrder.isEmpty() && m_lDescend);
    m_flgE->setCurrentIndex(m_model->index(0, 0));
    // Called explicitly because setCurrentIndex emits no row change when row 0 is already current,
    // for example after sortBy has restored it.
    moveToRow(0);
  }
  work.reset();

  QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  // Under AddChild the list sits inside a QMdiSubWindow, and that frame is what must be shown.
  QWidget* frame = sub ? static_cast<QWidget*>(sub) : this;
  if (!frame->isVisible()) {
    // The first showing: the list stands and becomes the active child window, whether or
    // not the window system has made the main window active yet.
    frame->show();
    m_main.PrehledResize();
    if (sub) m_main.mdiArea()->setActiveSubWindow(sub);
    m_flgE->setFocus();
    Form_Activate();
  }
}

void frmPrehled::Form_Activate() {
  // The first activation while the splash is up raises it and schedules its removal.
  if (frmConnect* splash = m_main.Splash(); splash && splash->isVisible()) {
    splash->raise();
    m_main.Zhasni();
  }
  ui::Hourglass::resetAll();
  NastavMenu();
  // The status bar shows the grid's row count, for example "Počet záznamů: 42".
  m_main.SetStatusPanel(1, QStringLiteral("Počet záznamů: ") + QString::number(Rows()));
}

void frmPrehled::NastavMenu() {
  frmMdiRiruda& w = m_main;
  // True only while the recordset is open and holds at least one record.
  const bool rows = m_rs && m_rs->State() == db::adStateOpen && m_rs->RecordCount() > 0;
  const IDeviceCard* card = Neighbours::deviceCard();
  const bool cardOpen = card && card->Loaded();
  const IRecordSelection* selection = Neighbours::recordSelection();
  const bool selectionOpen = selection && selection->Loaded();
  const IOrderWindow* order = Neighbours::newOrder();
  const bool orderOpen = order && order->Loaded();
  const IRights* rights = Neighbours::rights();
  const bool admin = rights && rights->Administrator();
  const QAction* server = w.MenuItem(QStringLiteral("mnuServer"));
  // A mnuServer item whose data is "Internet" marks network data; mnuServer is then disabled.
  const bool networkData = server && server->data().toString() == QLatin1String("Internet");

  // Sets the wanted state only; the main window shows an item enabled only while the windows its
  // command needs are installed.
  auto set = [&w](std::initializer_list<const char*> names, bool enabled) {
    for (const char* name : names) w.SetItemEnabled(QString::fromLatin1(name), enabled);
  };
  // Changes visibility directly and skips names with no menu item.
  auto show = [&w](std::initializer_list<const char*> names, bool visible) {
    for (const char* name : names)
      if (QAction* a = w.MenuItem(QString::fromLatin1(name))) a->setVisible(visible);
  };

  set({"mnuNahled", "mnuLokalNahled", "mnuTisk", "mnuZrusit", "mnuLokalZrusit"}, rows);
  set({"mnuZrusitVse", "mnuHZmeny"}, selectionOpen && !m_cWhere.isEmpty() && rows && !lInternet && !cardOpen);
  set({"mnuUpravit", "mnuLokalUpravit", "mnuProhlizet", "mnuLokalProhlizet"}, rows && !cardOpen);
  set({"mnuPridatDoObj", "mnuLokalPridatDoObj"}, rows && orderOpen);
  set({"mnuDokumenty", "mnuLokalDokumenty", "mnuServis", "mnuLokalServis", "mnuBlok", "mnuLokalBlok"}, rows);
  set({"mnuNovy", "mnuLokalNovy"}, !cardOpen);
  set({"mnuKopie", "mnuLokalKopie"}, rows && !cardOpen);
  set({"mnuVyber"}, rows && !selectionOpen);
  set({"mnuZaloha"}, !selectionOpen && !cardOpen && admin);
  set({"mnuImportZorv"}, admin);
  set({"mnuSesPrehledEX"}, rows);
  set({"mnuSet", "mnuPrehledRevizi"}, !selectionOpen && !cardOpen);
  set({"mnuCisServisu"}, !cardOpen);
  set({"mnuServer"}, !networkData && admin);
  set({"mnuUsers", "mnuDefSkupin"}, !lInternet && admin);
  set({"mnuPrirad"}, true);
  show({"mnuZamkni", "mnuLokalZamkni", "x14"}, lInternet);
  // The check-in items are visible with lInternet or for an administrator; the check-out items and
  // x14 only with lInternet.
  show({"mnuOdemkni", "mnuLokalOdemkni"}, lInternet || admin);
  // The check-out and check-in items, and the inspection reports of the current device,
  // need a current row; they follow the record count both ways.
  set({"mnuZamkni", "mnuOdemkni", "mnuLokalZamkni", "mnuLokalOdemkni"}, rows);
  set({"mnuRevize", "mnuLokalRevize", "mnuRevizeZarizeni", "mnuLokalRevizeZarizeni"}, rows);
  // With lInternet, the items that create or delete devices and the user administration items are
  // hidden.
  show({"mnuNovy", "mnuLokalNovy", "mnuKopie", "mnuLokalKopie", "mnuZrusit", "mnuLokalZrusit", "mnuZrusitVse",
        "mnuHZmeny", "mnuUsers", "mnuDefSkupin"},
       !lInternet);
}

// Deleting devices comes with the device register's own windows.
void frmPrehled::Delete() {
  ui::MsgBox(QStringLiteral("Funkce je v tomto kontextu nepoužitelná."), ui::vbExclamation, kCaption);
}

// Deleting everything is refused with the same message.
void frmPrehled::DeleteAll() { Delete(); }

void frmPrehled::showPopup(const QPoint& pos) {
  // An empty list shows no pop-up menu.
  if (Rows() <= 0) return;
  const QModelIndex index = m_flgE->indexAt(pos);
  // A right click on a row first makes it current, so the command acts on that record. A click
  // below the rows keeps the current row.
  if (index.isValid()) m_flgE->setCurrentIndex(index);
  m_main.PopupLokal(m_flgE->viewport()->mapToGlobal(pos));
}

void frmPrehled::closeEvent(QCloseEvent* event) {
  // Unloading releases the recordset.
  m_model->load(nullptr);
  m_rs.reset();
  event->accept();
}

frmPrehled* InstallDeviceList(frmMdiRiruda& w) {
  auto* list = new frmPrehled(w);
  QMdiSubWindow* sub = w.AddChild(list);
  // Borderless: the list is not moved, sized or closed by the user.
  sub->setWindowFlags(Qt::FramelessWindowHint);
  // Stays hidden until Run shows it once the data is loaded.
  sub->hide();
  QObject::connect(w.mdiArea(), &QMdiArea::subWindowActivated, list, [list, sub](QMdiSubWindow* active) {
    // Activations before a recordset is bound are ignored.
    if (active != sub || !list->Recordset()) return;
    try {
      list->Form_Activate();
    } catch (const vb::RuntimeError& e) {
      // Only vb::RuntimeError is shown as a message; other exceptions pass on to the caller.
      ui::MsgBox(e.description(), ui::vbCritical, kCaption);
    }
  });
  Neighbours::setDeviceList(list);
  return list;
}

}  // namespace izorv::shell
