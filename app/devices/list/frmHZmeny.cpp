/*
 * A modal window that writes one bulk change into every device the list holds: a section, a
 * manufacturer, a supplier, a service organisation and requirement letters. The lists are filled
 * on the first showing. values() collects the chosen identifiers and the enabled letters, and
 * cmdZapsat_Click passes them, with the list's ids, to WriteBulkChange; it then requeries the list
 * and closes. A changed flag, read and set through the section box, records any user edit, and
 * closeEvent uses it to ask before a close that drops changes. m_fromProgram tells the close after
 * writing apart from a close by the user.
 */
#include "app/devices/list/frmHZmeny.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/Globals.h"
#include "app/core/WarningTone.h"
#include "app/devices/list/ListLog.h"
#include "app/devices/list/ListSupport.h"
#include "app/devices/list/ListedDevices.h"
#include "app/shell/Neighbours.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::devices {

namespace {

// Without this right Run opens nothing.
constexpr int kRightBulk = 26;  // HZmeny

}  // namespace

const QString frmHZmeny::kCaption = QStringLiteral("Hromadná změna vybraných záznamů");

frmHZmeny::frmHZmeny(IListedDevices& list, QWidget* parent) : QDialog(parent), m_list(list) {
  setObjectName(QStringLiteral("frmHZmeny"));
  setWindowTitle(kCaption);
  setModal(true);

  auto* fields = new QGridLayout;
  // Object name and caption of each list box; the object name is also its key in m_boxes, through
  // which every other method finds the box.
  const std::pair<const char*, const char*> boxes[] = {{"ftbSekce", "Sekce"},
                                                       {"ftbVyrobce", "Výrobce"},
                                                       {"ftbDodavatel", "Dodavatel"},
                                                       {"ftbServisOrg", "Servisní org."}};
  int row = 0;
  for (const auto& [name, caption] : boxes) {
    auto* b = new tamb::FTextBox(this);
    b->setObjectName(QString::fromLatin1(name));
    tamb::FTextBoxProperties p;
    // A list box whose second column (the Id) is hidden. EnableEmpty lets the box stay empty,
    // which idOf reads as "leave unchanged".
    p.SetList = true;
    p.HideCol = QStringLiteral("1");
    p.EnableEmpty = true;
    b->configure(p);
    b->setMinimumWidth(ui::twipsToPixels(3600));
    fields->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
    fields->addWidget(b, row++, 1);
    m_boxes.insert(QString::fromLatin1(name), b);
    // Any box's change sets the changed flag that closeEvent consults.
    connect(b, &tamb::FTextBox::ValueChanged, this,
            [this] { m_boxes[QStringLiteral("ftbSekce")]->setFormChanged(true); });
  }

  auto* group = new QGroupBox(QStringLiteral("Podmínky provozu"), this);
  group->setObjectName(QStringLiteral("fraPodminky"));
  auto* letters = new QGridLayout(group);
  letters->addWidget(new QLabel(QStringLiteral("Nastavit"), group), 0, 0);
  row = 1;
  // Each letter gets two boxes: chkE<letter> switches the setting on, and chk<letter> holds the
  // new value. The value box stays disabled while its switch is off, so values() takes only
  // switched-on letters.
  for (const BulkLetter& l : BulkLetters()) {
    auto* enable = new QCheckBox(group);
    enable->setObjectName(QStringLiteral("chkE") + l.letter);
    auto* letter = new QCheckBox(QString::fromUtf8(l.text), group);
    letter->setObjectName(QStringLiteral("chk") + l.letter);
    letter->setEnabled(false);
    // Switching off also unchecks the value, so switching on again always starts from unchecked.
    connect(enable, &QCheckBox::toggled, this, [letter](bool on) {
      letter->setEnabled(on);
      if (!on) letter->setChecked(false);
    });
    // clicked, not toggled: only a user click marks the form changed, not the unchecking done by
    // the switch above.
    connect(letter, &QCheckBox::clicked, this, [this] { m_boxes[QStringLiteral("ftbSekce")]->setFormChanged(true); });
    letters->addWidget(enable, row, 0, Qt::AlignHCenter);
    letters->addWidget(letter, row++, 1);
    m_checks.insert(enable->objectName(), enable);
    m_checks.insert(letter->objectName(), letter);
  }

  auto button = [this](const char* name, const QString& caption) { return MakeButton(this, name, caption); };
  QPushButton* zapsat = button("cmdZapsat", QStringLiteral("&Zapsat"));
  QPushButton* cls = button("cmdCls", QStringLiteral("Vy&mazat"));
  QPushButton* storno = button("cmdStorno", QStringLiteral("&Storno"));
  connect(zapsat, &QPushButton::clicked, this, &frmHZmeny::cmdZapsat_Click);
  connect(cls, &QPushButton::clicked, this, &frmHZmeny::cmdCls_Click);
  connect(storno, &QPushButton::clicked, this, &frmHZmeny::cmdStorno_Click);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(zapsat);
  buttons->addWidget(cls);
  buttons->addWidget(storno);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(group);
  layout->addLayout(buttons);
}

// Returns false when there is no rights object or right 26 is missing. Otherwise it runs the
// window modally and also returns false.
bool frmHZmeny::Run(IListedDevices& list, QWidget* parent) {
  IRights* rights = Neighbours::rights();
  if (!rights || !rights->IsEnable(kRightBulk)) return false;
  frmHZmeny window(list, parent);
  if (parent) {
    // Over the main window, a little above its middle.
    window.adjustSize();
    const QRect r = parent->geometry();
    // Centred horizontally; vertically centred, then raised by 400 twips. Example: parent top 100,
    // height 800, window height 400 gives 100 + 200 minus the pixels of 400 twips.
    window.move(r.left() + (r.width() - window.width()) / 2,
                r.top() + (r.height() - window.height()) / 2 - ui::twipsToPixels(400));
  }
  window.exec();
  return false;
}

void frmHZmeny::prepareLists() {
  ui::Hourglass hourglass;
  ui::LongWork::pump();
  db::DbConnection& conn = *db::DbGateway::MainConnection();
  tamb::FTextBox* sekce = m_boxes[QStringLiteral("ftbSekce")];
  // The section list is offered only while no section is current (nSekce == 0) and S_Sekce has
  // rows. Its first item, "Bez rozlišení", carries Id 0.
  bool sectionsShown = nSekce == 0;
  if (sectionsShown) {
    auto rs = conn.OpenRecordset(QStringLiteral("SELECT * FROM S_Sekce"));
    sectionsShown = !rs->isEOF();
    if (sectionsShown) {
      sekce->AddItem(QStringLiteral("Bez rozlišení\t0"));
      AddSectionRows(*sekce, *rs);
      sekce->setValueCol(0);
      sekce->setHideCol(QStringLiteral("1"));
      sekce->InitList();
    }
  }
  // With a section current (or none defined) the devices' section is not changed here.
  if (!sectionsShown) sekce->setDisplayMode(tamb::dmVisible);
  // Manufacturer and supplier share the C_Organ list; the service organisation uses C_SOrgan. Each
  // shows the name, with the Id in hidden column 1.
  for (const char* n : {"ftbVyrobce", "ftbDodavatel"})
    m_boxes[QString::fromLatin1(n)]->setSQLList(
        QStringLiteral("SELECT Nazev,Id FROM C_Organ order by nazev COLLATE CZ"));
  m_boxes[QStringLiteral("ftbServisOrg")]->setSQLList(
      QStringLiteral("SELECT Nazev,Id FROM C_SOrgan order by nazev COLLATE CZ"));
  for (const char* n : {"ftbVyrobce", "ftbDodavatel", "ftbServisOrg"}) {
    tamb::FTextBox* b = m_boxes[QString::fromLatin1(n)];
    b->setHideCol(QStringLiteral("1"));
    b->InitList();
  }
  // Set only after everything loaded: a throw leaves it false, and the next showEvent tries again.
  m_listsReady = true;
}

void frmHZmeny::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_listsReady) {
    try {
      prepareLists();
    } catch (const std::exception& e) {
      qCWarning(lcList) << "the lists of the bulk change could not be loaded:" << vb::describe(e);
      ui::MsgBox(QStringLiteral("Seznamy nelze načíst.\r\n") + ErrorText(e), ui::vbExclamation, kCaption);
    }
  }
  // The window opens unchanged, whatever the loading did to the flag.
  m_boxes[QStringLiteral("ftbSekce")]->setFormChanged(false);
  ui::Hourglass::resetAll();
}

std::optional<int> frmHZmeny::idOf(const char* name) {
  tamb::FTextBox* b = m_boxes[QString::fromLatin1(name)];
  // A box that cannot be changed, or is left empty, means no change. "Bez rozlišení" gives 0,
  // which is a real value.
  if (b->DisplayMode() != tamb::dmChangeable || b->Value().isEmpty()) return std::nullopt;
  const int previous = b->ValueCol();
  // The Id is read by switching the value column to 1 for a moment and then restoring the shown
  // one. A non-numeric Id gives nullopt.
  b->setValueCol(1);
  const QString id = b->Value();
  b->setValueCol(previous);
  bool ok = false;
  const int n = id.toInt(&ok);
  if (!ok) return std::nullopt;
  return n;
}

BulkValues frmHZmeny::values() {
  BulkValues v;
  v.sekce = idOf("ftbSekce");
  v.vyrobce = idOf("ftbVyrobce");
  v.dodavatel = idOf("ftbDodavatel");
  v.servisOrg = idOf("ftbServisOrg");
  for (const BulkLetter& l : BulkLetters()) {
    if (m_checks[QStringLiteral("chkE") + l.letter]->isChecked())
      v.letters << LetterChange{l.letter, m_checks[QStringLiteral("chk") + l.letter]->isChecked()};
  }
  return v;
}

void frmHZmeny::cmdZapsat_Click() {
  // DoValidateAll, called through the section box, checks the whole form; a refusal leaves the
  // window open.
  if (!m_boxes[QStringLiteral("ftbSekce")]->DoValidateAll()) return;
  ui::Hourglass hourglass;
  const BulkValues v = values();
  // Nothing chosen: the method returns without a message.
  if (v.isEmpty()) return;
  WarningTone();
  // The normal cursor is back while the user answers.
  hourglass.release();
  if (ui::MsgBox(QStringLiteral("Zapsat nastavené hodnoty do všech vybraných karet ?"), ui::vbOKCancel | ui::vbQuestion,
                 kCaption) != ui::vbOK)
    return;
  try {
    ui::LongWork work;
    // ListedIds is read only after the answer, so it covers the rows listed at the moment of
    // writing.
    WriteBulkChange(*db::DbGateway::MainConnection(), m_list.ListedIds(), v);
  } catch (const std::exception& e) {
    qCWarning(lcList) << "the bulk change failed:" << vb::describe(e);
    WarningTone();
    ui::MsgBox(QStringLiteral("Při zápisu změn došlo k chybě. Žádný záznam nebyl změněn.\r\n") + ErrorText(e),
               ui::vbCritical, kCaption);
    return;
  }
  try {
    // A failed reload is only reported: the change is already written, and the window still
    // closes.
    m_list.Requery();
  } catch (const std::exception& e) {
    qCWarning(lcList) << "the device list could not be reloaded after the bulk change:" << vb::describe(e);
    ui::MsgBox(ErrorText(e), ui::vbExclamation, kCaption);
  }
  // Cleared so that the close below does not ask about unsaved changes.
  m_boxes[QStringLiteral("ftbSekce")]->setFormChanged(false);
  closeFromProgram();
  // Every device left the selection: the selection window comes back.
  if (m_list.Rows() == 0)
    if (IRecordSelection* selection = Neighbours::recordSelection(); selection && selection->Loaded())
      selection->RestoreNormal();
}

void frmHZmeny::cmdCls_Click() {
  m_boxes[QStringLiteral("ftbSekce")]->ClearAll();
  // Unchecking each switch also unchecks its letter, through the toggled connection.
  for (const BulkLetter& l : BulkLetters()) m_checks[QStringLiteral("chkE") + l.letter]->setChecked(false);
  m_boxes[QStringLiteral("ftbSekce")]->setFormChanged(false);
}

void frmHZmeny::cmdStorno_Click() {
  // closeEvent clears m_cancelled again and goes to its question path, so Storno asks when
  // something changed.
  m_cancelled = true;
  close();
}

void frmHZmeny::closeFromProgram() {
  // The flag is true only for the duration of close(), and in that time closeEvent accepts without
  // a question.
  m_fromProgram = true;
  close();
  m_fromProgram = false;
}

// Esc is routed through close(), so it gets the same question as the window's close button.
void frmHZmeny::reject() { close(); }

void frmHZmeny::closeEvent(QCloseEvent* event) {
  if (m_fromProgram && !m_cancelled) {
    event->accept();
    done(QDialog::Accepted);
    return;
  }
  m_cancelled = false;
  if (m_boxes[QStringLiteral("ftbSekce")]->FormChanged()) {
    WarningTone();
    if (ui::MsgBox(QStringLiteral("Opravdu ukončit bez provedení změn ?"), ui::vbYesNo | ui::vbQuestion, kCaption) !=
        ui::vbYes) {
      event->ignore();
      return;
    }
  }
  event->accept();
  // done() ends the exec() in Run with the Rejected result.
  done(QDialog::Rejected);
}

}  // namespace izorv::devices
