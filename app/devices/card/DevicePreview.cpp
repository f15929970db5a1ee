/*
 * Holds the device preview commands and the two dialogs they open. frmPriradObr shows and stores
 * one picture preview for an Id, under a PriNahled lock that Prepare takes and that done or the
 * destructor releases. frmPriradDok lists the file names a device can be assigned. DevicePreview's
 * commands find the device from the open card or from the device list, then show, assign or clear
 * either the picture preview or the file in Soubor. A picture and an assigned file replace each
 * other after a question, and a blank Soubor is written as a single space.
 */
#include "app/devices/card/DevicePreview.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/devices/card/Attachments.h"
#include "app/devices/card/CardLog.h"
#include "app/devices/card/frmEditE.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::card {

namespace {

// The right that Prepare and every assigning or clearing command check before changing anything.
constexpr int kRightPriNahled = 24;
const QString kTitle = QStringLiteral("Náhled zařízení");

db::DbConnection& conn() { return *db::DbGateway::MainConnection(); }
// The lock owner: the access object's login when there is one, else the current user name.
QString login() { return oPristupy ? oPristupy->Login() : CurrentUserName(); }
// With neither an access object nor a rights object, every right is granted.
bool isEnable(int right) {
  if (oPristupy) return oPristupy->IsEnable(right);
  IRights* r = Neighbours::rights();
  return !r || r->IsEnable(right);
}
vb::Variant idValue(long id) { return vb::Variant(static_cast<int32_t>(id)); }

// Null, Empty and whitespace-only text all count as no assigned file, so the ' ' this code writes
// into Soubor reads as none.
bool blankFile(const vb::Variant& s) { return s.isNull() || s.isEmpty() || s.toString().trimmed().isEmpty(); }

// The row of a grid's recordset takes its assigned file as stored in the data file; a
// pending edit of its other columns is kept (and stays pending), so that the window's save
// neither finds the row changed by another user nor writes the old file back.
void takeStoredFile(db::Recordset& rs) {
  // With no current row there is nothing to take.
  if (rs.isBOF() || rs.isEOF()) return;
  if (rs.Status() & db::adRecNew) {
    // Not in the data file yet: it is written with the window's save.
    rs.field(QStringLiteral("Soubor")).setValue(vb::Variant(QString()));
    // The blank file is written into the row's pending edit and reaches the data file with the
    // window's save.
    rs.Update();
    return;
  }
  // The resync takes every value as stored, so the user's edits of the other columns are collected
  // before it and put back after it. For example, with Popis edited from A to B, edited holds
  // (Popis, B); after the resync Popis is A and Soubor is the stored ' ', and the loop sets Popis
  // to B again.
  QList<QPair<int, vb::Variant>> edited;
  for (int i = 0; i < rs.fieldCount(); ++i) {
    if (rs.fieldInfo(i).name.compare(QLatin1String("Soubor"), Qt::CaseInsensitive) == 0) continue;
    const vb::Variant now = rs.fieldValue(i, db::Recordset::ValueSource::Current);
    if (now != rs.fieldValue(i, db::Recordset::ValueSource::Original)) edited << qMakePair(i, now);
  }
  rs.Resync(db::adAffectCurrent, db::adResyncAllValues);
  // An unedited row is left as the resync made it, with nothing pending.
  if (edited.isEmpty()) return;
  for (const auto& [i, value] : edited) rs.field(i).setValue(value);
  rs.Update();
}

// The folder decides whose Soubor a stored preview blanks. The name is trimmed and upper-cased, so
// " imgServisy" gives Servisy, and any other folder gives Zarizeni.
QString tableOf(const QString& folder) {
  const QString f = folder.trimmed().toUpper();
  if (f == QLatin1String("IMGDOKUMENTY")) return QStringLiteral("Dokumenty");
  if (f == QLatin1String("IMGSERVISY")) return QStringLiteral("Servisy");
  return QStringLiteral("Zarizeni");
}

}  // namespace

// ==== frmPriradObr =========================================================================

frmPriradObr::frmPriradObr(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPriradObr"));
  setWindowTitle(QStringLiteral("Přiřazení obrázku k zařízení:"));
  m_img = new QLabel(this);
  m_img->setObjectName(QStringLiteral("img"));
  m_img->setAlignment(Qt::AlignCenter);
  // The minimum size is also the box that showPicture scales pictures into.
  m_img->setMinimumSize(ui::twipsToPixels(6000), ui::twipsToPixels(4500));
  m_img->setFrameShape(QFrame::Box);
  auto* buttons = new QHBoxLayout;
  // The buttons are made in one loop and found again by name to connect them, so their object
  // names must match the findChild calls below.
  for (auto [name, text] : {std::pair{"cmdHledat", "&Vyhledat"}, std::pair{"cmdVymazat", "V&ymazat"},
                            std::pair{"cmdUlozit", "&Uložit"}, std::pair{"cmdStorno", "&Storno"}}) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  connect(findChild<QPushButton*>(QStringLiteral("cmdHledat")), &QPushButton::clicked, this,
          &frmPriradObr::cmdHledat_Click);
  connect(findChild<QPushButton*>(QStringLiteral("cmdVymazat")), &QPushButton::clicked, this,
          &frmPriradObr::cmdVymazat_Click);
  // The dialog closes only on true; a cancelled question or a failed store keeps it open.
  connect(findChild<QPushButton*>(QStringLiteral("cmdUlozit")), &QPushButton::clicked, this, [this] {
    if (cmdUlozit_Click()) accept();
  });
  connect(findChild<QPushButton*>(QStringLiteral("cmdStorno")), &QPushButton::clicked, this, &QDialog::reject);
  auto* v = new QVBoxLayout(this);
  v->addWidget(m_img, 1);
  v->addLayout(buttons);
}

// This also releases the lock when the dialog is destroyed without passing through done.
frmPriradObr::~frmPriradObr() { release(); }

// m_locked makes a second call do nothing. A release that fails is only logged, so closing the
// dialog never raises.
void frmPriradObr::release() {
  if (!m_locked) return;
  m_locked = false;
  try {
    ReleaseLock(conn(), login(), QStringLiteral("PriNahled"));
  } catch (const std::exception& e) {
    qCWarning(lcCard) << "the preview lock could not be released:" << vb::describe(e);
  }
}

// Accept, reject and closing the window all pass here, so the lock is released before the dialog
// returns.
void frmPriradObr::done(int r) {
  release();
  QDialog::done(r);
}

// An unreadable file leaves the label empty. A readable one is scaled to fit, keeping its aspect
// ratio.
void frmPriradObr::showPicture(const QString& path) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  const QImage image = reader.read();
  if (image.isNull()) {
    m_img->clear();
    return;
  }
  m_img->setPixmap(
      QPixmap::fromImage(image).scaled(m_img->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Returns false with no lock held when the right is missing, the lock is refused or a stored
// picture cannot be read. The lock is keyed by the Id as text.
bool frmPriradObr::Prepare(long id, const QString& caption, const QString& folder) {
  m_table = tableOf(folder);
  m_id = id;
  if (!isEnable(kRightPriNahled)) return false;
  if (!AcquireLock(conn(), login(), QStringLiteral("PriNahled"), vb::Variant(QString::number(id)))) return false;
  m_locked = true;
  // The hourglass is released before the message box, so the box is not shown under a busy cursor.
  ui::Hourglass hourglass;
  setWindowTitle(caption);
  m_folder = DataSubFolder(cDataPath, folder.trimmed());
  // Only the first file that IsPictureFile accepts is shown; the loop stops after it.
  for (const QString& f : PictureFiles(m_folder, id)) {
    if (!IsPictureFile(f)) continue;
    QImageReader reader(f);
    reader.setDecideFormatFromContent(true);
    if (reader.read().isNull()) {
      // A stored picture that cannot be read: the window does not open, keeps nothing and
      // says why, rather than leaving the command without an answer.
      qCWarning(lcCard) << "the stored preview cannot be read:" << f;
      release();
      hourglass.release();
      ui::MsgBox(QStringLiteral("Uložený náhled nelze načíst:\r\n") + QDir::toNativeSeparators(f), ui::vbExclamation,
                 caption);
      return false;
    }
    showPicture(f);
    m_hadPicture = true;
    break;
  }
  // No new picture and no clearing are pending until the user chooses one.
  m_novySoubor.clear();
  m_cleared = false;
  return true;
}

// Runs the dialog modally only when Prepare succeeded.
void frmPriradObr::LoadForm(long id, const QString& caption, const QString& folder) {
  if (!Prepare(id, caption, folder)) return;
  exec();
}

void frmPriradObr::cmdHledat_Click() {
  const QString chosen = ui::getOpenFileName(QStringLiteral("Vyhledání grafického souboru náhledu"),
                                             QStringLiteral("Obrázky (*.jpg;*.gif) |*.jpg;*.gif"));
  if (chosen.isEmpty()) return;
  // The extension is checked first. A file whose content cannot be read as a picture is then
  // ignored without a message.
  if (!IsPictureFile(chosen)) {
    ui::MsgBox(QStringLiteral("Grafický soubor je vyžadován ve formátu *.jpg nebo *.gif"), ui::vbExclamation,
               QStringLiteral("Otevřít soubor"));
    return;
  }
  QImageReader reader(chosen);
  reader.setDecideFormatFromContent(true);
  if (reader.read().isNull()) return;  // not a picture it can show: nothing changes
  showPicture(chosen);
  // A chosen picture cancels an earlier Vymazat, so the save stores it rather than deleting.
  m_novySoubor = chosen;
  m_cleared = false;
}

// Only the display and the pending state change; the files stay until the save.
void frmPriradObr::cmdVymazat_Click() {
  m_img->clear();
  m_novySoubor.clear();
  m_cleared = true;
}

bool frmPriradObr::cmdUlozit_Click() {
  // Neither a new picture nor a cleared one: nothing to store.
  if (m_novySoubor.isEmpty() && !(m_cleared && m_hadPicture)) return true;
  // A new preview replaces an assigned file, after a question.
  bool gridFile = false;
  // For a device, the stored Soubor is read from the data file. For Dokumenty and Servisy, the
  // file of the grid row in m_gridRow is checked instead, and only that case sets gridFile.
  if (!m_novySoubor.isEmpty() && m_table == QLatin1String("Zarizeni")) {
    const auto rs =
        conn().OpenRecordset(QStringLiteral("SELECT Soubor FROM Zarizeni WHERE Id = ?"), {idValue(m_id)},
                             db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
    if (!rs->isEOF() && !blankFile(rs->field(0).Value())) {
      WarningTone();
      if (ui::MsgBox(QStringLiteral("Náhledem bude nahrazeno existující přiřazení souboru. Pokračovat ?"),
                     ui::vbOKCancel | ui::vbQuestion, QStringLiteral("Uložit náhled")) != ui::vbOK)
        return false;
    }
  } else if (!m_novySoubor.isEmpty() && m_gridRow && !m_gridRow->isBOF() && !m_gridRow->isEOF() &&
             !blankFile(m_gridRow->field(QStringLiteral("Soubor")).Value())) {
    const QString question =
        m_table == QLatin1String("Dokumenty")
            ? QStringLiteral("Náhledem dokumentu bude nahrazeno existující přiřazení dokumentu. Pokračovat ?")
            : QStringLiteral("Náhledem protokolu bude nahrazeno existující přiřazení souboru protokolu. Pokračovat ?");
    WarningTone();
    if (ui::MsgBox(question, ui::vbOKCancel | ui::vbQuestion, QStringLiteral("Uložit náhled")) != ui::vbOK)
      return false;
    gridFile = true;
  }
  ui::Hourglass hourglass;
  QString error;
  bool ok = true;
  // The picture is stored first; Soubor is blanked only after it succeeds, since a preview and an
  // assigned file replace each other.
  if (!m_novySoubor.isEmpty()) {
    ok = StorePicture(m_folder, m_id, m_novySoubor, &error);
    if (ok) {
      try {
        conn().Execute(QStringLiteral("UPDATE %1 SET Soubor = ' ' WHERE Id = ?").arg(m_table), {idValue(m_id)});
        if (gridFile) takeStoredFile(*m_gridRow);
      } catch (const std::exception& e) {
        ok = false;
        error = vb::describe(e);
      }
    }
  } else if (!ClearPictures(m_folder, m_id)) {
    ok = false;
    error = QStringLiteral("Obrázek nelze vymazat.");
  }
  // On failure the message names the folder path joined with the Id, and false keeps the dialog
  // open.
  if (ok) return true;
  hourglass.release();
  WarningTone();
  ui::MsgBox(QStringLiteral("Při ukládání grafického souboru ") + QDir(m_folder).filePath(QString::number(m_id)) +
                 QStringLiteral(" došlo k chybě:\r\n") + error,
             ui::vbCritical, QStringLiteral("Ukládání obrázku"));
  return false;
}

// ==== frmPriradDok =========================================================================

frmPriradDok::frmPriradDok(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPriradDok"));
  setWindowTitle(QStringLiteral("Přiřazení dokumentu"));
  // Only names that IsBareFileName accepts are listed, sorted alphabetically without regard to
  // case.
  const QString folder = DataSubFolder(cDataPath, QString::fromLatin1(kFilesFolder));
  auto* txt = new QLabel(QDir::toNativeSeparators(folder), this);
  txt->setObjectName(QStringLiteral("txt"));
  m_flb = new QListWidget(this);
  m_flb->setObjectName(QStringLiteral("flb"));
  for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
    if (IsBareFileName(name)) m_flb->addItem(name);
  auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
  auto* storno = new QPushButton(QStringLiteral("Storno"), this);
  connect(ok, &QPushButton::clicked, this, &frmPriradDok::cmdOk_Click);
  connect(storno, &QPushButton::clicked, this, &QDialog::reject);
  // A double click acts as Ok.
  connect(m_flb, &QListWidget::itemDoubleClicked, this, &frmPriradDok::cmdOk_Click);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(storno);
  auto* v = new QVBoxLayout(this);
  v->addWidget(txt);
  v->addWidget(m_flb, 1);
  v->addLayout(buttons);
  resize(ui::twipsToPixels(6000), ui::twipsToPixels(5000));
}

void frmPriradDok::cmdOk_Click() {
  // Ok with nothing selected gives an empty name, which the caller takes as no choice.
  m_soubor = m_flb->currentItem() ? m_flb->currentItem()->text() : QString();
  accept();
}

// ==== the device's commands ================================================================

QString DevicePreview::pictureFolder() const { return DataSubFolder(cDataPath, QString::fromLatin1(kDeviceFolder)); }

// The open card is used when it is loaded and not minimised; otherwise the current device of the
// list is used. Returns false when the user declines to save a new card, when the save fails or
// when the Id is 0.
bool DevicePreview::device(long& id, QString& name) {
  frmEditE* form = m_card.form();
  if (m_card.Loaded() && form && !(form->subWindow() && form->subWindow()->isMinimized())) {
    // A card not saved yet has no device of its own (a copy still shows its source's Id).
    if (m_card.NovyZaznam() != 0) {
      if (ui::MsgBox(QStringLiteral("Karta nového zařízení musí být nejprve uložena. Uložit ?"),
                     ui::vbOKCancel | ui::vbQuestion, form->windowTitle()) != ui::vbOK ||
          !m_card.Zapis())
        return false;
    }
    id = m_card.IdZarizeni();
    name = form->box(QStringLiteral("ftbNazev"))->Value();
    return id != 0;
  }
  // A Null or Empty Nazev in the list gives an empty name.
  if (!Neighbours::currentListDeviceId(id)) return false;
  const vb::Variant n = Neighbours::deviceList()->Field(QStringLiteral("Nazev"));
  name = n.isNull() || n.isEmpty() ? QString() : n.toString();
  return true;
}

QString DevicePreview::soubor(long id) {
  const auto rs =
      conn().OpenRecordset(QStringLiteral("SELECT Soubor FROM Zarizeni WHERE Id = ?"), {idValue(id)},
                           db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  if (rs->isEOF()) return QString();
  const vb::Variant v = rs->field(0).Value();
  // A missing row, a Null value and the blanking space all give an empty name.
  return v.isNull() || v.isEmpty() ? QString() : v.toString().trimmed();
}

void DevicePreview::mnuZobraz_Click() {
  long id = 0;
  QString name;
  if (!device(id, name)) return;
  const QString file = soubor(id);
  // An assigned file takes precedence over a picture preview; the message is shown only when
  // neither exists.
  if (!file.isEmpty()) {
    OpenAssignedFile(cDataPath, file, kTitle);
    return;
  }
  if (!HasPreview(pictureFolder(), id)) {
    ui::MsgBox(QStringLiteral("Náhled zařízení není k dispozici"), ui::vbInformation, kTitle);
    return;
  }
  // The path passed is the picture folder joined with the Id as text.
  ShowPicture(QDir(pictureFolder()).filePath(QString::number(id)), QStringLiteral("Náhled zařízení: ") + name);
}

void DevicePreview::mnuPrirad_Click() {
  // The right is checked before device(), so a user without it is never asked to save a new card.
  if (!isEnable(kRightPriNahled)) return;
  long id = 0;
  QString name;
  if (!device(id, name)) return;
  const QString caption = QStringLiteral("Náhled zařízení:  ") + name;
  // A previewWindow set by the caller replaces the modal dialog.
  if (previewWindow) {
    previewWindow(id, caption);
    return;
  }
  // The dialog lives on the stack; its destructor releases the lock even if Prepare returned
  // early.
  frmPriradObr window(QApplication::activeWindow());
  window.LoadForm(id, caption, QString::fromLatin1(kDeviceFolder));
}

void DevicePreview::mnuPriradS_Click() {
  if (!isEnable(kRightPriNahled)) return;
  long id = 0;
  QString name;
  if (!device(id, name)) return;
  QString chosen;
  // A chooseFile set by the caller replaces the file list dialog.
  if (chooseFile) {
    chosen = chooseFile();
  } else {
    frmPriradDok window(QApplication::activeWindow());
    window.exec();
    chosen = window.Soubor();
  }
  // Closing the choice without a file changes nothing.
  if (chosen.isEmpty()) return;
  if (!IsBareFileName(chosen)) {
    ui::MsgBox(QStringLiteral("Název souboru nelze přiřadit (nejvýše 100 znaků, bez složky): ") + chosen,
               ui::vbExclamation, QStringLiteral("Přiřadit soubor"));
    return;
  }
  // An existing picture preview is deleted, after a question, before the file is assigned.
  if (!PictureFiles(pictureFolder(), id).isEmpty()) {
    WarningTone();
    if (ui::MsgBox(QStringLiteral("Přiřazením souboru bude nahrazen existující náhled. Pokračovat ?"),
                   ui::vbOKCancel | ui::vbQuestion, QStringLiteral("Přiřadit soubor")) != ui::vbOK)
      return;
    ClearPictures(pictureFolder(), id);
  }
  conn().Execute(QStringLiteral("UPDATE Zarizeni SET Soubor = ? WHERE Id = ?"), {vb::Variant(chosen), idValue(id)});
  ui::MsgBox(QStringLiteral("Přiřazení souboru bylo provedeno:\r\n") + chosen, ui::vbInformation,
             QStringLiteral("Přiřadit soubor"));
}

// An assigned file is offered for clearing before a preview. With neither, the user is told so and
// nothing changes.
void DevicePreview::mnuDelNahled_Click() {
  if (!isEnable(kRightPriNahled)) return;
  long id = 0;
  QString name;
  if (!device(id, name)) return;
  const QString file = soubor(id);
  const bool preview = !PictureFiles(pictureFolder(), id).isEmpty();
  const QString title = QStringLiteral("Vymazat náhled");
  if (!file.isEmpty()) {
    WarningTone();
    if (ui::MsgBox(QStringLiteral("Opravdu vymazat přiřazení souboru ") + file +
                       QStringLiteral(" ?\r\n(Soubor zůstane zachován.)"),
                   ui::vbOKCancel | ui::vbQuestion, title) != ui::vbOK)
      return;
  } else if (preview) {
    WarningTone();
    if (ui::MsgBox(QStringLiteral("Opravdu vymazat náhled zařízení ?"), ui::vbOKCancel | ui::vbQuestion, title) !=
        ui::vbOK)
      return;
  } else {
    WarningTone();
    ui::MsgBox(QStringLiteral("Záznam neobsahuje náhled ani přiřazený soubor."), ui::vbExclamation, title);
    return;
  }
  // Both the pictures and Soubor are cleared whichever one was confirmed; the assigned file itself
  // stays on disk.
  ClearPictures(pictureFolder(), id);
  conn().Execute(QStringLiteral("UPDATE Zarizeni SET Soubor = ' ' WHERE Id = ?"), {idValue(id)});
}

}  // namespace izorv::card
