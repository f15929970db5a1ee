/*
 * Keeps a process-wide registry of the windows and services that the main window's commands talk
 * to. Each one is held as a raw interface pointer in one static Installed struct and reached
 * through the Neighbours getters and setters. Every setter goes through install, which emits the
 * notifier's changed signal only when the pointer really changes. clear resets all slots with a
 * single signal. The registry owns nothing, so an object must reset its slot before it dies, as
 * DataPathHost's destructor does.
 */
#include "app/shell/Neighbours.h"

#include <array>

#include "platform/vbrt/Runtime.h"

namespace {

struct Installed {
  IDeviceList* deviceList = nullptr;
  IRecordSelection* recordSelection = nullptr;
  IRunWindow* bulkChange = nullptr;
  IRunWindow* listColumns = nullptr;
  IDeviceCard* deviceCard = nullptr;
  ILoadedGatedWindow* documents = nullptr;
  ILoadedGatedWindow* notePad = nullptr;
  IPreviewCommands* previewCommands = nullptr;
  ILoadedGatedWindow* maintenance = nullptr;
  IServiceInfo* serviceInfo = nullptr;
  IInspectionReport* inspectionReport = nullptr;
  IInspectionOverview* inspectionOverview = nullptr;
  std::array<IRunWindow*, kCodeListWindowCount> codeLists{};
  std::array<IPickWindow*, kPickWindowCount> pickWindows{};
  IOrderWindow* newOrder = nullptr;
  IOrderAnimation* orderAnimation = nullptr;
  IModalWindow* orderOverview = nullptr;
  IModalWindow* orderedTasks = nullptr;
  IReports* reports = nullptr;
  IRunWindow* users = nullptr;
  IRunWindow* sectionDefinitions = nullptr;
  IBackup* backup = nullptr;
  IModalWindow* importWindow = nullptr;
  IServerLink* serverLink = nullptr;
  IRights* rights = nullptr;
  IModalWindow* dataPathDialog = nullptr;
};

Installed& installed() {
  // A function-local static is created on first use, so other files' static initialisers may
  // already reach the registry.
  static Installed s;
  return s;
}

NeighboursNotifier& notifierObject() {
  static NeighboursNotifier s;
  return s;
}

template <typename T>
void install(T*& slot, T* p) {
  // Installing the pointer a slot already holds, including nullptr into an empty slot, emits
  // nothing.
  if (slot == p) return;
  slot = p;
  emit notifierObject().changed();
}

}  // namespace

// Each use defines a getter that returns the slot of the same name and a setter that goes through
// install; for example, setDeviceList(p) changes installed().deviceList.
#define IZ_NEIGHBOUR(Type, getter, setter)                  \
  Type* Neighbours::getter() { return installed().getter; } \
  void Neighbours::setter(Type* p) { install(installed().getter, p); }

IZ_NEIGHBOUR(IDeviceList, deviceList, setDeviceList)
IZ_NEIGHBOUR(IRecordSelection, recordSelection, setRecordSelection)
IZ_NEIGHBOUR(IRunWindow, bulkChange, setBulkChange)
IZ_NEIGHBOUR(IRunWindow, listColumns, setListColumns)
IZ_NEIGHBOUR(IDeviceCard, deviceCard, setDeviceCard)
IZ_NEIGHBOUR(ILoadedGatedWindow, documents, setDocuments)
IZ_NEIGHBOUR(ILoadedGatedWindow, notePad, setNotePad)
IZ_NEIGHBOUR(IPreviewCommands, previewCommands, setPreviewCommands)
IZ_NEIGHBOUR(ILoadedGatedWindow, maintenance, setMaintenance)
IZ_NEIGHBOUR(IServiceInfo, serviceInfo, setServiceInfo)
IZ_NEIGHBOUR(IInspectionReport, inspectionReport, setInspectionReport)
IZ_NEIGHBOUR(IInspectionOverview, inspectionOverview, setInspectionOverview)
IZ_NEIGHBOUR(IOrderWindow, newOrder, setNewOrder)
IZ_NEIGHBOUR(IOrderAnimation, orderAnimation, setOrderAnimation)
IZ_NEIGHBOUR(IModalWindow, orderOverview, setOrderOverview)
IZ_NEIGHBOUR(IModalWindow, orderedTasks, setOrderedTasks)
IZ_NEIGHBOUR(IReports, reports, setReports)
IZ_NEIGHBOUR(IRunWindow, users, setUsers)
IZ_NEIGHBOUR(IRunWindow, sectionDefinitions, setSectionDefinitions)
IZ_NEIGHBOUR(IBackup, backup, setBackup)
IZ_NEIGHBOUR(IModalWindow, importWindow, setImportWindow)
IZ_NEIGHBOUR(IServerLink, serverLink, setServerLink)
IZ_NEIGHBOUR(IRights, rights, setRights)
IZ_NEIGHBOUR(IModalWindow, dataPathDialog, setDataPathDialog)

#undef IZ_NEIGHBOUR

IRunWindow* Neighbours::codeList(CodeListWindow which) { return installed().codeLists[size_t(which)]; }

// The enum value is the index into the array of kCodeListWindowCount slots; pick windows use
// kPickWindowCount slots in the same way.
void Neighbours::setCodeList(CodeListWindow which, IRunWindow* p) { install(installed().codeLists[size_t(which)], p); }

IPickWindow* Neighbours::pickWindow(PickWindow which) { return installed().pickWindows[size_t(which)]; }

void Neighbours::setPickWindow(PickWindow which, IPickWindow* p) { install(installed().pickWindows[size_t(which)], p); }

void Neighbours::clear() {
  // One changed signal is emitted for the whole reset, even when every slot was already empty.
  installed() = Installed{};
  emit notifierObject().changed();
}

NeighboursNotifier* Neighbours::notifier() { return &notifierObject(); }

// The result is true only with an installed device list, at least one row and an Id that is
// neither null nor empty; otherwise id is left untouched.
bool Neighbours::currentListDeviceId(long& id) {
  IDeviceList* list = deviceList();
  if (!list || list->Rows() <= 0) return false;
  const vb::Variant v = list->Field(QStringLiteral("Id"));
  if (v.isEmpty() || v.isNull()) return false;
  id = vb::CLng(v);
  return true;
}
