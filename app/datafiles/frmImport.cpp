/*
 * Runs a modal, progress-only window for importing another installation's data file. ShowModal
 * builds the window and shows it only if Form_Load succeeds. Form_Load checks the chosen file and
 * makes a private copy of it. It opens that copy as connection 2, which may only read, and
 * requires both files to carry the same version. Once the window is shown, Form_Activate runs
 * RunImport once, closes the copy, refreshes the menus and device list if cards came in, reports
 * the result and closes the window. Until then the user cannot close it, and cleanUp runs on every
 * failure path and in the destructor.
 */
#include "app/datafiles/frmImport.h"

#include "app/core/Globals.h"
#include "app/core/NumberSeries.h"
#include "app/core/WarningTone.h"
#include "app/datafiles/BackupFolder.h"
#include "app/datafiles/DataFilesLog.h"
#include "app/datafiles/ImportWork.h"
#include "app/datafiles/RunFiles.h"
#include "app/shell/Neighbours.h"
#include "app/shell/Sections.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace izorv::datafiles {

namespace {

const QString kImportCaption = QStringLiteral("Probíhá import dat");
const QString kTitle = QStringLiteral("Import dat");
const QString kCrLf = QStringLiteral("\r\n");

// A runtime error carries its own description; any other exception's what() text is decoded as
// local 8-bit.
QString describeFailure(const std::exception& e) {
  if (const auto* r = dynamic_cast<const vb::RuntimeError*>(&e)) return r->description();
  return QString::fromLocal8Bit(e.what());
}

// True when both paths name one file: also the same text without regard to case.
bool sameFile(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0 || SameFile(a, b); }

// The first version row's Verze, trimmed; nothing when there is no table, no row, or the
// version is Null or empty.
std::optional<QString> versionOf(db::DbConnection& conn) {
  // A source or target without the version table raises here; that is logged and gives nothing, so
  // the caller treats it like a missing version.
  try {
    const auto rs = conn.OpenRecordset(QStringLiteral("SELECT Verze FROM S_Verze"));
    std::optional<QString> v;
    if (!rs->isEOF()) {
      const vb::Variant value = rs->field(QStringLiteral("Verze")).Value();
      // Null, Empty and all-blank text all count as no version. For example, "  " gives nothing,
      // while " 5.1 " gives "5.1".
      if (!value.isNull() && !value.isEmpty() && !value.toString().trimmed().isEmpty()) v = value.toString().trimmed();
    }
    rs->Close();
    return v;
  } catch (const vb::RuntimeError& e) {
    qCInfo(lcDataFiles) << "version not read:" << vb::describe(e);
    return std::nullopt;
  }
}

}  // namespace

// The window lives on the stack, so its destructor's cleanUp releases the copy and connection 2
// whichever way the run ends.
void frmImport::ShowModal() {
  frmImport w(frmMdiRiruda::instance());
  if (!w.Form_Load()) return;
  w.exec();
}

frmImport::frmImport(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmImport"));
  setWindowTitle(kImportCaption);
  setModal(true);
  lbl = new QLabel(this);
  lbl->setObjectName(QStringLiteral("lbl"));
  bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("bar"));
  bar->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbl);
  layout->addWidget(bar);
  resize(420, 90);
}

frmImport::~frmImport() { cleanUp(); }

bool frmImport::Form_Load() {
  const QString file = ui::getOpenFileName(QStringLiteral("Vyhledání datového souboru Zorv pro import"),
                                           QStringLiteral("Soubor iZorv.mdb |iZorv.mdb"));
  if (file.isEmpty()) return false;
  // Only the file name is checked, without regard to case, so "IZORV.MDB" in any folder passes.
  if (QFileInfo(file).fileName().compare(QLatin1String("iZorv.mdb"), Qt::CaseInsensitive) != 0) {
    WarningTone();
    ui::MsgBox(QStringLiteral("Jako datový soubor pro import je vyžadován soubor iZorv.mdb"), ui::vbExclamation,
               QStringLiteral("Vyhledat soubor"));
    return false;
  }
  cImportFile = file;
  const auto main = db::DbGateway::MainConnection();
  // The file is refused if it names either the open connection's file or iZorv.mdb in cDataPath. A
  // match is either equal text ignoring case or the same file on disk.
  if (sameFile(file, main->filePath()) || sameFile(file, QDir(cDataPath).filePath(QStringLiteral("iZorv.mdb")))) {
    WarningTone();
    ui::MsgBox(QStringLiteral("Soubor ") + file +
                   QStringLiteral(" je právě používaný datový soubor této aplikace. Import nebude proveden."),
               ui::vbExclamation, kTitle);
    return false;
  }

  try {
    ui::LongWork work;
    m_copy = MakeImportCopy(file);
    const QString copy = m_copy->path();
    db::DbConnections& connections = db::DbGateway::Connections();
    // Slot 2 is reused if it exists, otherwise a connection is added. The flag is set at once, so
    // that cleanUp removes the connection even if the next statement throws.
    std::shared_ptr<db::DbConnection> second =
        connections.Count() >= 2
            ? connections.Replace(2, copy)
            : connections.Add(copy, QStringLiteral("Admin"), QString(), -1, QStringLiteral("Microsoft.Jet.OLEDB.3.51"));
    m_secondConnection = true;
    second->Execute(QStringLiteral("PRAGMA query_only=ON"));
  } catch (const std::exception& e) {
    qCWarning(lcDataFiles) << "import file not prepared:" << vb::describe(e);
    cleanUp();
    WarningTone();
    ui::MsgBox(describeFailure(e) + QStringLiteral(" Import nebude proveden."), ui::vbCritical, kTitle);
    return false;
  }

  // The two versions must match exactly after trimming; a difference in case or detail stops the
  // import.
  const std::optional<QString> source = versionOf(*db::DbGateway::SecondConnection());
  const std::optional<QString> target = versionOf(*main);
  if (!source || !target) {
    cleanUp();
    WarningTone();
    ui::MsgBox(QStringLiteral("Nebyly nalezeny údaje o verzi zdrojového nebo cílového datového souboru. Import nebude "
                              "proveden."),
               ui::vbCritical, kTitle);
    return false;
  }
  if (*source != *target) {
    cleanUp();
    WarningTone();
    ui::MsgBox(QStringLiteral("Verze importovaného datového souboru (") + *source +
                   QStringLiteral(") neodpovídá verzi dat programu (") + *target +
                   QStringLiteral("). Import nebude proveden."),
               ui::vbExclamation, kTitle);
    return false;
  }
  return true;
}

void frmImport::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (m_activated) return;
  m_activated = true;
  // The zero-delay timer starts the work after the show has finished, so the label and bar are
  // visible first. m_activated keeps a second show from starting it again.
  QTimer::singleShot(0, this, &frmImport::Form_Activate);
}

void frmImport::Form_Activate() {
  ImportResult result;
  {
    ui::LongWork work;
    ui::LongWork::pump();
    ImportProgress progress;
    progress.step = [this](const QString& label) {
      lbl->setText(label);
      ui::LongWork::pump();
    };
    progress.setMaximum = [this](int maximum) { bar->setRange(0, maximum); };
    // The window repaints a few times a second, not at every card.
    QElapsedTimer sincePump;
    sincePump.start();
    // sincePump is captured by reference; it lives in this block, which outlasts RunImport.
    // Repaints happen at most every 40 ms, though the bar value is set on every call.
    progress.setValue = [this, &sincePump](int value) {
      bar->setValue(value);
      if (sincePump.elapsed() < 40) return;
      ui::LongWork::pump();
      sincePump.restart();
    };
    result = RunImport(*db::DbGateway::MainConnection(), *db::DbGateway::SecondConnection(), progress);
    // A missing series is reported here, under the import caption, while the window still shows.
    // Other errors are reported after the window is hidden.
    if (!result.missingSeries.isEmpty()) {
      ui::Hourglass::resetAll();
      Sound::systemBeep();
      ui::MsgBox(SeriesMissingRowMessage(result.missingSeries), ui::vbCritical, kImportCaption);
    }
    // The copy and connection 2 are released before the menus and list are reloaded. The reload
    // therefore reads only the main data file.
    cleanUp();
    ui::LongWork::pump();
  }

  // The cards are already committed, so a failed refresh is only logged and the result message
  // still follows.
  if (result.cards > 0) {
    // The menus, the sections and the device list follow the data as they now stand.
    try {
      IDeviceList* list = Neighbours::deviceList();
      if (list) list->NastavMenu();
      if (oPristupy) oPristupy->LoadSekce();
      frmMdiRiruda* w = frmMdiRiruda::instance();
      if (w) izorv::shell::NastavMenuSkupin(*w);
      hide();
      ui::LongWork::pump();
      if (list) {
        list->Run(nullptr, false);
        if (w) w->SetStatusPanel(1, QStringLiteral("Počet záznamů: ") + QString::number(list->Rows()));
      }
    } catch (const std::exception& e) {
      qCWarning(lcDataFiles) << "import done, list and menus not refreshed:" << vb::describe(e);
    }
  }
  hide();
  // There are three messages. An error gives the interruption note with the number of cards
  // imported before it. No cards gives the information message. Otherwise the message gives the
  // count, the number of cards with emptied references if above zero, and the note that documents
  // are not carried over.
  if (!result.error.isEmpty()) {
    WarningTone();
    ui::MsgBox(QStringLiteral("Import byl přerušen: ") + result.error + kCrLf +
                   (result.cards > 0 ? ImportedCardsMessage(result.cards)
                                     : QStringLiteral("Nebyla importována žádná karta zařízení.")),
               ui::vbCritical, kTitle);
  } else if (result.cards == 0) {
    WarningTone();
    ui::MsgBox(NoCardMessage(), ui::vbInformation, kTitle);
  } else {
    QString text = ImportedCardsMessage(result.cards);
    if (result.clearedCards > 0)
      text += kCrLf + QStringLiteral(
                          "Počet karet, u nichž byly vyprázdněny odkazy na výrobce a dodavatele, které "
                          "importovaný soubor neobsahuje, nebo na servisní organizace, jejich kontakty a "
                          "oddělení, které neobsahuje tento datový soubor: %1.")
                          .arg(result.clearedCards);
    text += kCrLf + QStringLiteral("Soubory dokumentů a obrázky náhledů se importem nepřenášejí.");
    ui::MsgBox(text, ui::vbInformation, kTitle);
  }
  // Setting this flag first lets close() pass the guards in closeEvent and reject.
  m_closingByProgram = true;
  close();
}

// The flag is cleared before the removal is tried, so repeated calls, including the destructor's,
// remove slot 2 at most once. Resetting an empty m_copy does nothing.
void frmImport::cleanUp() {
  if (m_secondConnection) {
    m_secondConnection = false;
    try {
      db::DbConnections& connections = db::DbGateway::Connections();
      if (connections.Count() >= 2) connections.Remove(2);
    } catch (const std::exception& e) {
      qCWarning(lcDataFiles) << "import copy not closed:" << vb::describe(e);
    }
  }
  m_copy.reset();  // the copy goes, and its lock
}

// Closing the window by the user is refused with a tone until the program closes it. Escape goes
// to reject, which is guarded the same way.
void frmImport::closeEvent(QCloseEvent* e) {
  if (!m_closingByProgram) {
    WarningTone();
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void frmImport::reject() {
  if (!m_closingByProgram) {
    WarningTone();
    return;
  }
  QDialog::reject();
}

}  // namespace izorv::datafiles
