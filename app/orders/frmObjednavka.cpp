/*
 * The new-order MDI child window: a header (number, date, document, orderer and contact) over a
 * grid of ordered tasks, whose rows live in a temporary table of this connection. Form_Activate
 * sets everything up on the first activation. AppendRow adds device rows handed in from outside,
 * and cmdUlozit_Click gathers the header and grid, lets CheckOrder judge them and writer store
 * them. Activating another child window minimises this one, and closing goes through queryUnload
 * and unload. NewOrderHost makes the window on demand, and RefreshDeviceList reads the device list
 * again after a save.
 */
#include "app/orders/frmObjednavka.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/ErrorText.h"
#include "app/core/Globals.h"
#include "app/core/Pristupy.h"
#include "app/core/WarningTone.h"
#include "app/devices/list/ListedDevices.h"
#include "app/devices/list/frmPrehled.h"
#include "app/orders/OrdersLog.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::orders {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
QString textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }
// Every query and statement here goes through the main connection, so the temporary table stays
// visible to the window's recordset.
db::DbConnection& conn() { return *db::DbGateway::MainConnection(); }

// Without a rights object, full rights are never granted.
bool isFull(int right) { return oPristupy && oPristupy->IsFull(right); }
// Without a rights object, the neighbours' rights decide; with neither, everything is allowed.
bool isEnable(int right) {
  if (oPristupy) return oPristupy->IsEnable(right);
  IRights* r = Neighbours::rights();
  return !r || r->IsEnable(right);
}

// The ordered tasks while the window is open: a table of this connection only, which no
// other workstation sees and which nothing sends anywhere; the window's recordset holds
// its rows in memory.
const char* const kRowsTable =
    "CREATE TEMP TABLE IF NOT EXISTS ObjRadky (Poradi INT PRIMARY KEY, TypUdrzby VARCHAR(20), Nazev VARCHAR(60), "
    "Typ VARCHAR(60), Vyrobce VARCHAR(50), InvCis VARCHAR(20), Id_z INT)";

struct ColumnDef {
  const char* name;
  const char* title;
};
// Visible grid columns in display order; only TypUdrzby gets a pick list.
constexpr ColumnDef kColumns[] = {
    {"TypUdrzby", "Typ údržby"}, {"Nazev", "Název"}, {"Typ", "Typ"}, {"Vyrobce", "Výrobce"}, {"InvCis", "Id.číslo"}};

}  // namespace

frmObjednavka::frmObjednavka(frmMdiRiruda& main) : m_main(main) {
  setObjectName(QStringLiteral("frmObjednavka"));
  setWindowTitle(NewOrderCaption());
  // Deleted after closing, so NewOrderHost's guarded pointer becomes null and the next ShowNormal
  // builds a new window.
  setAttribute(Qt::WA_DeleteOnClose);
  // Default writer; tests replace it to see what would be written.
  writer = [](db::DbConnection& c, const OrderHead& h, const QList<OrderItem>& i, const QStringList& codes) {
    return WriteOrder(c, h, i, codes);
  };

  auto makeBox = [this](const char* name, const QString& tip = QString()) {
    auto* b = new tamb::FTextBox(this);
    b->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
  };
  m_ftbCislo = makeBox("ftbCislo");
  m_ftbDatum = makeBox("ftbDatum");
  m_ftbDoklad = makeBox("ftbDoklad");
  m_ftbServis = makeBox("ftbServis", u("Název organizace zajišťující servis"));
  m_ftbKontakt = makeBox("ftbKontakt", u("Oddělení / osoba servisní organizace zajišťující servis"));
  // The list shows Nazev and hides the Id column, and Value returns the Id, which the ListChanged
  // handlers read with Val.
  for (tamb::FTextBox* b : {m_ftbServis, m_ftbKontakt}) {
    tamb::FTextBoxProperties p;
    p.SetList = true;
    p.HideCol = QStringLiteral("1");
    p.ValueCol = 1;
    b->configure(p);
  }
  m_cmdHledat = new QPushButton(u("Vyhledat"), this);
  m_cmdHledat->setObjectName(QStringLiteral("cmdHledat"));

  auto makeText = [this](const char* name, const QString& tip) {
    auto* t = new QPlainTextEdit(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setReadOnly(true);
    t->setToolTip(tip);
    t->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #E0E0E0; }"));
    t->setFixedHeight(ui::twipsToPixels(900));
    t->setTabChangesFocus(true);
    return t;
  };
  m_txtAdrSer = makeText("txtAdrSer", u("Adresa organizace zajišťující servis"));
  m_txtKontakt = makeText("txtKontakt", u("Kontaktní údaje pro zajištění servisu"));

  m_frame3 = new QGroupBox(u("Objednávané servisní úkony na zařízeních"), this);
  m_frame3->setObjectName(QStringLiteral("Frame3"));
  m_flg = new tamb::FlgEdit(m_frame3);
  m_flg->setObjectName(QStringLiteral("flg"));
  m_flg->setTitleBar(false);
  m_flg->setSortOnHeadClick(true);
  m_flg->setAutoColumnWidth(true);
  m_flg->setWarnDel(false);
  // Rows come only from "Přidat do objednávky": a row the grid added would name no device.
  // A row added by mistake is taken out with the grid's "Zrušit".
  m_flg->setEnableAdd(false);
  m_cmdPridat = new QPushButton(u("&Přidat"), m_frame3);
  m_cmdPridat->setObjectName(QStringLiteral("cmdPridat"));
  m_cmdUlozit = new QPushButton(u("&Uložit"), this);
  m_cmdUlozit->setObjectName(QStringLiteral("cmdUlozit"));
  m_cmdStorno = new QPushButton(u("&Storno"), this);
  m_cmdStorno->setObjectName(QStringLiteral("cmdStorno"));
  m_cmdStorno->setProperty("CausesValidation", false);
  // Without auto-default, Enter in a box does not press a button.
  for (QPushButton* b : {m_cmdHledat, m_cmdPridat, m_cmdUlozit, m_cmdStorno}) b->setAutoDefault(false);

  auto label = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  auto* top = new QGridLayout;
  top->addWidget(label(u("Číslo objednávky"), m_ftbCislo), 0, 0);
  top->addWidget(m_ftbCislo, 0, 1);
  top->addWidget(label(u("Datum"), m_ftbDatum), 0, 2);
  top->addWidget(m_ftbDatum, 0, 3);
  auto* doc = new QHBoxLayout;
  doc->addWidget(label(u("Dokument"), m_ftbDoklad));
  doc->addWidget(m_ftbDoklad, 1);
  doc->addWidget(m_cmdHledat);
  top->addLayout(doc, 0, 4, 1, 2);
  top->addWidget(label(u("Objednatel"), m_ftbServis), 1, 0);
  top->addWidget(m_ftbServis, 1, 1, 1, 3);
  top->addWidget(label(u("Kontakt"), m_ftbKontakt), 1, 4);
  top->addWidget(m_ftbKontakt, 1, 5);
  top->addWidget(label(u("Adresa"), m_txtAdrSer), 2, 0, Qt::AlignTop);
  top->addWidget(m_txtAdrSer, 2, 1, 1, 3);
  top->addWidget(m_txtKontakt, 2, 5);
  top->setColumnStretch(1, 2);
  top->setColumnStretch(5, 2);

  auto* frameLayout = new QVBoxLayout(m_frame3);
  frameLayout->addWidget(m_flg, 1);
  auto* pridat = new QHBoxLayout;
  pridat->addWidget(m_cmdPridat);
  pridat->addStretch(1);
  frameLayout->addLayout(pridat);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cmdUlozit);
  buttons->addWidget(m_cmdStorno);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_frame3, 1);
  layout->addLayout(buttons);
  resize(ui::twipsToPixels(11475), ui::twipsToPixels(6585));

  connect(m_cmdUlozit, &QPushButton::clicked, this, [this] { cmdUlozit_Click(); });
  connect(m_cmdStorno, &QPushButton::clicked, this, &frmObjednavka::cmdStorno_Click);
  connect(m_cmdPridat, &QPushButton::clicked, this, &frmObjednavka::cmdPridat_Click);
  connect(m_cmdHledat, &QPushButton::clicked, this, &frmObjednavka::cmdHledat_Click);
  connect(m_ftbServis, &tamb::FTextBox::ListChanged, this, &frmObjednavka::ftbServis_ListChanged);
  // The validation flag is ignored, so the orderer box is never held by this handler.
  connect(m_ftbServis, &tamb::FTextBox::ValidateEx, this, [this](bool*) { ftbServis_ValidateEx(); });
  connect(m_ftbServis, &tamb::FTextBox::ListNewItem, this, &frmObjednavka::ftbServis_ListNewItem);
  connect(m_ftbKontakt, &tamb::FTextBox::ListChanged, this, &frmObjednavka::ftbKontakt_ListChanged);
  connect(m_ftbKontakt, &tamb::FTextBox::ListNewItem, this, &frmObjednavka::ftbKontakt_ListNewItem);
  // A type chosen or edited, a row deleted: the order has changed.
  connect(m_flg, &tamb::FlgEdit::Edited, this, [this](int*, QString*) { m_changed = true; });

  m_sub = m_main.AddChild(this);
  m_sub->setWindowIcon(QIcon());
  // The flags leave out a maximise button: the window can only be normal or minimised.
  m_sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
  // Another child window of the program coming to the front minimises the order.
  connect(m_main.mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    // Ignored before setup, after closing, and during the window's own minimising, which itself
    // activates another window.
    if (!m_sub || !m_loaded || m_minimising) return;
    if (w == m_sub) {
      // Form_Activate acts only on the first activation.
      Form_Activate();
    } else if (w && !m_sub->isMinimized()) {
      QPointer<QMdiSubWindow> other = w;
      // Deferred until the window area has finished the activation. Everything is checked again,
      // since the other window may be gone or no longer active by then.
      QTimer::singleShot(0, this, [this, other] {
        if (!m_sub || !m_loaded || !other || m_sub->isMinimized() || m_main.mdiArea()->activeSubWindow() != other)
          return;
        minimise();
        // Minimising may activate yet another window, so the one the user chose is activated
        // again.
        m_main.mdiArea()->setActiveSubWindow(other);
      });
    }
  });
  connect(m_sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    // Only a change in the minimised state makes the main window lay out the device list again.
    if ((before & Qt::WindowMinimized) != (now & Qt::WindowMinimized)) m_main.PrehledResize();
  });
}

frmObjednavka::~frmObjednavka() = default;

// Looked up by object name among all child widgets.
tamb::FTextBox* frmObjednavka::box(const QString& name) const { return findChild<tamb::FTextBox*>(name); }

void frmObjednavka::minimise() {
  if (!m_sub || m_sub->isMinimized()) return;
  m_minimising = true;
  QMdiArea* area = m_main.mdiArea();
  const bool keep = area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
  // Temporarily set so that minimising does not maximise the window that gets activated next; the
  // caller's setting is restored afterwards.
  area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
  m_sub->showMinimized();
  area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, keep);
  m_minimising = false;
}

void frmObjednavka::ShowNormal() {
  if (!m_sub) return;
  m_sub->showNormal();
  m_main.mdiArea()->setActiveSubWindow(m_sub);
  Form_Activate();
  m_main.PrehledResize();
}

void frmObjednavka::Form_Activate() {
  // Setup runs once per window and never after closing.
  if (m_loaded || m_unloaded) return;
  ui::LongWork::pump();
  try {
    m_sub->move(ui::twipsToPixels(150), ui::twipsToPixels(200));
    // The window area hands a new child window the least size its layout needs, which
    // leaves the grid half a row: the window gets its own client size, frame around it.
    m_sub->resize(m_sub->size() - size() + QSize(ui::twipsToPixels(11475), ui::twipsToPixels(6585)));
    m_ftbDatum->setValue(vb::Clock::today().toString(QStringLiteral("dd.MM.yyyy")));
    m_ftbServis->setSQLList(QStringLiteral("SELECT Nazev,Id FROM C_SOrgan order by nazev COLLATE CZ"));
    // Adding a new organisation from the list is offered only with full rights on CisSOrg.
    m_ftbServis->setListAddNewItem(isFull(Pristupy::CisSOrg));
    m_ftbServis->InitList();
    // Before an orderer is chosen, the contact list asks for organisation 0 and offers no new
    // entry.
    contactList(0, false);

    // The table is created if missing and emptied, because the connection may still hold a
    // previous order's rows.
    conn().Execute(QString::fromLatin1(kRowsTable));
    conn().Execute(QStringLiteral("DELETE FROM temp.ObjRadky"));
    m_rs = conn().OpenRecordset(
        QStringLiteral("SELECT TypUdrzby, Nazev, Typ, Vyrobce, InvCis, Id_z, Poradi FROM temp.ObjRadky"),
        db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
    m_flg->setRecordset(m_rs);
    for (const ColumnDef& c : kColumns) {
      const bool type = qstrcmp(c.name, "TypUdrzby") == 0;
      // Only TypUdrzby is added with true, and it gets a list of C_Servisy names that may be left
      // empty.
      tamb::FlgEColumn* col = m_flg->AddColumn(vb::Variant(QString::fromLatin1(c.name)), type);
      col->setTitle(u(c.title));
      if (type) {
        col->setListSQL(QStringLiteral("SELECT Nazev FROM C_Servisy ORDER BY Nazev COLLATE CZ"));
        col->setEmptyEnable(true);
      }
    }
    // Id_z and Poradi stay in the grid hidden, so saving can read the device id of each row.
    for (const char* hidden : {"Id_z", "Poradi"}) {
      tamb::FlgEColumn* col = m_flg->AddColumn(vb::Variant(QString::fromLatin1(hidden)), false);
      col->setVisible(false);
    }
    m_flg->Refresh();
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the new order could not be set up:" << vb::describe(e);
    WarningTone();
    ui::MsgBox(u("Novou objednávku se nepodařilo připravit: ") + ErrorText(e), ui::vbCritical, NewOrderCaption());
  }
  // Even after a failed setup the window counts as loaded, so it is not set up again.
  m_loaded = true;
  m_changed = false;
}

QList<OrderDeviceRow> frmObjednavka::Rows() const {
  QList<OrderDeviceRow> rows;
  if (!m_rs) return rows;
  // Reads through a clone rather than m_rs itself, leaving the recordset the grid shows where it
  // is.
  auto c = m_rs->Clone();
  for (; !c->isEOF(); c->MoveNext()) {
    OrderDeviceRow r;
    // Val of the text: a null Id_z gives 0.
    r.Id_z = long(vb::Val(textOf(c->field(QStringLiteral("Id_z")).Value())));
    r.TypUdrzby = textOf(c->field(QStringLiteral("TypUdrzby")).Value());
    r.Nazev = textOf(c->field(QStringLiteral("Nazev")).Value());
    r.Typ = textOf(c->field(QStringLiteral("Typ")).Value());
    r.Vyrobce = textOf(c->field(QStringLiteral("Vyrobce")).Value());
    r.InvCis = textOf(c->field(QStringLiteral("InvCis")).Value());
    rows << r;
  }
  return rows;
}

void frmObjednavka::AppendRow(const OrderDeviceRow& row) {
  if (!m_rs) return;
  m_rs->AddNew();
  // m_nextRow only grows, so each row of this window gets its own Poradi, the table's primary key.
  m_rs->field(QStringLiteral("Poradi")).setValue(vb::Variant(int32_t(m_nextRow++)));
  m_rs->field(QStringLiteral("Id_z")).setValue(vb::Variant(int32_t(row.Id_z)));
  // Cut to the column's 20 characters.
  m_rs->field(QStringLiteral("TypUdrzby")).setValue(vb::Variant(row.TypUdrzby.left(20)));
  m_rs->field(QStringLiteral("Nazev")).setValue(vb::Variant(row.Nazev));
  m_rs->field(QStringLiteral("Typ")).setValue(vb::Variant(row.Typ));
  m_rs->field(QStringLiteral("Vyrobce")).setValue(vb::Variant(row.Vyrobce));
  m_rs->field(QStringLiteral("InvCis")).setValue(vb::Variant(row.InvCis));
  m_rs->Update();
  // An appended row counts as a change, so closing asks before discarding it.
  m_changed = true;
}

void frmObjednavka::Refresh() { m_flg->Refresh(); }

// Each call replaces the contact list with that organisation's contacts and empties the chosen
// contact and its details.
void frmObjednavka::contactList(long orgId, bool offerNew) {
  m_ftbKontakt->setListAddNewItem(offerNew);
  m_ftbKontakt->setSQLList(
      QStringLiteral("SELECT Jmeno,Id FROM C_SKontakty WHERE Id_Sorgan = %1 order by Jmeno COLLATE CZ").arg(orgId));
  m_ftbKontakt->InitList();
  m_ftbKontakt->Clear();
  m_txtKontakt->clear();
}

void frmObjednavka::ftbServis_ListChanged() {
  try {
    // An empty or non-numeric value gives 0, which matches no organisation.
    const long n = long(vb::Val(m_ftbServis->Value()));
    // Parameterised single-row read of the organisation's three address lines.
    const auto rs = conn().OpenRecordset(QStringLiteral("SELECT Adr1,Adr2,Adr3 FROM C_SOrgan  WHERE Id = ?"),
                                         {vb::Variant(int32_t(n))}, db::CursorType::ForwardOnly, db::LockType::ReadOnly,
                                         db::CursorLocation::Server, 1);
    bool offerNew = false;
    // With no organisation found, the address is cleared and no new contact is offered.
    if (rs->isEOF()) {
      m_txtAdrSer->clear();
    } else {
      m_txtAdrSer->setPlainText(textOf(rs->field(0).Value()) + QLatin1Char('\n') + textOf(rs->field(1).Value()) +
                                QLatin1Char('\n') + textOf(rs->field(2).Value()));
      // New contacts are offered only for a found organisation and with full rights on CisSKont.
      offerNew = isFull(Pristupy::CisSKont);
    }
    contactList(n, offerNew);
    // An id of 0 clears the box's text as well.
    if (n == 0) m_ftbServis->Clear();
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the orderer's address could not be read:" << vb::describe(e);
  }
}

void frmObjednavka::ftbServis_ValidateEx() {
  // Acts only when the orderer has been emptied.
  if (!m_ftbServis->Value().isEmpty()) return;
  m_txtAdrSer->clear();
  try {
    contactList(0, false);
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the contact list could not be emptied:" << vb::describe(e);
  }
}

void frmObjednavka::ftbServis_ListNewItem(QString* item) {
  // The typed text is dropped: the new organisation is made in the pick window instead.
  if (item) item->clear();
  IPickWindow* pick = Neighbours::pickWindow(PickWindow::frmCisSOrg);
  if (!pick) return;
  try {
    pick->SetNovyZaznam(true);
    pick->SetHideMode(true);
    if (pick->Run()) {
      // The list is read again even when the pick was cancelled, so records made in the pick
      // window appear.
      m_ftbServis->InitList();
      if (!pick->Canceled() && pick->Rows() > 0) {
        // The new organisation's Id becomes the value, and its address and contacts load as for a
        // list choice.
        m_ftbServis->setVarValue(pick->Field(QStringLiteral("Id")));
        ftbServis_ListChanged();
      }
    }
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the organisation chosen could not be taken:" << vb::describe(e);
  }
  // The pick window is unloaded after success, cancel or error alike.
  pick->Unload();
}

void frmObjednavka::ftbKontakt_ListChanged() {
  try {
    const long n = long(vb::Val(m_ftbKontakt->Value()));
    const auto rs =
        conn().OpenRecordset(QStringLiteral("SELECT * FROM C_SKontakty  WHERE Id = ?"), {vb::Variant(int32_t(n))},
                             db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
    if (rs->isEOF())
      m_txtKontakt->clear();
    else
      m_txtKontakt->setPlainText(textOf(rs->field(QStringLiteral("Kontakt")).Value()) + QLatin1Char('\n') +
                                 textOf(rs->field(QStringLiteral("Poznamka")).Value()));
    if (n == 0) m_ftbKontakt->Clear();
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the contact could not be read:" << vb::describe(e);
  }
}

void frmObjednavka::ftbKontakt_ListNewItem(QString* item) {
  if (item) item->clear();
  std::shared_ptr<db::Recordset> org;
  try {
    // A new contact needs the orderer's own record, which is handed to the pick window.
    org = conn().OpenRecordset(QStringLiteral("SELECT * FROM C_SOrgan WHERE Id = ?"),
                               {vb::Variant(int32_t(long(vb::Val(m_ftbServis->Value()))))}, db::CursorType::Static,
                               db::LockType::BatchOptimistic, db::CursorLocation::Client);
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the orderer could not be read:" << vb::describe(e);
    return;
  }
  // Without a valid orderer, no contact can be made.
  if (org->isEOF()) {
    Sound::systemBeep();
    ui::MsgBox(u("Není navedena platná servisní organizace."), ui::vbExclamation | ui::vbOKOnly, u("Nový kontakt"));
    return;
  }
  IPickWindow* pick = Neighbours::pickWindow(PickWindow::frmCisSKont);
  if (!pick) return;
  try {
    pick->SetRsOrg(org);
    pick->SetHideMode(true);
    if (pick->Run()) {
      m_ftbKontakt->InitList();
      if (!pick->Canceled() && pick->Rows() > 0) {
        m_ftbKontakt->setVarValue(pick->Field(QStringLiteral("Id")));
        ftbKontakt_ListChanged();
      }
    }
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the contact chosen could not be taken:" << vb::describe(e);
  }
  pick->Unload();
}

void frmObjednavka::cmdHledat_Click() {
  // Attaching a document needs the PriNahled right.
  if (!isEnable(Pristupy::PriNahled)) return;
  const QString path = ui::getOpenFileName(u("Přiřadit dokument objednávky"), QStringLiteral("*.*|*.*"));
  if (path.isEmpty()) return;
  // The full chosen path becomes the order's document.
  m_ftbDoklad->setValue(path);
}

// Adding devices means working in the device list, so the order only minimises; rows arrive
// through AppendRow.
void frmObjednavka::cmdPridat_Click() { minimise(); }

void frmObjednavka::refuse(const CheckResult& check) {
  WarningTone();
  ui::MsgBox(check.message, ui::vbExclamation | ui::vbOKOnly, NewOrderCaption());
  switch (check.focus) {
    case CheckFocus::Orderer:
      m_ftbServis->setFocus();
      break;
    case CheckFocus::Datum:
      m_ftbDatum->setFocus();
      break;
    case CheckFocus::Cislo:
      m_ftbCislo->setFocus();
      break;
    case CheckFocus::Doklad:
      m_ftbDoklad->setFocus();
      break;
    case CheckFocus::Grid:
      // Goes to the refused grid row, first column.
      m_flg->MoveRowCol(check.row, 1);
      m_flg->setFocus();
      break;
    case CheckFocus::None:
      break;
  }
}

bool frmObjednavka::cmdUlozit_Click() {
  // Before setup there is nothing to save.
  if (!m_loaded) return false;
  try {
    // An unfinished grid edit is validated and written into the row first; an invalid one stops
    // the save.
    if (m_flg->Editing() && !m_flg->ValidateEditor()) return false;
    if (m_flg->Editing()) m_flg->UpdateRow();
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the grid's edit could not be ended:" << vb::describe(e);
  }
  const QString servis = m_ftbServis->Value();
  OrderHead head;
  head.Cislo = m_ftbCislo->Value();
  head.Datum = m_ftbDatum->Value();
  head.Soubor = m_ftbDoklad->Value();
  QList<OrderItem> items;
  // Grid rows are counted from 1; each item pairs the hidden Id_z with the chosen maintenance
  // type.
  for (int i = 1; i <= m_flg->Rows(); ++i)
    items << OrderItem{long(vb::Val(m_flg->TextMatrix(i, vb::Variant(QStringLiteral("Id_z"))))),
                       m_flg->TextMatrix(i, vb::Variant(QStringLiteral("TypUdrzby")))};
  QStringList codes;
  CheckResult check;
  try {
    // CheckOrder also fills codes, which the writer takes with the head and items.
    check = CheckOrder(conn(), servis, head, items, &codes);
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the order could not be checked:" << vb::describe(e);
    // A check that throws is treated as a refusal with the save-failed message and no focus move.
    check = {SaveFailedMessage(), CheckFocus::None};
  }
  if (!check.ok()) {
    refuse(check);
    return false;
  }
  // Filled only after the check passes: the orderer's Id via Val, and the name from the list's
  // first column.
  head.IdOrg = long(vb::Val(servis));
  head.NazevOrg = m_ftbServis->GetSelectedElem(0);
  if (items.isEmpty()) {
    WarningTone();
    // An order with no tasks is saved only on an explicit OK; Cancel is the default button.
    if (ui::MsgBox(u("V objednávce není naveden žádný servisní úkon. Opravdu uložit ?"),
                   ui::vbOKCancel | ui::vbQuestion | ui::vbDefaultButton2, NewOrderCaption()) != ui::vbOK)
      return false;
  }
  {
    ui::Hourglass hourglass;
    try {
      writer(conn(), head, items, codes);
    } catch (const std::exception& e) {
      qCWarning(lcOrders) << "the order was not saved:" << vb::describe(e);
      WarningTone();
      ui::MsgBox(SaveFailedMessage(), ui::vbCritical | ui::vbOKOnly, NewOrderCaption());
      return false;
    }
  }
  // After a successful write the close is marked as coming from code, so queryUnload does not ask.
  m_changed = false;
  RefreshDeviceList();
  m_closingFromCode = true;
  if (m_sub) m_sub->close();
  return true;
}

void frmObjednavka::cmdStorno_Click() {
  // Storno still asks in queryUnload when there are unsaved changes.
  m_storno = true;
  if (m_sub) m_sub->close();
}

bool frmObjednavka::queryUnload() {
  // A close after a save, not Storno, needs no question.
  if (m_closingFromCode && !m_storno) return true;
  m_storno = false;
  if (!m_changed) return true;
  // A minimised window is restored so the question refers to a visible order.
  if (m_sub && m_sub->isMinimized()) {
    m_sub->showNormal();
    ui::LongWork::pump();
  }
  WarningTone();
  return ui::MsgBox(u("Ukončit bez uložení objednávky ?"), ui::vbOKCancel | ui::vbQuestion, NewOrderCaption()) ==
         ui::vbOK;
}

void frmObjednavka::closeEvent(QCloseEvent* event) {
  // After unload every further close is accepted without a question.
  if (m_unloaded) {
    event->accept();
    return;
  }
  bool close = true;
  try {
    close = queryUnload();
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the closing question failed:" << vb::describe(e);
  }
  // Reset on every close attempt, so a refused close from code does not skip a later question.
  m_closingFromCode = false;
  if (!close) {
    event->ignore();
    return;
  }
  event->accept();
  unload();
}

void frmObjednavka::unload() {
  m_unloaded = true;
  m_loaded = false;
  if (m_rs) {
    // The grid lets go of the recordset before it is released.
    m_flg->setRecordset(nullptr);
    m_rs.reset();
  }
  // Laid out once the window has gone from the window area.
  QTimer::singleShot(0, &m_main, [main = QPointer<frmMdiRiruda>(&m_main)] {
    if (main) main->PrehledResize();
  });
  // Also laid out at once, in addition to the deferred layout.
  m_main.PrehledResize();
}

void frmObjednavka::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only after setup does a resize re-lay out the device list.
  if (m_loaded) m_main.PrehledResize();
}

// ----- the host ------------------------------------------------------------------------

QWidget* NewOrderHost::Window() const { return m_form ? static_cast<QWidget*>(m_form.data()) : nullptr; }

void NewOrderHost::ShowNormal() {
  // A new window is made when there is none or its sub window has gone.
  if (!m_form || !m_form->subWindow()) m_form = new frmObjednavka(m_main);
  m_form->ShowNormal();
}

// ----- the device list after a save ----------------------------------------------------

void RefreshDeviceList() {
  try {
    long id = 0;
    // Runs only when the list names a current device, whose id is kept to find it again.
    if (!Neighbours::currentListDeviceId(id)) return;
    IDeviceList* list = Neighbours::deviceList();
    if (auto* p = dynamic_cast<devices::frmPrehled*>(list)) {
      p->flgE()->Requery();
      const auto rs = p->flgE()->Recordset();
      if (rs && !rs->isEOF()) {
        // Read again, the rows stand in the statement's order, the grid's row where it was:
        // the device is looked for from the first row, wherever its row now is.
        rs->MoveFirst();
        // The current device is looked for by Id; if it is gone, the grid stays where the requery
        // left it.
        rs->Find(QStringLiteral("Id"), vb::Variant(int32_t(id)));
        if (!rs->isEOF()) p->flgE()->MoveRowCol(p->flgE()->BookmarkToRow(vb::Variant(rs->Bookmark())));
      }
      // The list's sort is applied again after the reread.
      p->ReSort();
    } else if (auto* l = dynamic_cast<devices::IListedDevices*>(list)) {
      // Other list kinds are only read again, without restoring the current device.
      l->Requery();
    }
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the device list could not be read again:" << vb::describe(e);
  }
}

}  // namespace izorv::orders
