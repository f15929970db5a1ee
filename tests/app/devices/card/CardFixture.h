#pragma once
// A data file with sections, organisations, service types and devices, the main window
// with a device list stand-in, the rights object of the user "jan", and the device card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/core/Globals.h"
#include "app/core/Pristupy.h"
#include "app/devices/card/frmEditE.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/devices/list/ListWindowsFixture.h"

namespace cardtest {

// Types text into a widget key by key, as the keyboard does (Czech letters included).
inline void typeText(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    int key = Qt::Key_unknown;
    if (c.isDigit())
      key = Qt::Key_0 + c.digitValue();
    else if (c.unicode() < 128 && c.isLetter())
      key = Qt::Key_A + (c.toUpper().unicode() - 'A');
    else if (c.unicode() < 128)
      key = c.unicode();  // punctuation and the blank: Qt's key codes are their ASCII codes
    const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, mods, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

class CardWindows : public listtest::ListWindows {
 protected:
  void SetUp() override {
    ListWindows::SetUp();
    const char* const sql[] = {
        "UPDATE S_Id SET Hodnota = 10 WHERE Kod = 'IdZarizeni'",
        "INSERT INTO C_Organ(Id,Nazev,Adr1,Adr2,Adr3) VALUES (14,'Přístroje a.s.','Dlouhá 1',NULL,'Praha')",
        "INSERT INTO C_SKontakty(Id,Id_SOrgan,Jmeno,Kontakt,Poznamka) VALUES (7,5,'Novák','777 123 456','servis')",
        "INSERT INTO C_Premist(Kod,Nazev) VALUES (1,'Přenosné'),(2,'Stacionární')",
        "INSERT INTO C_SOddeleni(Kod,Nazev) VALUES ('IN','Interna')",
        "INSERT INTO C_ZemePuv(Kod,Nazev) VALUES (203,'Česko')",
        "UPDATE Zarizeni SET InvCis='9', Typ='MAC 1200', Premist=0, Zaruka=0.5, Dodavatel=13, Vyrobce=0, "
        "ServisOrg=5, ServisKon=7, TypUdrzby='R', DUdrzby='2026-05-01', Umisteni='IN', Pozadavky='SRK', PC=0, "
        "Zeme=203, RokVyroby='2004' WHERE Id=1",
        "UPDATE Zarizeni SET InvCis='10', Pozadavky='srk' WHERE Id=2",
        "UPDATE Zarizeni SET InvCis='A-17' WHERE Id=3",
        "INSERT INTO Plany(Id_z,Typ,DOd,Interval,DPlan,HlasitPH) VALUES (1,'R','2025-05-01',12,'2026-05-01',0),"
        "(1,'K','2025-09-01',12,'2026-09-01',14)",
        "INSERT INTO Prislus(Id,Por,Nazev) VALUES (1,2,'Kabel'),(1,5,'Elektrody'),(1,7,'Brašna')",
        "INSERT INTO Prejali(Id,Por,Jmeno) VALUES (1,1,'Dvořák')",
        "INSERT INTO Servisy(Id,Id_z,Typ,Datum) VALUES (1,1,'S','2025-10-15'),(2,1,'S','2025-03-01')",
    };
    for (const char* s : sql) ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
    list.Run(nullptr, false);
    oPristupy = std::make_unique<izorv::Pristupy>();
    oPristupy->setLogin(QStringLiteral("jan"));
    card = izorv::card::InstallDeviceCard(*w);
  }
  void TearDown() override {
    if (card && card->form()) card->form()->Unload();
    settle();
    oPristupy.reset();
    lInternet = false;
    ListWindows::TearDown();
  }

  db::DbConnection& conn() { return *db::DbGateway::MainConnection(); }
  void select(long id) {
    list.rs->MoveFirst();
    list.rs->Find(QStringLiteral("Id"), vb::Variant(static_cast<int32_t>(id)));
  }
  // Opens the card of the list's current device (or a new one) and fails when refused.
  // The user clicks a tab of the open card (a tab's controls are made when it is first entered).
  void clickTab(int tab) {
    QTabBar* bar = card->form()->SSTab()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    settle();
  }
  izorv::card::frmEditE* open(uint8_t novy, long id = 1) {
    if (novy != 1) select(id);
    card->SetNovyZaznam(novy);
    EXPECT_TRUE(card->Run());
    settle();
    return card->form();
  }
  QString value(const QString& sql) {
    const QStringList r = rows(sql);
    return r.isEmpty() ? QStringLiteral("<none>") : r.first();
  }
  // The user's level of a right (Pristupy.Klic is the right's key).
  void setLevel(const char* key, int level) {
    ASSERT_EQ(exec(QStringLiteral("INSERT OR REPLACE INTO Pristupy(Klic,Uzivatel,Pristup) VALUES ('%1','jan',%2)")
                       .arg(QLatin1String(key))
                       .arg(level)),
              SQLITE_OK);
  }

  izorv::card::DeviceCard* card = nullptr;
};

}  // namespace cardtest
