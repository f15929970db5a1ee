/*
 * A modal window through which an administrator backs the data file up into a folder, restores it
 * from such a folder, or resets it when the folder box is empty. Run makes the refusals, holds the
 * lock "Zaloha" for the window's life and sets the menus after it. Each command checks and
 * confirms everything before it changes anything, then does the work under ui::LongWork with the
 * bar stepping from 0 to 3. lBusy is the shared state: setRunning, the closing handlers and the
 * guard around the commands read or clear it. The folder is written to the settings only after a
 * command succeeded.
 */
#include "app/datafiles/frmZaloha.h"

#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/SafetyCopy.h"
#include "app/core/Schema.h"
#include "app/core/Settings.h"
#include "app/core/WarningTone.h"
#include "app/datafiles/BackupFolder.h"
#include "app/datafiles/BackupWork.h"
#include "app/datafiles/DataFilesLog.h"
#include "app/shell/Neighbours.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbGateway.h"
#include "platform/sound/Sound.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/RuntimeError.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace izorv::datafiles {

namespace {

// The name of the settings value that keeps the last folder between sessions.
const QString kBackupPath = QStringLiteral("BackupPath");
const QString kCrLf = QStringLiteral("\r\n");

QString caption() { return QString::fromUtf8(kCaption); }

QString login() { return oPristupy ? oPristupy->Login() : QString(); }

// Every message that goes through here is preceded by a system beep, and the window's caption is
// used as its title.
int tell(const QString& text, int style) {
  Sound::systemBeep();
  return ui::MsgBox(text, style, caption());
}

// An empty description leaves the text alone; otherwise it goes on a new line after the text.
QString withDescription(const QString& text, const QString& description) {
  return description.isEmpty() ? text : text + kCrLf + description;
}

// Runtime errors give their own description; any other exception gives what() read in the local
// 8-bit encoding.
QString describeFailure(const std::exception& e) {
  if (const auto* r = dynamic_cast<const vb::RuntimeError*>(&e)) return r->description();
  return QString::fromLocal8Bit(e.what());
}

// The program's own major and minor numbers.
void programVersion(int& major, int& minor) {
  // Both numbers start at zero before VersionMajorMinor reads them from schema::DataVersion.
  major = 0;
  minor = 0;
  VersionMajorMinor(QString(schema::DataVersion), major, minor);
}

}  // namespace

// ---- opening --------------------------------------------------------------------------

bool frmZaloha::Run() {
  try {
    // The checked-out test runs only for remote access, and before the administrator test.
    if (lInternet) {
      // Restoring or resetting would drop the local changes of what this workstation has
      // checked out (device cards, inspection reports, a report waiting for its number).
      if (HasCheckedOutWork(*db::DbGateway::MainConnection(), login())) {
        WarningTone();
        ui::MsgBox(QStringLiteral("Byly nalezeny zamčené záznamy. Zálohu nelze provést."), ui::vbInformation,
                   QStringLiteral("iZorv"));
        return false;
      }
    }
    if (!oPristupy || !oPristupy->Administrator()) return false;
    // The lock is taken last, so a refusal or an exception before it leaves nothing to release.
    if (!AcquireLock(QStringLiteral("Zaloha"))) return false;
  } catch (const std::exception& e) {
    // An exception from any of the tests refuses the window with its description, so no lock is
    // held.
    qCWarning(lcDataFiles) << "backup window not opened:" << vb::describe(e);
    Sound::systemBeep();
    ui::MsgBox(describeFailure(e), ui::vbCritical, caption());
    return false;
  }
  {
    // The window is destroyed at the end of this block, before the menus are set and before the
    // lock is released.
    frmZaloha w(frmMdiRiruda::instance());
    w.exec();
  }
  // Unloading: the menus follow the data as they now stand, then the lock goes.
  try {
    // A failure to set the menus is only logged, so the lock below is released in every case once
    // the window was opened.
    if (IDeviceList* list = Neighbours::deviceList()) list->NastavMenu();
  } catch (const std::exception& e) {
    qCWarning(lcDataFiles) << "menus not set after the backup window:" << vb::describe(e);
  }
  ReleaseLock(QStringLiteral("Zaloha"));
  return true;
}

frmZaloha::frmZaloha(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmZaloha"));
  setWindowTitle(caption());
  setModal(true);

  // EnableEmpty is set on every box. A read-only box (dmVisible) also gets a grey background, and
  // OriBC is set to the same colour.
  auto box = [this](const char* name, int inputType, int displayMode) {
    auto* b = new tamb::FTextBox(this);
    b->setObjectName(QString::fromLatin1(name));
    tamb::FTextBoxProperties p;
    p.InputType = inputType;
    p.DisplayMode = displayMode;
    p.EnableEmpty = true;
    if (displayMode == tamb::dmVisible) {
      p.BackColor = 0xE0E0E0;  // RGB(224, 224, 224)
      p.OriBC = p.BackColor;
      p.VisibleByLbl = true;  // the value shown readable by the box's label
    }
    b->configure(p);
    return b;
  };
  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, pressing Enter in a box does not click whichever button has the focus.
    b->setAutoDefault(false);
    return b;
  };

  Label1 = new QLabel(QStringLiteral("Umístění dat zálohy"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  ftbPath = box("ftbPath", tamb::itAlfaNum, tamb::dmChangeable);
  Label2 = new QLabel(QStringLiteral("Datum  zálohy"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  ftbDate = box("ftbDate", tamb::itDate, tamb::dmVisible);
  cmdBackup = button("cmdBackup", QStringLiteral("Zálohovat data"));
  cmdRestore = button("cmdRestore", QStringLiteral("Obnovit data"));
  cmdRefresh = button("cmdRefresh", QStringLiteral("&Obnovit"));
  cmdStorno = button("cmdStorno", QStringLiteral("&Storno"));
  cmdStorno->setProperty("CausesValidation", false);
  bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("bar"));
  // Four positions, 0 to 3, one for each setBar step of a command.
  bar->setRange(0, 3);
  bar->setValue(0);
  bar->setTextVisible(false);

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(ftbPath, 1, 0, 1, 2);
  grid->addWidget(cmdRefresh, 1, 2);
  grid->addWidget(Label2, 2, 0);
  grid->addWidget(ftbDate, 3, 0);
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdBackup);
  buttons->addWidget(cmdRestore);
  buttons->addStretch(1);
  buttons->addWidget(cmdStorno);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(bar);
  layout->addLayout(buttons);
  resize(480, 200);

  // The date box follows whatever folder the user confirms in the folder box.
  connect(ftbPath, &tamb::FTextBox::ValidateEx, this, [this](bool*) { ShowBackupDate(); });
  // Whatever the commands did not foresee is told here and goes no further.
  const auto guarded = [this](void (frmZaloha::*command)()) {
    // Only the two work commands are wrapped. After an exception lBusy is cleared so the window
    // can be closed, but the buttons are not re-enabled.
    return [this, command] {
      try {
        (this->*command)();
      } catch (const std::exception& e) {
        qCWarning(lcDataFiles) << "backup window command failed:" << vb::describe(e);
        lBusy = false;
        tell(describeFailure(e), ui::vbCritical);
      }
    };
  };
  connect(cmdBackup, &QPushButton::clicked, this, guarded(&frmZaloha::cmdBackup_Click));
  connect(cmdRestore, &QPushButton::clicked, this, guarded(&frmZaloha::cmdRestore_Click));
  connect(cmdRefresh, &QPushButton::clicked, this, &frmZaloha::cmdRefresh_Click);
  connect(cmdStorno, &QPushButton::clicked, this, &QDialog::close);

  // Called last, once every box exists.
  Form_Load();
}

frmZaloha::~frmZaloha() = default;

void frmZaloha::Form_Load() {
  vb::Variant path{QString()};
  // If no folder is stored, the folder box stays empty.
  if (RegistryGetValue(HKEY_CURRENT_USER, SettingsKey(), kBackupPath, REG_SZ, path, false)) {
    try {
      ftbPath->setValue(path.toString());
    } catch (const std::exception& e) {
      qCWarning(lcDataFiles) << "stored backup folder not shown:" << vb::describe(e);
    }
  }
  // setChanged(false) comes after the stored value has been shown, so loading it does not count as
  // an edit and storeFolder writes nothing until the user edits the box.
  ShowBackupDate();
  ftbPath->setChanged(false);
}

void frmZaloha::ShowBackupDate() {
  // The box is cleared first, so a folder without a marker shows no date.
  ftbDate->Clear();
  // The first ten characters of the marker are taken as the date, the length of dd/mm/yyyy.
  // Restore reads the version from the characters that follow them.
  const QString text = ReadMarker(ftbPath->Value(), 50).left(10);
  if (text.isEmpty()) return;
  try {
    ftbDate->setValue(text);
  } catch (const std::exception& e) {
    // A marker that holds no date shows none.
    qCInfo(lcDataFiles) << "marker date refused:" << vb::describe(e);
    ftbDate->Clear();
  }
}

// ---- state ------------------------------------------------------------------------------

void frmZaloha::setRunning(bool running) {
  // The refresh and Storno buttons stay enabled. Closing during the work is stopped by lBusy in
  // closeEvent and reject.
  lBusy = running;
  cmdBackup->setEnabled(!running);
  cmdRestore->setEnabled(!running);
}

void frmZaloha::setBar(int position) {
  bar->setValue(position);
  // Each step also calls ui::LongWork::pump.
  ui::LongWork::pump();
}

void frmZaloha::closeEvent(QCloseEvent* e) {
  // While the work runs, the close request is ignored with a beep.
  if (lBusy) {
    Sound::systemBeep();
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void frmZaloha::reject() {
  // Covers Escape and any other rejection, which does not go through closeEvent.
  if (lBusy) {
    Sound::systemBeep();
    return;
  }
  QDialog::reject();
}

bool frmZaloha::storeFolder(const QString& folder) {
  // An unedited box needs no writing and counts as success.
  if (!ftbPath->Changed()) return true;
  const vb::Variant value(folder);
  // If the settings key does not exist yet, the value is created together with it; otherwise the
  // existing value is set.
  if (!RegistryKeyExists(HKEY_CURRENT_USER, SettingsKey()))
    return RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_SZ, vb::Variant(kBackupPath), value);
  return RegistrySetValue(HKEY_CURRENT_USER, SettingsKey(), kBackupPath, REG_SZ, value);
}

void frmZaloha::rebuildDeviceList() {
  IDeviceList* list = Neighbours::deviceList();
  // If no device list is open, there is nothing to rebuild.
  if (!list) return;
  list->ClearColumns();
  list->Run(nullptr, false);
}

// ---- backup -----------------------------------------------------------------------------

void frmZaloha::cmdBackup_Click() {
  // lBusy stops a second start while a command is already at work.
  if (lBusy) return;
  const QString folder = ftbPath->Value();
  if (!CheckBackupPath(folder, true)) return;
  // A backup written over the data file's own path would replace the data, so a folder whose
  // backup name resolves to the open data file is refused.
  if (SameFile(InFolder(folder, QString::fromLatin1(kBackupName)), db::DbGateway::MainConnection()->filePath())) {
    tell(QStringLiteral("Do složky s datovým souborem nelze zálohovat: záloha by nahradila samotná data."),
         ui::vbExclamation);
    return;
  }
  // The date is read again, because a date in the box means a backup already exists in this folder
  // and the user must agree to overwrite it.
  ShowBackupDate();
  if (!ftbDate->Value().isEmpty() &&
      tell(QStringLiteral("Zálohováním budou přepsána data již existující zálohy. Pokračovat ?"),
           ui::vbOKCancel + ui::vbQuestion) != ui::vbOK)
    return;

  std::optional<QString> failure;
  std::optional<QString> listFailure;  // the backup is made, the device list not shown again
  {
    ui::LongWork work;
    setRunning(true);
    bar->setRange(0, 3);
    setBar(0);
    // Positions 0 and 1 come before the write, 2 after it, and 3 after the device list has been
    // rebuilt.
    setBar(1);
    try {
      WriteBackup(*db::DbGateway::MainConnection(), folder, vb::Clock::today());
      setBar(2);
    } catch (const std::exception& e) {
      qCWarning(lcDataFiles) << "backup failed:" << vb::describe(e);
      failure = describeFailure(e);
    }
    if (!failure) {
      try {
        // The device list is rebuilt only after a successful backup. A failure here is reported
        // after the success message and does not undo the backup.
        rebuildDeviceList();
      } catch (const std::exception& e) {
        qCWarning(lcDataFiles) << "backup made, device list not rebuilt:" << vb::describe(e);
        listFailure = describeFailure(e);
      }
      setBar(3);
    }
    // lBusy is cleared and the bar reset before ui::LongWork ends, so the messages that follow can
    // be closed and the window with them.
    lBusy = false;
    bar->setValue(0);
  }
  if (failure) {
    // The buttons stay disabled: the way on is to close the window.
    tell(withDescription(QStringLiteral("Během zálohování došlo k chybě."), *failure), ui::vbCritical);
    return;
  }
  // The date box now shows the new marker's date.
  ShowBackupDate();
  // The folder is stored only after a successful backup.
  if (!storeFolder(folder)) return;
  setRunning(false);
  ui::MsgBox(QStringLiteral("Data byla úspěšně zálohována"), ui::vbInformation, caption());
  if (listFailure)
    tell(withDescription(QStringLiteral("Seznam zařízení se nepodařilo znovu načíst."), *listFailure),
         ui::vbExclamation);
  close();
}

// ---- restore and reset ------------------------------------------------------------------

void frmZaloha::cmdRestore_Click() {
  if (lBusy) return;
  const QString folder = ftbPath->Value();
  // An empty folder box selects a reset instead of a restore.
  const bool reset = folder.isEmpty();
  const QString backupFile = reset ? QString() : InFolder(folder, QString::fromLatin1(kBackupName));

  // A. What is to be done, checked and confirmed before anything changes.
  if (!reset) {
    // Every test in this branch ends the command before anything changes. In order: the folder
    // must pass, the marker must give a date, the marker's version must match the program's, and
    // the copy itself must pass CheckBackupCopy.
    if (!CheckBackupPath(folder, false)) return;
    ShowBackupDate();
    if (ftbDate->Value().isEmpty()) {
      tell(QStringLiteral("Nastavená složka neobsahuje platnou zálohu dat."), ui::vbExclamation);
      return;
    }
    int major = 0;
    int minor = 0;
    programVersion(major, minor);
    const QString versionMessage =
        QStringLiteral("Zálohovaná data nelze obnovit. Záloha byla vytvořena minulou verzí programu.");
    // ReadMarker(folder, 25).mid(10) gives the fifteen characters after the date, and these must
    // carry the program's major and minor numbers.
    if (!MarkerVersionMatches(ReadMarker(folder, 25).mid(10), major, minor)) {
      tell(versionMessage, ui::vbCritical);
      return;
    }
    BackupCheck check;
    {
      ui::LongWork work;
      // The copy's own check can take time, so it runs under ui::LongWork.
      check = CheckBackupCopy(backupFile, major, minor);
    }
    // A copy of another version gets the same message as a marker of another version.
    if (check.result == BackupCheck::OtherVersion) {
      tell(versionMessage, ui::vbCritical);
      return;
    }
    // A copy that checks valid but is the open data file itself is turned into an invalid copy
    // with its own reason.
    if (check.result == BackupCheck::Valid && SameFile(backupFile, db::DbGateway::MainConnection()->filePath()))
      check = {BackupCheck::Invalid, QStringLiteral("Záložní kopie je samotný datový soubor; obnovit z ní nelze.")};
    if (check.result == BackupCheck::Invalid) {
      tell(withDescription(QStringLiteral("Nastavená složka neobsahuje platnou zálohu dat."), check.reason),
           ui::vbExclamation);
      return;
    }
    // The restore asks for confirmation here; the reset asks in the branch below.
    if (tell(QStringLiteral("Opravdu si přejete obnovit data ze zálohy ?"), ui::vbOKCancel + ui::vbQuestion) !=
        ui::vbOK)
      return;
  } else if (tell(QStringLiteral("Není uvedena složka dat se zálohou. Přejete si vynulovat aktuální data bez "
                                 "obnovy ze zálohy ?"),
                  ui::vbOKCancel + ui::vbQuestion) != ui::vbOK) {
    return;
  }

  // B. Nobody else may be working with the data file.
  const auto conn = db::DbGateway::MainConnection();
  std::optional<QString> failure;
  bool othersLive = false;
  {
    ui::LongWork work;
    try {
      // Any other living session stops both a restore and a reset. A failure of the test itself
      // also stops the command.
      othersLive = !LivingOtherSessions(*conn, login()).isEmpty();
    } catch (const std::exception& e) {
      qCWarning(lcDataFiles) << "session test failed:" << vb::describe(e);
      failure = describeFailure(e);
    }
  }
  if (failure) {
    tell(withDescription(QStringLiteral("Během obnovování dat došlo k chybě."), *failure), ui::vbCritical);
    return;
  }
  if (othersLive) {
    tell(QStringLiteral("S datovým souborem pracuje jeden nebo více jiných uživatelů. Obnovení dat ze zálohy nelze "
                        "provést."),
         ui::vbExclamation);
    return;
  }

  // C. The work.
  bool failed = false;
  {
    ui::LongWork work;
    setRunning(true);
    bar->setRange(0, 3);
    setBar(0);
    // Nothing is changed unless the safety copy exists. When it cannot be made, the general error
    // message follows the safety copy's own message, without a description.
    if (!DataToTemp()) {
      failed = true;  // the safety copy has told the user why
    } else {
      setBar(1);
      bool written = false;  // the restored data are in the data file
      bool changed = false;  // the command's change is complete
      try {
        if (reset) {
          // For a reset the bar reaches 2 after the work; for a restore it reaches 2 before it.
          ResetData(*conn, login());
          setBar(2);
        } else {
          setBar(2);
          RestoreBackupInto(*conn, backupFile, login(), written);
        }
        // changed is set before the device list is rebuilt. A failure of the rebuild is therefore
        // reported as an error, but it leaves the change in place and does not restore the safety
        // copy.
        changed = true;
        rebuildDeviceList();
      } catch (const std::exception& e) {
        qCWarning(lcDataFiles) << (reset ? "reset failed:" : "restore failed:") << vb::describe(e);
        failure = describeFailure(e);
        failed = true;
        // The change itself is one transaction: when it failed the data file is as it was.
        // When the data were written but the session could not be made known again, the
        // safety copy puts back the data as they were, so that the restore happens whole or
        // not at all.
        if (written && !changed) RestoreFromTemp();
      }
      // The safety copy is deleted whether the work succeeded or not.
      DeleteFromTemp();
    }
    lBusy = false;
    bar->setValue(0);
  }
  if (failed) {
    // After a failure the buttons are enabled again, unlike after a failed backup.
    setRunning(false);
    tell(withDescription(QStringLiteral("Během obnovování dat došlo k chybě."), failure.value_or(QString())),
         ui::vbCritical);
    return;
  }
  // A reset has no folder to store.
  if (!reset && !storeFolder(folder)) return;
  setRunning(false);
  ui::MsgBox(QStringLiteral("Data byla úspěšně ") +
                 (reset ? QStringLiteral("vynulována") : QStringLiteral("obnovena")) + QStringLiteral("."),
             ui::vbInformation, caption());
  close();
}

}  // namespace izorv::datafiles
