// The grids' column settings dialog as the program installs it: for administrators only.

#include <gtest/gtest.h>

#include "app/GridSettingsGate.h"
#include "tests/app/shell/ShellSessionFixture.h"

namespace {

class GridSettingsGate : public shelltest::ShellSession {
 protected:
  void TearDown() override {
    tamb::setSettingsGate(nullptr);
    ShellSession::TearDown();
  }
};

TEST_F(GridSettingsGate, OnlyTheLoggedInAdministratorOpensTheDialog) {
  startUp();
  if (HasFatalFailure()) return;
  izorv::InstallGridSettingsGate();
  EXPECT_FALSE(tamb::settingsAllowed());  // nobody logged in yet
  oPristupy = std::make_unique<izorv::Pristupy>();
  oPristupy->setLogin(QStringLiteral("petr"));
  EXPECT_TRUE(tamb::settingsAllowed());  // while no user is an administrator, everybody is
  ASSERT_EQ(exec("INSERT INTO Pristupy VALUES ('Admin','eva',1)"), SQLITE_OK);
  EXPECT_FALSE(tamb::settingsAllowed());
  oPristupy->setLogin(QStringLiteral("eva"));
  EXPECT_TRUE(tamb::settingsAllowed());
}

}  // namespace
