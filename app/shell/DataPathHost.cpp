/*
 * Serves as the host that frmDataPath calls when the data location changes. It logs out of the
 * former file and claims the session of the same login on the new main connection with
 * ClaimSession. It then rebuilds the rights, the section, the caption and the section menu, and
 * reloads the device list. Refusals come back to the dialog as text instead of message boxes.
 * InstallDataPathDialog keeps one host for the run and registers it in Neighbours.
 */
#include "app/shell/DataPathHost.h"

#include <QPointer>
#include <cstdlib>

#include "app/core/Globals.h"
#include "app/core/Pristupy.h"
#include "app/core/Settings.h"
#include "app/core/SqlUtil.h"
#include "app/shell/Login.h"
#include "app/shell/Sections.h"
#include "app/shell/Shutdown.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbGateway.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::shell {

DataPathHost::DataPathHost(frmMdiRiruda& w, const QString& programFolder)
    : QObject(&w), m_w(w), m_programFolder(programFolder) {}

DataPathHost::~DataPathHost() {
  // The host is unregistered only while Neighbours still points at this host, so a newer host that
  // is already installed keeps its slot.
  if (Neighbours::dataPathDialog() == this) Neighbours::setDataPathDialog(nullptr);
}

void DataPathHost::ShowModal() {
  frmDataPath dialog(*this, m_programFolder, &m_w);
  dialog.exec();
}

void DataPathHost::logOutOfCurrentData() { Logout(); }

bool DataPathHost::logInToCurrentData(QString* refusal) {
  // The login comes from the current rights object, or from the operating-system account when
  // there is no rights object or its login is empty.
  const QString login = oPristupy && !oPristupy->Login().isEmpty() ? oPristupy->Login() : CurrentUserName();
  bool claimed = false;
  try {
    db::DbConnection& conn = *db::DbGateway::MainConnection();
    const SessionClaim claim = ClaimSession(conn, login);
    if (claim.result == SessionClaim::NotRegistered) {
      *refusal = QStringLiteral("Uživatel '") + login + QStringLiteral("' nemá povolen přístup.");
      return false;
    }
    if (claim.result == SessionClaim::AlreadyRunning) {
      *refusal = QStringLiteral("Uživatel '") + login + QStringLiteral("' má již program spuštěn na jiném počítači.");
      return false;
    }
    // From here on a runtime error logs out again, so a login that fails after the claim does not
    // leave the session held on the new file.
    claimed = true;

    // The rights and the register section are those of the new data file.
    auto rights = std::make_unique<Pristupy>();
    rights->setLogin(login);
    oPristupy = std::move(rights);
    // The section is chosen as in LoginUser. With "3" stored in the registry, wanted is 3, and
    // ChooseSection falls back when section 3 does not exist or is closed in the new file. A
    // missing value leaves wanted at 0.
    vb::Variant remembered{QString()};
    int wanted = 0;
    if (RegistryGetValue(HKEY_CURRENT_USER, PFieldsKey(), QStringLiteral("Sekce"), REG_SZ, remembered, false))
      wanted = int(vb::Val(vb::CStr(remembered)));
    nSekce = ChooseSection(conn, login, wanted);
    m_w.SetSectionCaption(SectionTitle(nSekce));
    NastavMenuSkupin(m_w);
    return true;
  } catch (const vb::RuntimeError& e) {
    if (claimed) Logout();
    *refusal = QStringLiteral("Selhalo přihlášení uživatele (") + e.description() + QStringLiteral(").");
    return false;
  }
}

void DataPathHost::reloadDeviceList() {
  IDeviceList* list = Neighbours::deviceList();
  if (!list) return;
  try {
    // The list is built again from its columns. An error is shown to the user under the main
    // window's title instead of being passed back to the dialog.
    list->ClearColumns();
    list->Run(nullptr, false);
    list->NastavMenu();
  } catch (const vb::RuntimeError& e) {
    ui::MsgBox(e.description(), ui::vbExclamation | ui::vbOKOnly, m_w.windowTitle());
  }
}

void DataPathHost::setStatusPanel2(const QString& text) { m_w.SetStatusPanel(2, text); }

// No data file is open: nothing is left for the orderly exit to do.
void DataPathHost::quitNow() { std::_Exit(EXIT_FAILURE); }

void InstallDataPathDialog(frmMdiRiruda& w, const QString& programFolder) {
  // The static QPointer holds the single host. A second install deletes the former host first,
  // whose destructor unregisters it, and then registers the new one. If the main window has
  // already destroyed its child, the pointer is null and the delete does nothing.
  static QPointer<DataPathHost> installed;
  delete installed.data();
  installed = new DataPathHost(w, programFolder);
  Neighbours::setDataPathDialog(installed.data());
}

}  // namespace izorv::shell
