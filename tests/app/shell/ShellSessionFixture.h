#pragma once
// A program folder in a temporary directory with a copy of the supplied data file, fresh
// settings, a main window, and everything the start-up and the login set put back after
// the test.

#include <gtest/gtest.h>

#include <QDir>

#include "app/core/Globals.h"
#include "app/core/Settings.h"
#include "app/core/SqlUtil.h"
#include "app/shell/Neighbours.h"
#include "app/shell/StartUp.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/core/DataFileFixture.h"

namespace shelltest {

class ShellSession : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    programFolder = m_dir.path();
    cRegSuffix = RegSuffixFromFolder(programFolder);
    login = izorv::CurrentUserName();
    w = new frmMdiRiruda();
  }
  void TearDown() override {
    delete w;
    rsLog.reset();
    oPristupy.reset();
    db::DbGateway::Connections().clear();
    izorv::shell::ReleaseInstanceLock();
    Neighbours::clear();
    lInternet = false;
    cDataPath.clear();
    nSekce = 0;
    DataFileCopy::TearDown();
  }

  // Runs the start-up on the program folder; the test fails when the program does not start.
  void startUp() {
    ui::MsgBoxScript boxes;
    ASSERT_EQ(izorv::shell::RunStartUp(*w, programFolder), izorv::shell::StartUpResult::Started);
  }

  void set(const QString& name, const QString& value) {
    ASSERT_TRUE(RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_SZ, vb::Variant(name), vb::Variant(value)));
  }
  QString get(const QString& name, const QString& key = QString()) {
    vb::Variant v{QString()};
    RegistryGetValue(HKEY_CURRENT_USER, key.isEmpty() ? SettingsKey() : key, name, REG_SZ, v, false);
    return v.toString();
  }
  // A second folder with its own copy of the data file.
  QString makeDataFolder(const QString& name) {
    const QString folder = QDir(m_dir.path()).filePath(name);
    QDir().mkpath(folder);
    QFile::copy(m_path, QDir(folder).filePath(QStringLiteral("iZorv.mdb")));
    QFile::setPermissions(QDir(folder).filePath(QStringLiteral("iZorv.mdb")), QFile::ReadOwner | QFile::WriteOwner);
    return folder;
  }
  // The rows of a query on the data file as "a|b" texts.
  QStringList q(const QString& sql) { return rows(sql); }

  settings::ScopedTestStore store;
  QString programFolder;
  QString login;
  frmMdiRiruda* w = nullptr;
};

}  // namespace shelltest
