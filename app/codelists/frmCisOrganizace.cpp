/*
 * Builds the organisation and contact windows on frmCodeList, adding detail boxes, a save button
 * and, for organisations, a read-only contacts preview. In an organisation window every grid row
 * change restarts a 100 ms single-shot timer, and its handler fills the name and address boxes
 * from the current record and reloads the preview by the row's key. Leaving an address box writes
 * its text into the row through writeDetail. "Upravit kontakty" runs a contact window on the same
 * recordset, and after each successful save that window calls contactsSaved, which marks the
 * organisation grid unsaved and requeries the preview. A contact window needs rsOrg on a record
 * before Run and takes the organisation's ID as the editor's owner.
 */
#include "app/codelists/frmCisOrganizace.h"

#include "app/codelists/CodeListLog.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Hourglass.h"
#include "platform/vbrt/RuntimeError.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace izorv::codelists {

namespace {

// A null pointer gives a null QString.
QString u(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// The name column of the location organisations is kept within this width (twips).
constexpr int32_t kNameWidthLimit = 5000;
constexpr int32_t kNameWidth = 5235;

// Every detail box takes at most 40 characters. A shownOnly box starts in the visible mode with
// EnableEmpty off; the others keep the defaults until tmr_Timer or rowChange sets their mode.
tamb::FTextBox* detailBox(QWidget* parent, const char* name, bool shownOnly) {
  auto* box = new tamb::FTextBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  tamb::FTextBoxProperties p;
  p.MaxLength = 40;
  if (shownOnly) {
    p.DisplayMode = tamb::dmVisible;
    p.EnableEmpty = false;
  }
  box->configure(p);
  return box;
}

QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

// There is a current record only when the recordset exists, is not empty and is positioned neither
// before the first nor after the last row; every field read below is guarded by this check.
bool onRecord(const std::shared_ptr<db::Recordset>& rs) {
  return rs && rs->RecordCount() > 0 && !rs->isEOF() && !rs->isBOF();
}

}  // namespace

// ---- organisations ---------------------------------------------------------------------------

frmCisOrganizace::frmCisOrganizace(ListId id, QWidget* parent) : frmCodeList(id, parent), m_org(organisation(id)) {
  // Gives the editor this list's organisation rules, which its deletion checks use.
  m_editor.setOrganisation(&m_org);
  const bool sorg = id == ListId::SOrg;

  auto* details = new QGridLayout;
  m_ftbNazev = detailBox(this, "ftbNazev", true);
  details->addWidget(caption(this, QStringLiteral("Název"), m_ftbNazev), 0, 0);
  details->addWidget(m_ftbNazev, 0, 1, 1, 3);
  const char* names[] = {"ftbAdr1", "ftbAdr2", "ftbAdr3"};
  const QString labels[] = {QStringLiteral("Adresa 1"), QStringLiteral("2"), QStringLiteral("3")};
  for (int i = 0; i < 3; ++i) {
    m_ftbAdr[i] = detailBox(this, names[i], false);
    details->addWidget(caption(this, labels[i], m_ftbAdr[i]), 1 + i, 0);
    details->addWidget(m_ftbAdr[i], 1 + i, 1, 1, 3);
    // The index is captured by value, so leaving box i writes column Adr(i+1), e.g. the third box
    // writes Adr3.
    connect(m_ftbAdr[i], &tamb::FTextBox::ValidateEx, this, [this, i](bool*) { writeBack(i + 1); });
  }
  details->setColumnStretch(1, 1);
  // Placed at index 1 of the base layout, and the contacts label and preview grid follow at 2 and
  // 3.
  m_layout->insertLayout(1, details);

  auto* kontakty = new QLabel(QStringLiteral("Kontakty"), this);
  m_layout->insertWidget(2, kontakty);
  m_flgK = new tamb::FlgEdit(this);
  m_flgK->setObjectName(sorg ? QStringLiteral("flgSK") : QStringLiteral("flgK"));
  m_flgK->setEnableEdit(false);
  m_flgK->setEnableButtons(false);
  m_flgK->setAutoColumnWidth(true);
  m_flgK->setTitleBar(false);
  m_layout->insertWidget(3, m_flgK, 1);

  m_cmdKontakty = new QPushButton(QStringLiteral("Upravit &kontakty"), this);
  m_cmdKontakty->setObjectName(QStringLiteral("cmdKontakty"));
  m_cmdZapis = new QPushButton(QStringLiteral("&Uložit"), this);
  m_cmdZapis->setObjectName(QStringLiteral("cmdZapis"));
  m_buttons->insertWidget(0, m_cmdKontakty);
  // Uložit goes just before the last button of the base button row.
  m_buttons->insertWidget(m_buttons->count() - 1, m_cmdZapis);

  m_tmr.setObjectName(QStringLiteral("tmr"));
  m_tmr.setInterval(100);
  m_tmr.setSingleShot(true);
  connect(&m_tmr, &QTimer::timeout, this, [this] { tmr_Timer(); });
  // Every row change restarts the timer, so moving quickly through rows reloads the details and
  // the preview only once, 100 ms after the last change.
  connect(m_flg, &tamb::FlgEdit::RowChange, this, [this] {
    m_tmr.stop();
    m_tmr.start();
  });
  // The name follows the grid while it is typed.
  connect(m_flg, &tamb::FlgEdit::SaveCell, this,
          [this, sorg](bool*, vb::Variant* value, tamb::FlgEColumn* col, tamb::FTextBox*) {
            // On the location list only edits of the Nazev column reach the name box; on the other
            // organisation list every edited cell's value is shown there.
            if (!sorg || col->Name().compare(QStringLiteral("Nazev"), Qt::CaseInsensitive) == 0)
              m_ftbNazev->setVarValue(*value);
          });
  // A new organisation shows its (empty) contacts at once.
  connect(m_flg, &tamb::FlgEdit::RowAdd, this, [this] {
    auto rs = m_flg->Recordset();
    // The preview follows the newly added row's key.
    if (onRecord(rs)) preview(rs->field(u(m_editor.spec().keyField)).Value().toLong());
  });
  connect(m_cmdKontakty, &QPushButton::clicked, this, [this] { cmdKontakty_Click(); });
  connect(m_cmdZapis, &QPushButton::clicked, this, [this] { SaveList(); });

  resize(560, 620);
}

frmCisOrganizace::~frmCisOrganizace() = default;

void frmCisOrganizace::Form_Activate() {
  // The setup runs only on the first activation, and it is skipped when the base activation left
  // the window unloaded.
  if (Loaded) return;
  frmCodeList::Form_Activate();
  if (!Loaded) return;
  m_cmdZapis->setEnabled(!m_readOnly);
  // On lists with a sapColumn the second column is capped: a width above kNameWidthLimit becomes
  // kNameWidth, e.g. 6000 becomes 5235, while 4000 stays.
  if (m_org.sapColumn && m_flg->FlgColumns().Count() > 1) {
    tamb::FlgEColumn* name = m_flg->FlgColumns()[1];
    if (name->PixelWidth() > kNameWidthLimit) name->setPixelWidth(kNameWidth);
  }
  // Fills the details for the current row at once rather than waiting for a row change.
  tmr_Timer();
}

void frmCisOrganizace::addColumns() { frmCodeList::addColumns(); }

void frmCisOrganizace::tmr_Timer() {
  m_tmr.stop();
  auto rs = m_flg->Recordset();
  long id = 0;
  // With no current record the boxes are only shown, the contacts button is off, and the preview
  // is loaded with id 0.
  if (!onRecord(rs)) {
    m_ftbNazev->ClearAll();
    for (tamb::FTextBox* box : m_ftbAdr) box->setDisplayMode(tamb::dmVisible);
    m_cmdKontakty->setEnabled(false);
  } else {
    // A read-only window makes the address boxes landable instead of changeable and keeps the
    // contacts button disabled.
    for (tamb::FTextBox* box : m_ftbAdr) box->setDisplayMode(m_readOnly ? tamb::dmLandable : tamb::dmChangeable);
    m_cmdKontakty->setEnabled(!m_readOnly);
    m_ftbNazev->setVarValue(rs->field(QStringLiteral("Nazev")).Value());
    for (int i = 0; i < 3; ++i) m_ftbAdr[i]->setVarValue(rs->field(QStringLiteral("Adr%1").arg(i + 1)).Value());
    id = rs->field(u(m_editor.spec().keyField)).Value().toLong();
  }
  preview(id);
}

void frmCisOrganizace::preview(long id) {
  try {
    // The organisation's key fills the %1 of previewSql; if the query throws, the failure is only
    // logged and the grid keeps what it showed before.
    auto rs = m_editor.connection().OpenRecordset(u(m_org.previewSql).arg(id), db::CursorType::Static,
                                                  db::LockType::Optimistic, db::CursorLocation::Client);
    m_flgK->setRecordset(rs);
    // Columns are added on the first load only; later loads reuse them.
    if (m_flgK->FlgColumns().Count() == 0) {
      m_flgK->AddColumn(vb::Variant("Jmeno"))->setTitle(QStringLiteral("Jméno"));
      m_flgK->AddColumn(vb::Variant("Kontakt"))->setTitle(QStringLiteral("Kontakt"));
    }
    m_flgK->Refresh();
  } catch (const std::exception& e) {
    qCWarning(lcCodeLists) << objectName() << "could not show the contacts:" << vb::describe(e);
  }
}

// An address line goes into the current row and counts as a pending change.
void frmCisOrganizace::writeBack(int line) {
  writeDetail(QStringLiteral("Adr%1").arg(line), m_ftbAdr[line - 1]->Value());
}

bool frmCisOrganizace::SaveList() { return frmCodeList::SaveList(); }

void frmCisOrganizace::cmdOk_Click() {
  // UpdateRow stores the row being edited first; if it refuses, or a needed save fails, the window
  // stays open.
  if (!m_flg->UpdateRow()) return;
  if (!m_flg->Saved() && !SaveList()) return;
  // Canceled is what PickList::Canceled reports to the opener.
  Canceled = false;
  NovyZaznam = false;
  closeByProgram();
}

// Contacts saved for organisations that are now given up go with them.
void frmCisOrganizace::afterGiveUp() {
  try {
    // orphanSql runs straight away on the list's connection; a failure is only logged, and
    // NovyZaznam is cleared either way.
    m_editor.connection().Execute(u(m_org.orphanSql));
  } catch (const std::exception& e) {
    qCWarning(lcCodeLists) << objectName() << "could not delete contacts without organisation:" << vb::describe(e);
  }
  NovyZaznam = false;
}

void frmCisOrganizace::cmdKontakty_Click() {
  // The edited row is stored first, and nothing opens without a current organisation.
  if (!m_flg->UpdateRow()) return;
  auto rs = m_flg->Recordset();
  if (!onRecord(rs)) return;
  // The contact window shares this window's recordset as rsOrg and reports its saves back through
  // orgWindow.
  frmCisKontakty contacts(m_org.contacts, this);
  contacts.rsOrg = rs;
  contacts.orgWindow = this;
  contacts.Run();
}

void frmCisOrganizace::contactsSaved() {
  // Marking the grid unsaved makes cmdOk_Click go through SaveList.
  m_flg->setSaved(false);
  try {
    m_flgK->Requery();
  } catch (const std::exception& e) {
    qCWarning(lcCodeLists) << objectName() << "could not refresh the contacts:" << vb::describe(e);
  }
}

// ---- contacts --------------------------------------------------------------------------------

frmCisKontakty::frmCisKontakty(ListId id, QWidget* parent) : frmCodeList(id, parent) {
  auto* details = new QGridLayout;
  m_ftbJmeno = detailBox(this, "ftbJmeno", true);
  m_ftbKontakt = detailBox(this, "ftbKontakt", false);
  m_ftbPoznamka = detailBox(this, "ftbPoznamka", false);
  details->addWidget(caption(this, QStringLiteral("Jméno"), m_ftbJmeno), 0, 0);
  details->addWidget(m_ftbJmeno, 0, 1);
  details->addWidget(caption(this, QStringLiteral("Kontakt"), m_ftbKontakt), 1, 0);
  details->addWidget(m_ftbKontakt, 1, 1);
  details->addWidget(caption(this, QStringLiteral("Pozn."), m_ftbPoznamka), 2, 0);
  details->addWidget(m_ftbPoznamka, 2, 1);
  details->setColumnStretch(1, 1);
  m_layout->insertLayout(1, details);

  m_cmdZapis = new QPushButton(QStringLiteral("&Uložit"), this);
  m_cmdZapis->setObjectName(QStringLiteral("cmdZapis"));
  m_buttons->insertWidget(m_buttons->count() - 1, m_cmdZapis);

  connect(m_flg, &tamb::FlgEdit::RowChange, this, [this] { rowChange(); });
  connect(m_flg, &tamb::FlgEdit::SaveCell, this,
          [this](bool*, vb::Variant* value, tamb::FlgEColumn*, tamb::FTextBox*) { m_ftbJmeno->setVarValue(*value); });
  connect(m_ftbKontakt, &tamb::FTextBox::ValidateEx, this, [this](bool*) { writeBack(m_ftbKontakt, "Kontakt"); });
  connect(m_ftbPoznamka, &tamb::FTextBox::ValidateEx, this, [this](bool*) { writeBack(m_ftbPoznamka, "Poznamka"); });
  connect(m_cmdZapis, &QPushButton::clicked, this, [this] { SaveList(); });
  resize(520, 460);
}

frmCisKontakty::~frmCisKontakty() = default;

bool frmCisKontakty::Run() {
  // Without a current organisation row the window does not open and Run returns false.
  if (!rsOrg || !onRecord(rsOrg)) {
    qCWarning(lcCodeLists) << objectName() << "opened without an organisation";
    return false;
  }
  // The owner is read once from the organisation row's ID field, before the base Run.
  m_editor.setOwnerId(rsOrg->field(QStringLiteral("ID")).Value().toLong());
  return frmCodeList::Run();
}

void frmCisKontakty::Unload() {
  frmCodeList::Unload();
  rsOrg.reset();
}

void frmCisKontakty::Form_Activate() {
  // The title is the list's caption, two spaces and the organisation's name (nothing when it is
  // null); the editor titles its messages with it too.
  const vb::Variant name = rsOrg->field(QStringLiteral("Nazev")).Value();
  setWindowTitle(u(m_editor.spec().caption) + QStringLiteral("  ") + (name.isNull() ? QString() : name.toString()));
  m_editor.setTitle(windowTitle());
  frmCodeList::Form_Activate();
  m_cmdZapis->setEnabled(!m_readOnly);
  rowChange();
}

void frmCisKontakty::rowChange() {
  auto rs = m_flg->Recordset();
  if (onRecord(rs)) {
    // A read-only window makes the two editable boxes landable only.
    const int mode = m_readOnly ? tamb::dmLandable : tamb::dmChangeable;
    m_ftbKontakt->setDisplayMode(mode);
    m_ftbPoznamka->setDisplayMode(mode);
    m_ftbJmeno->setVarValue(rs->field(QStringLiteral("Jmeno")).Value());
    m_ftbKontakt->setVarValue(rs->field(QStringLiteral("Kontakt")).Value());
    m_ftbPoznamka->setVarValue(rs->field(QStringLiteral("Poznamka")).Value());
  } else {
    m_ftbJmeno->ClearAll();
    m_ftbKontakt->setDisplayMode(tamb::dmVisible);
    m_ftbPoznamka->setDisplayMode(tamb::dmVisible);
  }
}

void frmCisKontakty::writeBack(tamb::FTextBox* box, const char* field) { writeDetail(u(field), box->Value()); }

bool frmCisKontakty::SaveList() {
  if (!frmCodeList::SaveList()) return false;
  // The organisation window is told only after a successful save and only while it is still
  // loaded.
  if (orgWindow && orgWindow->Loaded) orgWindow->contactsSaved();
  return true;
}

void frmCisKontakty::cmdOk_Click() {
  if (!m_flg->UpdateRow()) return;
  if (!m_flg->Saved() && !SaveList()) return;
  Canceled = false;
  closeByProgram();
}

}  // namespace izorv::codelists
