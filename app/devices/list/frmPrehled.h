#pragma once
// frmPrehled, the device register list: a borderless child window of the main window that
// holds one grid, flgE, with the devices of the current register section (narrowed by the
// record selection while one is in force), in the columns the user chose. The grid is a
// list, never edited in place: an attempt to edit a row opens the device card. The record
// under the cursor is the program's current device.
//
// The list owns its query: the SELECT text cSelect and the condition cWhere (placeholders
// with their values), sorts by the column last sorted, keeps the users' column widths, and
// deletes devices (Delete, DeleteAll).

#include <QString>
#include <QWidget>
#include <memory>

#include "app/devices/list/ColumnSettings.h"
#include "app/devices/list/ListedDevices.h"
#include "app/shell/Neighbours.h"

class frmMdiRiruda;

namespace tamb {
class FlgEdit;
class FlgEColumn;
}  // namespace tamb

namespace izorv::devices {

// The Alarm mark of a device: "T" when the next planned maintenance is before today, then
// "O" when the device is on an order not yet done.
QString AlarmValue(const vb::Variant& DUdrzby, const vb::Variant& JeObjednavka);
// The same against today's date as a serial day number.
QString AlarmValue(const vb::Variant& DUdrzby, const vb::Variant& JeObjednavka, double today);

class frmPrehled : public QWidget, public IDeviceList, public IListedDevices {
  Q_OBJECT

 public:
  static const QString kCaption;

  explicit frmPrehled(frmMdiRiruda& main);
  ~frmPrehled() override;

  // ----- IDeviceList -----
  QWidget* Window() const override;
  long Rows() const override;
  vb::Variant Field(const QString& name) const override;
  void SetField(const QString& name, const vb::Variant& value) override;
  QList<std::pair<QString, QString>> DeviceColumns() const override;
  void Refresh(bool lSingleRow) override;
  bool SetDeviceFields(long id, const QList<std::pair<QString, vb::Variant>>& values) override;
  void ClearColumns() override;
  QString cSelect() const override { return m_cSelect; }
  void setCSelect(const QString& value) override { m_cSelect = value; }
  SqlCondition cWhere() const override { return m_cWhere; }
  void setCWhere(const SqlCondition& value) override { m_cWhere = value; }
  void Run(std::shared_ptr<db::Recordset> rs, bool unused) override;
  void NastavMenu() override;
  void Delete() override;
  void DeleteAll() override;

  // The window became the active child window (and after a deletion): the splash goes,
  // the menu states and the record count follow the list.
  void Form_Activate();
  // Sorts again by the column last sorted, the cursor on the recordset's current record.
  void ReSort();
  // Stores the columns' current widths as the user's widths.
  void SaveColWidth();

  // ----- IListedDevices -----
  QList<long> ListedIds() const override;
  void Requery() override;
  void AddDevice(long id) override;

  QString cOrder() const { return m_cOrder; }
  bool lDescend() const { return m_lDescend; }
  tamb::FlgEdit* flgE() const { return m_flgE; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildColumns();
  void addColumns(const QList<ListColumn>& columns);
  void widenColumns();
  void sortBy(const QString& column, bool descend);
  bool hasColumn(const QString& name) const;
  bool hasCurrentRecord() const;
  void markCurrentRowAsError();
  void rowEdit();
  void mouseDown(int button);
  void reportDeleteFailure(const QString& text, const QString& description);

  frmMdiRiruda& m_main;
  tamb::FlgEdit* m_flgE = nullptr;
  QString m_cSelect;
  SqlCondition m_cWhere;
  QString m_cOrder;
  bool m_lDescend = false;
  std::pair<int, int> m_alarmFields{-1, -1};  // DUdrzby, JeObjednavka of the bound recordset
  double m_today = 0;                         // today as a serial day number, for the Alarm cells
};

// Creates the device list as a child window of the main window and installs it for the
// rest of the run (it shows itself at its first Run).
frmPrehled* InstallDeviceList(frmMdiRiruda& w);

}  // namespace izorv::devices
