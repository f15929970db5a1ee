#pragma once
// frmPrehled, the device list: a borderless child window of the main window that holds one
// read-only grid flgE with the devices of the current register section. It stays open for
// the whole session once the login has opened it; its current row is the current device.
//
// This is the plain list: a fixed set of columns, sorting by a click on a column header,
// the pop-up menu "Funkce" on a right click. The column settings dialog, the record
// selection, device deletion and the card opened by a double click come with the windows
// that own them.

#include <QString>
#include <QWidget>
#include <memory>

#include "app/shell/Neighbours.h"

class QTableView;
class frmMdiRiruda;

namespace izorv::shell {

class DeviceListModel;

// The condition on the register section that follows cSelect: "WHERE  Sekce = " + n + " "
// for a section, "WHERE  Sekce = Sekce " for all records, and a condition no row meets for
// kNoSection (no section is open to the user).
QString SectionCondition(int section);

class frmPrehled : public QWidget, public IDeviceList {
  Q_OBJECT

 public:
  // The query of the list (every column of Zarizeni and the names of supplier,
  // manufacturer and service organisation), ending in a blank.
  static const QString kBaseSelect;

  explicit frmPrehled(frmMdiRiruda& main);
  ~frmPrehled() override;

  // ----- IDeviceList -----
  QWidget* Window() const override;
  long Rows() const override;
  vb::Variant Field(const QString& name) const override;
  void SetField(const QString& name, const vb::Variant& value) override;
  void Refresh(bool lSingleRow) override;
  void ClearColumns() override;
  QString cSelect() const override { return m_cSelect; }
  void setCSelect(const QString& value) override { m_cSelect = value; }
  QString cWhere() const override { return m_cWhere; }
  void setCWhere(const QString& value) override { m_cWhere = value; }
  void Run(std::shared_ptr<db::Recordset> rs, bool unused) override;
  void NastavMenu() override;
  void Delete() override;
  void DeleteAll() override;

  // The window became the active child window: the splash goes (first time), the menu
  // states and the record count follow the list.
  void Form_Activate();

  // The column of the last sort and its direction (empty until the first sort).
  QString cOrder() const { return m_cOrder; }
  bool lDescend() const { return m_lDescend; }

  QTableView* flgE() const { return m_flgE; }
  // The recordset bound to the grid (nullptr before the first Run and after unloading).
  std::shared_ptr<db::Recordset> Recordset() const { return m_rs; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildColumns();
  void fitColumnWidths();
  void sortBy(int column, bool descend);
  void moveToRow(int row);
  void showPopup(const QPoint& pos);

  frmMdiRiruda& m_main;
  QTableView* m_flgE = nullptr;
  DeviceListModel* m_model = nullptr;
  std::shared_ptr<db::Recordset> m_rs;
  QString m_cSelect;
  QString m_cWhere;
  QString m_cOrder;
  bool m_lDescend = false;
  bool m_widthsPending = false;  // new columns get their widths with the first rows
};

// Creates the device list as a child window of the main window and installs it for the
// rest of the run (it is shown by its first Run).
frmPrehled* InstallDeviceList(frmMdiRiruda& w);

}  // namespace izorv::shell
