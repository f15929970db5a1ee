/*
 * Tests the power services behind one interface. The first test checks that the service
 * createPowerService picks keeps the sleep settings it is given. The null service echoes its
 * settings but reports itself unavailable and never emits prepareForSleep. The fake refuses
 * requestSleep while sleep is blocked, emits prepareForSleep(true) when sleep goes ahead, and
 * takes the delay again on wakeUp. Each test connects a lambda that appends every prepareForSleep
 * argument to a list.
 */
#include <gtest/gtest.h>

#include <QList>

#include "platform/power/PowerService.h"

namespace {

// Whatever the machine offers (logind or no system bus), the service takes the settings
// and gives them back, so that the program's menu works either way.
TEST(PowerService, CreatedServiceKeepsItsSettings) {
  auto service = power::createPowerService();
  ASSERT_NE(service, nullptr);
  service->setSleepDelayed(true);
  EXPECT_TRUE(service->sleepDelayed());
  // Drops any held delay while the setting is still on; only the setting is checked afterwards.
  service->releaseDelay();
  service->setSleepDelayed(false);
  EXPECT_FALSE(service->sleepDelayed());
  service->setSleepBlocked(false);
  EXPECT_FALSE(service->sleepBlocked());
}

TEST(PowerService, NullServiceNeverAnnouncesSleep) {
  power::NullPowerService service;
  QList<bool> spy;
  QObject::connect(&service, &power::PowerService::prepareForSleep, [&](bool start) { spy << start; });
  service.setSleepBlocked(true);
  service.setSleepDelayed(true);
  service.releaseDelay();
  // Unavailable, yet the settings still read back as set.
  EXPECT_FALSE(service.available());
  EXPECT_TRUE(service.sleepBlocked());
  EXPECT_TRUE(service.sleepDelayed());
  EXPECT_EQ(spy.count(), 0);
}

TEST(PowerService, FakeRefusesWhileBlockedAndRetakesTheDelayAfterWakeUp) {
  power::FakePowerService service;
  QList<bool> spy;
  QObject::connect(&service, &power::PowerService::prepareForSleep, [&](bool start) { spy << start; });
  service.setSleepBlocked(true);
  // While blocked, the request fails before any prepareForSleep is sent.
  EXPECT_FALSE(service.requestSleep());
  EXPECT_EQ(spy.count(), 0);

  service.setSleepBlocked(false);
  service.setSleepDelayed(true);
  EXPECT_TRUE(service.requestSleep());
  ASSERT_EQ(spy.count(), 1);
  EXPECT_TRUE(spy.at(0));
  service.releaseDelay();
  EXPECT_FALSE(service.delayHeld());
  // The delay setting is still on, so waking up holds the delay again after it was released.
  service.wakeUp();
  EXPECT_TRUE(service.delayHeld());
}

}  // namespace
