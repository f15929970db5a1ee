/*
 * Holds the main window's menu states as a fixed table of rules. Each rule names a menu item,
 * whether it sets the item's enabled or visible state, and a predicate over MenuInputs.
 * CurrentMenuInputs gathers those inputs from the installed windows, the rights, the remote flag
 * and the server menu item. ApplyMenuRules then walks the table in order, so one item can have one
 * rule for being enabled and another for being shown.
 */
#include "app/devices/list/MenuState.h"

#include <QAction>

#include "app/core/Globals.h"
#include "app/shell/Neighbours.h"
#include "app/shell/frmMdiRiruda.h"

namespace izorv::devices {

namespace {

using I = const MenuInputs&;
constexpr auto E = MenuRule::Enabled;
constexpr auto V = MenuRule::Visible;

bool rows(I in) { return in.rows; }
// Bulk commands need the selection window open with a selection in force, rows to work on, local
// data and no open device card.
bool bulk(I in) { return in.selectionOpen && in.selectionInForce && in.rows && !in.remote && !in.cardOpen; }
bool rowsNoCard(I in) { return in.rows && !in.cardOpen; }
bool rowsAndOrder(I in) { return in.rows && in.orderOpen; }
bool noCard(I in) { return !in.cardOpen; }
bool select(I in) { return in.rows && !in.selectionOpen; }
bool backup(I in) { return !in.selectionOpen && !in.cardOpen && in.admin; }
bool admin(I in) { return in.admin; }
bool noSelectionNoCard(I in) { return !in.selectionOpen && !in.cardOpen; }
// The server command is enabled only for an administrator while the network data file is not in
// use.
bool server(I in) { return !in.networkData && in.admin; }
// An administrator on a remote copy gets these commands disabled; the same items also have Visible
// rules tied to local below.
bool adminLocal(I in) { return !in.remote && in.admin; }
bool always(I) { return true; }
bool remote(I in) { return in.remote; }
bool remoteOrAdmin(I in) { return in.remote || in.admin; }
bool local(I in) { return !in.remote; }

}  // namespace

const QList<MenuRule>& MenuRules() {
  // Apart from the listed items, one item can appear once with Enabled and once with Visible, e.g.
  // mnuNovy is enabled with noCard and shown with local.
  static const QList<MenuRule> rules = {
      {"mnuNahled", E, rows},
      {"mnuLokalNahled", E, rows},
      {"mnuTisk", E, rows},
      {"mnuZrusit", E, rows},
      {"mnuLokalZrusit", E, rows},
      {"mnuZrusitVse", E, bulk},
      {"mnuHZmeny", E, bulk},
      {"mnuUpravit", E, rowsNoCard},
      {"mnuLokalUpravit", E, rowsNoCard},
      {"mnuProhlizet", E, rowsNoCard},
      {"mnuLokalProhlizet", E, rowsNoCard},
      {"mnuPridatDoObj", E, rowsAndOrder},
      {"mnuLokalPridatDoObj", E, rowsAndOrder},
      {"mnuDokumenty", E, rows},
      {"mnuLokalDokumenty", E, rows},
      {"mnuServis", E, rows},
      {"mnuLokalServis", E, rows},
      {"mnuBlok", E, rows},
      {"mnuLokalBlok", E, rows},
      {"mnuNovy", E, noCard},
      {"mnuLokalNovy", E, noCard},
      {"mnuKopie", E, rowsNoCard},
      {"mnuLokalKopie", E, rowsNoCard},
      {"mnuVyber", E, select},
      {"mnuZaloha", E, backup},
      {"mnuImportZorv", E, admin},
      {"mnuSesPrehledEX", E, rows},
      {"mnuSet", E, noSelectionNoCard},
      {"mnuPrehledRevizi", E, noSelectionNoCard},
      {"mnuCisServisu", E, noCard},
      {"mnuServer", E, server},
      {"mnuUsers", E, adminLocal},
      {"mnuPrirad", E, always},
      {"mnuDefSkupin", E, adminLocal},
      {"mnuZamkni", V, remote},
      {"mnuOdemkni", V, remoteOrAdmin},
      {"mnuLokalZamkni", V, remote},
      {"mnuLokalOdemkni", V, remoteOrAdmin},
      {"x14", V, remote},
      // The check-out and check-in commands, and the inspection reports of the current
      // device, need a current device: they follow the rows both ways.
      {"mnuZamkni", E, rows},
      {"mnuOdemkni", E, rows},
      {"mnuLokalZamkni", E, rows},
      {"mnuLokalOdemkni", E, rows},
      {"mnuRevize", E, rows},
      {"mnuLokalRevize", E, rows},
      {"mnuRevizeZarizeni", E, rows},
      {"mnuLokalRevizeZarizeni", E, rows},
      {"mnuNovy", V, local},
      {"mnuLokalNovy", V, local},
      {"mnuKopie", V, local},
      {"mnuLokalKopie", V, local},
      {"mnuZrusit", V, local},
      {"mnuLokalZrusit", V, local},
      {"mnuZrusitVse", V, local},
      {"mnuHZmeny", V, local},
      {"mnuUsers", V, local},
      {"mnuDefSkupin", V, local},
  };
  return rules;
}

void ApplyMenuRules(frmMdiRiruda& w, const MenuInputs& in) {
  for (const MenuRule& r : MenuRules()) {
    const QString name = QString::fromLatin1(r.item);
    if (r.property == MenuRule::Enabled) {
      // Enabled states go through the window by name; visibility is set only when the action is
      // found, and an unknown name is skipped.
      w.SetItemEnabled(name, r.value(in));
    } else if (QAction* a = w.MenuItem(name)) {
      a->setVisible(r.value(in));
    }
  }
}

MenuInputs CurrentMenuInputs(frmMdiRiruda& w, bool rows, bool selectionInForce) {
  MenuInputs in;
  in.rows = rows;
  const IDeviceCard* card = Neighbours::deviceCard();
  // A window that is not installed counts as closed, just like one that is installed but not
  // loaded.
  in.cardOpen = card && card->Loaded();
  const IRecordSelection* selection = Neighbours::recordSelection();
  in.selectionOpen = selection && selection->Loaded();
  in.selectionInForce = selectionInForce;
  const IOrderWindow* order = Neighbours::newOrder();
  in.orderOpen = order && order->Loaded();
  const IRights* rights = Neighbours::rights();
  // Without installed rights the user counts as no administrator.
  in.admin = rights && rights->Administrator();
  in.remote = lInternet;
  const QAction* server = w.MenuItem(QStringLiteral("mnuServer"));
  // Network data is in use when the server menu action carries "Internet" as its data; without
  // that action the flag is false.
  in.networkData = server && server->data().toString() == QLatin1String("Internet");
  return in;
}

}  // namespace izorv::devices
