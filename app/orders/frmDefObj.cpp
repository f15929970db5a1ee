/*
 * Edits the one row of ObjDefinice and the order dialog frmObjMsg. The constructor builds the
 * twelve boxes from kBoxes and opens the table as a client-side recordset. Open checks the right
 * and takes the function lock for editors. Form_Activate, run from showEvent, fills the widgets
 * once. A double click on the header or footer opens frmRTFeditor through runEditor, and its Save
 * signal stores the new markup and width. cmdOk_Click writes every column in one transaction.
 * closeEvent asks about unsaved changes, then unload releases the lock and the recordset.
 */
#include "app/orders/frmDefObj.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/core/ErrorText.h"
#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/Pristupy.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/orders/OrdersLog.h"
#include "app/orders/RtfDocument.h"
#include "app/orders/frmRTFeditor.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::orders {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
// Null and Empty variants both give an empty string, so stored() never returns a variant's text
// form of null.
QString textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }

// A box's widget name, its ObjDefinice column and its length limit.
struct BoxDef {
  const char* name;
  const char* column;
  int maxLength;
};
// The twelve boxes in the order they are written.
constexpr BoxDef kBoxes[] = {
    {"ftbIco", "Ico", 15},           {"ftbNazev", "Nazev", 50},
    {"ftbAdr1", "Adr1", 50},         {"ftbAdr2", "Adr2", 50},
    {"ftbAdr3", "Adr3", 50},         {"ftbPrefixObj", "PrefixObj", 15},
    {"ftbCisloObj", "CisloObj", 9},  {"ftbPostfixObj", "PostfixObj", 15},
    {"ftbVyrizuje", "Vyrizuje", 30}, {"ftbTel", "Tel", 30},
    {"ftbFax", "Fax", 30},           {"ftbEmail", "Email", 30},
};

const char* const kTip = "Text lze upravit dvojitým kliknutím myši.";

}  // namespace

frmDefObj::frmDefObj(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDefObj"));
  setWindowTitle(u("Definice textů objednávky"));
  // Default editor call with all three flags false; tests replace runEditor to drive the editor
  // themselves.
  runEditor = [](frmRTFeditor& editor, const QString& markup, const QString& caption) {
    editor.Run(markup, caption, false, false, false);
  };
  for (const BoxDef& d : kBoxes) {
    auto* b = new tamb::FTextBox(this);
    b->setObjectName(QString::fromLatin1(d.name));
    tamb::FTextBoxProperties p;
    p.MaxLength = d.maxLength;
    // The number part is numeric and may be left empty; varValue in cmdOk_Click carries that
    // emptiness to the column.
    if (qstrcmp(d.name, "ftbCisloObj") == 0) {
      p.InputType = tamb::itNum;
      p.Nullable = true;
      p.Alignment = tamb::vbCenter;
    } else if (qstrcmp(d.name, "ftbPrefixObj") == 0) {
      p.Alignment = tamb::vbRightJustify;
    }
    b->configure(p);
    // QMap iterates in key order, so m_boxes.first() is always "ftbAdr1". The form-wide changed
    // flag is set and read through that box.
    m_boxes.insert(b->objectName(), b);
  }
  m_boxes["ftbPrefixObj"]->setToolTip(u("Pevné předčíslí čísel objednávek"));
  m_boxes["ftbCisloObj"]->setToolTip(u("Číslená řada objednávek"));
  m_boxes["ftbPostfixObj"]->setToolTip(u("Pevné záčíslí čísel objednávek"));

  m_cmbFont = new QComboBox(this);
  m_cmbFont->setObjectName(QStringLiteral("cmbFont"));
  m_cmbFont->installEventFilter(this);
  m_chk = new QCheckBox(u("Objednávky otvírat interním editorem"), this);
  m_chk->setObjectName(QStringLiteral("chkIntEditor"));
  // clicked fires only on user clicks, so setChecked in Form_Activate does not count as a change.
  connect(m_chk, &QCheckBox::clicked, this, [this] { m_changed = true; });

  auto makeText = [this](const char* name) {
    auto* t = new QTextEdit(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setReadOnly(true);
    t->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // 8700 twips is the default wrap width; showText replaces it with a stored width above zero.
    t->setLineWrapColumnOrWidth(ui::twipsToPixels(8700));
    // Double clicks arrive at the viewport, not the QTextEdit, so the filter is installed there.
    t->viewport()->installEventFilter(this);
    t->setMinimumHeight(90);
    return t;
  };
  m_rtbHlava = makeText("rtbHlava");
  m_rtbPata = makeText("rtbPata");
  m_cmdOk = new QPushButton(u("&Ok"), this);
  m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
  m_cmdStorno = new QPushButton(u("Storno"), this);
  m_cmdStorno->setObjectName(QStringLiteral("cmdStorno"));
  // Without auto-default, Enter in a box does not press Ok or Storno.
  for (QPushButton* b : {m_cmdOk, m_cmdStorno}) b->setAutoDefault(false);
  connect(m_cmdOk, &QPushButton::clicked, this, &frmDefObj::cmdOk_Click);
  connect(m_cmdStorno, &QPushButton::clicked, this, &frmDefObj::cmdStorno_Click);

  auto label = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  auto* top = new QHBoxLayout;
  top->addWidget(label(u("Písmo"), m_cmbFont));
  top->addWidget(m_cmbFont, 1);
  top->addSpacing(20);
  top->addWidget(m_chk);
  top->addStretch(1);

  auto* frame1 = new QGroupBox(u("Vlastní adresa"), this);
  frame1->setObjectName(QStringLiteral("Frame1"));
  auto* f1 = new QGridLayout(frame1);
  const char* captions1[][2] = {{"ftbIco", "IČO"},
                                {"ftbNazev", "Název"},
                                {"ftbAdr1", "Adresa 1"},
                                {"ftbAdr2", "Adresa 2"},
                                {"ftbAdr3", "Adresa 3"}};
  int row = 0;
  for (auto& c : captions1) {
    f1->addWidget(label(u(c[1]), m_boxes[QString::fromLatin1(c[0])]), row, 0);
    f1->addWidget(m_boxes[QString::fromLatin1(c[0])], row++, 1);
  }
  auto* frame6 = new QGroupBox(u("Kontaktní údaje"), this);
  frame6->setObjectName(QStringLiteral("Frame6"));
  auto* f6 = new QGridLayout(frame6);
  auto* mark = new QHBoxLayout;
  mark->addWidget(m_boxes["ftbPrefixObj"], 2);
  mark->addWidget(m_boxes["ftbCisloObj"], 1);
  mark->addWidget(m_boxes["ftbPostfixObj"], 2);
  f6->addWidget(label(u("Značka"), m_boxes["ftbPrefixObj"]), 0, 0);
  f6->addLayout(mark, 0, 1);
  const char* captions6[][2] = {
      {"ftbVyrizuje", "Vyřizuje"}, {"ftbTel", "Telefon"}, {"ftbFax", "Fax"}, {"ftbEmail", "Email"}};
  row = 1;
  for (auto& c : captions6) {
    f6->addWidget(label(u(c[1]), m_boxes[QString::fromLatin1(c[0])]), row, 0);
    f6->addWidget(m_boxes[QString::fromLatin1(c[0])], row++, 1);
  }
  auto* frames = new QHBoxLayout;
  frames->addWidget(frame1, 1);
  frames->addWidget(frame6, 1);
  auto textFrame = [this](const char* name, const char* caption, QTextEdit* box) {
    auto* g = new QGroupBox(u(caption), this);
    g->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(g);
    l->addWidget(box);
    return g;
  };
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cmdOk);
  buttons->addWidget(m_cmdStorno);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(frames);
  layout->addWidget(textFrame("Frame2", "Záhlaví objednávky", m_rtbHlava), 1);
  layout->addWidget(textFrame("Frame3", "Pata objednávky", m_rtbPata), 1);
  layout->addLayout(buttons);
  resize(ui::twipsToPixels(8700) + 200, 620);
  // On failure m_rs stays empty, and Open then refuses with a message.
  openRecordset();
}

frmDefObj::~frmDefObj() { unload(); }

void frmDefObj::openRecordset() {
  try {
    // Static client cursor: the rows are held in memory and changes reach the table through
    // UpdateBatch.
    m_rs = db::DbGateway::MainConnection()->OpenRecordset(QStringLiteral("SELECT * FROM ObjDefinice"),
                                                          db::CursorType::Static, db::LockType::BatchOptimistic,
                                                          db::CursorLocation::Client);
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the order texts could not be read:" << vb::describe(e);
    m_rs.reset();
  }
}

bool frmDefObj::Open() {
  // Without the right, Open refuses silently; with no rights object, nothing is checked.
  if (oPristupy && !oPristupy->IsEnable(Pristupy::DefObjedn)) return false;
  try {
    // Read-only users take no lock; m_locked records the lock so unload releases it on any later
    // path.
    m_readOnly = oPristupy && oPristupy->IsROnly(Pristupy::DefObjedn);
    if (!m_readOnly) {
      if (!AcquireLock(QStringLiteral("DefObjedn"))) return false;
      m_locked = true;
    }
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the order texts could not be opened:" << vb::describe(e);
    WarningTone();
    ui::MsgBox(ErrorText(e), ui::vbCritical, windowTitle());
    return false;
  }
  // Checked after the lock is taken. If reading failed, m_locked is still true, so the
  // destructor's unload releases the lock.
  if (!m_rs) {
    WarningTone();
    ui::MsgBox(u("Definici textů objednávky se nepodařilo načíst."), ui::vbCritical, windowTitle());
    return false;
  }
  return true;
}

bool frmDefObj::Run() {
  if (!Open()) return false;
  // Run returns true after any close, whether saved or cancelled.
  exec();
  return true;
}

void frmDefObj::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Runs on every show; m_activated limits the filling to the first one.
  Form_Activate();
}

// A row exists only when the recordset is open, not empty and positioned on a record.
bool frmDefObj::hasRow() const { return m_rs && m_rs->RecordCount() > 0 && !m_rs->isEOF() && !m_rs->isBOF(); }

QString frmDefObj::stored(const char* column) const {
  return hasRow() ? textOf(m_rs->field(QString::fromLatin1(column)).Value()) : QString();
}

void frmDefObj::showText(QTextEdit* box, const QString& markup, long width) {
  // If the markup cannot be read, the box stays empty while m_hlava or m_pata keeps the original
  // markup, so a save writes it back unchanged.
  if (!SetRtf(*box->document(), markup)) {
    qCWarning(lcOrders) << "an order text whose markup cannot be read is shown empty and kept as it is";
  }
  // A width of 0 keeps the current wrap width.
  if (width > 0) box->setLineWrapColumnOrWidth(ui::twipsToPixels(width));
}

void frmDefObj::Form_Activate() {
  ui::LongWork::pump();
  if (m_activated) return;
  for (tamb::FTextBox* b : m_boxes) b->setDisplayMode(m_readOnly ? tamb::dmVisible : tamb::dmChangeable);
  m_cmbFont->setEnabled(!m_readOnly);
  m_cmdOk->setEnabled(!m_readOnly);
  for (QTextEdit* t : {m_rtbHlava, m_rtbPata}) t->setToolTip(m_readOnly ? QString() : u(kTip));
  if (hasRow()) {
    // Without a row the boxes stay empty, and cmdOk_Click adds a row.
    for (const BoxDef& d : kBoxes) m_boxes[QString::fromLatin1(d.name)]->setValue(stored(d.column));
    m_hlava = stored("ObjHlava");
    m_pata = stored("ObjPata");
    // A null width becomes 0, which showText reads as "keep the default wrap width".
    m_widHlava = long(m_rs->field(QStringLiteral("WidHlava")).Value().isNull()
                          ? 0
                          : m_rs->field(QStringLiteral("WidHlava")).Value().toDouble());
    m_widPata = long(m_rs->field(QStringLiteral("WidPata")).Value().isNull()
                         ? 0
                         : m_rs->field(QStringLiteral("WidPata")).Value().toDouble());
    showText(m_rtbHlava, m_hlava, m_widHlava);
    showText(m_rtbPata, m_pata, m_widPata);
    const vb::Variant ie = m_rs->field(QStringLiteral("IntEditor")).Value();
    // Any nonzero IntEditor value ticks the box; Null and Empty leave it clear.
    m_chk->setChecked(!ie.isNull() && !ie.isEmpty() && ie.toDouble() != 0);
    m_storedFont = stored("DefFont");
  }
  const QStringList families = QFontDatabase::families();
  m_cmbFont->addItems(families);
  int index = -1;
  // Font choice falls back from the stored family to "Arial CE", then "Arial", then the first
  // family; with no families the index stays −1.
  if (!m_storedFont.isEmpty()) index = families.indexOf(m_storedFont);
  if (index < 0) index = families.indexOf(QStringLiteral("Arial CE"));
  if (index < 0) index = families.indexOf(QStringLiteral("Arial"));
  if (index < 0 && !families.isEmpty()) index = 0;
  m_cmbFont->setCurrentIndex(index);
  // Filling the boxes counts as no change, so the flags are reset only after all values are set.
  m_boxes.first()->setFormChanged(false);
  m_changed = false;
  m_activated = true;
}

// Checkbox, font and edited texts set m_changed; typing in the boxes sets the boxes' form flag.
bool frmDefObj::changed() const { return m_changed || m_boxes.first()->FormChanged(); }

bool frmDefObj::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == m_rtbHlava->viewport()) {
      // Consuming the double click keeps the read-only text from also selecting a word.
      editText(QStringLiteral("H"));
      return true;
    }
    if (watched == m_rtbPata->viewport()) {
      editText(QStringLiteral("P"));
      return true;
    }
  } else if (watched == m_cmbFont && event->type() == QEvent::FocusOut) {
    // Leaving the font list with a font other than the stored one is a change.
    if (hasRow() &&
        (m_cmbFont->currentText() != m_storedFont || m_rs->field(QStringLiteral("DefFont")).Value().isNull()))
      m_changed = true;
  }
  return QDialog::eventFilter(watched, event);
}

void frmDefObj::editText(const QString& kind) {
  if (m_readOnly) return;
  // Each double click makes a new editor; assigning it destroys the previous one.
  m_editor = std::make_unique<frmRTFeditor>(this);
  connect(m_editor.get(), &frmRTFeditor::Save, this, &frmDefObj::frmEdit_Save);
  m_kind = kind;
  m_editor->DefaultFont = m_cmbFont->currentText();
  const bool header = kind == QLatin1String("H");
  // The editor gets the markup read back from the displayed document, not m_hlava or m_pata.
  // Markup that could not be shown therefore reaches the editor empty.
  runEditor(*m_editor, GetRtf(*(header ? m_rtbHlava : m_rtbPata)->document()),
            header ? u("Hlava objednávky") : u("Pata objednávky"));
}

void frmDefObj::frmEdit_Save(QString* rtfText, int16_t* PageWidth, bool* Saved) {
  // A missing flag, or one already set by another handler, leaves the texts untouched.
  if (!Saved || *Saved) return;
  const bool header = m_kind == QLatin1String("H");
  (header ? m_hlava : m_pata) = *rtfText;
  (header ? m_widHlava : m_widPata) = *PageWidth;
  showText(header ? m_rtbHlava : m_rtbPata, *rtfText, *PageWidth);
  *Saved = true;
  m_changed = true;
}

void frmDefObj::cmdOk_Click() {
  if (m_readOnly) return;
  // With nothing changed, the window closes without writing, and m_closingFromSave skips the close
  // question.
  if (!changed()) {
    m_closingFromSave = true;
    close();
    return;
  }
  auto box = [this](const char* name) { return m_boxes[QString::fromLatin1(name)]; };
  if (hasRow()) {
    // The three number parts are compared as one concatenated string, and only when a row existed.
    // For example, "OBJ" + "12" + "" against a stored "OBJ" + "13" + "" asks.
    const QString now = box("ftbPrefixObj")->Value() + box("ftbCisloObj")->Value() + box("ftbPostfixObj")->Value();
    const QString before = stored("PrefixObj") + stored("CisloObj") + stored("PostfixObj");
    if (now != before) {
      WarningTone();
      if (ui::MsgBox(u("Bude změněna číselná řada objednávek. Pokračovat ?"), ui::vbOKCancel | ui::vbQuestion,
                     u("Číselná řada objednávek")) != ui::vbOK) {
        // Cancel writes nothing and leaves the window open at the prefix box.
        box("ftbPrefixObj")->setFocus();
        return;
      }
    }
  }
  auto conn = db::DbGateway::MainConnection();
  try {
    db::TransactionGuard tx(conn);
    if (!hasRow()) {
      // The first save creates the row and records the current user.
      m_rs->AddNew();
      m_rs->field(QStringLiteral("Uzivatel")).setValue(vb::Variant(CurrentUserName()));
    }
    for (const BoxDef& d : kBoxes) {
      const vb::Variant value =
          qstrcmp(d.name, "ftbCisloObj") == 0 ? box(d.name)->varValue() : vb::Variant(box(d.name)->Value());
      m_rs->field(QString::fromLatin1(d.column)).setValue(value);
    }
    m_rs->field(QStringLiteral("ObjHlava")).setValue(vb::Variant(m_hlava));
    m_rs->field(QStringLiteral("WidHlava")).setValue(vb::Variant(float(m_widHlava)));
    m_rs->field(QStringLiteral("ObjPata")).setValue(vb::Variant(m_pata));
    m_rs->field(QStringLiteral("WidPata")).setValue(vb::Variant(float(m_widPata)));
    m_rs->field(QStringLiteral("IntEditor")).setValue(vb::Variant(int16_t(m_chk->isChecked() ? 1 : 0)));
    m_rs->field(QStringLiteral("DefFont")).setValue(vb::Variant(m_cmbFont->currentText()));
    // Update ends the edit of the row; UpdateBatch sends it to the table before the commit.
    m_rs->Update();
    m_rs->UpdateBatch();
    tx.commit();
  } catch (const std::exception& e) {
    // The window stays with the user's edits; the row is read again for the next try.
    qCWarning(lcOrders) << "the order texts were not saved:" << vb::describe(e);
    WarningTone();
    ui::MsgBox(u("Během zápisu došlo k chybě:") + QStringLiteral("\r\n") + ErrorText(e), ui::vbCritical);
    // Reopening reads the table's current state, so the next hasRow and stored comparisons see
    // what is really stored.
    openRecordset();
    return;
  }
  // After a save the flags are cleared, so closeEvent does not ask.
  m_boxes.first()->setFormChanged(false);
  m_changed = false;
  m_closingFromSave = true;
  close();
}

void frmDefObj::cmdStorno_Click() {
  m_storno = true;
  close();
}

// Escape goes through close, so the unsaved-changes question applies to it too.
void frmDefObj::reject() { close(); }

void frmDefObj::closeEvent(QCloseEvent* e) {
  // Asks only when the close did not come from Ok and something changed.
  if (!m_closingFromSave && changed()) {
    m_storno = false;
    WarningTone();
    if (ui::MsgBox(u("Opravdu ukončit bez uložení provedených změn ?"), ui::vbOKCancel | ui::vbQuestion,
                   u("Adresa organizace")) != ui::vbOK) {
      m_closingFromSave = false;
      // Ignoring the event keeps the window and its edits.
      e->ignore();
      return;
    }
  }
  m_storno = false;
  m_closingFromSave = false;
  e->accept();
  unload();
  // The base reject ends exec; calling the override would call close again.
  QDialog::reject();
}

void frmDefObj::unload() {
  if (m_unloaded) return;
  // A window that was never shown and took no lock has nothing to release.
  if (!m_activated && !m_locked) return;
  // Set before releasing, so the destructor's later unload does nothing.
  m_unloaded = true;
  if (m_locked) {
    try {
      // A failed release is only logged, so closing still completes.
      ReleaseLock(QStringLiteral("DefObjedn"));
    } catch (const std::exception& e) {
      qCWarning(lcOrders) << "the order texts' lock could not be released:" << vb::describe(e);
    }
    m_locked = false;
  }
  m_activated = false;
  if (m_rs) {
    try {
      m_rs->Close();
    } catch (const std::exception& e) {
      qCWarning(lcOrders) << "the order texts' rows could not be closed:" << vb::describe(e);
    }
    m_rs.reset();
  }
}

// ----- frmObjMsg -------------------------------------------------------------------------

frmObjMsg::frmObjMsg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmObjMsg"));
  setWindowTitle(u("Objednávka"));
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Picture1"));
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  auto* label = new QLabel(u("Uložit vytvořenou objednávku do evidence objednávek ?"), this);
  label->setObjectName(QStringLiteral("Label1"));
  auto* yes = new QPushButton(QStringLiteral("OK"), this);
  yes->setObjectName(QStringLiteral("cmdAno"));
  auto* no = new QPushButton(u("Stornovat"), this);
  no->setObjectName(QStringLiteral("cmdNe"));
  connect(yes, &QPushButton::clicked, this, [this] {
    // Yes sets Save and only hides the dialog; No hides it with Save left false.
    Save = true;
    hide();
  });
  connect(no, &QPushButton::clicked, this, &QDialog::hide);
  auto* text = new QHBoxLayout;
  text->addWidget(picture);
  text->addWidget(label, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(yes);
  buttons->addWidget(no);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(text);
  layout->addLayout(buttons);
}

void frmObjMsg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ui::LongWork::pump();
  // Save is reset on every show, so an earlier answer does not carry over.
  Save = false;
  // hEditor keeps what OpenDocument returns for the document named by CmdRun.
  hEditor = OpenDocument(CmdRun, false, DocumentOrigin::OrderDocument);
}

}  // namespace izorv::orders
