/*
 * Shows and edits one maintenance record of the records window in a modal dialog. Fill copies the
 * records grid's current row into seven text boxes, the note and a spare parts grid, and builds
 * the order and type lists so that they offer no order item that another record of the window
 * already carries. cmdUlozit_Click checks the type and the date, then turns the type name into its
 * code and the order number into its Id. TakeBack writes the values into the current record and
 * leaves changed spare parts in the owner's pending cache. EditRecordDetail calls Fill, exec and
 * TakeBack in that order on a dialog that lives only for that call, and reject and closeEvent only
 * hide it, so its values can still be read after exec.
 */
#include "app/servicing/maintenance/frmServisyDetail.h"

#include "app/codelists/frmCodeList.h"
#include "app/core/Globals.h"
#include "app/core/LayoutRows.h"
#include "app/core/NumberSeries.h"
#include "app/core/Pristupy.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/servicing/maintenance/MaintenanceLog.h"
#include "app/servicing/maintenance/MaintenanceUtil.h"
#include "app/servicing/maintenance/frmServisy.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace izorv::servicing {

using namespace util;

namespace {

// Set by the constructor; the QPointer turns null when that dialog is destroyed, so loaded() gives
// nullptr once EditRecordDetail's dialog is gone.
QPointer<frmServisyDetail> g_loaded;

// One text box of the dialog: its object name (the key of box()), label, input type, maximum
// length (0 for the date and the number), display format and tool tip (empty for none).
struct BoxSpec {
  const char* name;
  const char* label;
  int type;
  int maxLength;
  const char* format;
  const char* tip;
};

// Boxes are created in this order; their places come from the place calls in buildControls, which
// look each label up here by name.
const BoxSpec kBoxes[] = {
    {"ftbObjednavka", "Interní objednávka", tamb::itAlfaNum, 20, "", "Číslo interní objednávky"},
    {"ftbProtokol", "Číslo originál objednávky", tamb::itAlfaNum, 20, "", "Číslo  objednávky objednatele"},
    {"ftbTypUdrzby", "Typ údržby", tamb::itAlfaNum, 20, "", "Typ provedené údržby"},
    {"ftbDatum", "Datum údržby", tamb::itDate, 0, "dd/mm/yyyy", ""},
    {"ftbProvedl", "Provedl", tamb::itAlfaNum, 50, "", ""},
    {"ftbFaktura", "Faktura", tamb::itAlfaNum, 50, "", "Číslo vystavené faktury"},
    {"ftbCastka", "Cena", tamb::itNum, 0, "# ### ### ##0.00", "Fakturovaná částka"},
};

}  // namespace

frmServisyDetail* frmServisyDetail::loaded() { return g_loaded.data(); }

frmServisyDetail::frmServisyDetail(frmServisy& owner) : QDialog(&owner), m_owner(owner) {
  setObjectName(QStringLiteral("frmServisyDetail"));
  setModal(true);
  buildControls();
  // Starts as cancelled; only a passing cmdUlozit_Click clears it, so a dialog left any other way
  // counts as cancelled.
  lCanceled = true;
  setWindowTitle(QStringLiteral("Záznam o údržbě zařízení: ") + owner.DeviceName());
  g_loaded = this;
}

// Keeps the spare parts grid's column widths for the next opening, where Fill restores them with
// loadWidths.
frmServisyDetail::~frmServisyDetail() { saveWidths(*m_flgNahrDily); }

void frmServisyDetail::buildControls() {
  QFont bold = font();
  bold.setBold(true);
  // Group 1 and VisibleByLbl are the same for every box; the name checks below add the list
  // behaviour of the order and type boxes and forbid an empty date.
  for (const BoxSpec& s : kBoxes) {
    auto* b = new tamb::FTextBox(this);
    b->setObjectName(QString::fromLatin1(s.name));
    tamb::FTextBoxProperties p;
    p.InputType = s.type;
    p.MaxLength = s.maxLength;
    p.FormatStr = QString::fromUtf8(s.format);
    p.Group = 1;
    p.VisibleByLbl = true;
    if (s.type == tamb::itNum) p.Alignment = tamb::vbRightJustify;
    if (QLatin1String(s.name) == QLatin1String("ftbObjednavka")) {
      p.SetList = true;
      p.ListCheckValue = false;  // a number that is not in the list is accepted
      // Column 3 of the order list is the order Id as text (the fourth column of buildOrderList's
      // query); it stays hidden and is read back with GetSelectedElem(3).
      p.HideCol = QStringLiteral("3");
    }
    if (QLatin1String(s.name) == QLatin1String("ftbTypUdrzby")) p.SetList = true;
    if (QLatin1String(s.name) == QLatin1String("ftbDatum")) p.EnableEmpty = false;
    b->configure(p);
    b->setFont(bold);
    if (*s.tip) b->setToolTip(QString::fromUtf8(s.tip));
    m_boxes.insert(b->objectName(), b);
  }
  m_txtPoznamka = new QPlainTextEdit(this);
  m_txtPoznamka->setObjectName(QStringLiteral("txtPoznamka"));
  m_txtPoznamka->setToolTip(QStringLiteral("Poznámka k provedenému servisu"));
  m_txtPoznamka->setFont(bold);
  m_txtPoznamka->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_txtPoznamka->setTabChangesFocus(true);
  // Caps the note at 255 characters; the setPlainText inside signals again, but then the length is
  // 255 and the branch is skipped. Every change sets m_noteChanged, Fill's own setPlainText too,
  // which is why Fill clears it afterwards.
  connect(m_txtPoznamka, &QPlainTextEdit::textChanged, this, [this] {
    if (m_txtPoznamka->toPlainText().size() > 255) {
      QString t = m_txtPoznamka->toPlainText().left(255);
      m_txtPoznamka->setPlainText(t);
      m_txtPoznamka->moveCursor(QTextCursor::End);
    }
    m_noteChanged = true;
  });
  m_flgNahrDily = new tamb::FlgEdit(this);
  m_flgNahrDily->setObjectName(QStringLiteral("flgNahrDily"));
  m_flgNahrDily->setEditId(QStringLiteral("flgNahrDily"));
  m_flgNahrDily->setTitleBar(false);
  m_flgNahrDily->setWarnDel(false);
  // A new spare part takes the next number of the IdNahrDily series and is tied to the device and
  // to the record now current in the records grid; without a number the handler leaves the new
  // row's fields as they are.
  connect(m_flgNahrDily, &tamb::FlgEdit::RowAdd, this, [this] {
    const std::optional<long> id = NewRowNumber(*m_flgNahrDily, QStringLiteral("IdNahrDily"), windowTitle());
    if (!id) return;
    const auto& rec = m_owner.flg()->Recordset();
    auto& rs = *m_flgNahrDily->Recordset();
    rs.field(QStringLiteral("Id")).setValue(idValue(*id));
    rs.field(QStringLiteral("Id_z")).setValue(rec->field(QStringLiteral("Id_z")).Value());
    rs.field(QStringLiteral("Id_Servisu")).setValue(rec->field(QStringLiteral("Id")).Value());
  });
  // Choosing from the order list rebuilds the type list for that order through orderChosen.
  connect(box(QStringLiteral("ftbObjednavka")), &tamb::FTextBox::ListChanged, this, [this] { orderChosen(); });

  m_cmdPridatP = new QPushButton(QStringLiteral("&Přiřadit protokol"), this);
  m_cmdViewP = new QPushButton(QStringLiteral("Zobrazit protokol"), this);
  m_cmdUlozit = new QPushButton(QStringLiteral("&Ok"), this);
  m_cmdStorno = new QPushButton(QStringLiteral("&Storno"), this);
  m_cmdPridatP->setObjectName(QStringLiteral("cmdPridatP"));
  m_cmdViewP->setObjectName(QStringLiteral("cmdViewP"));
  m_cmdUlozit->setObjectName(QStringLiteral("cmdUlozit"));
  m_cmdStorno->setObjectName(QStringLiteral("cmdStorno"));
  m_cmdStorno->setProperty("CausesValidation", false);
  for (QPushButton* b : {m_cmdPridatP, m_cmdViewP, m_cmdUlozit, m_cmdStorno}) b->setAutoDefault(false);
  // Marking the order box changed makes TakeBack's change test true, so after OK the values are
  // written back even when no box was edited.
  connect(m_cmdPridatP, &QPushButton::clicked, this, [this] {
    m_owner.mnuPriradS_Click();
    box(QStringLiteral("ftbObjednavka"))->setFormChanged(true);
  });
  connect(m_cmdViewP, &QPushButton::clicked, this, [this] { m_owner.mnuZobraz_Click(); });
  // OK hides the dialog only when the checks pass, which ends exec in EditRecordDetail with
  // lCanceled false.
  connect(m_cmdUlozit, &QPushButton::clicked, this, [this] {
    if (cmdUlozit_Click()) hide();
  });
  connect(m_cmdStorno, &QPushButton::clicked, this, [this] { reject(); });

  auto* grid = new QGridLayout;
  // Finds a box's label by name in kBoxes; a name that is not there gives an empty label.
  auto label = [this](const char* name) {
    for (const BoxSpec& s : kBoxes)
      if (QLatin1String(s.name) == QLatin1String(name)) return new QLabel(QString::fromUtf8(s.label), this);
    return new QLabel(this);
  };
  // Puts the label in column col and the box in col+1 across span columns; e.g. ftbProtokol at (0,
  // 2, 3) has its label in column 2 and its box over columns 3 to 5.
  auto place = [&](const char* name, int row, int col, int span = 1) {
    grid->addWidget(label(name), row, col);
    grid->addWidget(box(QString::fromLatin1(name)), row, col + 1, 1, span);
  };
  place("ftbObjednavka", 0, 0);
  place("ftbProtokol", 0, 2, 3);
  place("ftbTypUdrzby", 1, 0);
  place("ftbDatum", 1, 2);
  place("ftbProvedl", 1, 4);
  place("ftbFaktura", 2, 0);
  place("ftbCastka", 2, 2);
  // Only the box columns 1, 3 and 5 grow with the dialog's width.
  for (int c : {1, 3, 5}) grid->setColumnStretch(c, 1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addWidget(new QLabel(QStringLiteral("Poznámka"), this));
  v->addWidget(m_txtPoznamka, 1);
  v->addWidget(new QLabel(QStringLiteral("Použité náhradní díly"), this));
  v->addWidget(m_flgNahrDily, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_cmdPridatP);
  buttons->addWidget(m_cmdViewP);
  buttons->addStretch(1);
  buttons->addWidget(m_cmdUlozit);
  buttons->addWidget(m_cmdStorno);
  v->addLayout(buttons);
  resize(760, 560);
}

// Everything is read from the records grid's recordset at its current row, so that row must be
// current, and already updated, before the call.
void frmServisyDetail::Fill() {
  const auto& rec = m_owner.flg()->Recordset();
  nId_Obj = NumberValue(rec->field(QStringLiteral("Id_obj")).Value());
  m_orderFrozen = false;
  // An order in state 'V' freezes the record's order and type: both boxes become view-only and no
  // order list is built, so cmdUlozit_Click keeps nId_Obj as read here.
  if (nId_Obj != 0) {
    const auto done = conn().OpenRecordset(QStringLiteral("SELECT Stav FROM Objednavky WHERE Stav = 'V' and Id = ?"),
                                           {idValue(nId_Obj)}, db::CursorType::ForwardOnly, db::LockType::ReadOnly,
                                           db::CursorLocation::Server, 1);
    m_orderFrozen = !done->isEOF();
  }
  for (const char* name : {"ftbObjednavka", "ftbTypUdrzby"})
    box(QString::fromLatin1(name))->setDisplayMode(m_orderFrozen ? tamb::dmVisible : tamb::dmChangeable);
  if (!m_orderFrozen) buildOrderList();
  // Built even when frozen, so the type box still holds the types of the record's order.
  buildTypeList(nId_Obj);

  auto set = [&](const char* boxName, const char* field) {
    box(QString::fromLatin1(boxName))->setVarValue(rec->field(QString::fromLatin1(field)).Value());
  };
  set("ftbObjednavka", "Cislo_obj");
  set("ftbProtokol", "Protokol");
  cTypUdrzby = textOf(rec->field(QStringLiteral("Typ")).Value());
  // The row stores the type code while the box shows its name; cmdUlozit_Click maps the chosen
  // name back to a code.
  box(QStringLiteral("ftbTypUdrzby"))
      ->setVarValue(vb::Variant(cTypUdrzby.isEmpty() ? QString() : m_owner.TypeName(cTypUdrzby)));
  set("ftbDatum", "Datum");
  set("ftbFaktura", "Doklad");
  set("ftbCastka", "Cena");
  set("ftbProvedl", "Provedl");
  // A note of blanks only (the blank a new row starts with) is no note: the box starts empty,
  // so that what the user types is the whole note.
  const QString note = textOf(rec->field(QStringLiteral("Poznamka")).Value());
  m_txtPoznamka->setPlainText(note.trimmed().isEmpty() ? QString() : note);
  // Viewing a protocol needs a file name in Soubor.
  m_cmdViewP->setEnabled(!textOf(rec->field(QStringLiteral("Soubor")).Value()).trimmed().isEmpty());
  // Setting the values above marks the order box and the note as changed; both flags are reset, so
  // a dialog that is only opened and confirmed counts as unchanged.
  box(QStringLiteral("ftbObjednavka"))->setFormChanged(false);
  m_noteChanged = false;

  // Spare parts changed in an earlier opening come from the window's cache, keyed by the record's
  // Id as text, and m_partsCached stops TakeBack from caching that recordset again. Otherwise they
  // are read into a client-side batch recordset, so edits stay local until the window saves.
  const QString key = textOf(rec->field(QStringLiteral("Id")).Value());
  m_parts = m_owner.pending().spareParts.value(key);
  m_partsCached = m_parts != nullptr;
  if (!m_parts)
    m_parts = conn().OpenRecordset(QStringLiteral("SELECT * FROM NahrDily WHERE Id_Servisu = ? ORDER BY Id"),
                                   {rec->field(QStringLiteral("Id")).Value()}, db::CursorType::Static,
                                   db::LockType::BatchOptimistic, db::CursorLocation::Client);
  m_flgNahrDily->setRecordset(m_parts);
  // Columns are rebuilt on every Fill: number, part name and quantity.
  m_flgNahrDily->FlgColumns().setCount(0);
  const char* cols[][2] = {{"Cislo", "Číslo"}, {"Nazev", "Název dílu"}, {"Mnozstvi", "Množství"}};
  for (const auto& c : cols)
    m_flgNahrDily->AddColumn(vb::Variant(QString::fromLatin1(c[0])))->setTitle(QString::fromUtf8(c[1]));
  loadWidths(*m_flgNahrDily);
  m_flgNahrDily->Refresh();
  // Cleared again once the grid is set up, so that only what the user does after Fill counts as a
  // change in TakeBack.
  box(QStringLiteral("ftbObjednavka"))->setFormChanged(false);

  // A read-only window shows everything but allows no box or note edit, no protocol assignment and
  // no change to the parts.
  if (m_owner.ReadOnly()) {
    for (tamb::FTextBox* b : m_boxes) b->setDisplayMode(tamb::dmVisible);
    m_txtPoznamka->setEnabled(false);
    m_cmdPridatP->setEnabled(false);
    m_flgNahrDily->setEnableAdd(false);
    m_flgNahrDily->setEnableDel(false);
    m_flgNahrDily->setEnableEdit(false);
  }
}

// The device's open order items, less those another record of the window carries.
void frmServisyDetail::buildOrderList() {
  // Open order items of the device: order number, type name, issue date and the order Id as text
  // in column 3; orders in state 'S' or 'V' are left out.
  QString sql = QStringLiteral(
      "SELECT Objednavky.Cislo, C_Servisy.Nazev, Objednavky.DVystaveni, CAST(ObjZarizeni.Id_obj AS TEXT) "
      "FROM ObjZarizeni, Objednavky, C_Servisy WHERE ObjZarizeni.Id_obj = Objednavky.Id AND ObjZarizeni.Typ = "
      "C_Servisy.Kod "
      "AND Objednavky.Stav NOT IN ('S','V') AND ObjZarizeni.Id_z = ?");
  QList<vb::Variant> params{idValue(m_owner.IdZarizeni())};
  const auto& rec = m_owner.flg()->Recordset();
  const double current = rec->Bookmark();
  // A clone walks the other records without moving the grid's current row; the current row is
  // skipped by its bookmark and deleted rows by their status.
  const auto others = rec->Clone();
  for (others->MoveFirst(); !others->isEOF(); others->MoveNext()) {
    if (others->Bookmark() == current || (others->Status() & db::adRecDeleted)) continue;
    const long idObj = NumberValue(others->field(QStringLiteral("Id_obj")).Value());
    if (idObj == 0) continue;
    // Each other record that has an order adds one exclusion with two parameters, in placeholder
    // order; e.g. a record of type K on order 12 takes the item (K, 12) out of the list.
    sql += QStringLiteral(" AND NOT (ObjZarizeni.Typ = ? AND ObjZarizeni.Id_obj = ?)");
    params << others->field(QStringLiteral("Typ")).Value() << idValue(idObj);
  }
  const auto rs =
      conn().OpenRecordset(sql, params, db::CursorType::Static, db::LockType::ReadOnly, db::CursorLocation::Client);
  m_orderItems.clear();
  // m_orderItems mirrors the list's rows for orderIdOfNumber and is read through a clone; rs is
  // put back on its first row before it feeds the list.
  if (rs->RecordCount() > 0) {
    const auto walk = rs->Clone();
    for (walk->MoveFirst(); !walk->isEOF(); walk->MoveNext())
      m_orderItems << qMakePair(textOf(walk->field(0).Value()), NumberValue(walk->field(3).Value()));
    rs->MoveFirst();
  }
  box(QStringLiteral("ftbObjednavka"))->InitList(rs);
}

// Any type on no order; on an order, its types for this device not taken by another record.
void frmServisyDetail::buildTypeList(long idObj) {
  QString sql;
  QList<vb::Variant> params;
  // With no order, every type of the code list is offered, sorted by name with the CZ collation.
  if (idObj == 0) {
    sql = QStringLiteral("SELECT Nazev FROM C_Servisy ORDER BY Nazev COLLATE CZ");
  } else {
    sql = QStringLiteral(
        "SELECT C_Servisy.Nazev FROM C_Servisy, ObjZarizeni WHERE C_Servisy.Kod = ObjZarizeni.Typ "
        "AND ObjZarizeni.Id_obj = ? AND ObjZarizeni.Id_z = ?");
    params << idValue(idObj) << idValue(m_owner.IdZarizeni());
    const auto& rec = m_owner.flg()->Recordset();
    const double current = rec->Bookmark();
    const auto others = rec->Clone();
    // Types that another non-deleted record already uses on the same order are left out, one
    // parameter each; e.g. order 12 has items K and P and another record holds K, so only P is
    // offered.
    for (others->MoveFirst(); !others->isEOF(); others->MoveNext()) {
      if (others->Bookmark() == current || (others->Status() & db::adRecDeleted)) continue;
      if (NumberValue(others->field(QStringLiteral("Id_obj")).Value()) != idObj) continue;
      sql += QStringLiteral(" AND ObjZarizeni.Typ <> ?");
      params << others->field(QStringLiteral("Typ")).Value();
    }
    sql += QStringLiteral(" ORDER BY C_Servisy.Nazev COLLATE CZ");
  }
  box(QStringLiteral("ftbTypUdrzby"))
      ->InitList(conn().OpenRecordset(sql, params, db::CursorType::Static, db::LockType::ReadOnly,
                                      db::CursorLocation::Client));
}

// The order picked from the list is the record's order; its type list follows it.
void frmServisyDetail::orderChosen() {
  tamb::FTextBox* b = box(QStringLiteral("ftbObjednavka"));
  // A list pick gives the Id from hidden column 3; a typed number is looked up among the listed
  // orders, and an unknown number gives 0, no order.
  const long id =
      b->ListIndex() >= 0 ? NumberValue(vb::Variant(b->GetSelectedElem(3).trimmed())) : orderIdOfNumber(b->Value());
  // Same order as before: the type list, and any type already chosen, stay as they are.
  if (id == nId_Obj) return;
  nId_Obj = id;
  buildTypeList(nId_Obj);
}

// Gives the first listed order whose number matches, ignoring case and outer blanks; an empty or
// unknown number gives 0.
long frmServisyDetail::orderIdOfNumber(const QString& cislo) const {
  const QString wanted = cislo.trimmed();
  if (wanted.isEmpty()) return 0;
  for (const auto& item : m_orderItems)
    if (item.first.compare(wanted, Qt::CaseInsensitive) == 0) return item.second;
  return 0;
}

// Checks, in order, that a type is given, that a date is given and that the type name is still in
// the code list; each failure beeps, tells the user, focuses the box and returns false with
// lCanceled unchanged.
bool frmServisyDetail::cmdUlozit_Click() {
  tamb::FTextBox* typ = box(QStringLiteral("ftbTypUdrzby"));
  const QString name = typ->Value().trimmed();
  if (name.isEmpty()) {
    WarningTone();
    ui::MsgBox(QStringLiteral("Typ údržby musí být uveden."), ui::vbExclamation, QStringLiteral("Typ údržby"));
    typ->setFocus();
    return false;
  }
  if (blank(box(QStringLiteral("ftbDatum"))->varValue())) {
    WarningTone();
    ui::MsgBox(QStringLiteral("Datum údržby musí být uvedeno."), ui::vbExclamation, QStringLiteral("Datum údržby"));
    box(QStringLiteral("ftbDatum"))->setFocus();
    return false;
  }
  // The box holds a name, but the record stores a code; a name removed or renamed in the code list
  // since the list was built finds no row.
  const auto kod =
      conn().OpenRecordset(QStringLiteral("SELECT Kod FROM C_Servisy WHERE Nazev = ?"), {vb::Variant(name)},
                           db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  if (kod->isEOF()) {
    WarningTone();
    ui::MsgBox(QStringLiteral("Položka číselníku '") + name + QStringLiteral("' byla odstraněna nebo změněna. "),
               ui::vbExclamation, QStringLiteral("Typ údržby"));
    typ->setFocus();
    return false;
  }
  // A typed order number that the list does not offer links the record to no order.
  if (!m_orderFrozen) {
    tamb::FTextBox* order = box(QStringLiteral("ftbObjednavka"));
    const QString number = order->Value().trimmed();
    // The selected list row counts only while the typed text still equals its number; e.g. the
    // user picks A-12 and then types A-13, so A-13 is looked up in m_orderItems instead.
    const bool listed =
        order->ListIndex() >= 0 && order->GetSelectedElem(0).trimmed().compare(number, Qt::CaseInsensitive) == 0;
    nId_Obj = listed ? NumberValue(vb::Variant(order->GetSelectedElem(3).trimmed())) : orderIdOfNumber(number);
  }
  cTypUdrzby = textOf(kod->field(0).Value());
  // Only after every check has passed does the dialog count as confirmed.
  lCanceled = false;
  return true;
}

// Belongs after exec: it reads the hidden dialog's boxes and writes into the records grid's
// current row.
bool frmServisyDetail::TakeBack() {
  if (m_owner.ReadOnly() || lCanceled) return false;
  // Commits the parts grid's edited row so that its recordset holds it before the Saved test.
  m_flgNahrDily->UpdateRow();
  const auto& rec = m_owner.flg()->Recordset();
  // Spare parts changed in this opening wait in the window's cache for its save.
  if (!m_flgNahrDily->Saved() && !m_partsCached)
    m_owner.pending().spareParts.insert(textOf(rec->field(QStringLiteral("Id")).Value()), m_parts);
  const long oldOrder = NumberValue(rec->field(QStringLiteral("Id_obj")).Value());
  // Only the order box's changed flag, the note flag or a different order Id count as a change;
  // with none of them the record is left as it is and false is returned.
  const bool changed = box(QStringLiteral("ftbObjednavka"))->FormChanged() || m_noteChanged || oldOrder != nId_Obj;
  if (!changed) return false;
  auto put = [&](const char* field, const vb::Variant& v) { rec->field(QString::fromLatin1(field)).setValue(v); };
  put("Id_obj", idValue(nId_Obj));
  put("Cislo_obj", box(QStringLiteral("ftbObjednavka"))->varValue());
  put("Protokol", box(QStringLiteral("ftbProtokol"))->varValue());
  put("Typ", vb::Variant(cTypUdrzby));
  const vb::Variant datum = box(QStringLiteral("ftbDatum"))->varValue();
  put("Datum", blank(datum) ? vb::Variant::Null() : datum);
  put("Doklad", box(QStringLiteral("ftbFaktura"))->varValue());
  put("Cena", box(QStringLiteral("ftbCastka"))->varValue());
  put("Provedl", box(QStringLiteral("ftbProvedl"))->varValue());
  put("Poznamka", vb::Variant(m_txtPoznamka->toPlainText()));
  rec->Update();
  return true;
}

void frmServisyDetail::setViewEnabled(bool on) { m_cmdViewP->setEnabled(on); }

// Cancel only hides the dialog, so exec returns and the dialog is destroyed when EditRecordDetail
// ends.
void frmServisyDetail::reject() {
  lCanceled = true;
  hide();
}

void frmServisyDetail::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The parts grid has its width only now; without stored widths the part's name takes the rest.
  codelists::FillGridWidth(*m_flgNahrDily, QStringLiteral("Nazev"));
}

// Closing through the title bar becomes a cancel: the close is refused and the dialog is hidden,
// as with Storno.
void frmServisyDetail::closeEvent(QCloseEvent* e) {
  e->ignore();
  reject();
}

// Returns true only when OK was pressed in a writable window and TakeBack found a change; the
// records grid is then marked unsaved even if taking the values over threw.
bool EditRecordDetail(frmServisy& owner) {
  // A row just added is put into the pending batch first, so that the detail can read it
  // beside the others; the grid drops it again when the detail is left without OK.
  frmServisyDetail detail(owner);
  try {
    if (owner.flg()->Recordset()->EditMode() != db::adEditNone) owner.flg()->Recordset()->Update();
    detail.Fill();
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "the record detail could not be filled:" << vb::describe(e);
    ui::MsgBox(QStringLiteral("Při načítání záznamu o údržbě došlo k chybě:\r\n") + vb::describe(e), ui::vbCritical,
               detail.windowTitle());
    return false;
  }
  detail.exec();
  // The records window takes the keyboard back (no window manager may do it), and with it
  // its grid, whose buttons are enabled again.
  owner.activateWindow();
  owner.flg()->flg()->setFocus(Qt::OtherFocusReason);
  // A cancelled dialog, or one in a read-only window, leaves the record as it was.
  if (detail.lCanceled || owner.ReadOnly()) return false;
  try {
    // An unchanged record also returns false, the same as a cancel.
    if (!detail.TakeBack()) return false;
    // With the values in, the grid, the menu states and the plans' last and planned dates are
    // refreshed from the records.
    owner.flg()->Refresh(true);
    owner.flg_RowChange();
    owner.UpdatePlanLastDates();
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "the record's values could not be taken over:" << vb::describe(e);
    ui::MsgBox(QStringLiteral("Údaje záznamu o údržbě nelze převzít:\r\n") + vb::describe(e), ui::vbCritical,
               detail.windowTitle());
  }
  // Also reached after an exception, so the grid counts as unsaved whenever the values may be
  // partly written.
  owner.flg()->setSaved(false);
  return true;
}

}  // namespace izorv::servicing
