/*
 * Edits or shows one inspection report in a modal dialog whose text boxes are created by name,
 * kept in m_boxes and always looked up again through box(). Prepare must run before the dialog is
 * shown (Run does this): it checks rights, the report's check-out state and, for an edit, takes
 * the report lock. The first activation then fills the boxes from rsRev and from the device row
 * chosen by IdZ, or with defaults when lNovyZaznam is set. Zapis gathers the boxes into
 * ReportValues for SaveReport, and every close path asks about unsaved changes and then releases
 * the lock.
 */
#include "app/servicing/revize/frmRevize.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "app/core/ErrorText.h"
#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/servicing/revize/ReportSave.h"
#include "app/servicing/revize/RevizeLog.h"
#include "app/servicing/revize/Values.h"
#include "app/servicing/revize/crpRevize.h"
#include "app/shell/Neighbours.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::inspections {

namespace {

// Turns a UTF-8 literal into a QString, so that the Czech texts keep their diacritics.
QString u(const char* s) { return QString::fromUtf8(s); }

// The access right that Prepare checks for viewing, editing and creating reports.
constexpr int kRightRevize = Pristupy::Revize;
constexpr uint32_t kGrey = 0xE0E0E0u;
constexpr uint32_t kRed = 0x0000FFu;  // OLE colours are blue-green-red
// The lock name used both when Prepare acquires a lock and when releaseLock frees it; the two must
// match.
const QString kLockName = QStringLiteral("Revize");
// Three columns: ftbRevizak hides columns 1 and 2, and ftbRevizak_ListChanged copies elements 1
// and 2 of the chosen row into ftbVypracoval and ftbPristroj.
const QString kTechnicianList =
    QStringLiteral("SELECT revtechnik, technik, pristroj FROM C_Technici order by revtechnik COLLATE CZ");
// UNION removes duplicate rows, so each verdict text appears once whatever the number of rows in
// S_Verze; an empty S_Verze gives an empty list. loadReportBlock and Zapis use these same two
// texts.
const QString kVerdictList = u("SELECT 'Je' FROM S_Verze union select 'Není' FROM S_Verze");

// The login under which the user's locks are kept.
QString login() { return oPristupy ? oPristupy->Login() : CurrentUserName(); }

// The single row of a lookup by one bound key; nullptr when the key is empty or no row matches.
std::shared_ptr<db::Recordset> lookup(const QString& sql, const vb::Variant& key) {
  // A null or empty key returns before any query is opened.
  if (key.isNull() || key.isEmpty()) return nullptr;
  auto rs = db::DbGateway::MainConnection()->OpenRecordset(sql, {key}, db::CursorType::Static,
                                                           db::LockType::BatchOptimistic, db::CursorLocation::Client);
  // The recordset is handed back only when onRow accepts it, so callers can test the result as a
  // plain pointer.
  return onRow(rs) ? rs : nullptr;
}

// The measurement rows: label, unit box and text, limit box and class column, value box.
struct Measurement {
  const char* label;
  const char* unitBox;
  const char* unit;
  const char* limitBox;
  const char* limitColumn;
  const char* valueBox;
};
// Each row ties four boxes together. buildLayout creates, configures, places and orders them by
// looping over this table, and loadDeviceBlock fills each limit box from the class row's column
// limitColumn.
constexpr Measurement kMeasurements[] = {
    {"Odpor ochranného vodiče", "ftbJoov", "( ohmů )", "ftbMoov", "OdpOchrVodice", "ftbNoov"},
    {"Přechodový odpor PA", "ftbJpopa", "( ohmů )", "ftbMpopa", "PrechOdpor", "ftbNpopa"},
    {"Izolační odpor", "ftbJio", "( Mohmů )", "ftbMio", "IzolOdpor", "ftbNio"},
    {"Unikající proud - do země", "ftbJdz", "( mA )", "ftbMdz", "UPdozeme", "ftbNdz"},
    {"Unikající proud - přístupná část", "ftbJpsc", "( mA )", "ftbMpsc", "UPpristup", "ftbNpsc"},
    {"Unikající proud - příložná část", "ftbJplc", "( mA )", "ftbMplc", "UPpriloz", "ftbNplc"},
};

// The report block's boxes and their columns, in the order the loading fills them.
struct Column {
  const char* box;
  const char* column;
};
// Oov to Plc are the measured-value boxes. Dz is read here but written by Zapis separately from
// the other values.
constexpr Column kReportColumns[] = {
    {"ftbDRevize", "DRevize"},
    {"ftbZodpPracovnik", "ZodpPracovnik"},
    {"ftbDPRevize", "DPRevize"},
    {"ftbSestra", "Sestra"},
    {"ftbRevizak", "Revizak"},
    {"ftbVypracoval", "Vypracoval"},
    {"ftbNoov", "Oov"},
    {"ftbNpopa", "Popa"},
    {"ftbNio", "Io"},
    {"ftbNdz", "Dz"},
    {"ftbNpsc", "Psc"},
    {"ftbNplc", "Plc"},
    {"ftbPristroj", "Pristroj"},
    {"ftbKontrola", "Kontrola"},
};
// Filled after the defect text, which is not a text box and so is not in a table.
constexpr Column kRemovalColumns[] = {
    {"ftbOdstraneni", "Odstraneni"}, {"ftbOdstranil", "Odstranil"}, {"ftbDOdstraneni", "DOdstraneni"}};

// The boxes a view makes unchangeable.
constexpr const char* kEditableBoxes[] = {
    "ftbDRevize",  "ftbZodpPracovnik", "ftbDPRevize",   "ftbSestra",    "ftbRevizak",    "ftbNoov",
    "ftbNpopa",    "ftbNio",           "ftbNdz",        "ftbNpsc",      "ftbNplc",       "ftbPristroj",
    "ftbKontrola", "ftbProvoz",        "ftbOdstraneni", "ftbOdstranil", "ftbDOdstraneni"};

}  // namespace

// WA_DeleteOnClose is off, so closing keeps the object alive; the caller reads Run's result after
// exec, and the destructor still runs later.
frmRevize::frmRevize(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmRevize"));
  setWindowTitle(u("Revizní zpráva"));
  setModal(true);
  setAttribute(Qt::WA_DeleteOnClose, false);
  buildLayout();
}

// Frees a lock that Prepare took but that no closeEvent released; releaseLock does nothing when no
// lock is held.
frmRevize::~frmRevize() { releaseLock(); }

// Registers the box under its object name; box() finds it by that name, and a second add with the
// same name would replace the map entry.
tamb::FTextBox* frmRevize::addBox(const char* name, int maxLength) {
  auto* b = new tamb::FTextBox(this);
  b->setObjectName(QString::fromLatin1(name));
  tamb::FTextBoxProperties p;
  p.MaxLength = maxLength;
  b->configure(p);
  m_boxes.insert(QString::fromLatin1(name), b);
  return b;
}

// Returns nullptr for a name never added. Callers dereference the result directly, so every name
// they use must have gone through addBox.
tamb::FTextBox* frmRevize::box(const QString& name) const { return m_boxes.value(name); }

// Every box is created first, because configure, the layouts and the focus order all look the
// boxes up by name.
void frmRevize::buildLayout() {
  // Reads the box's current properties and lets the lambda change only some of them, so settings
  // made earlier (such as MaxLength from addBox) survive.
  auto configure = [this](const char* name, auto&& set) {
    tamb::FTextBox* b = box(QString::fromLatin1(name));
    tamb::FTextBoxProperties p = b->properties();
    set(p);
    b->configure(p);
  };
  // Sets both BackColor and OriBC to grey together with the visible-only display mode.
  auto shownOnly = [](tamb::FTextBoxProperties& p) {
    p.DisplayMode = tamb::dmVisible;
    p.BackColor = kGrey;
    p.OriBC = kGrey;
  };
  auto centred = [shownOnly](tamb::FTextBoxProperties& p) {
    shownOnly(p);
    p.Alignment = tamb::vbCenter;
  };
  // Nullable lets a date stay empty; ftbDPRevize_ValidateEx fills the next inspection date only
  // while that box is null.
  auto dateBox = [](tamb::FTextBoxProperties& p) {
    p.InputType = tamb::itDate;
    p.FormatStr = QStringLiteral("dd/mm/yyyy");
    p.Nullable = true;
  };

  // Report head.
  addBox("ftbID");
  addBox("ftbDRevize");
  addBox("ftbZodpPracovnik", 30);
  addBox("ftbUmisteni");
  addBox("ftbDPRevize");
  // Tab "Zařízení".
  addBox("ftbSestra", 30);
  addBox("ftbVypracoval");
  addBox("ftbRevizak", 30);
  addBox("ftbNazev");
  addBox("ftbTyp");
  addBox("ftbTrida");
  addBox("ftbVyrobce");
  addBox("ftbRokVyroby");
  addBox("ftbInvCislo");
  addBox("ftbVyrCislo");
  addBox("ftbJmNapeti");
  addBox("ftbJmVykon");
  // Tab "Měření".
  for (const Measurement& m : kMeasurements) addBox(m.unitBox);
  for (const Measurement& m : kMeasurements) addBox(m.limitBox);
  for (const Measurement& m : kMeasurements) addBox(m.valueBox, 10);
  addBox("ftbPristroj", 100);
  addBox("ftbKontrola", 50);
  addBox("ftbProvoz");
  // Tab "Závady".
  addBox("ftbOdstraneni", 100);
  addBox("ftbOdstranil", 100);
  addBox("ftbDOdstraneni");

  // Applied after creation, so the MaxLength of 30 on ftbDPRevize's neighbours and others is kept
  // while date input is added.
  for (const char* n : {"ftbDRevize", "ftbDPRevize", "ftbDOdstraneni"}) configure(n, dateBox);
  for (const Measurement& m : kMeasurements) {
    configure(m.valueBox, [](tamb::FTextBoxProperties& p) { p.Alignment = tamb::vbCenter; });
    configure(m.unitBox, centred);
    configure(m.limitBox, centred);
  }
  // Only the first list column is shown; the other two feed ftbRevizak_ListChanged.
  configure("ftbRevizak", [](tamb::FTextBoxProperties& p) {
    p.SetList = true;
    p.HideCol = QStringLiteral("1;2");
  });
  configure("ftbProvoz", [](tamb::FTextBoxProperties& p) {
    p.SetList = true;
    p.Alignment = tamb::vbCenter;
  });
  for (const char* n : {"ftbID", "ftbRokVyroby"}) configure(n, centred);
  for (const char* n : {"ftbVypracoval", "ftbUmisteni", "ftbNazev", "ftbTyp", "ftbTrida", "ftbVyrobce", "ftbInvCislo",
                        "ftbVyrCislo", "ftbJmNapeti", "ftbJmVykon"})
    configure(n, shownOnly);

  m_txtAdresa = new QPlainTextEdit(this);
  m_txtAdresa->setObjectName(QStringLiteral("txtAdresa"));
  m_txtAdresa->setReadOnly(true);
  m_txtAdresa->setToolTip(u("Adresa výrobce "));
  m_txtAdresa->setFocusPolicy(Qt::NoFocus);
  m_txtAdresa->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #C0C0C0; }"));
  m_txtAdresa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  m_txtZavada = new QPlainTextEdit(this);
  m_txtZavada->setObjectName(QStringLiteral("txtZavada"));
  m_txtZavada->setToolTip(u("Poznámka k provedenému servisu"));
  m_txtZavada->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_txtZavada->setTabChangesFocus(true);
  // Example: pasting 300 characters with the cursor at 300 cuts the text to 255 and puts the
  // cursor at 255. The setPlainText call emits textChanged again, and that second pass, now within
  // the limit, sets the change flag unless a load is running.
  connect(m_txtZavada, &QPlainTextEdit::textChanged, this, [this] {
    // The defect text holds at most 255 characters; a longer text is cut back as typed.
    const QString t = m_txtZavada->toPlainText();
    if (t.size() > 255) {
      QTextCursor c = m_txtZavada->textCursor();
      // The position is saved and clamped first because setPlainText moves the cursor back to the
      // start.
      const int pos = std::min<int>(c.position(), 255);
      m_txtZavada->setPlainText(t.left(255));
      c = m_txtZavada->textCursor();
      c.setPosition(pos);
      m_txtZavada->setTextCursor(c);
      WarningTone();
      return;
    }
    // While loading, m_filling stops the loaded text from counting as a user change.
    if (!m_filling) m_zavadaChanged = true;
  });

  auto label = [this](const char* t) { return new QLabel(u(t), this); };

  // Upper part: the address at the left, the report head at the right.
  auto* head = new QGridLayout;
  head->addWidget(label("Zpráva o revizi č."), 0, 0);
  head->addWidget(box("ftbID"), 0, 1);
  head->addWidget(label("Ze dne"), 0, 2);
  head->addWidget(box("ftbDRevize"), 0, 3);
  head->addWidget(label("Zodpovědný pracovník"), 1, 0);
  head->addWidget(box("ftbZodpPracovnik"), 1, 1, 1, 3);
  head->addWidget(label("Umístění"), 2, 0);
  head->addWidget(box("ftbUmisteni"), 2, 1);
  head->addWidget(label("Termín příští revize"), 3, 0);
  head->addWidget(box("ftbDPRevize"), 3, 1);
  head->setColumnStretch(1, 1);
  head->setColumnStretch(3, 1);
  auto* upper = new QHBoxLayout;
  m_txtAdresa->setMinimumWidth(300);
  m_txtAdresa->setFixedHeight(100);
  upper->addWidget(m_txtAdresa, 1);
  upper->addLayout(head, 1);

  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("SSTab1"));

  auto* device = new QWidget;
  auto* dg = new QGridLayout(device);
  dg->addWidget(label("Staniční sestra"), 0, 0);
  dg->addWidget(box("ftbSestra"), 0, 1, 1, 4);
  dg->addWidget(label("Protokol vypracoval"), 1, 0);
  dg->addWidget(box("ftbVypracoval"), 1, 1, 1, 4);
  dg->addWidget(label("Revizi provedl"), 2, 0);
  dg->addWidget(box("ftbRevizak"), 2, 1, 1, 4);
  dg->addWidget(label("Název přístroje"), 3, 0);
  dg->addWidget(box("ftbNazev"), 3, 1, 1, 4);
  // These two tables fill grid rows 4 to 7; the third entry of each right row is the unit label
  // put in column 4.
  const char* left[][2] = {{"Typ přístroje", "ftbTyp"},
                           {"Třída bezpečnosti", "ftbTrida"},
                           {"Výrobce", "ftbVyrobce"},
                           {"Rok výroby", "ftbRokVyroby"}};
  const char* right[][3] = {{"Inventární číslo", "ftbInvCislo", ""},
                            {"Výrobní číslo", "ftbVyrCislo", ""},
                            {"Jmenovité napětí", "ftbJmNapeti", "V"},
                            {"Jmenovitý výkon", "ftbJmVykon", "W"}};
  // Row i goes to grid row 4 + i; the stretch on row 8 keeps these rows at the top of the tab.
  for (int i = 0; i < 4; ++i) {
    dg->addWidget(label(left[i][0]), 4 + i, 0);
    dg->addWidget(box(QString::fromLatin1(left[i][1])), 4 + i, 1);
    dg->addWidget(label(right[i][0]), 4 + i, 2);
    dg->addWidget(box(QString::fromLatin1(right[i][1])), 4 + i, 3);
    dg->addWidget(label(right[i][2]), 4 + i, 4);
  }
  dg->setColumnStretch(1, 1);
  dg->setColumnStretch(3, 1);
  dg->setRowStretch(8, 1);
  m_tabs->addTab(device, u("Zařízení"));

  auto* measuring = new QWidget;
  auto* mv = new QVBoxLayout(measuring);
  auto* frame = new QWidget(measuring);
  frame->setObjectName(QStringLiteral("Frame1"));
  auto* fg = new QGridLayout(frame);
  fg->addWidget(label("Měření"), 0, 0);
  fg->addWidget(label("Jednotky"), 0, 1, Qt::AlignHCenter);
  fg->addWidget(label("Mezní hodnoty"), 0, 2, Qt::AlignHCenter);
  fg->addWidget(label("Naměřené hodnoty"), 0, 3, Qt::AlignHCenter);
  int row = 1;
  for (const Measurement& m : kMeasurements) {
    fg->addWidget(label(m.label), row, 0);
    fg->addWidget(box(QString::fromLatin1(m.unitBox)), row, 1);
    fg->addWidget(box(QString::fromLatin1(m.limitBox)), row, 2);
    fg->addWidget(box(QString::fromLatin1(m.valueBox)), row, 3);
    ++row;
  }
  fg->setColumnStretch(1, 1);
  fg->setColumnStretch(2, 1);
  fg->setColumnStretch(3, 1);
  mv->addWidget(frame);
  auto* below = new QGridLayout;
  below->addWidget(label("Použitý měřící přístroj"), 0, 0);
  below->addWidget(box("ftbPristroj"), 0, 1, 1, 3);
  below->addWidget(label("Kontrola funkce a bezpečnosti přístroje"), 1, 0);
  below->addWidget(box("ftbKontrola"), 1, 1, 1, 3);
  below->addWidget(label("Dle provedené revize"), 2, 0, Qt::AlignRight);
  box("ftbProvoz")->setMaximumWidth(110);
  below->addWidget(box("ftbProvoz"), 2, 1);
  below->addWidget(label("přístroj schopen bezpečného provozu"), 2, 2);
  below->setColumnStretch(3, 1);
  mv->addLayout(below);
  mv->addStretch(1);
  m_tabs->addTab(measuring, u("Měření"));

  auto* defects = new QWidget;
  auto* zg = new QGridLayout(defects);
  zg->addWidget(label("Závada"), 0, 0, 1, 2);
  // Created with the dialog as parent and moved into the tab page here, so the tab owns it from
  // now on.
  m_txtZavada->setParent(defects);
  zg->addWidget(m_txtZavada, 1, 0, 1, 2);
  zg->addWidget(label("Termín odstranění"), 2, 0, 1, 2);
  zg->addWidget(box("ftbOdstraneni"), 3, 0, 1, 2);
  zg->addWidget(label("Závadu odstranil"), 4, 0);
  zg->addWidget(label("Datum"), 4, 1);
  zg->addWidget(box("ftbOdstranil"), 5, 0);
  zg->addWidget(box("ftbDOdstraneni"), 5, 1);
  zg->setColumnStretch(0, 3);
  zg->setColumnStretch(1, 1);
  m_tabs->addTab(defects, u("Závady"));

  m_cmdTisk = new QPushButton(u("&Tisk"), this);
  m_cmdTisk->setObjectName(QStringLiteral("cmdTisk"));
  m_cmdZapis = new QPushButton(u("&Uložit"), this);
  m_cmdZapis->setObjectName(QStringLiteral("cmdZapis"));
  m_cmdOk = new QPushButton(u("&Ok"), this);
  m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
  m_cmdStorno = new QPushButton(u("Storno"), this);
  m_cmdStorno->setObjectName(QStringLiteral("cmdStorno"));
  // Without auto-default, pressing Enter in a box does not trigger one of the buttons.
  for (QPushButton* b : {m_cmdTisk, m_cmdZapis, m_cmdOk, m_cmdStorno}) b->setAutoDefault(false);
  connect(m_cmdTisk, &QPushButton::clicked, this, [this] { cmdTisk_Click(); });
  connect(m_cmdZapis, &QPushButton::clicked, this, [this] { cmdZapis_Click(); });
  connect(m_cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
  connect(m_cmdStorno, &QPushButton::clicked, this, [this] { cmdStorno_Click(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_cmdTisk);
  buttons->addStretch(1);
  buttons->addWidget(m_cmdZapis);
  buttons->addWidget(m_cmdOk);
  buttons->addWidget(m_cmdStorno);

  auto* main = new QVBoxLayout(this);
  main->addLayout(upper);
  main->addWidget(m_tabs, 1);
  main->addLayout(buttons);
  resize(760, 560);

  // Leaving the next-inspection date box fills it from the inspection date when it is empty.
  connect(box("ftbDPRevize"), &tamb::FTextBox::ValidateEx, this, [this](bool*) { ftbDPRevize_ValidateEx(); });
  connect(box("ftbRevizak"), &tamb::FTextBox::ListChanged, this, [this] { ftbRevizak_ListChanged(); });

  // Focus order: the head, the tabs, the tabs' boxes, the buttons.
  QList<QWidget*> order{
      box("ftbID"), box("ftbDRevize"), box("ftbZodpPracovnik"), box("ftbUmisteni"), box("ftbDPRevize"),
      m_tabs,       box("ftbSestra"),  box("ftbVypracoval"),    box("ftbRevizak"),  box("ftbNazev")};
  for (const char* n :
       {"ftbTyp", "ftbTrida", "ftbVyrobce", "ftbRokVyroby", "ftbInvCislo", "ftbVyrCislo", "ftbJmNapeti", "ftbJmVykon"})
    order << box(QString::fromLatin1(n));
  for (const Measurement& m : kMeasurements) order << box(QString::fromLatin1(m.unitBox));
  for (const Measurement& m : kMeasurements) order << box(QString::fromLatin1(m.limitBox));
  for (const Measurement& m : kMeasurements) order << box(QString::fromLatin1(m.valueBox));
  order << box("ftbPristroj") << box("ftbKontrola") << box("ftbProvoz") << m_txtZavada << box("ftbOdstraneni")
        << box("ftbOdstranil") << box("ftbDOdstraneni") << m_cmdTisk << m_cmdZapis << m_cmdOk << m_cmdStorno;
  // Each call links one widget to the next, so the list order becomes the Tab order.
  for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// The defect text keeps its own flag because it is a QPlainTextEdit, not an FTextBox.
// Form_Activate and Zapis reset both flags.
bool frmRevize::FormChanged() const { return m_zavadaChanged || box("ftbID")->FormChanged(); }

// ---- opening -------------------------------------------------------------------------------

bool frmRevize::Prepare(bool ReadOnly) {
  // Returns true only when the dialog may be shown. For an existing report it also decides
  // m_readOnly and may take the lock.
  try {
    if (!lNovyZaznam) {
      // An existing report is read from rsRev, so the caller must have placed it on the report's
      // row.
      if (!onRow(rsRev)) {
        qCWarning(lcInspections) << "an existing report was asked for without its row";
        return false;
      }
      const long id = rsRev->field(QStringLiteral("Id")).Value().toLong();
      const vb::Variant zamek = rsRev->field(QStringLiteral("Zamek")).Value();
      const bool cancelled = text(rsRev->field(QStringLiteral("Stav")).Value()) == QLatin1String("S");
      // Locally, any non-blank Zamek refuses the report, for viewing as well as for editing.
      if (!lInternet) {
        if (!text(zamek).trimmed().isEmpty()) {
          WarningTone();
          ui::MsgBox(u("Záznam má uzamčen uživatel ") + text(zamek) + u(". Nelze aktualizovat."), ui::vbInformation,
                     QStringLiteral("iZorv"));
          return false;
        }
      } else if (!ReadOnly && !cancelled) {
        if (id != 0 && !zamek.isNull() && text(zamek) != oPristupy->Login()) {
          WarningTone();
          ui::MsgBox(u("Záznam musí být uzamčen."), ui::vbInformation, QStringLiteral("iZorv"));
          return false;
        }
      }
      // Views and cancelled reports return before the rights check and the locking, so they never
      // hold a lock.
      if (ReadOnly || cancelled) {
        // A cancelled report is only ever shown.
        m_readOnly = true;
        return true;
      }
      if (!oPristupy->IsEnable(kRightRevize)) return false;
      // The right may turn an edit into a view; then no lock is taken.
      m_readOnly = oPristupy->IsROnly(kRightRevize, vb::Variant(int32_t(id)));
      if (!m_readOnly) {
        // A failed lock refuses the report. m_lockedId records a successful lock so that
        // releaseLock can free it.
        if (!AcquireLock(*db::DbGateway::MainConnection(), login(), kLockName, vb::Variant(int32_t(id)))) return false;
        m_lockedId = id;
      }
      return true;
    }
    // A new report needs the full right, not merely an enabled one.
    if (!oPristupy->IsFull(kRightRevize)) {
      WarningTone();
      ui::MsgBox(u("K funkci nemáte přiděleno přístupové právo."), ui::vbExclamation, u("Řízení přístupu"));
      return false;
    }
    // A stored row with id 0 is a report not yet issued; while it exists, no new report may be
    // started.
    auto unissued = db::DbGateway::MainConnection()->OpenRecordset(QStringLiteral("Select * from revize where id=0"));
    if (onRow(unissued)) {
      WarningTone();
      ui::MsgBox(u("Poslední revizní zpráva nebyla dosud vystavena. Nelze navést novou."), ui::vbExclamation,
                 u("Navedení nové revezní zprávy"));
      return false;
    }
    m_readOnly = false;
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcInspections) << "opening a report failed:" << vb::describe(e);
    WarningTone();
    ui::MsgBox(u("Revizní zprávu nelze otevřít: ") + ErrorText(e), ui::vbCritical, windowTitle());
    return false;
  }
}

// Returns true once the dialog has closed, whether or not anything was saved; false means the
// dialog was never shown.
bool frmRevize::Run(bool ReadOnly) {
  if (!Prepare(ReadOnly)) return false;
  exec();
  return true;
}

// ---- loading -------------------------------------------------------------------------------

void frmRevize::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Form_Activate();
}

void frmRevize::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void frmRevize::Form_Activate() {
  if (m_loaded) return;
  // Held in an optional so that the error path can end the busy state before its message box.
  std::optional<ui::LongWork> work(std::in_place);
  ui::LongWork::pump();
  // m_loaded stays false here, so a later activation tries again.
  if (!lNovyZaznam && !onRow(rsRev)) return;
  m_loaded = true;
  m_filling = true;
  try {
    // A new report has number 0 and keeps the IdZ that the caller set; an existing one takes both
    // from rsRev.
    if (lNovyZaznam) {
      IdR = 0;
    } else {
      IdR = rsRev->field(QStringLiteral("Id")).Value().toLong();
      IdZ = rsRev->field(QStringLiteral("Id_z")).Value().toLong();
    }
    if (m_readOnly)
      setWindowTitle(u("Prohlížení revizní zprávy č.") + QString::number(IdR));
    else if (lNovyZaznam)
      setWindowTitle(u("Navedení nové revizní zprávy"));
    else
      setWindowTitle(u("Aktualizace revizní zprávy č.") + QString::number(IdR));

    // The lists and the unit texts are set before any value, and InitListAll runs before
    // loadReportBlock puts the stored technician into the list box.
    box("ftbRevizak")->setSQLList(kTechnicianList);
    box("ftbProvoz")->setSQLList(kVerdictList);
    for (const Measurement& m : kMeasurements) box(QString::fromLatin1(m.unitBox))->setValue(u(m.unit));
    box("ftbRevizak")->InitListAll();

    loadDeviceBlock();
    if (lNovyZaznam)
      setNewDefaults();
    else
      loadReportBlock();
    if (m_readOnly) makeReadOnly();
  } catch (const std::exception& e) {
    // A report shown only in part is never saved: its empty boxes would overwrite what is stored.
    qCWarning(lcInspections) << "loading report" << IdR << "failed:" << vb::describe(e);
    // A partly filled report is forced to view-only, so neither button can save the missing boxes
    // as empty.
    m_readOnly = true;
    makeReadOnly();
    setWindowTitle(u("Prohlížení revizní zprávy č.") + QString::number(IdR));
    work.reset();
    WarningTone();
    ui::MsgBox(
        u("Revizní zprávu se nepodařilo celou načíst, lze ji jen prohlížet.") + QStringLiteral("\r\n") + ErrorText(e),
        ui::vbExclamation, windowTitle());
  }
  // Runs after both paths: clearing the flags makes a freshly loaded report count as unchanged,
  // and the save buttons follow m_readOnly.
  m_filling = false;
  box("ftbID")->setFormChanged(false);
  m_zavadaChanged = false;
  m_cmdZapis->setEnabled(!m_readOnly);
  m_cmdOk->setEnabled(!m_readOnly);
}

// A missing device row leaves the device boxes empty; the report block is still loaded.
void frmRevize::loadDeviceBlock() {
  auto conn = db::DbGateway::MainConnection();
  auto rsZar = conn->OpenRecordset(QStringLiteral("SELECT * FROM zarizeni WHERE Id = ?"), {vb::Variant(int32_t(IdZ))},
                                   db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
  if (!onRow(rsZar)) {
    qCWarning(lcInspections) << "the device of report" << IdR << "is missing";
    return;
  }
  auto f = [&](const char* name) { return rsZar->field(QString::fromLatin1(name)).Value(); };
  // The service organisation's name and three address lines are shown one per line.
  if (auto org = lookup(QStringLiteral("Select * from C_Sorgan where Id=?"), f("ServisOrg"))) {
    QStringList lines;
    for (const char* c : {"Nazev", "Adr1", "Adr2", "Adr3"}) lines << text(org->field(QString::fromLatin1(c)).Value());
    m_txtAdresa->setPlainText(lines.join(QLatin1Char('\n')));
  }
  box("ftbNazev")->setVarValue(f("Nazev"));
  box("ftbTyp")->setVarValue(f("Typ"));
  box("ftbUmisteni")->setVarValue(f("Umisteni"));
  // A known class shows as the class, " - " and its name, and it supplies the measurement limits;
  // an unknown class shows the raw value and leaves the limit boxes empty.
  if (auto cls = lookup(QStringLiteral("Select * from C_Trida where trida=?"), f("Trida"))) {
    box("ftbTrida")
        ->setValue(text(cls->field(QStringLiteral("Trida")).Value()) + QStringLiteral(" - ") +
                   text(cls->field(QStringLiteral("Nazev")).Value()));
    for (const Measurement& m : kMeasurements)
      box(QString::fromLatin1(m.limitBox))->setVarValue(cls->field(QString::fromLatin1(m.limitColumn)).Value());
  } else {
    box("ftbTrida")->setVarValue(f("Trida"));
  }
  // A manufacturer that cannot be found leaves the box empty.
  if (auto maker = lookup(QStringLiteral("Select * from C_Organ where Id=?"), f("Vyrobce")))
    box("ftbVyrobce")->setVarValue(maker->field(QStringLiteral("Nazev")).Value());
  box("ftbRokVyroby")->setVarValue(f("RokVyroby"));
  box("ftbInvCislo")->setVarValue(f("InvCis"));
  box("ftbVyrCislo")->setVarValue(f("VC"));
  box("ftbJmNapeti")->setVarValue(f("JmNapeti"));
  box("ftbJmVykon")->setVarValue(f("JmVykon"));
}

void frmRevize::loadReportBlock() {
  // With the list check off, a stored technician or verdict that the list no longer holds is still
  // shown; the check is switched back on at the end.
  box("ftbRevizak")->setListCheckValue(false);
  box("ftbProvoz")->setListCheckValue(false);
  // A report with Stav "S" shows "Storno" in red in place of its number.
  if (text(rsRev->field(QStringLiteral("Stav")).Value()) == QLatin1String("S")) {
    box("ftbID")->setValue(QStringLiteral("Storno"));
    box("ftbID")->setForeColor(kRed);
  } else {
    box("ftbID")->setVarValue(vb::Variant(int32_t(IdR)));
  }
  for (const Column& c : kReportColumns)
    box(QString::fromLatin1(c.box))->setVarValue(rsRev->field(QString::fromLatin1(c.column)).Value());
  const vb::Variant provoz = rsRev->field(QStringLiteral("Provoz")).Value();
  // A null or empty verdict is cleared; any other value is shown as one of the two texts of
  // kVerdictList.
  if (provoz.isNull() || provoz.isEmpty())
    box("ftbProvoz")->Clear();
  else
    box("ftbProvoz")->setValue(truthy(provoz) ? QStringLiteral("Je") : u("Není"));
  m_txtZavada->setPlainText(text(rsRev->field(QStringLiteral("Zavada")).Value()));
  for (const Column& c : kRemovalColumns)
    box(QString::fromLatin1(c.box))->setVarValue(rsRev->field(QString::fromLatin1(c.column)).Value());
  box("ftbRevizak")->setListCheckValue(true);
  box("ftbProvoz")->setListCheckValue(true);
}

// Defaults for a new report: inspection today, next inspection one year later, and preset texts
// for the insulation value and the check.
void frmRevize::setNewDefaults() {
  const QDate today = vb::Clock::now().date();
  box("ftbDRevize")->setVarValue(vb::Variant(today));
  box("ftbDPRevize")->setVarValue(vb::Variant(today.addYears(1)));
  box("ftbNio")->setValue(QStringLiteral(">20"));
  box("ftbKontrola")->setValue(u("Bez závad"));
}

// Only the display mode changes; values stay as loaded, and a print reads IdR, not the boxes.
void frmRevize::makeReadOnly() {
  for (const char* n : kEditableBoxes) box(QString::fromLatin1(n))->setDisplayMode(tamb::dmVisible);
  m_txtZavada->setReadOnly(true);
  m_txtZavada->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #E0E0E0; }"));
}

// ---- field behaviours ------------------------------------------------------------------------

void frmRevize::ftbDPRevize_ValidateEx() {
  // A date already entered is never overwritten; the box is filled only while it is null and the
  // inspection date is set.
  tamb::FTextBox* next = box("ftbDPRevize");
  if (!next->varValue().isNull()) return;
  const vb::Variant from = box("ftbDRevize")->varValue();
  if (from.isNull() || from.isEmpty()) return;
  const QDate d = from.toDateTime().date();
  // An inspection date that does not convert to a valid date leaves the box empty.
  if (d.isValid()) next->setVarValue(vb::Variant(d.addYears(1)));
}

void frmRevize::ftbRevizak_ListChanged() {
  // Ignored while loading, so a stored technician does not replace the stored author and
  // instrument texts.
  if (m_filling) return;
  tamb::FTextBox* t = box("ftbRevizak");
  box("ftbVypracoval")->setValue(t->GetSelectedElem(1));
  box("ftbPristroj")->setValue(t->GetSelectedElem(2));
}

// ---- saving --------------------------------------------------------------------------------

bool frmRevize::Zapis() {
  // Returns true only when SaveReport stored the report; each other outcome is shown to the user
  // and returns false.
  ReportValues v;
  auto val = [this](const char* n) { return box(QString::fromLatin1(n))->varValue(); };
  // A stored technician (or verdict) that the list no longer holds is shown, and is saved
  // as shown, not emptied.
  for (const char* n : {"ftbRevizak", "ftbProvoz"}) box(QString::fromLatin1(n))->setListCheckValue(false);
  v.DRevize = val("ftbDRevize");
  v.DPRevize = val("ftbDPRevize");
  v.ZodpPracovnik = val("ftbZodpPracovnik");
  v.Sestra = val("ftbSestra");
  v.Vypracoval = val("ftbVypracoval");
  v.Revizak = val("ftbRevizak");
  v.Oov = val("ftbNoov");
  v.Popa = val("ftbNpopa");
  v.Io = val("ftbNio");
  v.Psc = val("ftbNpsc");
  v.Plc = val("ftbNplc");
  v.Pristroj = val("ftbPristroj");
  v.Kontrola = val("ftbKontrola");
  // The verdict is saved as its shown text, not as a list value.
  v.Provoz = box("ftbProvoz")->Value();
  v.Zavada = m_txtZavada->toPlainText();
  v.Odstraneni = val("ftbOdstraneni");
  v.Odstranil = val("ftbOdstranil");
  v.DOdstraneni = val("ftbDOdstraneni");
  v.Dz = val("ftbNdz");
  for (const char* n : {"ftbRevizak", "ftbProvoz"}) box(QString::fromLatin1(n))->setListCheckValue(true);

  // The busy state ends with this block, before any message box below is shown.
  SaveOutcome out;
  {
    ui::LongWork work;
    out = SaveReport(*db::DbGateway::MainConnection(), login(), lNovyZaznam, lInternet, IdZ, IdR, v);
  }
  switch (out.result) {
    case SaveOutcome::Saved:
      // A new report takes its number from the outcome; locally that number is also recorded as
      // locked, so that closing frees it.
      if (lNovyZaznam) {
        IdR = out.idR;
        if (!lInternet) m_lockedId = IdR;
        box("ftbID")->setVarValue(vb::Variant(int32_t(IdR)));
      }
      // From now on further saves update the stored report instead of inserting a new one.
      lNovyZaznam = false;
      box("ftbID")->setFormChanged(false);
      m_zavadaChanged = false;
      return true;
    case SaveOutcome::NoSeries:
      WarningTone();
      ui::MsgBox(u("Není definována číselná řada 'IdRevize'. Zápis nebude proveden. "), ui::vbCritical, windowTitle());
      return false;
    // The holder's name is shown first when it is known, then the general collision message.
    case SaveOutcome::Collision:
      if (!out.holder.isEmpty()) {
        WarningTone();
        ui::MsgBox(u("Záznam je uzamčen - je využíván uživatelem '") + out.holder + QStringLiteral("'"),
                   ui::vbExclamation, QString::fromUtf8(kAccessControlTitle));
      }
      WarningTone();
      ui::MsgBox(u("Při ukládání revizní zprávy došlo ke kolizi s jiným uživatelem. Pokuste se uložit znovu."),
                 ui::vbExclamation, QString::fromUtf8(kAccessControlTitle));
      return false;
    case SaveOutcome::Cancelled:
      WarningTone();
      ui::MsgBox(u("Revizní zpráva je již stornována"), ui::vbInformation, windowTitle());
      return false;
    case SaveOutcome::Error:
      break;
  }
  // The cause (another user writing, a full disk) follows on a line of its own.
  WarningTone();
  ui::MsgBox(
      u("Při ukládání změn došlo k chybě.") + (out.error.isEmpty() ? QString() : QStringLiteral("\r\n") + out.error),
      ui::vbCritical, windowTitle());
  return false;
}

// ---- buttons and closing ---------------------------------------------------------------------

void frmRevize::cmdOk_Click() {
  if (FormChanged() && !Zapis()) return;
  unloadWindow();
}

void frmRevize::cmdZapis_Click() { Zapis(); }

void frmRevize::cmdStorno_Click() {
  // Makes closeEvent ask about unsaved changes for Storno.
  m_byStorno = true;
  close();
}

// m_byCode makes closeEvent skip the question; it is used after a successful save and after
// issuing a report, and is reset once close returns.
void frmRevize::unloadWindow() {
  m_byCode = true;
  close();
  m_byCode = false;
}

void frmRevize::closeEvent(QCloseEvent* e) {
  // The question is asked for the close box, Esc and Storno, and only when something changed;
  // declining keeps the window open and the lock held.
  const bool ask = !m_byCode || m_byStorno;
  m_byStorno = false;
  if (ask && FormChanged()) {
    WarningTone();
    if (ui::MsgBox(u("Opravdu ukončit bez uložení provedených změn ?"), ui::vbOKCancel + ui::vbQuestion,
                   windowTitle()) != ui::vbOK) {
      e->ignore();
      return;
    }
  }
  // The lock and the report row are dropped before the dialog ends, on every close that goes
  // ahead.
  releaseLock();
  rsRev.reset();
  // QDialog::closeEvent ends the dialog through reject() and done(); m_closing lets that call pass
  // straight through done below.
  m_closing = true;
  QDialog::closeEvent(e);
  m_closing = false;
}

void frmRevize::done(int r) {
  // Esc ends the dialog through reject(): it closes the window the close box's way.
  if (!m_closing && isVisible()) {
    close();
    return;
  }
  QDialog::done(r);
}

void frmRevize::releaseLock() {
  // -1 marks that no lock is held, so repeated calls (closeEvent, then the destructor) release
  // only once.
  if (m_lockedId < 0) return;
  try {
    ReleaseLock(*db::DbGateway::MainConnection(), login(), kLockName, vb::Variant(int32_t(m_lockedId)));
  } catch (const std::exception& e) {
    // A failed release is only logged; the lock is still treated as gone.
    qCWarning(lcInspections) << "releasing the lock of report" << m_lockedId << "failed:" << vb::describe(e);
  }
  m_lockedId = -1;
}

// ---- printing ------------------------------------------------------------------------------

int frmRevize::AskIssue() {
  WarningTone();
  return ui::MsgBox(u("Revizní zpráva nebyla dosud vystavena. Chcete se připojit na server a vystavit rev.zprávu?"),
                    ui::vbYesNoCancel, u("Vystavení revizní zprávy"));
}

void frmRevize::cmdTisk_Click() {
  bool issued = false;
  // A view prints straight away. An editable report must be saved first, so that the print matches
  // what is stored.
  if (!m_readOnly) {
    if (FormChanged()) {
      WarningTone();
      ui::MsgBox(IdR != 0 ? u("Údaje revizní zprávy byly změněny. Uložte změny a tisk opakujte.")
                          : u("Revizní zpráva nebyla dosud uložena. Uložte změny a tisk opakujte."),
                 ui::vbInformation, windowTitle());
      return;
    }
    // A remote report without a number may be issued first. Yes takes a number from the server
    // link (0 without a link), No prints with number 0, and Cancel stops.
    if (lInternet && IdR == 0) {
      const int answer = AskIssue();
      if (answer == ui::vbCancel) return;
      if (answer == ui::vbYes) {
        issued = true;
        IServerLink* link = Neighbours::serverLink();
        IdR = link ? link->VystavR() : 0;
      }
    }
  }
  PrintReport(IdR, IdZ);
  // After issuing a report remotely, the window closes without asking.
  if (issued && lInternet) unloadWindow();
}

}  // namespace izorv::inspections
