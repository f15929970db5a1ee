/*
 * Opens, fills, edits and saves the card of one device in a child window of the main window.
 * DeviceCard keeps at most one frmEditE. Its Run checks the list row's lock and the rights of the
 * card's three parts (m_prohlizeni holds one read-only flag per part), then takes the exclusive
 * lock. The plan grid, the handover tab and the accessories grid are built when their tab is first
 * entered; their rows wait in recordsets until then. Values go from m_row into the boxes, then
 * back out through storedValue to SaveDeviceCard, whose result refreshes m_row, grids and list.
 */
#include "app/devices/card/frmEditE.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/codelists/frmCodeList.h"
#include "app/core/Globals.h"
#include "app/core/LayoutRows.h"
#include "app/core/Locks.h"
#include "app/core/NumberSeries.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/devices/card/CardFields.h"
#include "app/devices/card/CardLog.h"
#include "app/devices/card/DevicePreview.h"
#include "app/devices/card/frmDokumenty.h"
#include "app/devices/card/frmPoznBlok.h"
#include "app/devices/list/BulkChange.h"
#include "app/devices/list/ListedDevices.h"
#include "app/servicing/PlanDates.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::card {

namespace {

const QString kAccessTitle = QString::fromUtf8(kAccessControlTitle);
const QString kProgramTitle = QStringLiteral("iZorv");
// Right numbers handed to the access object; the card's three parts are judged by the levels of
// rights 2, 3 and 4.
constexpr int kRightNovaKarta = 1;
constexpr int kRightProhlKartu = 5;
constexpr int kRightCisOrg = 11;
constexpr int kRightCisSOrg = 13;
constexpr int kRightCisSKont = 15;
// The card is laid out on screens wider than this; on smaller ones it is maximised.
constexpr int kLayoutScreenTwips = 12000;
constexpr uint32_t kAddressBack = 0xC0C0C0u;

// Menu items that a loaded card disables, and those its activation sets.
const char* const kLoadDisabled[] = {"mnuNovy",         "mnuKopie",          "mnuUpravit",   "mnuProhlizet",
                                     "mnuZaloha",       "mnuSesPrehledEX",   "mnuLokalNovy", "mnuLokalUpravit",
                                     "mnuLokalKopie",   "mnuLokalProhlizet", "mnuSet",       "mnuCisServisu",
                                     "mnuPrehledRevizi"};
// Disabled on every activation of the card, a wider set than at loading; kActivateEnabled turns
// its three items on at the same moment.
const char* const kActivateDisabled[] = {"mnuNovy",   "mnuKopie",        "mnuUpravit",   "mnuProhlizet",
                                         "mnuZrusit", "mnuLokalZrusit",  "mnuZrusitVse", "mnuHZmeny",
                                         "mnuVyber",  "mnuSesPrehledEX", "mnuZaloha",    "mnuCisServisu"};
const char* const kActivateEnabled[] = {"mnuDokumenty", "mnuServis", "mnuBlok"};

// The boxes whose values must be rows of their lists before a save.
const char* const kListChecked[] = {"ftbPremist", "ftbDodavatel", "ftbVyrobce", "ftbServis", "ftbKontakt"};

db::DbConnection& conn() { return *db::DbGateway::MainConnection(); }

// Locks and stored grid widths are keyed by this name.
QString login() { return oPristupy ? oPristupy->Login() : CurrentUserName(); }

// Without an access object every level is 1, so no part of the card becomes read-only; a level of
// 0 is what makes a part read-only in Run.
int level(int right) { return oPristupy ? oPristupy->Item(right).Value() : 1; }

// Asks the access object first, then the rights neighbour; with neither, the right is granted.
bool isEnable(int right) {
  if (oPristupy) return oPristupy->IsEnable(right);
  IRights* r = Neighbours::rights();
  return !r || r->IsEnable(right);
}

// Without an access object every right counts as full.
bool isFull(int right) { return !oPristupy || oPristupy->IsFull(right); }

bool blank(const vb::Variant& v) { return v.isNull() || v.isEmpty(); }

QString textOf(const vb::Variant& v) { return blank(v) ? QString() : v.toString(); }

// Counts as zero: a blank, a number equal to 0, or a text that is blank or reads as 0 by Val. For
// example " 0 " is zero and "12" is not; kinds other than numbers and texts never are.
bool isZero(const vb::Variant& v) {
  if (blank(v)) return true;
  if (v.isNumber()) return v.toDouble() == 0;
  if (v.isString()) {
    const QString t = v.toString().trimmed();
    return t.isEmpty() || vb::Val(t) == 0;
  }
  return false;
}

vb::Variant idValue(long id) { return vb::Variant(static_cast<int32_t>(id)); }

// Opens child rows for a grid. A static client cursor with batch-optimistic locking keeps every
// edit pending until the save writes the batch. A new card and a copy open id 0, and a copy then
// appends the source's rows.
std::shared_ptr<db::Recordset> openGridRows(const QString& sql, long id) {
  return conn().OpenRecordset(sql, {idValue(id)}, db::CursorType::Static, db::LockType::BatchOptimistic,
                              db::CursorLocation::Client);
}

// Appends to the grid's recordset a copy of every source row, field by field.
void copyRows(db::Recordset& target, db::Recordset& source) {
  // Fields are paired by position up to the smaller field count. Each row is added through AddNew
  // and Update, so it stays a pending insert of the target batch.
  for (; !source.isEOF(); source.MoveNext()) {
    target.AddNew();
    for (int i = 0; i < source.fieldCount() && i < target.fieldCount(); ++i)
      target.field(i).setValue(source.field(i).Value());
    target.Update();
  }
}

// A plain text holds at most 240 characters.
void limitText(QPlainTextEdit* t) {
  // Pasting 300 characters keeps the first 240. Signals are blocked while the text is replaced, so
  // neither this handler nor the change marking runs again. The cursor is put back at the end,
  // where setPlainText does not leave it.
  QObject::connect(t, &QPlainTextEdit::textChanged, t, [t] {
    const QString s = t->toPlainText();
    if (s.size() <= 240) return;
    const QSignalBlocker block(t);
    t->setPlainText(s.left(240));
    t->moveCursor(QTextCursor::End);
  });
}

// Widgets just shown leave their layouts and their first painting to the event loop (posted
// layout requests, and an update posted by each widget); done at once, the window is painted
// once, laid out, instead of once as the showing left it and once more afterwards. A layout
// that changes asks its parent's layout in turn with a new request, which a pass leaves to the
// next one: a few passes reach the window.
void layOutShownWidgets() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
  // Each pass reaches one more level of nested layouts, so eight passes cover layouts up to eight
  // levels deep; deeper ones are finished by the event loop.
  for (int pass = 0; pass < 8; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

// Makes a grid read-only: no editing, adding or deleting, and the grid's inactive background.
void readOnlyGrid(tamb::FlgEdit* g) {
  g->setEnableEdit(false);
  g->setEnableAdd(false);
  g->setEnableDel(false);
  g->setBackColor(g->InactiveBack());
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

}  // namespace

// ==== DeviceCard ===========================================================================

DeviceCard::DeviceCard(frmMdiRiruda& main)
    : QObject(&main),
      m_main(main),
      m_preview(std::make_unique<DevicePreview>(*this)),
      m_notePad(std::make_unique<NotePad>(*this, main)),
      m_documents(std::make_unique<Documents>(*this, main)) {}

// Each neighbour slot is cleared only while it still points at this card's own object, so a slot
// already holding another object is left alone. m_form is null after Unload, and deleting null
// does nothing.
DeviceCard::~DeviceCard() {
  if (Neighbours::deviceCard() == this) Neighbours::setDeviceCard(nullptr);
  if (Neighbours::previewCommands() == m_preview.get()) Neighbours::setPreviewCommands(nullptr);
  if (Neighbours::notePad() == m_notePad.get()) Neighbours::setNotePad(nullptr);
  if (Neighbours::documents() == m_documents.get()) Neighbours::setDocuments(nullptr);
  delete m_form.data();
}

// True only while a window exists and its first activation has finished loading it.
bool DeviceCard::Loaded() const { return m_form && m_form->Loaded(); }

QWidget* DeviceCard::Window() const { return m_form.data(); }

// ftbZeme exists and has its list only once the handover tab is loaded, so until then the card
// offers no box of that name.
tamb::FTextBox* DeviceCard::CodeListBox(const QString& name) {
  if (!m_form) return nullptr;
  if (name == QLatin1String("ftbZeme") && !m_zapisLoaded) return nullptr;
  return m_form->box(name);
}

// Unload releases the card lock and deletes the window. Returning false lets each refusal in Run
// be a single return.
bool DeviceCard::refuse() {
  if (m_form) m_form->Unload();
  return false;
}

// The steps run in this order: an open card only comes forward, the list row's lock is checked,
// the window is created and read, the rights decide the read-only parts, the exclusive lock is
// taken, and the card is shown and activated. Every refusal after the window exists goes through
// refuse, so neither a window nor a lock is left behind.
bool DeviceCard::Run() {
  if (m_form) {
    // One card at a time: the open one comes to the front.
    if (m_form->subWindow()) m_form->subWindow()->showNormal();
    return false;
  }
  IDeviceList* list = Neighbours::deviceList();
  const long rows = list ? list->Rows() : 0;
  // View-only means all three parts are read-only, as m_prohlizeni stands when Run is called.
  const bool viewOnly = m_prohlizeni[0] && m_prohlizeni[1] && m_prohlizeni[2];
  if (rows > 0 && m_novyZaznam == 0) {
    const QString zamek = vb::Trim(textOf(list->Field(QStringLiteral("Zamek"))));
    // Outside internet mode, any user's name in Zamek refuses the card. In internet mode, an
    // editing user must be the one holding the row's lock.
    if (!lInternet && !zamek.isEmpty()) {
      WarningTone();
      ui::MsgBox(QStringLiteral("Záznam má uzamčen uživatel ") + zamek + QStringLiteral(". Nelze aktualizovat."),
                 ui::vbInformation, kProgramTitle);
      return false;
    }
    if (lInternet && !viewOnly && zamek != login()) {
      WarningTone();
      ui::MsgBox(QStringLiteral("Záznam musí být uzamčen."), ui::vbInformation, kProgramTitle);
      return false;
    }
  }
  // Editing or viewing needs a row in the device list; only a new card opens without one.
  if (m_novyZaznam == 0 && rows <= 0) return false;  // nothing to edit or view

  // The window is created and its row read before the rights are checked, so each refusal goes
  // through refuse to unload it again.
  m_form = new frmEditE(*this, m_main);
  try {
    m_form->Form_Load();
    if (m_novyZaznam != 0) {
      // On a new card the first part is always editable, and the other two follow levels 3 and 4.
      if (!isEnable(kRightNovaKarta)) return refuse();
      m_prohlizeni = {false, level(3) == 0, level(4) == 0};
    } else if (viewOnly) {
      if (!isEnable(kRightProhlKartu)) return refuse();
    } else {
      // Levels 2 to 4 all zero means no part could be edited.
      if (level(2) + level(3) + level(4) == 0) {
        WarningTone();
        ui::MsgBox(QStringLiteral("Nemáte přiděleno přístupové právo k úpravám žádné části evidenční karty."),
                   ui::vbExclamation, kAccessTitle);
        return refuse();
      }
      // The card and the device's maintenance records are one user's at a time: both
      // taken in one step, a dead session's records lock does not refuse.
      if (!AcquireExclusiveLock(conn(), login(), QStringLiteral("Karta"), QStringLiteral("ZaznUdrzby"), m_idZarizeni))
        return refuse();
      // Each part is read-only when its level is 0; for example, levels 1, 0 and 2 make only the
      // second part read-only.
      m_prohlizeni = {level(2) == 0, level(3) == 0, level(4) == 0};
    }
    // Show places the window, then Form_Activate fills it and sets m_loaded. The following test
    // catches an activation that left the card unloaded or removed it.
    m_form->Show();
    m_form->Form_Activate();
    if (!m_form || !m_form->Loaded()) return refuse();
    layOutShownWidgets();
  } catch (const std::exception& e) {
    qCWarning(lcCard) << "the device card could not be opened:" << vb::describe(e);
    ui::MsgBox(QStringLiteral("Při načítání karty zařízení došlo k chybě:\r\n") + vb::describe(e), ui::vbCritical,
               kProgramTitle);
    return refuse();
  }
  return true;
}

bool DeviceCard::Zapis() { return m_form && m_form->Zapis(); }

// ==== frmEditE: construction ================================================================

frmEditE::frmEditE(DeviceCard& host, frmMdiRiruda& main) : m_host(host), m_main(main) {
  setObjectName(QStringLiteral("frmEditE"));
  // The window is not deleted on close: Unload detaches it and deletes it itself with deleteLater.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The input boxes' group operations stay within the card.
  setProperty("FTextBoxGroupRoot", true);
  buildControls();
  wireHandlers();
}

frmEditE::~frmEditE() = default;

QPushButton* frmEditE::button(const QString& name) const { return m_buttons.value(name); }

QString frmEditE::caption() const { return windowTitle(); }

// Properties come from the box's table row: 'N' makes a number box, 'D' a date box, and anything
// else a text box.
tamb::FTextBox* frmEditE::makeBox(const BoxSpec& s, QWidget* parent) {
  tamb::FTextBoxProperties p;
  p.InputType = s.type == 'N' ? tamb::itNum : s.type == 'D' ? tamb::itDate : tamb::itAlfaNum;
  p.FormatStr = QString::fromUtf8(s.format);
  p.MaxLength = s.maxLength;
  p.DisplayMode = s.displayMode;
  p.SetList = s.list;
  p.ValueCol = s.valueCol;
  // The name box's list begins with the device type's hidden number: the box shows and
  // stores the type's name, its second column.
  if (QLatin1String(s.name) == QLatin1String("ftbNazev")) p.TextCol = s.valueCol;
  p.HideCol = QString::fromLatin1(s.hideCol);
  p.ListCheckValue = s.listCheck;
  p.EnableEmpty = s.enableEmpty;
  p.Nullable = s.nullable;
  p.Alignment = s.alignment;
  p.ControlLength = s.clNone ? tamb::clNone : tamb::clDecimalPart;
  // Handover-tab boxes form group 1 and all others group 0. markChanged and HasChanges read each
  // group's change state through ftbNazev (group 0) and ftbZeme (group 1).
  p.Group = s.tab == 2 ? 1 : 0;
  p.VisibleByLbl = true;
  // Boxes that cannot be changed get the grey background.
  if (s.displayMode != tamb::dmChangeable) p.BackColor = p.OriBC = tamb::kColorGrey;
  if (QLatin1String(s.name) == QLatin1String("ftbUmisteniText")) p.Messages = false;
  auto* b = new tamb::FTextBox(parent, p);
  b->setObjectName(QString::fromLatin1(s.name));
  b->setToolTip(QString::fromUtf8(s.hint));
  // Minimum and maximum width are equal, so layouts never stretch a box.
  b->setMinimumWidth(ui::twipsToPixels(s.widthTwips));
  b->setMaximumWidth(ui::twipsToPixels(s.widthTwips));
  // Boxes are found by object name everywhere else in the card.
  m_boxes.insert(b->objectName(), b);
  return b;
}

QPlainTextEdit* frmEditE::makeText(const char* name, bool editable, const char* hint, QWidget* parent) {
  auto* t = new QPlainTextEdit(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setToolTip(QString::fromUtf8(hint));
  t->setTabChangesFocus(true);
  // Display-only texts are read-only, never take the focus and have a grey base.
  if (!editable) {
    t->setReadOnly(true);
    t->setFocusPolicy(Qt::NoFocus);
    QPalette pal = t->palette();
    pal.setColor(QPalette::Base, QColor(192, 192, 192));
    t->setPalette(pal);
  }
  m_texts.insert(t->objectName(), t);
  return t;
}

tamb::FlgEdit* frmEditE::makeGrid(const char* name, const char* editId, const char* title, bool titleBar, bool sort,
                                  QWidget* parent) {
  auto* g = new tamb::FlgEdit(parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setEditId(QString::fromLatin1(editId));
  g->setCaption(QString::fromUtf8(title));
  g->setTitleBar(titleBar);
  g->setSortOnHeadClick(sort);
  g->setAutoColumnWidth(true);
  g->setWarnDel(true);
  return g;
}

void frmEditE::buildControls() {
  // Boxes are made in the table's order, which is the order of their groups' checks; those
  // of the handover tab (a group of their own) when that tab is built.
  for (const BoxSpec& s : CardBoxes())
    if (s.tab != 2) makeBox(s, this);
  // This box is display-only, so the focus passes over it.
  m_boxes[QStringLiteral("ftbUmisteniText")]->setFocusPolicy(Qt::NoFocus);

  makeText("txtPoznamka", true, "Textová poznámka k zařízení", this)->setFixedHeight(ui::twipsToPixels(700));
  makeText("txtAdrSer", false, "Adresa organizace zajišťující servis", this);
  makeText("txtKontakt", false, "Kontaktní údaje pro zajištění servisu", this);
  makeText("txtAdrVyr", false, "Adresa výrobce ", this);
  makeText("txtAdrDod", false, "Adresa dodavatele / distributora", this);
  for (const char* n : {"txtAdrSer", "txtKontakt", "txtAdrVyr", "txtAdrDod"})
    m_texts[QString::fromLatin1(n)]->setFixedHeight(ui::twipsToPixels(900));

  // One check box per letter of BulkLetters, keyed by that letter. fillFromRow ticks them from
  // Pozadavky, and firstGroup joins the ticked letters back.
  for (const devices::BulkLetter& r : devices::BulkLetters()) {
    auto* c = new QCheckBox(QString::fromUtf8(r.text), this);
    c->setObjectName(QStringLiteral("chk") + r.letter);
    m_checks.insert(r.letter, c);
  }

  // Window-level boxes above the tabs, then the tabs, then the buttons.
  auto* top = new QHBoxLayout;
  top->addWidget(captionLabel(QStringLiteral("Název "), this));
  top->addWidget(m_boxes[QStringLiteral("ftbNazev")]);
  top->addStretch(1);
  top->addWidget(captionLabel(QStringLiteral("Id.číslo"), this));
  top->addWidget(m_boxes[QStringLiteral("ftbInvCis")]);

  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("SSTab"));
  m_pages[0] = buildTab0();
  m_pages[1] = buildTab1();
  // The handover and accessories tabs are filled when one of them is first entered.
  m_pages[2] = new QWidget;
  m_pages[3] = new QWidget;
  for (int i = 0; i < 4; ++i) m_tabs->addTab(m_pages[i], QString::fromUtf8(kTabCaptions[i]));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // The three buttons are added in this order. None of them is a default button, and wireHandlers
  // finds them by name in m_buttons.
  for (auto [name, text] :
       {std::pair{"cmdUlozit", "&Uložit"}, std::pair{"cmdOk", "&Ok"}, std::pair{"cmdStorno", "&Storno"}}) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(ui::twipsToPixels(1200));
    buttons->addWidget(b);
    m_buttons.insert(b->objectName(), b);
  }
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addWidget(m_tabs, 1);
  outer->addLayout(buttons);
}

namespace {

// This column takes the free width, to the right of the widest row: four caption-box pairs use
// columns 0 to 7, and the notes span up to column 12.
constexpr int kStretchColumn = 12;

// A row of captions and boxes.
void addRow(QGridLayout* g, int row, const QList<std::pair<QString, QWidget*>>& items, QWidget* parent) {
  int col = 0;
  for (const auto& [text, w] : items) {
    if (!text.isNull()) g->addWidget(captionLabel(text, parent), row, col);
    ++col;
    g->addWidget(w, row, col++, Qt::AlignLeft | Qt::AlignVCenter);
  }
  // Free room goes to the right of the rows, not between their boxes.
  g->setColumnStretch(kStretchColumn, 1);
}

// Shows a box and its unit text side by side; the stretch keeps both at the left.
QWidget* withUnit(QWidget* box, const QString& unit, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(box);
  h->addWidget(new QLabel(unit, w));
  h->addStretch(1);
  return w;
}

QWidget* pair(QWidget* a, QWidget* b, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(a);
  h->addWidget(b);
  h->addStretch(1);
  return w;
}

}  // namespace

QWidget* frmEditE::buildTab0() {
  auto* tab = new QWidget;
  // C reads a caption from the box table, so each name given to it must be in CardBoxes.
  auto B = [this](const char* n) -> QWidget* { return m_boxes[QString::fromLatin1(n)]; };
  auto C = [](const char* n) { return QString::fromUtf8(FindBox(QString::fromLatin1(n))->caption); };
  auto* v = new QVBoxLayout(tab);

  auto* g1 = new QGridLayout;
  addRow(g1, 0,
         {{C("ftbTyp"), B("ftbTyp")},
          {C("ftbSkupina"), B("ftbSkupina")},
          {C("ftbKateg"), B("ftbKateg")},
          {C("ftbSekce"), B("ftbSekce")}},
         tab);
  v->addLayout(g1);

  auto* middle = new QHBoxLayout;
  auto* g2 = new QGridLayout;
  addRow(g2, 0, {{C("ftbVC"), B("ftbVC")}}, tab);
  addRow(g2, 1, {{C("ftbPremist"), B("ftbPremist")}}, tab);
  addRow(g2, 2, {{C("ftbTrida"), pair(B("ftbTrida"), B("ftbTridaPopis"), tab)}}, tab);
  addRow(g2, 3,
         {{C("ftbJmNapeti"), withUnit(B("ftbJmNapeti"), QStringLiteral("V"), tab)},
          {C("ftbJmVykon"), withUnit(B("ftbJmVykon"), QStringLiteral("W"), tab)}},
         tab);
  addRow(g2, 4, {{C("ftbDnakupu"), B("ftbDnakupu")}, {C("ftbDVyrazeni"), B("ftbDVyrazeni")}}, tab);
  addRow(g2, 5, {{C("ftbDZprovozneni"), B("ftbDZprovozneni")}}, tab);
  middle->addLayout(g2, 1);
  auto* frame4 = new QGroupBox(QStringLiteral("Podmínky provozu"), tab);
  frame4->setObjectName(QStringLiteral("Frame4"));
  auto* fv = new QVBoxLayout(frame4);
  // The check boxes made in buildControls move into this frame.
  for (const devices::BulkLetter& r : devices::BulkLetters()) fv->addWidget(m_checks[r.letter]);
  middle->addWidget(frame4);
  v->addLayout(middle);

  auto* g3 = new QGridLayout;
  addRow(g3, 0,
         {{C("ftbDExspir"), B("ftbDExspir")},
          {C("ftbZaruka"), withUnit(B("ftbZaruka"), QStringLiteral("měs."), tab)},
          {C("ftbDUdrzby"), pair(B("ftbDUdrzby"), B("ftbTypUdrzby"), tab)}},
         tab);
  g3->addWidget(captionLabel(QStringLiteral("Poznámka"), tab), 1, 0);
  // The note spans from column 1 to the stretch column, taking the whole width.
  g3->addWidget(m_texts[QStringLiteral("txtPoznamka")], 1, 1, 1, kStretchColumn);
  v->addLayout(g3);

  auto* frame1 = new QGroupBox(QStringLiteral("Umístění zařízení"), tab);
  frame1->setObjectName(QStringLiteral("Frame1"));
  auto* f1 = new QGridLayout(frame1);
  addRow(f1, 0, {{C("ftbServis"), B("ftbServis")}, {C("ftbKontakt"), B("ftbKontakt")}}, frame1);
  addRow(f1, 1,
         {{QStringLiteral("Adresa"), m_texts[QStringLiteral("txtAdrSer")]},
          {QString(), m_texts[QStringLiteral("txtKontakt")]}},
         frame1);
  m_texts[QStringLiteral("txtAdrSer")]->setFixedWidth(ui::twipsToPixels(4500));
  m_texts[QStringLiteral("txtKontakt")]->setFixedWidth(ui::twipsToPixels(4500));
  addRow(f1, 2, {{C("ftbUmisteni"), pair(B("ftbUmisteni"), B("ftbUmisteniText"), frame1)}}, frame1);
  v->addWidget(frame1);
  v->addStretch(1);
  return tab;
}

QWidget* frmEditE::buildTab1() {
  auto* tab = new QWidget;
  auto* v = new QVBoxLayout(tab);
  auto* g = new QGridLayout;
  addRow(g, 0,
         {{QStringLiteral("Výrobce"), m_boxes[QStringLiteral("ftbVyrobce")]},
          {QStringLiteral("Dodavatel"), m_boxes[QStringLiteral("ftbDodavatel")]}},
         tab);
  addRow(g, 1,
         {{QStringLiteral("Adresa"), m_texts[QStringLiteral("txtAdrVyr")]},
          {QStringLiteral("Adresa"), m_texts[QStringLiteral("txtAdrDod")]}},
         tab);
  m_texts[QStringLiteral("txtAdrVyr")]->setFixedWidth(ui::twipsToPixels(4500));
  m_texts[QStringLiteral("txtAdrDod")]->setFixedWidth(ui::twipsToPixels(4500));
  v->addLayout(g);
  v->addWidget(new QLabel(QStringLiteral("Plán údržby "), tab));
  // The plan grid comes below when the tab is first entered (ensurePlanGrid).
  return tab;
}

// The handover tab's boxes exist only from here on, so code that runs before this tab is built
// must not expect them in m_boxes.
void frmEditE::buildTab2(QWidget* tab) {
  for (const BoxSpec& s : CardBoxes())
    if (s.tab == 2) makeBox(s, tab);
  makeText("txtDUdaje", true, "Doplňkové údaje k zařízení", tab)->setFixedHeight(ui::twipsToPixels(700));
  makeText("txtVyjadreni", true, "Vyjádření účastníků řízení k přejímce", tab);
  // The participants' grid, with a title bar and sorting by header click.
  m_flgU = makeGrid("flgU", "EditE2", "Účastníci ", true, true, tab);
  auto B = [this](const char* n) -> QWidget* { return m_boxes[QString::fromLatin1(n)]; };
  auto C = [](const char* n) { return QString::fromUtf8(FindBox(QString::fromLatin1(n))->caption); };
  auto* v = new QVBoxLayout(tab);
  auto* g = new QGridLayout;
  addRow(g, 0,
         {{C("ftbRokVyroby"), B("ftbRokVyroby")},
          {C("ftbZeme"), pair(B("ftbZeme"), B("ftbZemeNazev"), tab)},
          {C("ftbJKV"), B("ftbJKV")}},
         tab);
  addRow(g, 1, {{C("ftbPC"), B("ftbPC")}, {C("ftbOpravky"), B("ftbOpravky")}, {C("ftbEvZapis"), B("ftbEvZapis")}}, tab);
  addRow(g, 2,
         {{C("ftbCenaMontaz"), B("ftbCenaMontaz")}, {C("ftbDZarazeni"), B("ftbDZarazeni")}, {C("ftbHS"), B("ftbHS")}},
         tab);
  addRow(g, 3, {{C("ftbCenaZv"), B("ftbCenaZv")}, {C("ftbOdpis"), B("ftbOdpis")}, {C("ftbUcDoklad"), B("ftbUcDoklad")}},
         tab);
  addRow(g, 4,
         {{C("ftbCenaCelkem"), B("ftbCenaCelkem")}, {C("ftbUcet"), B("ftbUcet")}, {C("ftbFaktura"), B("ftbFaktura")}},
         tab);
  g->addWidget(captionLabel(QStringLiteral("Doplňkové údaje"), tab), 5, 0);
  g->addWidget(m_texts[QStringLiteral("txtDUdaje")], 5, 1, 1, kStretchColumn);
  v->addLayout(g);

  auto* frame2 = new QGroupBox(QStringLiteral("Přejímací řízení"), tab);
  frame2->setObjectName(QStringLiteral("Frame2"));
  auto* f2 = new QHBoxLayout(frame2);
  f2->addWidget(m_flgU, 3);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Vyjádření účastníků:"), frame2));
  right->addWidget(m_texts[QStringLiteral("txtVyjadreni")], 1);
  f2->addLayout(right, 2);
  v->addWidget(frame2, 1);

  auto* frame3 = new QGroupBox(tab);
  frame3->setObjectName(QStringLiteral("Frame3"));
  auto* f3 = new QGridLayout(frame3);
  f3->addWidget(new QLabel(QStringLiteral("Převzetí útvarem:"), frame3), 0, 0);
  auto* g3 = new QGridLayout;
  addRow(g3, 0,
         {{C("ftbDPrevzeti"), B("ftbDPrevzeti")},
          {C("ftbPrevzal"), B("ftbPrevzal")},
          {C("ftbPrevFunkce"), B("ftbPrevFunkce")}},
         frame3);
  f3->addLayout(g3, 0, 1);
  v->addWidget(frame3);
}

void frmEditE::buildTab3(QWidget* tab) {
  m_flgP = makeGrid("flgP", "EditE3", "Příslušenství", false, false, tab);
  auto* v = new QVBoxLayout(tab);
  v->addWidget(m_flgP, 1);
}

// Built once. It is bound to the plan rows at once when Form_Activate has already read them;
// otherwise Form_Activate binds it.
void frmEditE::ensurePlanGrid() {
  if (m_flgPlan) return;
  m_flgPlan = makeGrid("flgPlan", "EditE1", "Plán údržby", false, true, m_pages[1]);
  wirePlanGrid();
  // The tab's layout is the QVBoxLayout made in buildTab1.
  static_cast<QBoxLayout*>(m_pages[1]->layout())->addWidget(m_flgPlan, 1);
  // Shown at once (the layout of a shown tab would show it only from the event loop).
  m_flgPlan->show();
  if (m_plans) bindPlanGrid();
}

namespace {

// A tab's controls made in a frame of their own, shown at once in a tab that may be shown
// (the tab's layout would show them only from the event loop).
void putInPage(QWidget* page, QWidget* frame) {
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(frame);
  frame->show();
}

}  // namespace

// Built once, on the tab's first entry or by the save of a copy. The read-only state is applied
// here only when the card is loaded; otherwise applyReadOnlyParts applies it later.
void frmEditE::ensureHandoverTabs() {
  if (m_flgU) return;
  auto* frame = new QWidget;
  buildTab2(frame);
  putInPage(m_pages[2], frame);
  wireHandoverTabs();
  if (m_loaded) applyReadOnlyHandover();
}

// Built once, when tab 3 is entered after LoadHandoverTabs. Its rows, read there, are bound now,
// and part 3's read-only state applies to it.
void frmEditE::ensureAccessoriesGrid() {
  if (m_flgP) return;
  auto* frame = new QWidget;
  buildTab3(frame);
  putInPage(m_pages[3], frame);
  connect(m_flgP, &tamb::FlgEdit::RowAdd, this, [this] { numberNewRow(m_flgP); });
  if (m_loaded && m_host.m_prohlizeni[2]) readOnlyGrid(m_flgP);
  if (m_accessories) bindAccessoriesGrid();
}

// ==== handlers ============================================================================

void frmEditE::markChanged(int group) {
  // Loading and other filling by code set m_filling, so only the user's changes mark a group as
  // changed.
  if (m_filling) return;
  m_boxes[group == 0 ? QStringLiteral("ftbNazev") : QStringLiteral("ftbZeme")]->setChanged(true);
}

void frmEditE::wireHandlers() {
  connect(m_buttons[QStringLiteral("cmdUlozit")], &QPushButton::clicked, this, &frmEditE::cmdUlozit_Click);
  connect(m_buttons[QStringLiteral("cmdOk")], &QPushButton::clicked, this, &frmEditE::cmdOk_Click);
  // Storno is a cancel button: the focus going to it checks neither a box nor a grid row.
  m_buttons[QStringLiteral("cmdStorno")]->setProperty("CausesValidation", false);
  connect(m_buttons[QStringLiteral("cmdStorno")], &QPushButton::clicked, this, &frmEditE::cmdStorno_Click);
  connect(m_tabs, &QTabWidget::currentChanged, this, &frmEditE::SSTab_Click);

  // Ticking a requirement or editing the note marks group 0 as changed.
  for (QCheckBox* c : std::as_const(m_checks)) connect(c, &QCheckBox::clicked, this, [this] { markChanged(0); });
  connect(m_texts[QStringLiteral("txtPoznamka")], &QPlainTextEdit::textChanged, this, [this] { markChanged(0); });
  // Connected after the change marking, so a text that gets cut has already been marked.
  limitText(m_texts[QStringLiteral("txtPoznamka")]);

  auto B = [this](const char* n) { return m_boxes[QString::fromLatin1(n)]; };
  // The manufacturer's and supplier's addresses come from C_Organ and the service organisation's
  // from C_SOrgan. Choosing a service organisation also refilters the contacts to that
  // organisation.
  connect(B("ftbVyrobce"), &tamb::FTextBox::ListChanged, this, [this, B] {
    setAddress(m_texts[QStringLiteral("txtAdrVyr")], QStringLiteral("C_Organ"), B("ftbVyrobce")->Value());
  });
  connect(B("ftbDodavatel"), &tamb::FTextBox::ListChanged, this, [this, B] {
    setAddress(m_texts[QStringLiteral("txtAdrDod")], QStringLiteral("C_Organ"), B("ftbDodavatel")->Value());
  });
  connect(B("ftbServis"), &tamb::FTextBox::ListChanged, this, [this, B] {
    setAddress(m_texts[QStringLiteral("txtAdrSer")], QStringLiteral("C_SOrgan"), B("ftbServis")->Value());
    kontaktList(long(vb::Val(B("ftbServis")->Value())));
  });
  // Shows the contact and its note on two lines; the text is empty when the id (the Val of the
  // box's value) has no row.
  connect(B("ftbKontakt"), &tamb::FTextBox::ListChanged, this, [this, B] {
    QString text;
    const auto rs =
        conn().OpenRecordset(QStringLiteral("SELECT Kontakt, Poznamka FROM C_SKontakty WHERE Id = ?"),
                             {idValue(long(vb::Val(B("ftbKontakt")->Value())))}, db::CursorType::ForwardOnly,
                             db::LockType::ReadOnly, db::CursorLocation::Server, 1);
    if (!rs->isEOF()) text = textOf(rs->field(0).Value()) + QStringLiteral("\r\n") + textOf(rs->field(1).Value());
    m_texts[QStringLiteral("txtKontakt")]->setPlainText(text);
  });
  // The description box shows the second column of the chosen list row.
  connect(B("ftbUmisteni"), &tamb::FTextBox::ListChanged, this,
          [B] { B("ftbUmisteniText")->setValue(B("ftbUmisteni")->GetSelectedElem(1)); });
  connect(B("ftbTrida"), &tamb::FTextBox::ListChanged, this,
          [B] { B("ftbTridaPopis")->setValue(B("ftbTrida")->GetSelectedElem(1)); });
  // The section list holds name and id (see Form_Activate), so the id is the second column.
  connect(B("ftbSekce"), &tamb::FTextBox::ListChanged, this,
          [this, B] { m_sekceId = long(vb::Val(B("ftbSekce")->GetSelectedElem(1))); });
  connect(B("ftbNazev"), &tamb::FTextBox::ListChanged, this, &frmEditE::deviceTypePicked);

  // A new item asked for in a list opens the matching code-list window to create it.
  connect(B("ftbVyrobce"), &tamb::FTextBox::ListNewItem, this,
          [this, B](QString* item) { pickNewItem(B("ftbVyrobce"), PickWindow::frmCisOrg, item); });
  connect(B("ftbDodavatel"), &tamb::FTextBox::ListNewItem, this,
          [this, B](QString* item) { pickNewItem(B("ftbDodavatel"), PickWindow::frmCisOrg, item); });
  connect(B("ftbServis"), &tamb::FTextBox::ListNewItem, this,
          [this, B](QString* item) { pickNewItem(B("ftbServis"), PickWindow::frmCisSOrg, item); });
  connect(B("ftbKontakt"), &tamb::FTextBox::ListNewItem, this,
          [this, B](QString* item) { pickNewItem(B("ftbKontakt"), PickWindow::frmCisSKont, item); });
}

void frmEditE::wireHandoverTabs() {
  auto B = [this](const char* n) { return m_boxes[QString::fromLatin1(n)]; };
  for (const char* n : {"txtDUdaje", "txtVyjadreni"}) {
    connect(m_texts[QString::fromLatin1(n)], &QPlainTextEdit::textChanged, this, [this] { markChanged(1); });
    limitText(m_texts[QString::fromLatin1(n)]);
  }
  connect(B("ftbZeme"), &tamb::FTextBox::ListChanged, this,
          [B] { B("ftbZemeNazev")->setValue(B("ftbZeme")->GetSelectedElem(1)); });
  // An empty year (0) passes; otherwise the year must lie between 1900 and the current year, so
  // 1899 is refused. Zapis repeats this check.
  connect(B("ftbRokVyroby"), &tamb::FTextBox::ValidateEx, this, [this, B](bool* cancel) {
    const int y = int(vb::Val(B("ftbRokVyroby")->Value()));
    const int now = vb::Clock::today().year();
    if (y != 0 && (y > now || y < 1900)) {
      WarningTone();
      ui::MsgBox(QStringLiteral("Rok výroby musí spadat do intervalu 1900 - ") + QString::number(now),
                 ui::vbExclamation, caption());
      *cancel = true;
    }
  });
  connect(m_flgU, &tamb::FlgEdit::RowAdd, this, [this] { numberNewRow(m_flgU); });
}

void frmEditE::wirePlanGrid() {
  // Plan rows store a service type code. The grid shows its name from m_typeNames, or the code
  // itself when the name is unknown.
  connect(m_flgPlan, &tamb::FlgEdit::ReadVirtualData, this, [this](vb::Variant* v, tamb::FlgEColumn*, int) {
    const QString kod = textOf(m_flgPlan->Recordset()->field(QStringLiteral("Typ")).Value());
    *v = vb::Variant(m_typeNames.value(kod, kod));
  });
  // The list offers names and the virtual column shows names in every row, so the new choice is
  // compared with the other rows' shown names. A repeat refuses the cell.
  connect(m_flgPlan, &tamb::FlgEdit::SaveCell, this,
          [this](bool* enable, vb::Variant* value, tamb::FlgEColumn* col, tamb::FTextBox*) {
            if (!col || col->Name() != QLatin1String("Typ")) return;
            const QString chosen = textOf(*value);
            for (int i = 1; i <= m_flgPlan->Rows(); ++i) {
              if (i == m_flgPlan->Row()) continue;
              if (m_flgPlan->TextMatrix(i, vb::Variant(QStringLiteral("Typ"))) == chosen) {
                Sound::systemBeep();
                ui::MsgBox(QStringLiteral("Tento typ servisu už je naveden."), ui::vbExclamation, caption());
                *enable = false;
                return;
              }
            }
          });
  // The chosen name is turned back into its code, and m_typeNames learns the pair.
  // m_planTypRefused tells planEdited whether the row's type really changed.
  connect(m_flgPlan, &tamb::FlgEdit::WriteVirtualData, this, [this](vb::Variant* v, tamb::FlgEColumn*, int) {
    const QString name = textOf(*v);
    const auto rs =
        conn().OpenRecordset(QStringLiteral("SELECT Kod FROM C_Servisy WHERE Nazev = ?"), {vb::Variant(name)},
                             db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
    if (rs->isEOF()) {
      // The code list changed since the card listed it: the row keeps its type.
      m_planTypRefused = true;
      WarningTone();
      ui::MsgBox(QStringLiteral("Položka číselníku '") + name + QStringLiteral("' byla odstraněna nebo změněna. "),
                 ui::vbExclamation, QStringLiteral("Typ servisu"));
      return;
    }
    m_planTypRefused = false;
    const QString kod = textOf(rs->field(0).Value());
    m_typeNames.insert(kod, name);
    m_flgPlan->Recordset()->field(QStringLiteral("Typ")).setValue(vb::Variant(kod));
  });
  connect(m_flgPlan, &tamb::FlgEdit::Edited, this,
          [this](int* typ, QString* column) { planEdited(*typ, column ? *column : QString()); });
  // Leaving a plan row recomputes the next-maintenance boxes.
  connect(m_flgPlan, &tamb::FlgEdit::ValidateEx, this, [this](bool*) { UpdateNextMaintenance(); });
}

// The table is one of the fixed names passed by the handlers. The three address lines are joined
// by CRLF; an unknown id leaves the text empty.
void frmEditE::setAddress(QPlainTextEdit* target, const QString& table, const vb::Variant& id) {
  QString text;
  const auto rs = conn().OpenRecordset(QStringLiteral("SELECT Adr1, Adr2, Adr3 FROM %1 WHERE Id = ?").arg(table),
                                       {idValue(long(vb::Val(textOf(id))))}, db::CursorType::ForwardOnly,
                                       db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  if (!rs->isEOF())
    text = textOf(rs->field(0).Value()) + QStringLiteral("\r\n") + textOf(rs->field(1).Value()) +
           QStringLiteral("\r\n") + textOf(rs->field(2).Value());
  target->setPlainText(text);
}

// Adding a contact is offered only when an organisation is chosen and the user has the full right
// on contacts. The list is rebuilt for that organisation's id, which is 0 when none is chosen.
void frmEditE::kontaktList(long servisOrg) {
  tamb::FTextBox* k = m_boxes[QStringLiteral("ftbKontakt")];
  k->setListAddNewItem(servisOrg != 0 && isFull(kRightCisSKont));
  k->setSQLList(
      QStringLiteral("SELECT Jmeno,Id FROM C_SKontakty WHERE Id_Sorgan = %1 order by jmeno COLLATE CZ").arg(servisOrg));
  k->InitList();
}

// Ignored while filling, so loading the stored name does not overwrite the stored type fields. The
// chosen row's first column is the device type's id; its type, group, category, voltage and power
// are copied, and the class only when the class box is changeable.
void frmEditE::deviceTypePicked() {
  if (m_filling) return;
  tamb::FTextBox* nazev = m_boxes[QStringLiteral("ftbNazev")];
  const long id = long(vb::Val(nazev->GetSelectedElem(0)));
  const auto rs =
      conn().OpenRecordset(QStringLiteral("SELECT * FROM C_Zarizeni WHERE Id = ?"), {idValue(id)},
                           db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  if (rs->isEOF()) return;
  auto put = [this, &rs](const char* box, const char* field) {
    m_boxes[QString::fromLatin1(box)]->setVarValue(rs->field(QString::fromLatin1(field)).Value());
  };
  put("ftbTyp", "Typ");
  put("ftbSkupina", "Skupina");
  put("ftbKateg", "CProduktu");
  put("ftbJmNapeti", "JmNapeti");
  put("ftbJmVykon", "JmVykon");
  if (m_boxes[QStringLiteral("ftbTrida")]->DisplayMode() == tamb::dmChangeable) put("ftbTrida", "Trida");
}

// The item text is emptied first. A new contact needs an existing service organisation, which goes
// to the pick window; the other lists open it in new-record mode. Only a run that was not
// cancelled and has rows yields an Id. The list is then reloaded and the new item chosen, which
// marks group 0 as changed.
void frmEditE::pickNewItem(tamb::FTextBox* target, PickWindow which, QString* item) {
  if (item) item->clear();
  IPickWindow* pick = Neighbours::pickWindow(which);
  if (!pick) return;
  std::shared_ptr<db::Recordset> org;
  if (which == PickWindow::frmCisSKont) {
    const long orgId = long(vb::Val(m_boxes[QStringLiteral("ftbServis")]->Value()));
    org = conn().OpenRecordset(QStringLiteral("SELECT Id, Nazev FROM C_SOrgan WHERE Id = ?"), {idValue(orgId)},
                               db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
    if (org->isEOF()) {
      Sound::systemBeep();
      ui::MsgBox(QStringLiteral("Není navedena platná servisní organizace."), ui::vbOKOnly | ui::vbExclamation,
                 QStringLiteral("Nový kontakt"));
      return;
    }
    pick->SetRsOrg(org);
  } else {
    pick->SetNovyZaznam(true);
  }
  pick->SetHideMode(true);
  vb::Variant chosen;
  if (pick->Run() && !pick->Canceled() && pick->Rows() > 0) chosen = pick->Field(QStringLiteral("Id"));
  pick->Unload();
  if (blank(chosen)) return;
  target->Clear();
  target->InitList();
  target->setVarValue(chosen);
  markChanged(0);
}

// The next Por is the highest in the grid plus one, blanks counting as 0: Por values 1, 2 and 5
// give 6, and an empty grid gives 1.
void frmEditE::numberNewRow(tamb::FlgEdit* grid) {
  long top = 0;
  for (int i = 1; i <= grid->Rows(); ++i)
    top = std::max<long>(top, std::lround(vb::Val(grid->TextMatrix(i, vb::Variant(QStringLiteral("Por"))))));
  grid->FlgColumns()(QStringLiteral("Por"))->setValue(vb::Variant(static_cast<int32_t>(top + 1)));
}

// A deletion recomputes the next maintenance from the rows that are left. An update of the type
// refills DOd and then recomputes DPlan, as an update of the three interval columns does. Other
// columns change nothing.
void frmEditE::planEdited(int typUpdate, const QString& column) {
  if (typUpdate == tamb::usDelete) {
    // Over the rows that remain; none dated clears both boxes.
    const auto due = servicing::NextMaintenance(servicing::PlansOf(*m_flgPlan->Recordset()));
    m_boxes[QStringLiteral("ftbDUdrzby")]->setVarValue(due.date ? vb::Variant(*due.date) : vb::Variant::Null());
    m_typUdrzbyKod = due.Typ;
    m_boxes[QStringLiteral("ftbTypUdrzby")]->setValue(due.Typ.isEmpty() ? QString()
                                                                        : m_typeNames.value(due.Typ, due.Typ));
    return;
  }
  if (typUpdate != tamb::usUpdate) return;
  auto col = [this](const char* n) { return m_flgPlan->FlgColumns()(QString::fromLatin1(n)); };
  if (column == QLatin1String("Typ")) {
    // A type the code list no longer knows changed nothing: the row keeps its dates.
    if (m_planTypRefused) return;
    const QString kod = textOf(m_flgPlan->Recordset()->field(QStringLiteral("Typ")).Value());
    // DOd becomes the device's last maintenance of this type, or Null when there was none.
    const auto last = servicing::LastMaintenance(conn(), m_host.m_idZarizeni, kod);
    col("DOd")->setValue(last ? vb::Variant(*last) : vb::Variant::Null());
  } else if (column != QLatin1String("Interval") && column != QLatin1String("IntervalPH") &&
             column != QLatin1String("VytizeniPH")) {
    return;
  }
  auto number = [&](const char* n) {
    const vb::Variant v = col(n)->Value();
    // A blank cell reads as 0, and fractions are cut off.
    return blank(v) ? 0L : long(v.toDouble());
  };
  servicing::PlanInputs in;
  const vb::Variant dod = col("DOd")->Value();
  // An empty DOd leaves the plan input without a start date.
  if (!blank(dod)) in.DOd = vb::serialToDate(dod.toDate());
  in.Interval = number("Interval");
  in.IntervalPH = number("IntervalPH");
  in.VytizeniPH = number("VytizeniPH");
  // When PlanDate yields no date, DPlan keeps its value.
  if (const auto plan = servicing::PlanDate(in)) col("DPlan")->setValue(vb::Variant(*plan));
}

// Rows come from the grid once it is built, otherwise from the recordset read at loading. With no
// rows, or with the cursor off a row, the two boxes keep their values; a deletion in planEdited
// clears them instead.
void frmEditE::UpdateNextMaintenance() {
  const std::shared_ptr<db::Recordset> rs = planRows();
  if (!rs) return;
  const long rows = m_flgPlan ? long(m_flgPlan->Rows()) : long(rs->RecordCount());
  if (rows <= 0 || rs->isBOF() || rs->isEOF()) return;
  const auto due = servicing::NextMaintenance(servicing::PlansOf(*rs));
  m_boxes[QStringLiteral("ftbDUdrzby")]->setVarValue(due.date ? vb::Variant(*due.date) : vb::Variant::Null());
  m_typUdrzbyKod = due.Typ;
  m_boxes[QStringLiteral("ftbTypUdrzby")]->setValue(m_typeNames.value(due.Typ, due.Typ));
}

// Other code has written these columns of the device. m_row takes the stored values, matched
// case-insensitively and kept under the row's own spelling, so the card's row reflects them;
// columns the row lacks are skipped.
void frmEditE::DeviceColumnsWritten(const QStringList& columns) {
  if (!m_loaded || columns.isEmpty()) return;
  const DeviceRow stored = ReadDeviceRow(conn(), m_host.m_idZarizeni);
  if (stored.isEmpty()) return;
  // The row's own spelling of a column; empty when it has none.
  auto nameOf = [&stored](const QString& column) {
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
      if (it.key().compare(column, Qt::CaseInsensitive) == 0) return it.key();
    return QString();
  };
  bool nextMaintenance = false;
  for (const QString& column : columns) {
    const QString name = nameOf(column);
    if (name.isEmpty()) continue;
    m_row.insert(name, stored.value(name));
    if (name.compare(QStringLiteral("DUdrzby"), Qt::CaseInsensitive) == 0 ||
        name.compare(QStringLiteral("TypUdrzby"), Qt::CaseInsensitive) == 0)
      nextMaintenance = true;
  }
  if (nextMaintenance) {
    // Display-only boxes: what they showed was no edit of the user's, and what they show
    // now is stored.
    const bool filling = m_filling;
    m_filling = true;
    tamb::FTextBox* date = m_boxes[QStringLiteral("ftbDUdrzby")];
    const vb::Variant due = stored.value(nameOf(QStringLiteral("DUdrzby")));
    date->setVarValue(blank(due) ? vb::Variant::Null() : due);
    date->setChanged(false);
    m_typUdrzbyKod = textOf(stored.value(nameOf(QStringLiteral("TypUdrzby"))));
    tamb::FTextBox* typ = m_boxes[QStringLiteral("ftbTypUdrzby")];
    typ->setValue(m_typUdrzbyKod.isEmpty() ? QString() : servicing::ServiceTypeName(conn(), m_typUdrzbyKod));
    typ->setChanged(false);
    m_filling = filling;
  }
  // The plans' dates were written with the records.
  if (plansSaved()) {
    // This requery runs only when no plan edit is pending, so nothing the user typed is lost; the
    // saved flag is then set again.
    if (m_flgPlan)
      m_flgPlan->Requery();
    else if (m_plans)
      m_plans->Requery(-1);
    setPlansSaved(true);
  }
}

// Plan rows and their saved state live in the grid once it exists, and in m_plans and m_plansSaved
// before that; setPlansSaved keeps both in step.
std::shared_ptr<db::Recordset> frmEditE::planRows() const { return m_flgPlan ? m_flgPlan->Recordset() : m_plans; }

bool frmEditE::plansSaved() const { return m_flgPlan ? m_flgPlan->Saved() : m_plansSaved; }

void frmEditE::setPlansSaved(bool saved) {
  m_plansSaved = saved;
  if (m_flgPlan) m_flgPlan->setSaved(saved);
}

// ==== loading =============================================================================

void frmEditE::Form_Load() {
  // Disables the main window's menu items, reads the device row and creates the child window;
  // Form_Activate fills the boxes later. A new card (1) has id 0 and an empty row. A copy (2) and
  // an edit read the list's current device, whose id a copy uses to copy the child rows.
  m_loaded = false;
  m_host.m_zapisLoaded = false;
  for (const char* item : kLoadDisabled) m_main.SetItemEnabled(QString::fromLatin1(item), false);
  long id = 0;
  if (m_host.m_novyZaznam != 1) Neighbours::currentListDeviceId(id);
  m_host.m_idZarizeni = id;
  m_row = m_host.m_novyZaznam == 1 ? DeviceRow() : ReadDeviceRow(conn(), id);

  m_sub = m_main.AddChild(this);
  m_sub->setWindowIcon(QIcon());
  // Another child window of the program coming to the front minimises the card.
  connect(m_main.mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    // Ignored before loading, after unloading and while the card is minimising itself.
    if (!m_sub || !m_loaded || m_minimising) return;
    if (w == m_sub) {
      // Once the card is loaded, its own activation only sets the menu items again.
      Form_Activate();
    } else if (w && !m_sub->isMinimized()) {
      // Minimised once the activation has settled: minimising the card while the area is
      // still switching (or while the card holds the focus) activates the card again.
      QPointer<QMdiSubWindow> other = w;
      QTimer::singleShot(0, this, [this, other] {
        // The state is checked again when the timer fires, because the card or the other window
        // may be gone, minimised or no longer active.
        if (!m_sub || !m_loaded || !other || m_sub->isMinimized() || m_main.mdiArea()->activeSubWindow() != other)
          return;
        m_minimising = true;
        // Minimising takes the focus into the card for a moment, and the area would give an
        // activated window the maximised state of the one before it.
        QMdiArea* area = m_main.mdiArea();
        const bool keep = area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        m_sub->showMinimized();
        area->setActiveSubWindow(other);
        // The keyboard goes back where it was in the other window.
        QWidget* back = other->widget() ? other->widget()->focusWidget() : nullptr;
        (back ? back : static_cast<QWidget*>(other))->setFocus(Qt::OtherFocusReason);
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, keep);
        m_minimising = false;
      });
    }
  });
  // Minimised or brought back, the device list is laid out around the card again (with a
  // row for the card's icon while it is minimised).
  connect(m_sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    // Only a change of the minimised state matters.
    if ((before & Qt::WindowMinimized) == (now & Qt::WindowMinimized)) return;
    // Brought back in the normal state: the same place and size as when it was first shown.
    if (!(now & (Qt::WindowMinimized | Qt::WindowMaximized)) && wideScreen()) placeNormal();
    m_main.PrehledResize();
  });
}

bool frmEditE::wideScreen() const {
  // Without a screen a 1280×1024 area is assumed. A width above 12000 twips lays the card out as a
  // normal window.
  const QRect screen = m_main.screen() ? m_main.screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
  return ui::pixelsToTwips(screen.width()) > kLayoutScreenTwips;
}

void frmEditE::placeNormal() {
  // As large as the tabs need, centred in the main window, as far as its window area allows.
  const QRect area = m_main.mdiArea()->viewport()->rect();
  const QSize size = m_sub->sizeHint().boundedTo(area.size());
  m_sub->resize(size);
  m_sub->move(std::max(0, (area.width() - size.width()) / 2), std::max(0, (area.height() - size.height()) / 2));
}

// A wide screen gets a normal window at the placed size; a smaller one gets a maximised card.
void frmEditE::Show() {
  if (wideScreen()) {
    placeNormal();
    m_sub->showNormal();
  } else {
    m_sub->showMaximized();
  }
  // The card becomes the active child window, and the device list is laid out around it.
  m_main.mdiArea()->setActiveSubWindow(m_sub);
  m_main.PrehledResize();
}

// The menu items are set on every activation. Everything after the early return runs once, on the
// first activation, and ends by setting m_loaded.
void frmEditE::Form_Activate() {
  m_main.SetStatusPanel(1, QString());
  for (const char* item : kActivateDisabled) m_main.SetItemEnabled(QString::fromLatin1(item), false);
  for (const char* item : kActivateEnabled) m_main.SetItemEnabled(QString::fromLatin1(item), true);
  if (m_loaded) return;

  ui::Hourglass hourglass;
  // Everything filled from here to the end is loading, not a change made by the user.
  m_filling = true;
  auto B = [this](const char* n) { return m_boxes[QString::fromLatin1(n)]; };
  const int novy = m_host.m_novyZaznam;

  // Service types, for the plan grid's names.
  {
    // A code already in the map keeps its first name.
    const auto rs = conn().OpenRecordset(QStringLiteral("SELECT Kod, Nazev FROM C_Servisy"));
    for (; !rs->isEOF(); rs->MoveNext())
      if (!m_typeNames.contains(textOf(rs->field(0).Value())))
        m_typeNames.insert(textOf(rs->field(0).Value()), textOf(rs->field(1).Value()));
  }

  B("ftbNazev")
      ->setSQLList(QStringLiteral(
          "SELECT Id, Nazev,Typ,Skupina,CProduktu FROM C_Zarizeni ORDER BY Nazev COLLATE CZ,Typ,Skupina,CProduktu"));
  B("ftbPremist")->setSQLList(QStringLiteral("SELECT Nazev, Kod FROM C_Premist Order by Nazev COLLATE CZ"));
  B("ftbDodavatel")->setSQLList(QStringLiteral("SELECT Nazev,Id FROM C_Organ order by nazev COLLATE CZ"));
  B("ftbVyrobce")->setSQLList(QStringLiteral("SELECT Nazev,Id FROM C_Organ order by nazev COLLATE CZ"));
  B("ftbServis")->setSQLList(QStringLiteral("SELECT Nazev,Id FROM C_SOrgan order by nazev COLLATE CZ"));
  // The contacts list is filtered by the stored service organisation, or by 0 when there is none.
  const long servisOrg = m_row.isEmpty() ? 0
                                         : long(isZero(m_row.value(QStringLiteral("ServisOrg")))
                                                    ? 0
                                                    : m_row.value(QStringLiteral("ServisOrg")).toLong());
  B("ftbKontakt")
      ->setSQLList(QStringLiteral("SELECT Jmeno,Id FROM C_SKontakty WHERE Id_Sorgan = %1 order by jmeno COLLATE CZ")
                       .arg(servisOrg));
  B("ftbTrida")->setSQLList(QStringLiteral("SELECT Trida, Nazev FROM C_Trida order by Trida"));
  B("ftbUmisteni")->setSQLList(QStringLiteral("SELECT Kod, Nazev FROM C_SOddeleni order by Kod"));
  // Adding new organisations from these lists needs the full right on their code lists.
  if (isFull(kRightCisOrg)) {
    B("ftbDodavatel")->setListAddNewItem(true);
    B("ftbVyrobce")->setListAddNewItem(true);
  }
  if (isFull(kRightCisSOrg)) B("ftbServis")->setListAddNewItem(true);

  // Sections.
  QHash<long, QString> sectionNames;
  {
    const auto rs = conn().OpenRecordset(QStringLiteral("SELECT Id, Nazev FROM S_Sekce"));
    tamb::FTextBox* sekce = B("ftbSekce");
    // With no sections, the box is display-only and never takes the focus.
    if (rs->isEOF()) {
      sekce->setDisplayMode(tamb::dmVisible);
      sekce->setFocusPolicy(Qt::NoFocus);
    }
    for (; !rs->isEOF(); rs->MoveNext()) {
      const long id = rs->field(0).Value().toLong();
      QString name = textOf(rs->field(1).Value());
      // A section without a name is listed as "Sekce " followed by its id, for example "Sekce 7".
      if (name.trimmed().isEmpty()) name = QStringLiteral("Sekce ") + QString::number(id);
      sectionNames.insert(id, name);
      sekce->AddItem(name + QLatin1Char('\t') + QString::number(id));
    }
    if (!sectionNames.isEmpty()) {
      // A preset section (nSekce not 0) makes the box display-only.
      const bool fixed = nSekce != 0;
      sekce->setDisplayMode(fixed ? tamb::dmVisible : tamb::dmChangeable);
      sekce->setFocusPolicy(fixed ? Qt::NoFocus : Qt::StrongFocus);
    }
  }
  B("ftbKateg")->setDisplayMode(tamb::dmVisible);
  {
    const auto rs = conn().OpenRecordset(QStringLiteral("SELECT count(Trida) FROM C_Trida"));
    tamb::FTextBox* trida = B("ftbTrida");
    // When classes exist, the class box is changeable and only values from its list pass.
    // Otherwise the box is cleared and made display-only.
    if (rs->field(0).Value().toLong() > 0) {
      trida->setDisplayMode(tamb::dmChangeable);
      trida->setListCheckValue(true);
    } else {
      trida->Clear();
      trida->setDisplayMode(tamb::dmVisible);
      trida->setFocusPolicy(Qt::NoFocus);
    }
  }
  B("ftbNazev")->InitListAll();

  if (novy == 1) {
    setWindowTitle(QStringLiteral("Nový záznam"));
    B("ftbNazev")->ClearAll();
    for (const char* n : {"txtAdrDod", "txtAdrVyr", "txtAdrSer", "txtKontakt", "txtPoznamka"})
      m_texts[QString::fromLatin1(n)]->clear();
    for (QCheckBox* c : std::as_const(m_checks)) c->setChecked(false);
    m_sekceId = 0;
    // A new card starts in the preset section when that section exists.
    if (nSekce != 0 && sectionNames.contains(nSekce)) {
      B("ftbSekce")->setValue(sectionNames.value(nSekce));
      m_sekceId = nSekce;
    }
  } else {
    const bool all = m_host.m_prohlizeni[0] && m_host.m_prohlizeni[1] && m_host.m_prohlizeni[2];
    setWindowTitle(all ? QStringLiteral("Prohlížení záznamu") : QStringLiteral("Aktualizace záznamu"));
    fillFromRow();
    // A stored section that no longer exists leaves the box empty and m_sekceId at 0.
    const long sekce = isZero(m_row.value(QStringLiteral("Sekce"))) ? 0 : m_row.value(QStringLiteral("Sekce")).toLong();
    m_sekceId = 0;
    if (sectionNames.contains(sekce)) {
      B("ftbSekce")->setValue(sectionNames.value(sekce));
      m_sekceId = sekce;
    }
  }

  // Plans: a copy lists the source's plans as new rows.
  std::shared_ptr<db::Recordset> plans;
  // A copy reads the source's plans and appends them as new rows to a set opened for id 0.
  if (novy == 2) {
    plans = openGridRows(QStringLiteral("SELECT * FROM Plany WHERE Id_z = ?"), 0);
    const auto source =
        conn().OpenRecordset(QStringLiteral("SELECT * FROM Plany WHERE Id_z = ?"), {idValue(m_host.m_idZarizeni)});
    copyRows(*plans, *source);
    // The cursor is left on the first copied row.
    if (plans->RecordCount() > 0) plans->MoveFirst();
  } else {
    plans = openGridRows(QStringLiteral("SELECT * FROM Plany WHERE Id_z = ?"), m_host.m_idZarizeni);
  }
  m_plans = plans;
  // Copied plans count as unsaved: a copy with 3 plans starts unsaved, and a copy with none starts
  // saved.
  m_plansSaved = novy != 2 || plans->RecordCount() == 0;
  if (m_flgPlan) bindPlanGrid();

  applyReadOnlyParts();
  const bool all = m_host.m_prohlizeni[0] && m_host.m_prohlizeni[1] && m_host.m_prohlizeni[2];
  m_buttons[QStringLiteral("cmdUlozit")]->setEnabled(!all);
  m_buttons[QStringLiteral("cmdOk")]->setEnabled(!all);
  m_filling = false;
  // A copy counts as changed from the start, so leaving it unsaved asks the question.
  B("ftbNazev")->setFormChanged(novy == 2);
  m_loaded = true;
  m_lastTab = 0;
  m_tabs->setCurrentIndex(0);
  // The window's activation may have given the name box the focus while it was still empty
  // (a card opened without a menu in between, by a key on the device list): it arrives again
  // now, filled, with the whole name selected as every arrival selects it.
  tamb::FTextBox* nazev = B("ftbNazev");
  if (nazev->txtInput()->hasFocus()) nazev->txtInput()->clearFocus();
  nazev->setFocus();
}

// Loads a box by its LoadRule. NullAsEmpty shows the text; AsStored keeps the value, with blanks
// as Null; ZeroAsEmpty leaves the box as it is when the value is zero; None loads nothing. A name
// missing from the table or from m_boxes is skipped.
void frmEditE::loadBox(const QString& name, const vb::Variant& value) {
  const BoxSpec* s = FindBox(name);
  tamb::FTextBox* b = m_boxes.value(name);
  if (!s || !b) return;
  switch (s->load) {
    case LoadRule::NullAsEmpty:
      b->setValue(textOf(value));
      break;
    case LoadRule::AsStored:
      b->setVarValue(blank(value) ? vb::Variant::Null() : value);
      break;
    case LoadRule::ZeroAsEmpty:
      if (!isZero(value)) b->setVarValue(value);
      break;
    case LoadRule::None:
      break;
  }
}

void frmEditE::fillFromRow() {
  auto v = [this](const char* column) { return m_row.value(QString::fromLatin1(column)); };
  // A stored code that its list no longer holds (a department or a safety class removed
  // from its code list) is shown as stored: the loading shows no message; the box refuses
  // the code when the user leaves it, and so does the save.
  QList<tamb::FTextBox*> listChecked;
  for (const char* name : {"ftbUmisteni", "ftbTrida"}) {
    tamb::FTextBox* b = m_boxes[QString::fromLatin1(name)];
    if (!b->ListCheckValue()) continue;
    b->setListCheckValue(false);
    listChecked << b;
  }
  // The scope guard turns the list checks back on even when a load throws.
  const auto restore = qScopeGuard([&listChecked] {
    for (tamb::FTextBox* b : listChecked) b->setListCheckValue(true);
  });
  // ftbNazev first: a device type picked there would overwrite the type's fields.
  for (const char* name :
       {"ftbNazev", "ftbTyp", "ftbVC", "ftbKateg", "ftbUmisteni", "ftbPremist", "ftbZaruka", "ftbVyrobce",
        "ftbDodavatel", "ftbServis", "ftbKontakt", "ftbInvCis", "ftbDnakupu", "ftbDZprovozneni", "ftbDExspir",
        "ftbDVyrazeni", "ftbDUdrzby", "ftbJmNapeti", "ftbJmVykon"}) {
    const BoxSpec* s = FindBox(QString::fromLatin1(name));
    loadBox(QString::fromLatin1(name), v(s->column));
  }
  // The type code is kept apart from the box, which shows the type's name; the save writes the
  // code.
  m_typUdrzbyKod = textOf(v("TypUdrzby"));
  m_boxes[QStringLiteral("ftbTypUdrzby")]->setValue(
      m_typUdrzbyKod.isEmpty() ? QString() : servicing::ServiceTypeName(conn(), m_typUdrzbyKod));
  m_texts[QStringLiteral("txtPoznamka")]->setPlainText(textOf(v("Poznamka")));
  loadBox(QStringLiteral("ftbSkupina"), v("Skupina"));
  // The class text is loaded only when classes exist, that is when the box is changeable.
  if (m_boxes[QStringLiteral("ftbTrida")]->DisplayMode() == tamb::dmChangeable)
    m_boxes[QStringLiteral("ftbTrida")]->setValue(textOf(v("Trida")));
  // A Null Pozadavky leaves the check boxes as they are. Otherwise each box is ticked when its
  // letter occurs in the text, compared case-sensitively.
  const vb::Variant pozadavky = v("Pozadavky");
  if (!pozadavky.isNull()) {
    const QString letters = textOf(pozadavky);
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
      it.value()->setChecked(letters.contains(it.key(), Qt::CaseSensitive));
  }
}

// The saved state is set after the setup, as Form_Activate decided it.
void frmEditE::bindPlanGrid() {
  m_flgPlan->setRecordset(m_plans);
  setupPlanGrid();
  if (m_loaded) applyReadOnlyPlanGrid();
  m_flgPlan->setSaved(m_plansSaved);
}

// Typ is a virtual, editable column listing names; WriteVirtualData turns the chosen name into the
// stored code. DOd is not editable because planEdited fills it.
void frmEditE::setupPlanGrid() {
  tamb::FlgEdit* g = m_flgPlan;
  g->AddVirtualColumn(QStringLiteral("Typ"), tamb::dtAlfanum, 20, tamb::cmEditable);
  tamb::FlgEColumn* typ = g->FlgColumns()(QStringLiteral("Typ"));
  typ->setTitle(QStringLiteral("Typ údržby"));
  typ->setListSQL(QStringLiteral("SELECT Nazev FROM C_Servisy ORDER BY Nazev COLLATE CZ"));
  typ->setEmptyEnable(false);
  typ->setEmptyInput(false);
  typ->setAlignment(tamb::caCenter);
  struct Col {
    const char* name;
    const char* title;
    const char* format;
    bool center;
    bool editable;
  };
  const Col cols[] = {{"DOd", "Minulá údržba", "", false, false},
                      {"Interval", "Čas.interval(měs)", "###", true, true},
                      {"IntervalPH", "Prov.interval(hod)", "######", true, true},
                      {"VytizeniPH", "Vytížení(hod/měs)", "###", true, true},
                      {"DPlan", "Plán udržby", "", false, true},
                      {"HlasitPH", "Hlásit předem(dnů)", "##", true, true},
                      {"Poznamka", "Poznámka", "", false, true}};
  for (const Col& c : cols) {
    tamb::FlgEColumn* col = g->AddColumn(vb::Variant(QString::fromLatin1(c.name)), c.editable);
    col->setTitle(QString::fromUtf8(c.title));
    if (*c.format) col->setFormatStr(QString::fromLatin1(c.format));
    if (c.center) col->setAlignment(tamb::caCenter);
  }
  // Stored widths switch automatic widths off; a failing read keeps the grid's current setting.
  codelists::FlgEditWidths widths(*g);
  try {
    g->setAutoColumnWidth(!LoadColumnWidths(conn(), login(), widths));
  } catch (const std::exception& e) {
    qCWarning(lcCard) << "the plan grid's widths could not be read:" << vb::describe(e);
  }
  g->Refresh();
}

void frmEditE::applyReadOnlyPlanGrid() {
  if (m_host.m_prohlizeni[1]) readOnlyGrid(m_flgPlan);
}

// When part 3 is read-only, the handover grids, boxes and texts all become display-only.
void frmEditE::applyReadOnlyHandover() {
  if (!m_host.m_prohlizeni[2]) return;
  if (m_flgP) readOnlyGrid(m_flgP);
  readOnlyGrid(m_flgU);
  for (const char* n : {"ftbRokVyroby", "ftbZeme", "ftbJKV", "ftbCenaCelkem", "ftbPC", "ftbUcet", "ftbHS",
                        "ftbCenaMontaz", "ftbOpravky", "ftbDZarazeni", "ftbEvZapis", "ftbUcDoklad", "ftbCenaZv",
                        "ftbOdpis", "ftbFaktura", "ftbDPrevzeti", "ftbPrevzal", "ftbPrevFunkce"})
    m_boxes[QString::fromLatin1(n)]->setDisplayMode(tamb::dmVisible);
  for (const char* n : {"txtVyjadreni", "txtDUdaje"}) {
    m_texts[QString::fromLatin1(n)]->setReadOnly(true);
    m_texts[QString::fromLatin1(n)]->setEnabled(false);
  }
}

// Index 0 covers the general boxes, the note and the requirements; index 1 the service boxes and
// the plan grid; index 2 the handover tab and the accessories. Grids and tabs not yet built get
// their state when they are built.
void frmEditE::applyReadOnlyParts() {
  auto visible = [this](std::initializer_list<const char*> names) {
    for (const char* n : names) m_boxes[QString::fromLatin1(n)]->setDisplayMode(tamb::dmVisible);
  };
  if (m_host.m_prohlizeni[0]) {
    visible({"ftbNazev", "ftbInvCis", "ftbTyp", "ftbVC", "ftbKateg", "ftbTrida", "ftbSkupina", "ftbPremist",
             "ftbZaruka", "ftbDnakupu", "ftbUmisteni", "ftbDZprovozneni", "ftbDExspir", "ftbDVyrazeni", "ftbDodavatel",
             "ftbVyrobce", "ftbJmNapeti", "ftbJmVykon"});
    m_texts[QStringLiteral("txtPoznamka")]->setReadOnly(true);
    m_texts[QStringLiteral("txtPoznamka")]->setEnabled(false);
    for (QCheckBox* c : std::as_const(m_checks)) c->setEnabled(false);
  }
  if (m_host.m_prohlizeni[1]) visible({"ftbServis", "ftbKontakt"});
  // The grids and the handover tab as they are built (now, or when first entered).
  if (m_flgPlan) applyReadOnlyPlanGrid();
  if (m_flgU) applyReadOnlyHandover();
}

// These child tables link to the device by Id and are ordered by Por. A copy appends the source's
// rows to a set opened for id 0, a new card opens id 0, and an edit opens the device.
std::shared_ptr<db::Recordset> frmEditE::openChildRows(const char* table) {
  const bool copy = m_host.m_novyZaznam == 2;
  const long id = m_host.m_idZarizeni;
  const QString sql = QStringLiteral("SELECT * FROM %1 WHERE Id = ? ORDER BY Por").arg(QLatin1String(table));
  std::shared_ptr<db::Recordset> rs;
  if (copy) {
    rs = openGridRows(sql, 0);
    const auto source = conn().OpenRecordset(sql, {idValue(id)});
    copyRows(*rs, *source);
    if (rs->RecordCount() > 0) rs->MoveFirst();
  } else {
    rs = openGridRows(sql, m_host.m_novyZaznam == 1 ? 0 : id);
  }
  return rs;
}

// Columns are added only once. Por is not editable, because numberNewRow numbers new rows.
void frmEditE::setupChildGrid(tamb::FlgEdit* grid, const std::shared_ptr<db::Recordset>& rows) {
  grid->setRecordset(rows);
  if (grid->FlgColumns().Count() == 0) {
    const bool accessories = grid == m_flgP;
    const QList<std::pair<const char*, const char*>> cols =
        accessories
            ? QList<std::pair<const char*, const char*>>{{"Por", "Č."},          {"Nazev", "Název příslušenství"},
                                                         {"VC", "Výr.číslo"},    {"PC", "Pořizovací cena"},
                                                         {"Opravky", "Oprávky"}, {"Poznamka", "Poznámka"}}
            : QList<std::pair<const char*, const char*>>{{"Por", "Č."},
                                                         {"Datum", "Datum řízení"},
                                                         {"Jmeno", "Jméno účastníka"},
                                                         {"Funkce", "Funkce účastníka"}};
    for (const auto& [name, title] : cols) {
      tamb::FlgEColumn* col =
          grid->AddColumn(vb::Variant(QString::fromLatin1(name)), QLatin1String(name) != QLatin1String("Por"));
      col->setTitle(QString::fromUtf8(title));
      if (accessories && QLatin1String(name) == QLatin1String("Nazev")) col->setEmptyEnable(false);
      if (accessories &&
          (QLatin1String(name) == QLatin1String("PC") || QLatin1String(name) == QLatin1String("Opravky")))
        col->setFormatStr(QStringLiteral("## ### ##0.00"));
    }
  }
  codelists::FlgEditWidths widths(*grid);
  try {
    grid->setAutoColumnWidth(!LoadColumnWidths(conn(), login(), widths));
  } catch (const std::exception& e) {
    qCWarning(lcCard) << "a grid's widths could not be read:" << vb::describe(e);
  }
  grid->Refresh();
}

// Loads the handover data once: the accessory and participant rows, the country list, and the
// tab's boxes and texts from m_row. m_zapisLoaded is set last, so a failure leaves the data
// unloaded and SSTab_Click returns to the tab it came from.
void frmEditE::LoadHandoverTabs() {
  ui::Hourglass hourglass;
  ensureHandoverTabs();
  const bool copy = m_host.m_novyZaznam == 2;
  // The accessories are read now and shown by their grid when their tab is first entered.
  m_accessories = openChildRows("Prislus");
  // Copied accessories count as unsaved when there are any.
  m_accessoriesSaved = !copy || m_accessories->RecordCount() == 0;
  const std::shared_ptr<db::Recordset> participants = openChildRows("Prejali");
  // Filling is set so that loading marks nothing as changed.
  m_filling = true;
  tamb::FTextBox* zeme = m_boxes[QStringLiteral("ftbZeme")];
  zeme->setSQLList(QStringLiteral("SELECT Kod, Nazev FROM C_ZemePuv ORDER BY Kod"));
  zeme->InitListAll();
  setupChildGrid(m_flgU, participants);
  if (m_flgP) bindAccessoriesGrid();
  if (m_host.m_novyZaznam == 1) {
    zeme->ClearAll();
  } else {
    for (const BoxSpec& s : CardBoxes())
      if (s.tab == 2 && s.column) loadBox(QString::fromLatin1(s.name), m_row.value(QString::fromLatin1(s.column)));
    m_texts[QStringLiteral("txtVyjadreni")]->setPlainText(textOf(m_row.value(QStringLiteral("Vyjadreni"))));
    m_texts[QStringLiteral("txtDUdaje")]->setPlainText(textOf(m_row.value(QStringLiteral("DUdaje"))));
  }
  m_filling = false;
  zeme->setFormChanged(false);
  // Same rule for participants: a copy with 2 participants starts unsaved.
  m_flgU->setSaved(!copy || m_flgU->Rows() == 0);
  m_host.m_zapisLoaded = true;
}

void frmEditE::bindAccessoriesGrid() {
  setupChildGrid(m_flgP, m_accessories);
  m_flgP->setSaved(m_accessoriesSaved);
}

std::shared_ptr<db::Recordset> frmEditE::accessoryRows() const { return m_flgP ? m_flgP->Recordset() : m_accessories; }

bool frmEditE::accessoriesSaved() const { return m_flgP ? m_flgP->Saved() : m_accessoriesSaved; }

void frmEditE::setAccessoriesSaved(bool saved) {
  m_accessoriesSaved = saved;
  if (m_flgP) m_flgP->setSaved(saved);
}

void frmEditE::SSTab_Click(int now) {
  // A tab's controls made at its first showing are laid out before it is painted.
  const bool builds = (now == 1 && !m_flgPlan) || (now == 2 && !m_flgU) || (now == 3 && !m_flgP);
  const auto layOut = qScopeGuard([builds] {
    if (builds) layOutShownWidgets();
  });
  // The plan grid is built even during a switch back or before loading, so the tab is never shown
  // without it.
  if (now == 1 && !m_flgPlan) {
    try {
      ensurePlanGrid();
    } catch (const std::exception& e) {
      qCWarning(lcCard) << "the plan grid could not be shown:" << vb::describe(e);
      ui::MsgBox(QStringLiteral("Při načítání karty zařízení došlo k chybě:\r\n") + vb::describe(e), ui::vbCritical,
                 caption());
    }
  }
  // A switch made by back, or one made before loading, only records the tab.
  if (m_switchingTab || !m_loaded) {
    m_lastTab = now;
    return;
  }
  const int left = m_lastTab;
  // Returns to a tab with m_switchingTab set, so the handler's re-entered call only records it.
  auto back = [this](int tab) {
    m_switchingTab = true;
    m_tabs->setCurrentIndex(tab);
    m_switchingTab = false;
    m_lastTab = tab;
  };
  // Leaving a grid's tab commits its row, and a plan or accessory row with an error sends the user
  // back. Leaving the plan tab also recomputes the next-maintenance boxes.
  if (left == 1 && m_flgPlan) {
    m_flgPlan->UpdateRow();
    if (m_flgPlan->Error() != 0) return back(1);
    UpdateNextMaintenance();
  } else if (left == 2 && m_host.m_zapisLoaded) {
    m_flgU->UpdateRow();
  } else if (left == 3 && m_host.m_zapisLoaded) {
    m_flgP->UpdateRow();
    if (m_flgP->Error() != 0) return back(3);
  }
  tamb::FTextBox* nazev = m_boxes[QStringLiteral("ftbNazev")];
  // The name box is changeable only on the first tab and only when part 1 may be edited; the Id
  // number box is always display-only.
  nazev->setDisplayMode(now == 0 && !m_host.m_prohlizeni[0] ? tamb::dmChangeable : tamb::dmVisible);
  m_boxes[QStringLiteral("ftbInvCis")]->setDisplayMode(tamb::dmVisible);
  m_lastTab = now;
  // The handover data is loaded the first time tab 2 or 3 is entered from tab 0 or 1. A failure
  // shows the error and returns to the tab that was left.
  if ((left == 0 || left == 1) && (now == 2 || now == 3) && !m_host.m_zapisLoaded) {
    try {
      LoadHandoverTabs();
    } catch (const std::exception& e) {
      qCWarning(lcCard) << "the handover tabs could not be loaded:" << vb::describe(e);
      ui::MsgBox(QStringLiteral("Při načítání zápisu o převzetí došlo k chybě:\r\n") + vb::describe(e), ui::vbCritical,
                 caption());
      back(left);
    }
  }
  // The accessories grid is built only after the handover data, whose rows it binds.
  if (now == 3 && m_host.m_zapisLoaded && !m_flgP) {
    try {
      ensureAccessoriesGrid();
    } catch (const std::exception& e) {
      qCWarning(lcCard) << "the accessories could not be shown:" << vb::describe(e);
      ui::MsgBox(QStringLiteral("Při načítání zápisu o převzetí došlo k chybě:\r\n") + vb::describe(e), ui::vbCritical,
                 caption());
    }
  }
  // A grid shown for the first time without stored widths: its last column takes the rest of
  // its width (its room is known once the tab is on the screen).
  QTimer::singleShot(0, this, [this, now] {
    // Skipped when the card was closed, or another tab became current, before the timer fired.
    if (!m_loaded || m_tabs->currentIndex() != now) return;
    try {
      if (now == 1 && m_flgPlan) codelists::FillGridWidth(*m_flgPlan, QStringLiteral("Poznamka"));
      if (now == 2 && m_host.m_zapisLoaded) codelists::FillGridWidth(*m_flgU, QStringLiteral("Funkce"));
      if (now == 3 && m_flgP && m_host.m_zapisLoaded) codelists::FillGridWidth(*m_flgP, QStringLiteral("Poznamka"));
    } catch (const std::exception& e) {
      qCWarning(lcCard) << "a grid's widths could not be fitted:" << vb::describe(e);
    }
  });
}

// ==== saving ==============================================================================

bool frmEditE::HasChanges() {
  // Unsaved plans or a changed group 0 always count as changes; the handover grids and group 1
  // count only once they are loaded.
  if (!plansSaved() || m_boxes[QStringLiteral("ftbNazev")]->FormChanged()) return true;
  return m_host.m_zapisLoaded &&
         (!accessoriesSaved() || !m_flgU->Saved() || m_boxes[QStringLiteral("ftbZeme")]->FormChanged());
}

// The list check of the five boxes is on only for this validation and is turned off again whatever
// it finds. The country box is checked the same way once it is loaded.
bool frmEditE::CheckListFields() {
  bool ok = true;
  for (const char* n : kListChecked) m_boxes[QString::fromLatin1(n)]->setListCheckValue(true);
  ok = m_boxes[QStringLiteral("ftbDodavatel")]->DoValidateAll();
  for (const char* n : kListChecked) m_boxes[QString::fromLatin1(n)]->setListCheckValue(false);
  if (ok && m_host.m_zapisLoaded) {
    tamb::FTextBox* zeme = m_boxes[QStringLiteral("ftbZeme")];
    zeme->setListCheckValue(true);
    ok = zeme->DoValidateAll();
    zeme->setListCheckValue(false);
  }
  return ok;
}

// Converts a box's text to the value its column stores. Text is stored as is; Id as the Val of the
// key; Number as a whole number, except a warranty, so 12.6 stays 12.6 for Zaruka and becomes 13
// elsewhere; Typed as the box's typed value, with blanks as Null; Amount as currency. An empty
// Number or Amount stores 0. The box and its table row must exist.
vb::Variant frmEditE::storedValue(const QString& name) {
  const BoxSpec* s = FindBox(name);
  tamb::FTextBox* b = m_boxes.value(name);
  const QString text = b->Value();
  switch (s->store) {
    case StoreKind::Text:
      return vb::Variant(text);
    case StoreKind::Id:
      // The list keeps the code-list key as the box's value (the list check has run).
      return vb::Variant(static_cast<int32_t>(vb::Val(text)));
    case StoreKind::Number: {
      if (text.trimmed().isEmpty()) return vb::Variant(static_cast<int32_t>(0));
      const vb::Variant v = b->varValue();
      if (blank(v)) return vb::Variant(static_cast<int32_t>(0));
      // A warranty keeps its decimals; the other number columns are whole numbers.
      if (QLatin1String(s->column) == QLatin1String("Zaruka")) return vb::Variant(v.toDouble());
      return vb::Variant(static_cast<int32_t>(std::lround(v.toDouble())));
    }
    case StoreKind::Typed: {
      const vb::Variant v = b->varValue();
      return blank(v) ? vb::Variant::Null() : v;
    }
    case StoreKind::Amount: {
      if (text.trimmed().isEmpty()) return vb::Variant::Currency(0);
      const vb::Variant v = b->varValue();
      return vb::Variant::Currency(blank(v) ? 0 : v.toDouble());
    }
    case StoreKind::None:
      break;
  }
  return vb::Variant();
}

// Pairs column names with stored values for the card's general and service parts.
ColumnValues frmEditE::firstGroup() {
  ColumnValues out;
  auto add = [&out](const char* column, const vb::Variant& v) { out << qMakePair(QString::fromLatin1(column), v); };
  auto box = [this](const char* name) { return storedValue(QString::fromLatin1(name)); };
  add("Nazev", box("ftbNazev"));
  add("Typ", box("ftbTyp"));
  add("VC", box("ftbVC"));
  add("Kateg", box("ftbKateg"));
  add("Zaruka", box("ftbZaruka"));
  add("Premist", box("ftbPremist"));
  add("ServisKon", box("ftbKontakt"));
  add("DPorizeni", box("ftbDnakupu"));
  add("InvCis", box("ftbInvCis"));
  add("Umisteni", box("ftbUmisteni"));
  add("DUdrzby", box("ftbDUdrzby"));
  // The stored type code is written only while the box still shows a name; an emptied box stores
  // an empty code.
  add("TypUdrzby",
      vb::Variant(m_boxes[QStringLiteral("ftbTypUdrzby")]->Value().isEmpty() ? QString() : m_typUdrzbyKod));
  add("DExspir", box("ftbDExspir"));
  add("DVyrazeni", box("ftbDVyrazeni"));
  add("Poznamka", vb::Variant(m_texts[QStringLiteral("txtPoznamka")]->toPlainText().left(240)));
  add("Skupina", box("ftbSkupina"));
  add("Trida", box("ftbTrida"));
  add("DZprovozneni", box("ftbDZprovozneni"));
  QString ticked;
  for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
    if (it.value()->isChecked()) ticked += it.key();
  // The ticked letters go through RequirementLetters before they are stored.
  add("Pozadavky", vb::Variant(RequirementLetters(ticked)));
  // An empty section box stores 0.
  add("Sekce", idValue(m_boxes[QStringLiteral("ftbSekce")]->Value().isEmpty() ? 0 : m_sekceId));
  add("Vyrobce", box("ftbVyrobce"));
  add("Dodavatel", box("ftbDodavatel"));
  add("ServisOrg", box("ftbServis"));
  add("JmNapeti", box("ftbJmNapeti"));
  add("JmVykon", box("ftbJmVykon"));
  return out;
}

// Collects the handover boxes that have a column, then the two texts.
ColumnValues frmEditE::secondGroup() {
  ColumnValues out;
  for (const BoxSpec& s : CardBoxes())
    if (s.tab == 2 && s.column)
      out << qMakePair(QString::fromLatin1(s.column), storedValue(QString::fromLatin1(s.name)));
  // Only leading spaces are removed, not tabs or line breaks, and the text is then cut to 240
  // characters: "  abc " becomes "abc ".
  auto leftTrimmed = [this](const char* name) {
    const QString t = m_texts[QString::fromLatin1(name)]->toPlainText();
    int i = 0;
    while (i < t.size() && t.at(i) == QLatin1Char(' ')) ++i;
    return vb::Variant(t.mid(i).left(240));
  };
  out << qMakePair(QStringLiteral("Vyjadreni"), leftTrimmed("txtVyjadreni"));
  out << qMakePair(QStringLiteral("DUdaje"), leftTrimmed("txtDUdaje"));
  return out;
}

// The save runs in this order: list checks, name validation, the year check, committing each
// grid's row, building the input, SaveDeviceCard, then handling the outcome. Any refusal returns
// false with nothing written.
bool frmEditE::Zapis() {
  if (!m_loaded) return false;
  // The lists are checked on every way to a save, not only from the buttons.
  if (!CheckListFields()) return false;
  const int novy = m_host.m_novyZaznam;
  // A card without changes is saved as well: the child rows are numbered anew on every save.
  ui::Hourglass hourglass;
  if (!m_boxes[QStringLiteral("ftbNazev")]->DoValidateAll()) return false;
  // The handover part is written for a copy and whenever it was loaded.
  const bool writeSecond = novy == 2 || m_host.m_zapisLoaded;
  if (writeSecond) {
    // A copy writes the handover tab's boxes also when the tab was never entered (empty).
    ensureHandoverTabs();
    // Same year rule as the ValidateEx of ftbRokVyroby: 0, or 1900 up to the current year.
    const int y = int(vb::Val(m_boxes[QStringLiteral("ftbRokVyroby")]->Value()));
    const int now = vb::Clock::today().year();
    if (y != 0 && (y > now || y < 1900)) {
      hourglass.release();
      WarningTone();
      ui::MsgBox(QStringLiteral("Rok výroby musí spadat do intervalu 1900 - ") + QString::number(now),
                 ui::vbExclamation, caption());
      return false;
    }
  }
  // Commit the rows being edited in the grids.
  if (m_flgPlan && (!m_flgPlan->UpdateRow() || m_flgPlan->Error() != 0)) return false;
  if (m_host.m_zapisLoaded && m_flgP && (!m_flgP->UpdateRow() || m_flgP->Error() != 0)) return false;
  // The participants' row is committed without checking the result.
  if (m_host.m_zapisLoaded) m_flgU->UpdateRow();

  CardSaveInput in;
  in.novyZaznam = novy;
  in.idZarizeni = m_host.m_idZarizeni;
  // Only an edited card passes the row it loaded; a new card and a copy pass an empty one.
  in.loaded = novy == 0 ? m_row : DeviceRow();
  in.first = firstGroup();
  in.writeSecond = writeSecond;
  if (writeSecond) in.second = secondGroup();
  in.sekce = m_boxes[QStringLiteral("ftbSekce")]->Value().isEmpty() ? 0 : m_sekceId;
  // Plan rows come from the grid, or, when the grid was never built, from the recordset read at
  // loading.
  in.plans = planRows();
  if (m_host.m_zapisLoaded) {
    in.accessories = accessoryRows();
    in.participants = m_flgU->Recordset();
  }
  const CardSaveResult r = SaveDeviceCard(conn(), login(), in);
  hourglass.release();
  // Only Saved returns true; every other outcome shows its message and keeps the card's edits.
  switch (r.outcome) {
    case CardSaveResult::Saved:
      afterSave(r, writeSecond);
      return true;
    case CardSaveResult::SectionGone:
      m_tabs->setCurrentIndex(0);
      WarningTone();
      ui::MsgBox(QStringLiteral("Uvedená sekce evidence nebyla nalezena (byla zrušena jiným uživatelem)."),
                 ui::vbExclamation, caption());
      return false;
    case CardSaveResult::NoSeries:
      Sound::systemBeep();
      ui::MsgBox(SeriesMissingSaveMessage(QStringLiteral("IdZarizeni")), ui::vbCritical, caption());
      return false;
    case CardSaveResult::Collision:
      // A collision with a known lock holder names that user first.
      if (!r.lockHolder.isEmpty()) {
        WarningTone();
        ui::MsgBox(QStringLiteral("Záznam je uzamčen - je využíván uživatelem '") + r.lockHolder + QLatin1Char('\''),
                   ui::vbOKOnly | ui::vbExclamation, kAccessTitle);
      }
      WarningTone();
      ui::MsgBox(QStringLiteral("Při ukládání karty došlo ke kolizi s jiným uživatelem. Pokuste se uložit znovu."),
                 ui::vbExclamation, kAccessTitle);
      return false;
    case CardSaveResult::Stale:
      WarningTone();
      ui::MsgBox(QStringLiteral("Záznam zařízení mezitím změnil jiný uživatel nebo jiná funkce programu. "
                                "Změny karty nelze uložit, aby nepřepsaly novější údaje. "
                                "Zavřete kartu a otevřete ji znovu."),
                 ui::vbExclamation, caption());
      return false;
    case CardSaveResult::Gone:
      WarningTone();
      ui::MsgBox(QStringLiteral("Záznam zařízení byl mezitím zrušen. Změny karty nelze uložit."), ui::vbExclamation,
                 caption());
      return false;
    case CardSaveResult::Failed:
      break;
  }
  Sound::systemBeep();
  ui::MsgBox(QStringLiteral("Při ukládání karty došlo k chybě, nic nebylo uloženo:\r\n") + r.error, ui::vbCritical,
             caption());
  return false;
}

// From here on the card is an edit of the saved device. Its id and row come from the result, the
// change flags are cleared and the child rows are read again.
void frmEditE::afterSave(const CardSaveResult& r, bool wroteSecond) {
  const bool wasNew = m_host.m_novyZaznam != 0;
  m_host.m_idZarizeni = r.id;
  m_row = r.row;
  m_filling = true;
  // A new card shows the inventory number it was given; it is set while filling, so it does not
  // count as a change.
  if (wasNew) m_boxes[QStringLiteral("ftbInvCis")]->setValue(r.invCis);
  m_filling = false;
  // Both groups now count as unchanged, so the next close asks only about new edits.
  m_boxes[QStringLiteral("ftbNazev")]->setFormChanged(false);
  if (tamb::FTextBox* zeme = m_boxes.value(QStringLiteral("ftbZeme"))) zeme->setFormChanged(false);
  if (m_flgPlan)
    m_flgPlan->Requery();
  else if (m_plans)
    m_plans->Requery(-1);
  setPlansSaved(true);
  if (m_host.m_zapisLoaded) {
    if (m_flgP)
      m_flgP->Requery();
    else if (m_accessories)
      m_accessories->Requery(-1);
    m_flgU->Requery();
    setAccessoriesSaved(true);
    m_flgU->setSaved(true);
  }
  // Later saves of this card are edits.
  m_host.m_novyZaznam = 0;

  // The device list shows the saved values: its row of this device, or a new row.
  IDeviceList* list = Neighbours::deviceList();
  if (!list) return;
  try {
    long current = 0;
    // When the list's current row is this device, its fields take the saved row's values, or the
    // card's own value for a column the row lacks. Otherwise a new device is added as a row and a
    // changed one makes the list read again; lists that are not IListedDevices are left as they
    // are.
    if (!wasNew && Neighbours::currentListDeviceId(current) && current == r.id) {
      ColumnValues values = firstGroup();
      if (wroteSecond) values += secondGroup();
      for (const auto& [column, value] : values) list->SetField(column, r.row.value(column, value));
      list->SetField(QStringLiteral("JeObjednavka"), r.row.value(QStringLiteral("JeObjednavka")));
      list->Refresh(true);
    } else if (auto* listed = dynamic_cast<devices::IListedDevices*>(list)) {
      // A new device joins the list as one row, with the cursor on it; a device whose row
      // is no longer the current one is shown by reading the list again.
      if (wasNew)
        listed->AddDevice(r.id);
      else
        listed->Requery();
    }
  } catch (const std::exception& e) {
    qCWarning(lcCard) << "the device list could not show the saved card:" << vb::describe(e);
  }
}

// ==== buttons and closing =================================================================

void frmEditE::cmdUlozit_Click() { Zapis(); }

// Saves only when there are changes, and a failed save keeps the card open. Unload then closes the
// card without asking.
void frmEditE::cmdOk_Click() {
  if (HasChanges() && !Zapis()) return;
  m_closingFromCode = true;
  Unload();
}

// The Storno flag makes the close go through QueryUnload and its question.
void frmEditE::cmdStorno_Click() {
  m_storno = true;
  if (m_sub)
    m_sub->close();
  else
    close();
}

void frmEditE::saveWidths() {
  // The widths of the grids the user has seen.
  QList<tamb::FlgEdit*> grids;
  if (m_flgPlan) grids << m_flgPlan;
  if (m_host.m_zapisLoaded) grids << m_flgU;
  if (m_flgP && m_host.m_zapisLoaded) grids << m_flgP;
  for (tamb::FlgEdit* g : grids) {
    if (g->FlgColumns().Count() == 0) continue;
    codelists::FlgEditWidths widths(*g);
    try {
      SaveColumnWidths(conn(), login(), widths);
    } catch (const std::exception& e) {
      qCWarning(lcCard) << "a grid's column widths could not be stored:" << vb::describe(e);
    }
  }
}

// A close from code without Storno passes at once. The Storno flag is consumed. The question comes
// only for a loaded, editable card with changes, and a minimised card is restored first. Widths
// are stored even when the answer is Cancel.
bool frmEditE::QueryUnload() {
  if (m_closingFromCode && !m_storno) return true;
  m_storno = false;
  const bool viewOnly = m_host.m_prohlizeni[0] && m_host.m_prohlizeni[1] && m_host.m_prohlizeni[2];
  bool close = true;
  if (m_loaded && !viewOnly && HasChanges()) {
    if (m_sub && m_sub->isMinimized()) m_sub->showNormal();
    Sound::systemBeep();
    close = ui::MsgBox(QStringLiteral("Opravdu ukončit bez uložení provedených změn ?"),
                       ui::vbOKCancel | ui::vbQuestion, caption()) == ui::vbOK;
  }
  if (m_loaded) saveWidths();
  return close;
}

// After Unload a close passes without asking.
void frmEditE::closeEvent(QCloseEvent* event) {
  if (m_unloaded) {
    event->accept();
    return;
  }
  if (!QueryUnload()) {
    event->ignore();
    return;
  }
  event->accept();
  Unload();
}

// Runs once. It releases the card lock (a new card that was never saved has id 0 and took none),
// resets DeviceCard's state, drops unfinished grid rows, detaches the window from its child window
// and deletes both later.
void frmEditE::Unload() {
  if (m_unloaded) return;
  m_unloaded = true;
  // From here on the card is closed: a new opening makes a new window.
  m_host.m_form = nullptr;
  // Every way out releases the card's lock.
  try {
    if (m_host.m_idZarizeni != 0) ReleaseLock(conn(), login(), QStringLiteral("Karta"), idValue(m_host.m_idZarizeni));
  } catch (const std::exception& e) {
    qCWarning(lcCard) << "the card's lock could not be released:" << vb::describe(e);
  }
  try {
    NotifyViewer();
  } catch (const std::exception& e) {
    qCWarning(lcCard) << "the picture viewer's notice failed:" << vb::describe(e);
  }
  m_loaded = false;
  m_host.m_novyZaznam = 0;
  m_host.m_prohlizeni = {false, false, false};
  if (IDeviceList* list = Neighbours::deviceList()) list->NastavMenu();
  // What is not saved by now is given up: an unfinished grid row is dropped, and the focus
  // leaving a grid as the card hides asks nothing about it.
  for (tamb::FlgEdit* g : {m_flgPlan, m_flgU, m_flgP})
    if (g) g->AbandonEdit();
  QMdiSubWindow* sub = m_sub;
  m_sub = nullptr;
  hide();
  if (sub) {
    // Detached first, so deleting the child window does not delete this widget; the deleteLater
    // below does that.
    sub->setWidget(nullptr);
    sub->deleteLater();
  }
  // The keyboard goes back to the device list's window.
  if (IDeviceList* list = Neighbours::deviceList())
    if (QWidget* w = list->Window()) w->setFocus();
  m_main.PrehledResize();
  deleteLater();
}

// ==== installation ========================================================================

DeviceCard* InstallDeviceCard(frmMdiRiruda& main) {
  // The card is a child of the main window, which owns it from then on. DeviceCard's destructor
  // clears these four slots again.
  auto* card = new DeviceCard(main);
  Neighbours::setDeviceCard(card);
  Neighbours::setPreviewCommands(card->preview());
  Neighbours::setNotePad(card->notePad());
  Neighbours::setDocuments(card->documents());
  return card;
}

}  // namespace izorv::card
