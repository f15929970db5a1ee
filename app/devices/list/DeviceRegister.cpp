/*
 * Installs the device list, the record selection and two menu commands into the main window, and
 * registers the commands with Neighbours so that other windows can reach them. Every object is a
 * child of the main window and lives as long as it does. When a command is destroyed, its
 * Neighbours entry is cleared so that no dangling pointer stays registered.
 */
#include "app/devices/list/DeviceRegister.h"

#include <QObject>

#include "app/devices/list/frmHZmeny.h"
#include "app/devices/list/frmPrehled.h"
#include "app/devices/list/frmPrehledPolozky.h"
#include "app/devices/list/frmVybrat.h"
#include "app/shell/frmMdiRiruda.h"

namespace izorv::devices {

namespace {

// A command of the record menus that opens one of the list's dialogs.
class ListDialog : public QObject, public IRunWindow {
 public:
  using Opener = bool (*)(frmPrehled&, QWidget*);
  // The main window is the QObject parent, so it owns and destroys the command; the main window
  // and the list must outlive it.
  ListDialog(frmMdiRiruda& w, frmPrehled& list, Opener open) : QObject(&w), m_w(w), m_list(list), m_open(open) {}
  // Opens the dialog with the main window as parent and passes on the opener's result.
  bool Run() override { return m_open(m_list, &m_w); }

 private:
  frmMdiRiruda& m_w;
  frmPrehled& m_list;
  Opener m_open;
};

}  // namespace

frmPrehled* InstallDeviceRegister(frmMdiRiruda& w) {
  frmPrehled* list = InstallDeviceList(w);
  new RecordSelection(w);
  // The lambdas capture nothing, which lets them convert to the plain Opener function pointer.
  auto* bulk = new ListDialog(w, *list, [](frmPrehled& l, QWidget* parent) { return frmHZmeny::Run(l, parent); });
  Neighbours::setBulkChange(bulk);
  auto* columns =
      new ListDialog(w, *list, [](frmPrehled& l, QWidget* parent) { return frmPrehledPolozky::Run(&l, parent); });
  Neighbours::setListColumns(columns);
  QObject::connect(bulk, &QObject::destroyed, [] { Neighbours::setBulkChange(nullptr); });
  QObject::connect(columns, &QObject::destroyed, [] { Neighbours::setListColumns(nullptr); });
  return list;
}

}  // namespace izorv::devices
