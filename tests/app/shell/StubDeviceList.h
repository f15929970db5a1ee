#pragma once
// A device list for tests and benchmarks that need one only for its rows: every command
// of the list does nothing, and there is no window. Rows, Field and SetField are the
// caller's.

#include "app/shell/Neighbours.h"

struct StubDeviceList : IDeviceList {
  QWidget* Window() const override { return nullptr; }
  void Refresh(bool) override {}
  void ClearColumns() override {}
  QString cSelect() const override { return {}; }
  void setCSelect(const QString&) override {}
  SqlCondition cWhere() const override { return {}; }
  void setCWhere(const SqlCondition&) override {}
  void Run(std::shared_ptr<db::Recordset>, bool) override {}
  void NastavMenu() override {}
  void Delete() override {}
  void DeleteAll() override {}
};
