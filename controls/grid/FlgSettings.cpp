/*
 * Keeps per-column settings of a grid in the table S_FlgEdit, one row per EditID and column
 * position (Sloupec), and applies them to the grid's columns, either one column at a time with its
 * own query or all columns from one recordset read by readStoredColumnSettings. frmFlgCtl is a
 * modal dialog showing one column's settings in text boxes; it writes changes into a batch
 * recordset as the user moves between columns and sends them all only on save.
 * FlgEdit::openSettings opens that dialog on a timed second call, if the gate set by
 * setSettingsGate allows it.
 */
#include "controls/grid/FlgSettings.h"

#include "Moduly/Library/SysLib.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/grid/FlgEditInternal.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Format.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <sqlite3.h>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace tamb {

namespace {

// The function that may forbid the dialog; empty until setSettingsGate sets it.
std::function<bool()>& gate() {
  static std::function<bool()> g;
  return g;
}

QString selectRows(const QString& editId) {
  // EditID is passed through CSql before being joined into the query text.
  return QStringLiteral("SELECT * FROM S_FlgEdit WHERE EditID = ") + gridLib().CSql(vb::Variant(editId));
}

// A null or empty value counts as false, and text reads it as an empty string.
bool yes(const vb::Variant& v) { return !v.isNull() && !v.isEmpty() && v.toBool(); }
QString text(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }

}  // namespace

void setSettingsGate(std::function<bool()> g) { gate() = std::move(g); }
// With no gate set, settings are always allowed.
bool settingsAllowed() { return !gate() || gate()(); }

namespace {

// Looks the connection up by the grid's DefaultDsn; a lookup error is only logged.
std::shared_ptr<db::DbConnection> settingsConnection(FlgEdit& grid) {
  std::shared_ptr<db::DbConnection> conn;
  try {
    conn = db::DbGateway::Connections().Item(grid.DefaultDsn());
  } catch (const vb::RuntimeError& e) {
    qCDebug(lcGrid) << "settings connection by name:" << vb::describe(e);
  }
  // With no connection by that name, or one without a DSN, the collection's item at index Count()
  // is used instead.
  if (!conn || conn->Dsn().isEmpty()) {
    auto& all = db::DbGateway::Connections();
    conn = all.Item(all.Count());
  }
  return conn;
}

// Applies the row the recordset stands on.
void applyRow(db::Recordset& rs, FlgEColumn& c) {
  // A stored title replaces the column's only when it is not empty.
  const QString zahlavi = text(rs.field(QStringLiteral("zahlavi")).Value());
  if (!zahlavi.isEmpty()) c.setTitle(zahlavi);
  // Format and default text are trimmed; a null field clears them.
  c.setFormatStr(vb::Trim(text(rs.field(QStringLiteral("Format")).Value())));
  c.setPredefStr(vb::Trim(text(rs.field(QStringLiteral("Predef")).Value())));
  c.setEmptyEnable(yes(rs.field(QStringLiteral("EmptyEnable")).Value()));
  c.setDispEmpty(yes(rs.field(QStringLiteral("DispEmpty")).Value()));
  // EmptyInput and Ftyp each have their own try, so a setter refusing a stored value is logged and
  // the remaining fields are still applied.
  try {
    c.setEmptyInput(yes(rs.field(QStringLiteral("EmptyInput")).Value()));
  } catch (const vb::RuntimeError& e) {
    qCDebug(lcGrid) << "stored EmptyInput not applied:" << vb::describe(e);
  }
  try {
    const vb::Variant f = rs.field(QStringLiteral("Ftyp")).Value();
    // A null Ftyp leaves the column's type as it is.
    if (!f.isNull()) c.setFtyp(f.toInteger());
  } catch (const vb::RuntimeError& e) {
    qCDebug(lcGrid) << "stored Ftyp not applied:" << vb::describe(e);
  }
  const vb::Variant a = rs.field(QStringLiteral("Alignment")).Value();
  // A null alignment resets it to 0.
  c.setAlignment(a.isNull() ? 0 : a.toInteger());
}

}  // namespace

void applyStoredColumnSettings(FlgEdit& grid, FlgEColumn& c, int position) {
  std::shared_ptr<db::Recordset> rs;
  try {
    const std::shared_ptr<db::DbConnection> conn = settingsConnection(grid);
    // Most columns have no stored settings: a kept statement tells so before a recordset is
    // opened for the row (a failed step leaves the answer to the recordset).
    {
      const db::DbConnection::CachedStatement stored =
          conn->cachedStatement(QStringLiteral("SELECT 1 FROM S_FlgEdit WHERE EditID = ? AND Sloupec = ?"),
                                {vb::Variant(grid.EditId()), vb::Variant(QString::number(position))});
      // SQLITE_DONE on the first step means no row matches, so no recordset is opened; a found row
      // or an error goes on to the recordset.
      if (sqlite3_step(stored.get()) == SQLITE_DONE) return;
    }
    // The position is compared as text, e.g. column 3 as "3".
    rs = conn->OpenRecordset(selectRows(grid.EditId()) + QStringLiteral(" AND Sloupec = ") +
                                 gridLib().CSql(vb::Variant(QString::number(position))),
                             db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Client);
  } catch (const std::exception& e) {
    // No table, no connection: the column keeps its defaults.
    qCDebug(lcGrid) << "column settings not read:" << vb::describe(e);
    return;
  }
  // A closed recordset or one with no row leaves the column unchanged; otherwise only the first
  // row found is applied.
  if (!rs || rs->State() != db::adStateOpen || rs->isEOF()) return;
  applyRow(*rs, c);
  rs->Close();
}

// Reads every row for the grid's EditID once into a static recordset, so applying each column
// afterwards needs no further query.
std::shared_ptr<StoredColumnSettings> readStoredColumnSettings(FlgEdit& grid) {
  auto stored = std::make_shared<StoredColumnSettings>();
  stored->editId = grid.EditId();
  try {
    stored->rows = settingsConnection(grid)->OpenRecordset(selectRows(grid.EditId()), db::CursorType::Static,
                                                           db::LockType::ReadOnly, db::CursorLocation::Client);
  } catch (const std::exception& e) {
    // No table, no connection: the columns keep their defaults.
    qCDebug(lcGrid) << "column settings not read:" << vb::describe(e);
    stored->rows.reset();
  }
  // rows is null when the query failed or did not open; the apply overload below then does
  // nothing.
  if (stored->rows && stored->rows->State() != db::adStateOpen) stored->rows.reset();
  return stored;
}

void applyStoredColumnSettings(const StoredColumnSettings& stored, FlgEColumn& c, int position) {
  db::Recordset* rs = stored.rows.get();
  if (!rs || rs->RecordCount() == 0) return;
  // The first stored row of the position, as the query of one column finds it.
  const QString sloupec = QString::number(position);
  // Each call starts again from the first row, so the shared recordset's position moves with every
  // column applied; m columns over r rows walk up to m·r rows.
  rs->MoveFirst();
  for (; !rs->isEOF(); rs->MoveNext()) {
    if (text(rs->field(QStringLiteral("Sloupec")).Value()) != sloupec) continue;
    applyRow(*rs, c);
    return;
  }
}

// ---------------------------------------------------------------------------------------
frmFlgCtl::frmFlgCtl(FlgEdit* grid, QWidget* parent) : QDialog(parent), m_grid(grid) {
  setObjectName(QStringLiteral("frmFlgCtl"));
  setWindowTitle(QStringLiteral("FlgEdit - nastavení řídících údajů."));
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  auto* form = new QGridLayout();
  outer->addLayout(form);
  int row = 0;
  // Each box gets an object name that box() later finds it by, and takes the next form row with
  // its label on the left.
  auto add = [&](const QString& name, const QString& label) {
    auto* l = new QLabel(label, this);
    auto* b = new FTextBox(this);
    b->setObjectName(name);
    b->setGroup(7);
    b->setMinimumWidth(260);
    form->addWidget(l, row, 0);
    form->addWidget(b, row, 1);
    ++row;
    return b;
  };
  auto grey = [](FTextBox* b) {
    b->setDisplayMode(dmVisible);
    b->setBackColor(0xE0E0E0);
  };
  FTextBox* editId = add(QStringLiteral("ftbEditId"), QStringLiteral("Identifikace"));
  grey(editId);
  // List boxes show a name and keep its number (name in list column 0, number in 1).
  FTextBox* sloupec = add(QStringLiteral("ftbSloupec"), QStringLiteral("Sloupec"));
  FTextBox* polozka = add(QStringLiteral("ftbPolozka"), QStringLiteral("Položka"));
  grey(polozka);
  add(QStringLiteral("ftbDTyp"), QStringLiteral("Typ dat"));
  FTextBox* visible = add(QStringLiteral("ftbVisible"), QStringLiteral("Viditelné"));
  visible->setInputType(itBool);
  visible->setFormatStr(QStringLiteral("Ano;Ne;b"));
  grey(visible);
  FTextBox* editable = add(QStringLiteral("ftbEditable"), QStringLiteral("Editovatelné"));
  editable->setInputType(itBool);
  editable->setFormatStr(QStringLiteral("Ano;Ne;b"));
  grey(editable);
  add(QStringLiteral("ftbZahlavi"), QStringLiteral("Záhlaví"))->setMaxLength(50);
  add(QStringLiteral("ftbFormat"), QStringLiteral("Formát"))->setMaxLength(50);
  add(QStringLiteral("ftbPreDef"), QStringLiteral("Default hodnota"))->setMaxLength(50);
  add(QStringLiteral("ftbFTyp"), QStringLiteral("Typ editoru"))->setSetList(true);
  add(QStringLiteral("ftbAlign"), QStringLiteral("Zarovnávání"));
  FTextBox* ee = add(QStringLiteral("ftbEmptyEnable"), QStringLiteral("Povoleno prázdné"));
  ee->setInputType(itBool);
  ee->setFormatStr(QStringLiteral("Ano;Ne;b"));
  FTextBox* ei = add(QStringLiteral("ftbEmptyInput"), QStringLiteral("Povolen prázdný vstup"));
  ei->setInputType(itBool);
  ei->setFormatStr(QStringLiteral("Ano;Ne;b"));
  FTextBox* de = add(QStringLiteral("ftbDispEmpty"), QStringLiteral("Zobrazovat prázdné hodnoty"));
  de->setInputType(itBool);
  de->setFormatStr(QStringLiteral("Ano;Ne;b"));

  auto* buttons = new QHBoxLayout();
  auto* cmdUpdate = new QPushButton(QStringLiteral("&Uložit"), this);
  cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
  auto* cmdStorno = new QPushButton(QStringLiteral("&Storno"), this);
  cmdStorno->setObjectName(QStringLiteral("cmdStorno"));
  auto* cmdDel = new QPushButton(QStringLiteral("Vše &zrušit"), this);
  cmdDel->setObjectName(QStringLiteral("cmdDel"));
  buttons->addStretch();
  buttons->addWidget(cmdUpdate);
  buttons->addWidget(cmdStorno);
  buttons->addWidget(cmdDel);
  outer->addLayout(buttons);
  connect(cmdUpdate, &QPushButton::clicked, this, &frmFlgCtl::cmdUpdate_Click);
  connect(cmdStorno, &QPushButton::clicked, this, &frmFlgCtl::cmdStorno_Click);
  connect(cmdDel, &QPushButton::clicked, this, &frmFlgCtl::cmdDel_Click);
  // Changes made while m_showing is set come from load, chooseColumn or showColumn and are
  // ignored; a change by the user stores the shown column and shows the chosen one.
  connect(sloupec, &FTextBox::ListChanged, this, [this] {
    if (m_showing) return;
    chooseColumn(static_cast<int>(vb::Val(box(QStringLiteral("ftbSloupec"))->Value())));
  });
  connect(ee, &FTextBox::ListChanged, this, &frmFlgCtl::emptyEnableChanged);
  // When focus leaves the format box or anything inside it, once a column has been shown, the
  // format is checked against the column's type.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
    FTextBox* f = box(QStringLiteral("ftbFormat"));
    if (old && f && (old == f || f->isAncestorOf(old)) && m_loaded) checkFormat();
  });
  // Runs after all boxes and connections exist, since it fills the boxes by name.
  load();
}

frmFlgCtl::~frmFlgCtl() = default;

FTextBox* frmFlgCtl::box(const QString& name) const { return findChild<FTextBox*>(name); }

void frmFlgCtl::load() {
  // m_loaded stays false until showColumn finishes, so nothing is stored before a column has been
  // shown.
  m_loaded = false;
  try {
    // Batch-optimistic locking keeps edits and deletions in the recordset until UpdateBatch sends
    // them.
    m_rs = db::DbGateway::MainConnection()->OpenRecordset(selectRows(m_grid->EditId()), db::CursorType::Static,
                                                          db::LockType::BatchOptimistic, db::CursorLocation::Client);
    // Rows of columns the grid no longer has are deleted (sent only on save).
    if (!(m_rs->isBOF() && m_rs->isEOF())) {
      m_rs->MoveFirst();
      // Bookmarks are collected during the walk and deleted afterwards, so deleting does not
      // disturb it. With 5 grid columns, positions 0 to 4 stay and a row for position 5 is
      // deleted.
      std::vector<double> stale;
      while (!m_rs->isEOF()) {
        if (vb::Val(text(m_rs->field(QStringLiteral("Sloupec")).Value())) > m_grid->Cols() - 1)
          stale.push_back(m_rs->Bookmark());
        m_rs->MoveNext();
      }
      for (double b : stale) {
        m_rs->setBookmark(b);
        m_rs->Delete(db::adAffectCurrent);
      }
    }
  } catch (const std::exception& e) {
    qCWarning(lcGrid) << "column settings cannot be read:" << vb::describe(e);
    // Without a recordset the dialog still opens; storing a changed column then fails with a
    // message.
    m_rs.reset();
  }
  FTextBox* dtyp = box(QStringLiteral("ftbDTyp"));
  dtyp->setSetList(true);
  // Each entry is a name and a number separated by a tab; the box shows column 0 and keeps column
  // 1.
  for (const char* row : {"etAlfanum\t65", "etNum\t78", "etDate\t68", "etBool\t66"})
    dtyp->AddItem(QString::fromUtf8(row));
  dtyp->setTextCol(0);
  dtyp->setValueCol(1);
  dtyp->InitList();
  dtyp->setDisplayMode(dmVisible);
  dtyp->setBackColor(0xE0E0E0);
  box(QStringLiteral("ftbEditId"))->setValue(m_grid->EditId());
  FTextBox* sloupec = box(QStringLiteral("ftbSloupec"));
  sloupec->setSetList(true);
  // The list shows the header text of grid column i+1 and keeps the position i.
  for (int i = 0; i < m_grid->Cols(); ++i)
    sloupec->AddItem(m_grid->GetGrid()->textMatrix(0, i + 1) + u'\t' + QString::number(i));
  sloupec->setTextCol(0);
  sloupec->setValueCol(1);
  sloupec->InitList();
  m_position = std::max(m_grid->Col(), 0);
  // m_showing is set around setValue so the ListChanged handler does not call chooseColumn for it.
  m_showing = true;
  sloupec->setValue(QString::number(m_position));
  m_showing = false;
  showColumn();
}

void frmFlgCtl::chooseColumn(int position) {
  // Positions outside the grid's columns are ignored.
  if (position < 0 || position >= m_grid->Cols()) return;
  // The shown column's edits reach the recordset before the new column replaces them in the boxes.
  if (m_loaded) storeColumn();
  m_position = position;
  m_showing = true;
  box(QStringLiteral("ftbSloupec"))->setValue(QString::number(position));
  m_showing = false;
  showColumn();
}

void frmFlgCtl::showColumn() {
  // m_showing stays set while the boxes are filled, so the list and EmptyEnable handlers do
  // nothing.
  m_showing = true;
  FlgEColumn* c = m_grid->FlgColumns().Item(m_position);
  QString item;
  // A virtual column gets a fixed label, a bound one its base table and field name joined by a dot
  // (cut to 100 characters), and any other column an empty text.
  if (c->Virtual()) {
    item = QStringLiteral("<Virtuální sloupec>");
  } else if (c->DataField()) {
    const vb::Variant table = c->DataField()->Properties(QStringLiteral("BASETABLENAME"));
    item = (table.isEmpty() || table.isNull() ? QString() : table.toString()) + u'.' + c->DataField()->Name();
    item = item.left(100);
  }
  box(QStringLiteral("ftbPolozka"))->setValue(item);
  box(QStringLiteral("ftbDTyp"))->setValue(QString::number(c->Dtyp()));
  box(QStringLiteral("ftbVisible"))->setVarValue(c->Visible());
  box(QStringLiteral("ftbEditable"))->setVarValue(c->Editable());
  FTextBox* align = box(QStringLiteral("ftbAlign"));
  align->setDisplayMode(dmChangeable);
  align->Clear();
  align->setSetList(false);
  align->setSetList(true);
  for (const char* row : {"Default\t0", "Left\t1", "Right\t7", "Center\t4"}) align->AddItem(QString::fromUtf8(row));
  align->setValueCol(1);
  align->setTextCol(0);
  align->InitList();
  align->setValue(QString::number(c->Alignment()));
  FTextBox* ftyp = box(QStringLiteral("ftbFTyp"));
  ftyp->Clear();
  ftyp->setSetList(false);
  ftyp->setSetList(true);
  QList<std::pair<const char*, int>> types;
  // The editor types offered narrow with the data type: an alphanumeric column gets all five, a
  // date column only etDate, etBool and etPicture, and any other data type an empty list.
  switch (c->Dtyp()) {
    case dtAlfanum:
      types = {{"etAlfanum", 65}, {"etNum", 78}, {"etDate", 68}, {"etBool", 66}, {"etPicture", 1}};
      break;
    case dtNum:
      types = {{"etNum", 78}, {"etDate", 68}, {"etBool", 66}, {"etPicture", 1}};
      break;
    case dtDate:
      types = {{"etDate", 68}, {"etBool", 66}, {"etPicture", 1}};
      break;
    case dtBool:
      types = {{"etBool", 66}, {"etPicture", 1}};
      break;
    default:
      break;
  }
  for (const auto& [name, n] : types) ftyp->AddItem(QString::fromUtf8(name) + u'\t' + QString::number(n));
  ftyp->setTextCol(0);
  ftyp->setValueCol(1);
  ftyp->InitList();
  ftyp->setValue(QString::number(c->Ftyp()));
  box(QStringLiteral("ftbZahlavi"))->setValue(c->Title());
  box(QStringLiteral("ftbFormat"))->setValue(c->FormatStr());
  FTextBox* predef = box(QStringLiteral("ftbPreDef"));
  predef->Clear();
  predef->setSetList(false);
  // A picture column takes its default as its data type; enum and variant types are entered as
  // alphanumeric text.
  const int type = c->Ftyp() == etPicture ? c->Dtyp() : c->Ftyp();
  predef->setInputType(type == etEnum || type == dtVariant ? itAlfaNum : type);
  // A logical type makes the default box a list of the column's yes and no texts.
  if (type == itBool) {
    predef->setSetList(true);
    predef->setFormatStr(c->yesText() + u';' + c->noText() + QStringLiteral(";a"));
    predef->InitList();
  }
  box(QStringLiteral("ftbFormat"))->setValue(c->FormatStr());
  // A logical default shows as the yes text only when it is boolean true; an empty non-logical
  // default is not set into the box.
  const vb::Variant p = c->Predef();
  if (type == itBool)
    predef->setValue(p.isBoolean() && p.toBool() ? c->yesText() : c->noText());
  else if (!p.isEmpty())
    predef->setVarValue(p);
  box(QStringLiteral("ftbEmptyEnable"))->setVarValue(c->EmptyEnable());
  box(QStringLiteral("ftbEmptyInput"))->setVarValue(c->EmptyInput());
  box(QStringLiteral("ftbDispEmpty"))->setVarValue(c->DispEmpty());
  // EmptyInput can be changed only while EmptyEnable is on.
  box(QStringLiteral("ftbEmptyInput"))->setDisplayMode(c->EmptyEnable() ? dmChangeable : dmLandable);
  for (FTextBox* b : findChildren<FTextBox*>()) b->syncField();
  m_showing = false;
  m_loaded = true;
}

// Turning EmptyEnable off forces EmptyInput to false and makes it unchangeable; turning it on
// restores the column's own EmptyInput.
void frmFlgCtl::emptyEnableChanged() {
  if (m_showing || !m_loaded) return;
  FTextBox* ei = box(QStringLiteral("ftbEmptyInput"));
  if (!yes(box(QStringLiteral("ftbEmptyEnable"))->varValue())) {
    ei->setVarValue(false);
    ei->setDisplayMode(dmLandable);
  } else {
    ei->setVarValue(m_grid->FlgColumns().Item(m_position)->EmptyInput());
    ei->setDisplayMode(dmChangeable);
  }
}

// Checks the format against the column's editor type and rebuilds the default-value box for that
// type, keeping the box's previous text in kept.
void frmFlgCtl::checkFormat() {
  FTextBox* fmt = box(QStringLiteral("ftbFormat"));
  FTextBox* predef = box(QStringLiteral("ftbPreDef"));
  FlgEColumn* c = m_grid->FlgColumns().Item(m_position);
  const QString kept = predef->Value();
  QString f = fmt->Value();
  const QStringList parts = f.split(u';');
  auto part = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
  // A yes/no form has at least three parts split by ';', the third being "B" in either case and
  // the first two not empty: "Ano;Ne;B" qualifies, "Ano;;B" and "Ano;Ne" do not.
  const bool yesNoForm =
      parts.size() >= 3 && vb::UCase(part(2)) == QStringLiteral("B") && !part(0).isEmpty() && !part(1).isEmpty();
  // The Tag property records whether the format has the yes/no form.
  fmt->setProperty("Tag", yesNoForm ? QStringLiteral("B") : QString());
  const int t = c->Ftyp();
  // A logical column takes only a yes/no form, and a yes/no form fits only a logical column;
  // either mismatch clears the format after a message.
  if (t == etBool && !f.isEmpty() && !yesNoForm) {
    ui::MsgBox(QStringLiteral("U logické položky má smysl jen formát tvaru 'Ano;Ne;B' - nastavený formát bude zrušen."),
               48);
    fmt->setValue(QString());
    f.clear();
  } else if (yesNoForm && t != etBool) {
    ui::MsgBox(QStringLiteral("Formát tvaru 'Ano;Ne;B' má smysl jen u logické položky - nastavený formát bude zrušen."),
               48);
    fmt->setValue(QString());
    f.clear();
  }
  if (t == etBool) {
    predef->Clear();
    predef->setInputType(itBool);
    // List texts come from a yes/no format when there is one, else from the column's yes and no
    // texts.
    predef->setFormatStr(yesNoForm ? part(0) + u';' + part(1) + QStringLiteral(";B")
                                   : c->yesText() + u';' + c->noText() + QStringLiteral(";b"));
    predef->setValue(kept);
    predef->setSetList(true);
    predef->InitList();
  } else if (t == etDate) {
    if (!f.isEmpty()) {
      const vb::Variant today = vb::Date();
      // A date format is kept only if today's date, formatted with it and read back with it, is a
      // date on the same day; floor drops the time of day from both.
      const vb::Variant back = gridLib().UnformatDate(vb::Format(today, f), f);
      if (!back.isDate() || std::floor(back.toDate()) != std::floor(today.toDate())) {
        ui::MsgBox(QStringLiteral("Formát není platný pro datumovou položku -  bude zrušen."), 48);
        fmt->setValue(QString());
        f.clear();
      }
    }
    predef->setSetList(false);
    predef->Clear();
    predef->setInputType(itDate);
    predef->setFormatStr(f);
    predef->setValue(kept);
  } else {
    predef->setSetList(false);
    predef->Clear();
    // Enum and picture columns take their default as alphanumeric text; other types use the editor
    // type as the input type.
    predef->setInputType(t == etEnum || t == etPicture ? itAlfaNum : t);
    predef->setValue(kept);
  }
  fmt->syncField();
  predef->syncField();
}

// Copies the boxes into the column and, if anything changed, into the column's row in m_rs;
// returns false only when writing that row failed.
bool frmFlgCtl::storeColumn() {
  FlgEColumn* c = m_grid->FlgColumns().Item(m_position);
  bool changed = false;
  const int ftyp = static_cast<int>(vb::Val(box(QStringLiteral("ftbFTyp"))->Value()));
  const QString title = box(QStringLiteral("ftbZahlavi"))->Value();
  const QString format = box(QStringLiteral("ftbFormat"))->Value();
  const QString predef = box(QStringLiteral("ftbPreDef"))->FormValue();
  const bool emptyEnable = yes(box(QStringLiteral("ftbEmptyEnable"))->varValue());
  // EmptyInput can be stored true only together with EmptyEnable.
  const bool emptyInput = emptyEnable && yes(box(QStringLiteral("ftbEmptyInput"))->varValue());
  const bool dispEmpty = yes(box(QStringLiteral("ftbDispEmpty"))->varValue());
  const int align = static_cast<int>(vb::Val(box(QStringLiteral("ftbAlign"))->Value()));
  // The setters run in turn; a refused value skips the rest, while those already applied stay and
  // count as changed.
  try {
    // An editor type of 0, as an empty list value reads, keeps the column's type.
    if (ftyp != 0 && ftyp != c->Ftyp()) {
      c->setFtyp(ftyp);
      changed = true;
    }
    if (title != c->Title()) {
      c->setTitle(title);
      changed = true;
    }
    if (format != c->FormatStr()) {
      c->setFormatStr(format);
      changed = true;
    }
    if (predef != c->PredefStr()) {
      c->setPredefStr(predef);
      changed = true;
    }
    if (emptyEnable != c->EmptyEnable()) {
      c->setEmptyEnable(emptyEnable);
      changed = true;
    }
    if (emptyInput != c->EmptyInput()) {
      c->setEmptyInput(emptyInput);
      changed = true;
    }
    if (dispEmpty != c->DispEmpty()) {
      c->setDispEmpty(dispEmpty);
      changed = true;
    }
    if (align != c->Alignment()) {
      c->setAlignment(align);
      changed = true;
    }
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcGrid) << "column setting refused:" << vb::describe(e);
  }
  // No setting changed: the recordset is not touched.
  if (!changed) return true;
  try {
    if (!m_rs)
      vb::raise(db::errDbNoTable, QStringLiteral("frmFlgCtl"), QStringLiteral("Tabulka S_FlgEdit není k dispozici."));
    bool found = false;
    if (!(m_rs->isBOF() && m_rs->isEOF())) {
      m_rs->MoveFirst();
      while (!m_rs->isEOF()) {
        // The first row whose Sloupec reads as this position is updated; without one a new row is
        // added.
        if (vb::Val(text(m_rs->field(QStringLiteral("Sloupec")).Value())) == m_position) {
          found = true;
          break;
        }
        m_rs->MoveNext();
      }
    }
    if (!found) m_rs->AddNew();
    m_rs->field(QStringLiteral("EditID")).setValue(box(QStringLiteral("ftbEditId"))->Value());
    m_rs->field(QStringLiteral("Sloupec")).setValue(QString::number(m_position));
    m_rs->field(QStringLiteral("Polozka")).setValue(box(QStringLiteral("ftbPolozka"))->Value());
    m_rs->field(QStringLiteral("Ftyp")).setValue(vb::Variant(static_cast<int16_t>(ftyp ? ftyp : c->Ftyp())));
    m_rs->field(QStringLiteral("zahlavi")).setValue(title);
    m_rs->field(QStringLiteral("Format")).setValue(format);
    m_rs->field(QStringLiteral("Predef")).setValue(box(QStringLiteral("ftbPreDef"))->Value());
    m_rs->field(QStringLiteral("EmptyEnable")).setValue(emptyEnable);
    m_rs->field(QStringLiteral("EmptyInput")).setValue(emptyInput);
    m_rs->field(QStringLiteral("DispEmpty")).setValue(dispEmpty);
    m_rs->field(QStringLiteral("Alignment")).setValue(vb::Variant(static_cast<int16_t>(align)));
    // Update writes into the batch held by m_rs; the database gets it only on UpdateBatch.
    m_rs->Update();
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcGrid) << "column settings not stored:" << vb::describe(e);
    gridLib().Alarm(400, 150);
    ui::MsgBox(QStringLiteral("Řídící data se nepodařilo uložit\t%1 %2").arg(e.number()).arg(e.description()), 0);
    return false;
  }
  return true;
}

void frmFlgCtl::cmdUpdate_Click() {
  // The shown column is stored first; if that fails the dialog stays open.
  if (m_loaded && !storeColumn()) return;
  try {
    // Sends every held change at once, including rows load deleted for columns the grid no longer
    // has.
    if (m_rs) m_rs->UpdateBatch(db::adAffectAll);
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcGrid) << "column settings not sent:" << vb::describe(e);
    gridLib().Alarm(400, 150);
    ui::MsgBox(QStringLiteral("Řídící data se nepodařilo uložit\t%1 %2").arg(e.number()).arg(e.description()), 0);
    return;
  }
  accept();
}

void frmFlgCtl::cmdStorno_Click() { reject(); }

// Marks every stored row of this EditID deleted and sends that at once; the boxes are then
// refilled from the column, whose own settings stay. With no recordset or no rows the dialog just
// closes.
void frmFlgCtl::cmdDel_Click() {
  try {
    if (m_rs && !(m_rs->isBOF() && m_rs->isEOF())) {
      m_rs->MoveFirst();
      while (!m_rs->isEOF()) {
        m_rs->Delete(db::adAffectCurrent);
        m_rs->MoveNext();
      }
      m_rs->UpdateBatch(db::adAffectAll);
      showColumn();
    }
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcGrid) << "column settings not deleted:" << vb::describe(e);
    gridLib().Alarm(400, 150);
    ui::MsgBox(QStringLiteral("Řídící data se nepodařilo uložit\t%1 %2").arg(e.number()).arg(e.description()), 0);
    return;
  }
  accept();
}

// ---- the gesture on the grid -------------------------------------------------------------
void FlgEdit::openSettings() {
  // A call made while not editing restarts an 800 ms timer; a call made while editing opens the
  // dialog only while that timer runs. A grid without EditID gets a message instead.
  if (!Editing()) {
    if (vb::Trim(m_editId).isEmpty()) {
      EditMsgBox(QStringLiteral("Nedefinována property EditID !"), 16);
      return;
    }
    m_tmrClick.stop();
    m_tmrClick.start(800);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return;
  }
  if (!m_tmrClick.isActive()) return;
  m_tmrClick.stop();
  // The gate may forbid the dialog at this point.
  if (!settingsAllowed()) return;
  HideEditor();
  {
    FlgReadyGuard ready(this);
    // The column under the mouse becomes current, so the dialog opens on it; a mouse column below
    // 1 leaves the current one.
    if (m_flg->mouseCol() >= 1) m_flg->setCol(m_flg->mouseCol());
  }
  {
    // The dialog is destroyed at the end of this block, before the grid is refreshed.
    frmFlgCtl dlg(this, window());
    dlg.exec();
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ui::Hourglass hourglass;
  // Refreshed under an hourglass; focus goes back to the grid only if it is visible and the
  // control had the focus.
  Refresh(false);
  if (m_flg->isVisible() && m_hasFocus) m_flg->setFocus();
}

}  // namespace tamb
