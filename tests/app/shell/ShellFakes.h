/*
 * Fakes for every neighbour interface the shell reaches through Neighbours, each writing its calls
 * into a Log it holds by reference. FakeWorld owns that single Log and one fake per neighbour. Its
 * constructor registers every fake with Neighbours, and its destructor clears the registrations,
 * so a test builds one FakeWorld, runs a command, and compares the log. Fields such as loaded,
 * rows, result or findsDevice let a test set what a fake reports before the command runs. waitFor
 * pumps the Qt event loop for code that finishes asynchronously.
 */
#pragma once
// Fakes of the main window's neighbours: every call is written to one log as a short text
// ("card.Run", "rep.IdZ=42"), so that a test reads what a command did, in order.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>

#include "app/shell/Neighbours.h"

namespace shelltest {

using Log = QStringList;

struct FakeDeviceList : IDeviceList {
  // Held by reference, so the Log must outlive the fake; in FakeWorld the Log is a sibling member
  // declared first.
  Log& log;
  long rows = 3;
  std::map<QString, vb::Variant> fields;
  QWidget* window = nullptr;
  // Seeds a current row with Id 42 and two text fields, so commands that read the selected device
  // get fixed values without a database.
  explicit FakeDeviceList(Log& l) : log(l) {
    fields[QStringLiteral("Id")] = vb::Variant(int32_t(42));
    fields[QStringLiteral("Nazev")] = vb::Variant(QStringLiteral("Defibrilátor"));
    fields[QStringLiteral("Typ")] = vb::Variant(QStringLiteral("LX-2"));
  }
  QWidget* Window() const override { return window; }
  long Rows() const override { return rows; }
  // A name that was never seeded or set gives a default-constructed Variant instead of failing.
  vb::Variant Field(const QString& name) const override {
    auto it = fields.find(name);
    return it == fields.end() ? vb::Variant() : it->second;
  }
  // Stores the value so a later Field call returns it, but logs only the field name, not the
  // value.
  void SetField(const QString& name, const vb::Variant& value) override {
    fields[name] = value;
    log << QStringLiteral("list.SetField ") + name;
  }
  // The bool goes through QString::arg as an integer, so the log reads "list.Refresh(1)" or
  // "list.Refresh(0)".
  void Refresh(bool single) override { log << QStringLiteral("list.Refresh(%1)").arg(single); }
  void ClearColumns() override { log << QStringLiteral("list.ClearColumns"); }
  // The select text and condition are not kept: getters return empty values, setters drop their
  // argument, and neither is logged.
  QString cSelect() const override { return {}; }
  void setCSelect(const QString&) override {}
  SqlCondition cWhere() const override { return {}; }
  void setCWhere(const SqlCondition&) override {}
  void Run(std::shared_ptr<db::Recordset>, bool) override { log << QStringLiteral("list.Run"); }
  void NastavMenu() override { log << QStringLiteral("list.NastavMenu"); }
  void Delete() override { log << QStringLiteral("list.Delete"); }
  void DeleteAll() override { log << QStringLiteral("list.DeleteAll"); }
};

struct FakeSelection : IRecordSelection {
  Log& log;
  // Only a test changes this; no method of this fake sets it.
  bool loaded = false;
  QWidget* window = nullptr;
  explicit FakeSelection(Log& l) : log(l) {}
  bool Loaded() const override { return loaded; }
  QWidget* Window() const override { return window; }
  void ShowNonModal() override { log << QStringLiteral("sel.ShowNonModal"); }
  void RestoreNormal() override { log << QStringLiteral("sel.RestoreNormal"); }
  void Deaktivuj() override { log << QStringLiteral("sel.Deaktivuj"); }
};

struct FakeCard : IDeviceCard {
  Log& log;
  bool loaded = false;
  QWidget* window = nullptr;
  explicit FakeCard(Log& l) : log(l) {}
  bool Loaded() const override { return loaded; }
  QWidget* Window() const override { return window; }
  void SetNovyZaznam(uint8_t v) override { log << QStringLiteral("card.NovyZaznam=%1").arg(v); }
  // Each flag is written as 1 or 0, in argument order, e.g. "card.Prohlizeni=1,0,0".
  void SetProhlizeni(bool a, bool b, bool c) override {
    log << QStringLiteral("card.Prohlizeni=%1,%2,%3").arg(a).arg(b).arg(c);
  }
  // Always reports success, so code that stops when the card's Run fails is not exercised through
  // this fake.
  bool Run() override {
    log << QStringLiteral("card.Run");
    return true;
  }
  // Starts at 0 and is returned as-is; a test sets it to give the card a device id.
  long id = 0;
  long IdZarizeni() const override { return id; }
};

struct FakeRunWindow : IRunWindow {
  Log& log;
  QString name;
  // Lets a test make Run report failure while still logging the call.
  bool result = true;
  FakeRunWindow(Log& l, QString n) : log(l), name(std::move(n)) {}
  bool Run() override {
    // The name given at construction prefixes the entry, e.g. "hzmeny.Run".
    log << name + QStringLiteral(".Run");
    return result;
  }
};

struct FakeModal : IModalWindow {
  Log& log;
  QString name;
  // Called after the ShowModal entry is logged, so a test can act while the window counts as open;
  // an empty function is skipped.
  std::function<void()> onShow;
  FakeModal(Log& l, QString n) : log(l), name(std::move(n)) {}
  void ShowModal() override {
    log << name + QStringLiteral(".ShowModal");
    if (onShow) onShow();
  }
};

struct FakeGated : ILoadedGatedWindow {
  Log& log;
  QString name;
  // Load copies this into loaded, so setting it false makes Load leave the window unloaded, as if
  // no device were found; Unload always clears it.
  bool findsDevice = true;
  bool loaded = false;
  FakeGated(Log& l, QString n) : log(l), name(std::move(n)) {}
  void Load() override {
    log << name + QStringLiteral(".Load");
    loaded = findsDevice;
  }
  bool Loaded() const override { return loaded; }
  bool Run() override {
    log << name + QStringLiteral(".Run");
    return true;
  }
  void Unload() override {
    log << name + QStringLiteral(".Unload");
    loaded = false;
  }
};

struct FakePreview : IPreviewCommands {
  Log& log;
  explicit FakePreview(Log& l) : log(l) {}
  void mnuZobraz_Click() override { log << QStringLiteral("preview.Zobraz"); }
  void mnuPrirad_Click() override { log << QStringLiteral("preview.Prirad"); }
  void mnuPriradS_Click() override { log << QStringLiteral("preview.PriradS"); }
  void mnuDelNahled_Click() override { log << QStringLiteral("preview.DelNahled"); }
};

struct FakeServiceInfo : IServiceInfo {
  Log& log;
  explicit FakeServiceInfo(Log& l) : log(l) {}
  void Show(const QString& caption, long id) override {
    log << QStringLiteral("info.Show(%1,%2)").arg(caption).arg(id);
  }
};

struct FakeReport : IInspectionReport {
  Log& log;
  explicit FakeReport(Log& l) : log(l) {}
  void SetNovyZaznam(bool v) override { log << QStringLiteral("rep.NovyZaznam=%1").arg(v); }
  void SetIdZ(long id) override { log << QStringLiteral("rep.IdZ=%1").arg(id); }
  bool Run(bool viewOnly) override {
    log << QStringLiteral("rep.Run(%1)").arg(viewOnly);
    return true;
  }
};

struct FakeOverview : IInspectionOverview {
  Log& log;
  bool loaded = false;
  explicit FakeOverview(Log& l) : log(l) {}
  bool Loaded() const override { return loaded; }
  void Unload() override {
    log << QStringLiteral("ov.Unload");
    loaded = false;
  }
  void SetZarizeni(long id) override { log << QStringLiteral("ov.Zarizeni=%1").arg(id); }
  // Only ShowNonModal marks the overview as loaded; ShowModal leaves loaded unchanged, and Unload
  // clears it.
  void ShowNonModal() override {
    log << QStringLiteral("ov.ShowNonModal");
    loaded = true;
  }
  void ShowModal() override { log << QStringLiteral("ov.ShowModal"); }
};

struct FakeOrder : IOrderWindow {
  Log& log;
  bool loaded = false;
  QWidget* window = nullptr;
  explicit FakeOrder(Log& l) : log(l) {}
  bool Loaded() const override { return loaded; }
  QWidget* Window() const override { return window; }
  void ShowNormal() override { log << QStringLiteral("order.ShowNormal"); }
  // Always an empty list; appended rows are logged but not kept, so Rows never reflects them.
  QList<OrderDeviceRow> Rows() const override { return {}; }
  void AppendRow(const OrderDeviceRow&) override { log << QStringLiteral("order.AppendRow"); }
  void Refresh() override { log << QStringLiteral("order.Refresh"); }
};

struct FakeAnimation : IOrderAnimation {
  Log& log;
  explicit FakeAnimation(Log& l) : log(l) {}
  void Run() override { log << QStringLiteral("anim.Run"); }
};

struct FakeReports : IReports {
  Log& log;
  explicit FakeReports(Log& l) : log(l) {}
  // The command enum is logged as its integer value.
  void Run(ReportCommand c) override { log << QStringLiteral("reports.Run(%1)").arg(int(c)); }
};

struct FakeBackup : IBackup {
  Log& log;
  explicit FakeBackup(Log& l) : log(l) {}
  bool Run() override {
    log << QStringLiteral("backup.Run");
    return true;
  }
  // These three succeed silently and write nothing, so the log shows only backup.Run.
  bool DataToTemp() override { return true; }
  bool RestoreFromTemp() override { return true; }
  void DeleteFromTemp() override {}
};

struct FakeServerLink : IServerLink {
  Log& log;
  explicit FakeServerLink(Log& l) : log(l) {}
  bool Zamkni(long id) override {
    log << QStringLiteral("server.Zamkni(%1)").arg(id);
    return true;
  }
  bool Odemkni(long id) override {
    log << QStringLiteral("server.Odemkni(%1)").arg(id);
    return true;
  }
  bool Synchronizuj() override {
    log << QStringLiteral("server.Synchronizuj");
    return true;
  }
};

struct FakeRights : IRights {
  Log& log;
  bool administrator = true;
  bool enable = true;
  explicit FakeRights(Log& l) : log(l) {}
  // Each query is logged, even though the method is const; appending is allowed because log is a
  // reference. administrator decides the answer.
  bool Administrator() const override {
    log << QStringLiteral("rights.Administrator");
    return administrator;
  }
  // Every index gets the same answer from enable; only the index is recorded.
  bool IsEnable(int index) const override {
    log << QStringLiteral("rights.IsEnable(%1)").arg(index);
    return enable;
  }
};

// Every neighbour faked and installed for the object's lifetime.
struct FakeWorld {
  // Declared before every fake because members are initialised in declaration order, so each fake
  // binds to an already constructed Log.
  Log log;
  FakeDeviceList list{log};
  FakeSelection selection{log};
  FakeRunWindow bulkChange{log, QStringLiteral("hzmeny")};
  FakeRunWindow listColumns{log, QStringLiteral("polozky")};
  FakeCard card{log};
  FakeGated documents{log, QStringLiteral("dok")};
  FakeGated notePad{log, QStringLiteral("blok")};
  FakePreview preview{log};
  FakeGated maintenance{log, QStringLiteral("servisy")};
  FakeServiceInfo serviceInfo{log};
  FakeReport report{log};
  FakeOverview overview{log};
  // Each fake is held through a unique_ptr, so the addresses passed to Neighbours stay valid when
  // the vector reallocates while growing.
  std::vector<std::unique_ptr<FakeRunWindow>> codeLists;
  FakeOrder order{log};
  FakeAnimation animation{log};
  FakeModal orderOverview{log, QStringLiteral("prehledObj")};
  FakeModal orderedTasks{log, QStringLiteral("prehledObjServisu")};
  FakeReports reports{log};
  FakeRunWindow users{log, QStringLiteral("pristupy")};
  FakeRunWindow sections{log, QStringLiteral("defSkupin")};
  FakeBackup backup{log};
  FakeModal importWindow{log, QStringLiteral("import")};
  FakeServerLink server{log};
  FakeRights rights{log};
  FakeModal dataPath{log, QStringLiteral("dataPath")};

  FakeWorld() {
    Neighbours::setDeviceList(&list);
    Neighbours::setRecordSelection(&selection);
    Neighbours::setBulkChange(&bulkChange);
    Neighbours::setListColumns(&listColumns);
    Neighbours::setDeviceCard(&card);
    Neighbours::setDocuments(&documents);
    Neighbours::setNotePad(&notePad);
    Neighbours::setPreviewCommands(&preview);
    Neighbours::setMaintenance(&maintenance);
    Neighbours::setServiceInfo(&serviceInfo);
    Neighbours::setInspectionReport(&report);
    Neighbours::setInspectionOverview(&overview);
    // One fake per code-list window, named by its index; window 2, for example, logs "cis2.Run".
    for (int i = 0; i < kCodeListWindowCount; ++i) {
      codeLists.push_back(std::make_unique<FakeRunWindow>(log, QStringLiteral("cis%1").arg(i)));
      Neighbours::setCodeList(CodeListWindow(i), codeLists.back().get());
    }
    Neighbours::setNewOrder(&order);
    Neighbours::setOrderAnimation(&animation);
    Neighbours::setOrderOverview(&orderOverview);
    Neighbours::setOrderedTasks(&orderedTasks);
    Neighbours::setReports(&reports);
    Neighbours::setUsers(&users);
    Neighbours::setSectionDefinitions(&sections);
    Neighbours::setBackup(&backup);
    Neighbours::setImportWindow(&importWindow);
    Neighbours::setServerLink(&server);
    Neighbours::setRights(&rights);
    Neighbours::setDataPathDialog(&dataPath);
  }
  // The destructor body runs before the member fakes are destroyed, so Neighbours::clear is called
  // while every registered pointer still refers to a live object.
  ~FakeWorld() { Neighbours::clear(); }
};

// Lets events run until the condition holds or the time is up; the condition's last value.
inline bool waitFor(const std::function<bool()>& condition, int ms = 2000) {
  // The timer starts before the first check, so ms bounds the whole wait, including the time each
  // condition call takes.
  QElapsedTimer t;
  t.start();
  while (!condition() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The condition is evaluated once more after the loop, so a condition that became true during
  // the last event pass still counts. The condition therefore runs at least twice and should have
  // no side effects.
  return condition();
}

}  // namespace shelltest
