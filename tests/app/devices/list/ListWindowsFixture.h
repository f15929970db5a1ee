/*
 * Shared fixture for the device list tests. ListWindows copies the data file and inserts sections
 * 1 and 2, organisations 12 and 13, service organisation 5 and three devices: EKG and Monitor in
 * section 1, Odsávačka in section 2. It then registers the copy with the gateway, shows the main
 * window and installs QueryList and AllRights as the neighbours. It runs the list once, so every
 * test starts with a list that already holds rows. TearDown undoes this in reverse, window first,
 * and resets the globals that SetUp set.
 */
#pragma once
// A data file with sections, organisations and devices, a main window and a device list
// stand-in that runs the statements it is handed, for the windows around the list.

#include <gtest/gtest.h>

#include <QApplication>

#include "app/core/Globals.h"
#include "app/devices/list/ListedDevices.h"
#include "app/shell/Neighbours.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/app/core/DataFileFixture.h"

namespace listtest {

// The device list as the selection and the bulk change see it: it keeps the recordset it
// is given and reads its own query when it gets none.
struct QueryList : IDeviceList, izorv::devices::IListedDevices {
  // The recordset the list shows. It is null until the first Run, and TearDown resets it before
  // the connections are cleared.
  std::shared_ptr<db::Recordset> rs;
  QString select = izorv::devices::DeviceListSelect();
  SqlCondition where;
  int runs = 0;
  bool failRun = false;  // Run raises a run-time error, as a grid that cannot be filled does
  QWidget* Window() const override { return nullptr; }
  // Rows and Field read through rs, and give 0 or an empty Variant while there is none.
  long Rows() const override { return rs ? rs->RecordCount() : 0; }
  vb::Variant Field(const QString& name) const override { return rs ? rs->field(name).Value() : vb::Variant(); }
  void SetField(const QString&, const vb::Variant&) override {}
  void Refresh(bool) override {}
  void ClearColumns() override {}
  QString cSelect() const override { return select; }
  void setCSelect(const QString& v) override { select = v; }
  SqlCondition cWhere() const override { return where; }
  void setCWhere(const SqlCondition& v) override { where = v; }
  // The run is counted before the failure check, so a run that raises still counts. Without a
  // recordset it drops any selection and opens its own query over every section. The "Sekce =
  // Sekce" base lets condition fragments, which begin with " AND", be appended to it.
  void Run(std::shared_ptr<db::Recordset> r, bool) override {
    ++runs;
    if (failRun) vb::raise(7, QStringLiteral("FlgEdit"), QStringLiteral("Nedostatek paměti"));
    if (!r) {
      select = izorv::devices::DeviceListSelect();
      where = {};
      r = db::DbGateway::MainConnection()->OpenRecordset(select + QStringLiteral("WHERE  Sekce = Sekce "), {},
                                                         db::CursorType::Static, db::LockType::BatchOptimistic,
                                                         db::CursorLocation::Client);
    }
    rs = r;
  }
  void NastavMenu() override {}
  void Delete() override {}
  void DeleteAll() override {}
  // Walks a clone rather than rs, so stepping to the end does not move the list's own current row.
  QList<long> ListedIds() const override {
    QList<long> ids;
    if (!rs) return ids;
    auto copy = rs->Clone();
    for (; !copy->isEOF(); copy->MoveNext()) ids << copy->field(QStringLiteral("Id")).Value().toLong();
    return ids;
  }
  void Requery() override {
    if (rs) rs->Requery();
  }
  // Appends a row in which only Id is set. Nothing happens while no recordset is held.
  void AddDevice(long id) override {
    if (!rs) return;
    rs->AddNew();
    rs->field(QStringLiteral("Id")).setValue(vb::Variant(static_cast<int32_t>(id)));
    rs->Update();
  }
  // Sorted as strings, so an Id of 10 sorts before an Id of 2.
  QStringList ids() const {
    QStringList out;
    for (long id : ListedIds()) out << QString::number(id);
    out.sort();
    return out;
  }
};

// Grants every right, so no command is withheld from a test because of rights.
struct AllRights : IRights {
  bool Administrator() const override { return true; }
  bool IsEnable(int) const override { return true; }
};

class ListWindows : public testdata::DataFileCopy {
 protected:
  // The rows are inserted before the copy is registered. The main window is shown before the list
  // runs, and the list is registered as a neighbour before its first Run.
  void SetUp() override {
    DataFileCopy::SetUp();
    const char* const sql[] = {
        "INSERT INTO S_Sekce(Id,Nazev) VALUES (1,'Interna'),(2,'')",
        "INSERT INTO C_Organ(Id,Nazev) VALUES (12,'Medika'),(13,'Dodavatel s.r.o.')",
        "INSERT INTO C_SOrgan(Id,Nazev) VALUES (5,'Nemocnice')",
        "INSERT INTO Zarizeni(Id,Nazev,Sekce,Vyrobce,Pozadavky) VALUES (1,'EKG',1,12,'ST'),(2,'Monitor',1,NULL,'RS'),"
        "(3,'Odsávačka',2,12,NULL)",
    };
    for (const char* s : sql) ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
    // QueryList::Run opens its default query through DbGateway::MainConnection, so the copy must
    // be registered before list.Run below.
    db::DbGateway::Connections().Add(m_path);
    cDataPath = m_dir.path();
    w = new frmMdiRiruda();
    w->resize(1100, 800);
    w->show();
    Neighbours::setDeviceList(&list);
    Neighbours::setRights(&rights);
    list.Run(nullptr, false);
  }
  void TearDown() override {
    // The window goes first, while the neighbours and connections it may still reach are there.
    // Then the neighbours, the list's recordset, the connections and the globals nSekce and
    // cDataPath are cleared.
    delete w;
    Neighbours::clear();
    list.rs.reset();
    db::DbGateway::Connections().clear();
    nSekce = 0;
    cDataPath.clear();
    DataFileCopy::TearDown();
  }
  // Five rounds of processEvents without user input, so events posted while handling earlier
  // events are handled too.
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

  // A member for the whole test, so the settings that the windows read and write stay in the test
  // store.
  settings::ScopedTestStore store;
  SoundRecorder sound;
  frmMdiRiruda* w = nullptr;
  QueryList list;
  AllRights rights;
};

}  // namespace listtest
