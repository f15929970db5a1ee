/*
 * Implements a modal dialog for choosing the program's data file and storing that choice in the
 * settings key. The user picks either one file for local or company-network use, or, for remote
 * access, a local file plus a network folder, server address and port. Form_Load fills the boxes
 * from the settings, and the radio buttons and check box switch which boxes are editable.
 * cmdOk_Click resolves the file, ends the session on the former file, replaces connection 1,
 * checks the data version and logs in through the host. Only after all that succeeds does it store
 * the settings and update cDataPath and lInternet. Any failure after the logout returns to the
 * former file, or ends the program through the host when that fails too.
 */
#include "app/core/frmDataPath.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Moduly/Library/SysLib.h"
#include "app/core/CoreLog.h"
#include "app/core/ErrorText.h"
#include "app/core/Globals.h"
#include "app/core/Schema.h"
#include "app/core/Settings.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbError.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/shell/PathNoCase.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv {

namespace {

const QString kCaption = QStringLiteral("Nastavení dat aplikace");
const QString kDataFileName = QStringLiteral("iZorv.mdb");
const QString kCrLf = QStringLiteral("\r\n");
// The opening sentence is used with a reason after it. The full text, which adds that the program
// will end, stands alone when no reason is known.
const QString kReturnFailedStart =
    QStringLiteral("Po neúspěšném otevření nastaveného datového souboru se nepodařil návrat k původním datům.");
const QString kReturnFailed = kReturnFailedStart + QStringLiteral(" Aplikace bude ukončena.");

// True for a file named iZorv.mdb in any case of letters.
bool isDataFileName(const QString& path) { return QFileInfo(path).fileName().toUpper() == kDataFileName.toUpper(); }

// Empty paths and folders both count as missing.
bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// The data version of the main connection's file; "1.0.0" when the file has no version
// table or row. Any other failure to read it raises.
QString dataVersionOfMainConnection() {
  // The default is returned when the table has no row or its Verze is null or empty. A present
  // value is trimmed.
  QString version = QStringLiteral("1.0.0");
  std::shared_ptr<db::Recordset> rs;
  try {
    rs = db::DbGateway::MainConnection()->OpenRecordset(QStringLiteral("SELECT * FROM S_Verze"), db::CursorType::Static,
                                                        db::LockType::ReadOnly);
  } catch (const vb::RuntimeError& e) {
    // Only a missing table is tolerated. Any other failure propagates to cmdOk_Click, which
    // reports it and returns to the former file.
    if (e.number() != db::errDbNoTable) throw;
    qCInfo(lcCore) << "the chosen data file has no version table:" << vb::describe(e);
    return version;
  }
  if (!rs->isEOF()) {
    const vb::Variant v = rs->field(QStringLiteral("Verze")).Value();
    if (!v.isNull() && !v.isEmpty()) version = vb::CStr(v).trimmed();
  }
  rs->Close();
  return version;
}

}  // namespace

frmDataPath::frmDataPath(IDataPathHost& host, const QString& programFolder, QWidget* parent)
    : QDialog(parent), m_host(host), m_programFolder(programFolder) {
  setObjectName(QStringLiteral("frmDataPath"));
  setWindowTitle(kCaption);
  setModal(true);

  // The boxes accept letters and digits and start non-editable as dmVisible; setEditable switches
  // them later. Only the IP and port boxes are centred.
  auto makeBox = [this](const char* name, bool centred) {
    auto* box = new tamb::FTextBox(this);
    box->setObjectName(QString::fromLatin1(name));
    tamb::FTextBoxProperties p;
    p.InputType = tamb::itAlfaNum;
    p.Alignment = centred ? tamb::vbCenter : tamb::vbLeftJustify;
    p.DisplayMode = tamb::dmVisible;
    box->configure(p);
    return box;
  };
  auto makeButton = [this](const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Keeps a focused button from becoming the dialog's default automatically.
    b->setAutoDefault(false);
    return b;
  };

  optIntranet = new QRadioButton(QStringLiteral("Používat lokální data nebo data z firemní sítě"), this);
  optIntranet->setObjectName(QStringLiteral("optIntranet"));
  optInternet = new QRadioButton(QStringLiteral("Použít vzdálený přístup (internet)"), this);
  optInternet->setObjectName(QStringLiteral("optInternet"));

  fraIntranet = new QGroupBox(this);
  fraIntranet->setObjectName(QStringLiteral("fraIntranet"));
  lblIntranet = new QLabel(QStringLiteral("Cesta k datovému souboru programu"), fraIntranet);
  lblIntranet->setObjectName(QStringLiteral("lblIntranet"));
  ftbData = makeBox("ftbData", false);
  ftbData->setParent(fraIntranet);

  fraInternet = new QGroupBox(this);
  fraInternet->setObjectName(QStringLiteral("fraInternet"));
  chkAuto = new QCheckBox(QStringLiteral("Automaticky rozpoznat připojení k firemní síti"), fraInternet);
  chkAuto->setObjectName(QStringLiteral("chkAuto"));
  ftbLokalData = makeBox("ftbLokalData", false);
  ftbNetData = makeBox("ftbNetData", false);
  ftbIP = makeBox("ftbIP", true);
  ftbPort = makeBox("ftbPort", true);
  for (tamb::FTextBox* b : {ftbLokalData, ftbNetData, ftbIP, ftbPort}) b->setParent(fraInternet);
  // Label indexes are 0 for the local file, 1 for the network path, 2 for the port and 3 for the
  // server address. The layout places 3 before 2.
  const char* internetLabels[4] = {"Lokální datový soubor", "Cesta k datovému souboru ve firemní síti", "Port",
                                   "IP adresa serveru"};
  for (int i = 0; i < 4; ++i) {
    lblInternet[i] = new QLabel(QString::fromUtf8(internetLabels[i]), fraInternet);
    lblInternet[i]->setObjectName(QStringLiteral("lblInternet_%1").arg(i));
  }
  // The browse buttons share one handler by index: 0 local file, 1 network file, 2 the single data
  // file. These match the arrays in cmdHledat_Click.
  for (int i = 0; i < 3; ++i) {
    cmdHledat[i] = makeButton(QStringLiteral("cmdHledat_%1").arg(i), QStringLiteral("Vyhledat"));
    connect(cmdHledat[i], &QPushButton::clicked, this, [this, i] { cmdHledat_Click(i); });
  }
  cmdHledat[2]->setParent(fraIntranet);
  // Like the remote-access boxes, their browse buttons start disabled.
  for (int i : {0, 1}) {
    cmdHledat[i]->setParent(fraInternet);
    cmdHledat[i]->setEnabled(false);
  }
  cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
  cmdStorno = makeButton(QStringLiteral("cmdStorno"), QStringLiteral("Storno"));
  // Leaving a box for Storno needs no check of the box.
  cmdStorno->setProperty("CausesValidation", false);

  // Layout.
  auto* intra = new QGridLayout(fraIntranet);
  intra->addWidget(lblIntranet, 0, 0, 1, 2);
  intra->addWidget(ftbData, 1, 0);
  intra->addWidget(cmdHledat[2], 1, 1);
  intra->setColumnStretch(0, 1);

  auto* inter = new QGridLayout(fraInternet);
  inter->addWidget(lblInternet[0], 0, 0, 1, 2);
  inter->addWidget(ftbLokalData, 1, 0);
  inter->addWidget(cmdHledat[0], 1, 1);
  inter->addWidget(chkAuto, 2, 0, 1, 2);
  inter->addWidget(lblInternet[1], 3, 0, 1, 2);
  inter->addWidget(ftbNetData, 4, 0);
  inter->addWidget(cmdHledat[1], 4, 1);
  auto* server = new QHBoxLayout;
  server->addWidget(lblInternet[3]);
  server->addWidget(ftbIP, 2);
  server->addWidget(lblInternet[2]);
  server->addWidget(ftbPort, 1);
  inter->addLayout(server, 5, 0, 1, 2);
  inter->setColumnStretch(0, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOk);
  buttons->addWidget(cmdStorno);

  auto* main = new QVBoxLayout(this);
  main->addWidget(optIntranet);
  main->addWidget(fraIntranet);
  main->addWidget(optInternet);
  main->addWidget(fraInternet);
  main->addLayout(buttons);
  // The width is fixed at 560, and the height comes from the finished layout.
  resize(560, sizeHint().height());

  // Only the button being switched on runs its layout. The one switched off fires toggled(false),
  // which is ignored.
  connect(optIntranet, &QRadioButton::toggled, this, [this](bool on) {
    if (on) optIntranet_Click();
  });
  connect(optInternet, &QRadioButton::toggled, this, [this](bool on) {
    if (on) optInternet_Click();
  });
  // A change of the check box, by the user or by the opening, applies its rule.
  connect(chkAuto, &QCheckBox::toggled, this, [this] { chkAuto_Click(); });
  // A runtime error raised anywhere in the OK path ends here: the busy cursor is dropped and the
  // description is shown, while the dialog stays open.
  connect(cmdOk, &QPushButton::clicked, this, [this] {
    try {
      cmdOk_Click();
    } catch (const vb::RuntimeError& e) {
      ui::Hourglass::resetAll();
      ui::MsgBox(e.description(), ui::vbExclamation | ui::vbOKOnly, kCaption);
    }
  });
  connect(cmdStorno, &QPushButton::clicked, this, [this] { cmdStorno_Click(); });

  // Runs after every connect, so setting the radio buttons and check box in Form_Load applies
  // their layouts.
  Form_Load();
}

frmDataPath::~frmDataPath() = default;

// Splits at the last slash, so "/a/b/f.mdb" gives "/a/b". A path without a slash comes back whole.
QString frmDataPath::FolderOf(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.left(slash);
}

// Writes one value; a key that does not exist yet (a fresh installation) is created.
void frmDataPath::storeSetting(const QString& name, const QString& value) {
  // The registry routines show their own messages, so the results are not checked here.
  // RegistrySetValue needs an existing key, hence the create branch.
  if (RegistryKeyExists(HKEY_CURRENT_USER, SettingsKey()))
    RegistrySetValue(HKEY_CURRENT_USER, SettingsKey(), name, REG_SZ, vb::Variant(value));
  else
    RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_SZ, vb::Variant(name), vb::Variant(value));
}

void frmDataPath::setEditable(tamb::FTextBox* box, bool editable) {
  box->setDisplayMode(editable ? tamb::dmChangeable : tamb::dmVisible);
}

QString frmDataPath::boxText(tamb::FTextBox* box) { return box->Value(); }

void frmDataPath::Form_Load() {
  const QString file = QLatin1Char('/') + kDataFileName;
  // Only the exact text "1" selects remote access. A missing or unreadable value selects the
  // single-file mode.
  const bool internet = SettingText(QStringLiteral("Internet")) == QLatin1String("1");
  if (internet)
    optInternet->setChecked(true);
  else
    optIntranet->setChecked(true);

  // The other mode's file; without a stored folder the data folder's file, so that choosing
  // the other mode and filling in only the server's address and port keeps the data file.
  QString lokalPath = SettingText(QStringLiteral("LokalPath"));
  if (lokalPath.isEmpty()) lokalPath = cDataPath;
  // The active mode's box gets the current data folder's file, and the other mode's box gets the
  // stored folder. With remote access on, LokalPath "/home/x" and cDataPath "/srv/d", ftbData
  // shows "/home/x/" plus the file name and ftbLokalData shows "/srv/d/" plus it.
  if (internet) {
    ftbData->setValue(lokalPath + file);
    ftbLokalData->setValue(cDataPath + file);
  } else {
    ftbLokalData->setValue(lokalPath + file);
    ftbData->setValue(cDataPath + file);
  }
  ftbIP->setValue(SettingText(QStringLiteral("IP")));
  ftbPort->setValue(SettingText(QStringLiteral("Port")));
  // Val reads the leading number, so any non-zero number checks the box and an empty value leaves
  // it off.
  chkAuto->setChecked(vb::Val(SettingText(QStringLiteral("AutoNet"))) != 0);
  // An empty NetData still gets the file name appended, giving just the slash and the name.
  ftbNetData->setValue(SettingText(QStringLiteral("NetData")) + file);
}

// ---- layouts -----------------------------------------------------------------------------

void frmDataPath::optIntranet_Click() {
  // Every remote-access control is switched off and the single data box with its browse button is
  // switched on.
  for (QLabel* l : lblInternet) l->setEnabled(false);
  for (tamb::FTextBox* b : {ftbLokalData, ftbIP, ftbPort, ftbNetData}) setEditable(b, false);
  cmdHledat[0]->setEnabled(false);
  cmdHledat[1]->setEnabled(false);
  chkAuto->setEnabled(false);
  setEditable(ftbData, true);
  cmdHledat[2]->setEnabled(true);
  lblIntranet->setEnabled(true);
}

void frmDataPath::optInternet_Click() {
  for (QLabel* l : lblInternet) l->setEnabled(true);
  for (tamb::FTextBox* b : {ftbLokalData, ftbIP, ftbPort}) setEditable(b, true);
  cmdHledat[0]->setEnabled(true);
  chkAuto->setEnabled(true);
  // The network box follows the check box. When the check box is off, only its label is greyed
  // here, and the box keeps the non-editable state it was given earlier.
  if (chkAuto->isChecked()) {
    setEditable(ftbNetData, true);
    cmdHledat[1]->setEnabled(true);
  } else {
    lblInternet[1]->setEnabled(false);
  }
  setEditable(ftbData, false);
  cmdHledat[2]->setEnabled(false);
  lblIntranet->setEnabled(false);
}

void frmDataPath::chkAuto_Click() {
  const bool on = chkAuto->isChecked();
  setEditable(ftbNetData, on);
  cmdHledat[1]->setEnabled(on);
  lblInternet[1]->setEnabled(on);
}

// ---- browse ------------------------------------------------------------------------------

void frmDataPath::cmdHledat_Click(int Index) {
  static const char* const titles[3] = {"Vyhledání lokálního datového souboru",
                                        "Vyhledání datového souboru ve firemní síti",
                                        "Vyhledání datového souboru Zorv"};
  tamb::FTextBox* const boxes[3] = {ftbLokalData, ftbNetData, ftbData};
  // An out-of-range index does nothing. The same index picks the dialog title and the box to fill.
  if (Index < 0 || Index > 2) return;
  const QString chosen =
      ui::getOpenFileName(QString::fromUtf8(titles[Index]), QStringLiteral("Soubor iZorv.mdb |iZorv.mdb"));
  // An empty result leaves the box as it was.
  if (chosen.isEmpty()) return;
  // Only the data file name, in any letter case, is accepted, because the settings keep just the
  // folder.
  if (isDataFileName(chosen)) {
    boxes[Index]->setValue(chosen);
  } else {
    ui::MsgBox(QStringLiteral("Jako datový soubor je vyžadován výhradně soubor iZorv.mdb"),
               ui::vbExclamation | ui::vbOKOnly, QStringLiteral("Nastavit soubor"));
  }
}

void frmDataPath::cmdStorno_Click() { reject(); }

// ---- OK ----------------------------------------------------------------------------------

bool frmDataPath::openDataFile(const QString& file, QString* reason) {
  // The data file stays connection 1 whatever else is open (a file being imported stays 2);
  // the former connection is closed only once the chosen file has opened.
  try {
    db::DbGateway::Connections().Replace(1, file);
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcCore) << "opening the data file" << file << "failed:" << vb::describe(e);
    if (reason) *reason = ErrorText(e);
    return false;
  }
}

// Back to the data file that was open before, with the user logged in there again. False
// when that failed too: the program has been ended then.
bool frmDataPath::returnToFormerData(const QString& formerFile) {
  QString reason;
  if (!openDataFile(formerFile, &reason)) {
    // An empty reason makes fatalEnd show the full kReturnFailed text.
    fatalEnd(reason.isEmpty() ? QString() : kReturnFailedStart + kCrLf + reason);
    return false;
  }
  QString refusal;
  if (!m_host.logInToCurrentData(&refusal)) {
    // When the login is refused on the former file too, every connection is closed before the
    // program ends.
    db::DbGateway::Connections().clear();
    fatalEnd(refusal);
    return false;
  }
  return true;
}

void frmDataPath::fatalEnd(const QString& reason) {
  ui::Hourglass::resetAll();
  izorv::WarningTone();
  ui::MsgBox(reason.isEmpty() ? kReturnFailed : reason + kCrLf + QStringLiteral("Aplikace bude ukončena."),
             ui::vbCritical | ui::vbOKOnly, kCaption);
  // The host is asked to quit, and the dialog closes as rejected.
  m_host.quitNow();
  reject();
}

// The end of every OK that reached the switch: the device list built again on the open file.
void frmDataPath::finish() {
  // The list is rebuilt before accept, so it reflects whichever file is open now, the chosen one
  // or the former one.
  m_host.reloadDeviceList();
  ui::Hourglass::resetAll();
  accept();
}

void frmDataPath::cmdOk_Click() {
  // The busy cursor lasts for the whole routine. Every path that shows a message and stops
  // releases it first, and finish and fatalEnd reset all cursors.
  ui::Hourglass hourglass;
  const bool internet = optInternet->isChecked();
  // The program folder's data file, found without regard to case, is the fallback for an empty or
  // missing choice. It may not exist.
  const QString defaultFile = ::shell::findPathNoCase(QDir(m_programFolder).filePath(kDataFileName));
  auto noDefault = [&] {
    izorv::WarningTone();
    hourglass.release();
    ui::MsgBox(QStringLiteral("Implicitní datový soubor nebyl nalezen."), ui::vbExclamation | ui::vbOKOnly, kCaption);
  };

  // A typed path is found without regard to case, as the start-up finds it.
  QString chosen = boxText(internet ? ftbLokalData : ftbData);
  if (!chosen.isEmpty()) chosen = ::shell::findPathNoCase(chosen);
  // Three cases follow: an empty box goes silently to the default, a missing file asks whether to
  // use the default, and an existing file of another name is refused.
  if (chosen.isEmpty()) {
    chosen = defaultFile;
    if (!fileExists(chosen)) return noDefault();
  } else if (!fileExists(chosen)) {
    izorv::WarningTone();
    if (ui::MsgBox(QStringLiteral("Nastavený soubor nebyl nalezen. Nastavit implicitní data ?"),
                   ui::vbExclamation | ui::vbOKCancel, kCaption) != ui::vbOK) {
      hourglass.release();
      return;
    }
    chosen = defaultFile;
    if (!fileExists(chosen)) return noDefault();
  } else if (!isDataFileName(chosen)) {
    // The settings keep only the folder, and the start-up opens the folder's iZorv.mdb: a
    // file of another name would not be the file opened next time.
    hourglass.release();
    ui::MsgBox(QStringLiteral("Jako datový soubor je vyžadován výhradně soubor iZorv.mdb"),
               ui::vbExclamation | ui::vbOKOnly, QStringLiteral("Nastavit soubor"));
    return;
  }
  // The path is made absolute so that FolderOf stores a full folder.
  chosen = QFileInfo(chosen).absoluteFilePath();

  // The file open now; the data folder's file when the gateway has none.
  QString formerFile;
  try {
    // With no connection, or an error while asking, formerFile stays empty and the data folder's
    // file is taken instead, so there is always a file to return to.
    if (db::DbGateway::Connections().Count() > 0) formerFile = db::DbGateway::MainConnection()->filePath();
  } catch (const std::exception& e) {
    qCWarning(lcCore) << "the open data file could not be told:" << vb::describe(e);
  }
  if (formerFile.isEmpty()) formerFile = ::shell::findPathNoCase(QDir(cDataPath).filePath(kDataFileName));

  // The switch: the session on the former file ends, the chosen file is opened.
  m_host.logOutOfCurrentData();
  // Why the chosen file could not be used, for the message.
  QString reason;
  // Every failure after the logout goes back to formerFile. When that works, the dialog still
  // finishes and reloads the device list on the former file.
  auto cannotOpen = [&] {
    izorv::WarningTone();
    ui::MsgBox(
        QStringLiteral("Nastavený datový soubor nelze otevřít.") + (reason.isEmpty() ? QString() : kCrLf + reason),
        ui::vbCritical | ui::vbOKOnly, kCaption);
    if (returnToFormerData(formerFile)) finish();
  };
  // The first step after the logout that can fail. The message carries the gateway's reason.
  if (!openDataFile(chosen, &reason)) return cannotOpen();

  QString version;
  try {
    version = dataVersionOfMainConnection();
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcCore) << "reading the version of" << chosen << "failed:" << vb::describe(e);
    reason = e.description();
    return cannotOpen();
  }
  const QString programVersion = QString(izorv::schema::DataVersion);
  // Only the major and minor numbers must match: data "3.2.9" fits a program at "3.2.0", but
  // "3.3.0" does not. A text without full stops gives -1 for both.
  if (VersionMajor(version) != VersionMajor(programVersion) || VersionMinor(version) != VersionMinor(programVersion)) {
    izorv::WarningTone();
    ui::MsgBox(QStringLiteral("Verze nastavených dat ( ") + version +
                   QStringLiteral(" ) neodpovídá verzi programu ( ") + programVersion +
                   QStringLiteral(" ). Data nelze použít.") + kCrLf +
                   QStringLiteral("Bude proveden návrat k původnímu datovému souboru."),
               ui::vbExclamation | ui::vbOKOnly, kCaption);
    if (returnToFormerData(formerFile)) finish();
    return;
  }

  // The user must be allowed to work on the new file.
  QString refusal;
  // Logging in can refuse the user on the new file; the host fills refusal with the reason shown.
  if (!m_host.logInToCurrentData(&refusal)) {
    izorv::WarningTone();
    ui::MsgBox(refusal + kCrLf + QStringLiteral("Bude proveden návrat k původnímu datovému souboru."),
               ui::vbExclamation | ui::vbOKOnly, kCaption);
    if (returnToFormerData(formerFile)) finish();
    return;
  }

  // The choices, in this order.
  storeSetting(QStringLiteral("Internet"), internet ? QStringLiteral("1") : QStringLiteral("0"));
  // DataPath keeps only the folder. LokalPath comes from the box of the mode not chosen, so
  // switching modes later offers that file again.
  storeSetting(QStringLiteral("DataPath"), FolderOf(chosen));
  storeSetting(QStringLiteral("LokalPath"), FolderOf(boxText(internet ? ftbData : ftbLokalData)));
  storeSetting(QStringLiteral("IP"), boxText(ftbIP));
  storeSetting(QStringLiteral("Port"), boxText(ftbPort));
  storeSetting(QStringLiteral("AutoNet"), chkAuto->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  storeSetting(QStringLiteral("NetData"), FolderOf(boxText(ftbNetData)));

  // The status panel and lInternet follow the value read back from the settings, not the radio
  // button, so a failed write leaves them matching what the settings hold.
  if (SettingText(QStringLiteral("Internet")) == QLatin1String("1")) {
    m_host.setStatusPanel2(QStringLiteral("Internet"));
    lInternet = true;
  } else {
    m_host.setStatusPanel2(QStringLiteral("Intranet"));
    lInternet = false;
  }
  // Documents and pictures now live beside the new data file.
  cDataPath = FolderOf(chosen);

  // cDataPath changes only after every setting has been written, just before the list is rebuilt.
  finish();
}

}  // namespace izorv
