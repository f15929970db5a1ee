// The rights object on copies of the supplied data file: levels read at every question,
// the administrator bootstrap, the refusal of IsEnable, read-only and full access in and
// out of remote access, and the section rights. Rows are written through a second
// connection, as another workstation (the rights editor) would write them.

#include <gtest/gtest.h>

#include <optional>

#include "app/core/Globals.h"
#include "app/core/Pristupy.h"
#include "platform/db/DbGateway.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv;

namespace {

const QString kLogin = QStringLiteral("jan");

class PristupyTest : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    db::DbGateway::Connections().clear();
    db::DbGateway::Connections().Add(m_path);
    lInternet = false;
  }
  void TearDown() override {
    lInternet = false;
    db::DbGateway::Connections().clear();
    DataFileCopy::TearDown();
  }

  std::unique_ptr<Pristupy> rights(const QString& login = kLogin) {
    auto p = std::make_unique<Pristupy>();
    p->setLogin(login);
    return p;
  }
  // Stores a level (std::nullopt: Null) of a right key for a user.
  void store(const QString& key, std::optional<int> level, const QString& user = kLogin) {
    const QString value = level ? QString::number(*level) : QStringLiteral("NULL");
    ASSERT_EQ(exec(QStringLiteral("INSERT OR REPLACE INTO Pristupy(Klic,Uzivatel,Pristup) VALUES('%1','%2',%3)")
                       .arg(key, QString(user).replace("'", "''"), value)),
              SQLITE_OK);
  }
  void device(int id, const QString& zamek) {
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Sekce,Zamek) VALUES(%1,0,%2)")
                       .arg(id)
                       .arg(zamek.isNull() ? QStringLiteral("NULL") : "'" + zamek + "'")),
              SQLITE_OK);
  }
  void report(int id, const QString& zamek) {
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Revize(Id,Id_Z,Zamek) VALUES(%1,1,%2)")
                       .arg(id)
                       .arg(zamek.isNull() ? QStringLiteral("NULL") : "'" + zamek + "'")),
              SQLITE_OK);
  }
  void section(int id, const char* nazev) {
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Sekce(Id,Nazev) VALUES(%1,%2)")
                       .arg(id)
                       .arg(nazev ? "'" + QString::fromUtf8(nazev) + "'" : QStringLiteral("NULL"))),
              SQLITE_OK);
  }
};

// Keys of the items in collection order.
QStringList keysOf(const Pristupy& p) {
  QStringList keys;
  for (const Pristup* item : p.NewEnum()) keys << item->Key();
  return keys;
}

}  // namespace

TEST_F(PristupyTest, FixedRightsComeInTheEditorsOrderAndAreFoundByIndex) {
  auto p = rights();
  EXPECT_EQ(p->Count(), Pristupy::FixedRightCount);
  EXPECT_EQ(keysOf(*p).join(' '),
            "NovaKarta KartaEvid KartaPlan KartaZapis ProhlKartu ZrusKartu ZaznUdrzby Dokumenty PoznBlok ExportExc "
            "CisOrg CisKont CisSOrg CisSOddel CisSKont CisTrZar CisZariz CisZemP CisKodPre SesPreh SesEvid SesUdrz "
            "SesNakl SesZapis PriNahled Admin NastPrehl HZmeny DefObjedn CisServisu CisTech Revize SesRevize");

  struct Case {
    int index;
    const char* key;
    const char* name;
    int maxValue;
    int internetEdit;
  };
  const Case cases[] = {
      {0, "Admin", "Administrace uživatelů, přístupů a dat", 1, 0},
      {4, "KartaZapis", "Úprava karty -  zápis o převzetí", 1, 2},
      {5, "ProhlKartu", "Prohlížení evidenčních karet", 1, 1},
      {8, "Dokumenty", "Dokumenty k zařízení", 2, 2},
      {17, "CisZemP", "Číselník zemí původu zařízení", 2, 0},
      {29, "CisZariz", "Číselník typů zařízení", 2, 0},
      {31, "Revize", "Revizní zprávy", 2, 3},
      {32, "SesRevize", "Sestava - revizní zpráva", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const Pristup& item = p->Item(c.index);
    EXPECT_EQ(item.Key(), c.key);
    EXPECT_EQ(item.Name(), QString::fromUtf8(c.name));
    EXPECT_EQ(item.MaxValue(), c.maxValue);
    EXPECT_EQ(item.InternetEdit(), c.internetEdit);
    EXPECT_EQ(item.Parent(), p.get());
  }
  for (int bad : {-1, 33, 1000}) {
    try {
      p->Item(bad);
      ADD_FAILURE() << "index " << bad << " was accepted";
    } catch (const vb::RuntimeError& e) {
      EXPECT_EQ(e.number(), vb::errInvalidProcedureCall);
    }
  }
  EXPECT_EQ(Pristup::LevelCaptions(1), QStringList({"Zakázáno", "Povoleno"}));
  EXPECT_EQ(Pristup::LevelCaptions(2), QStringList({"Zakázáno", "Prohlížení", "Změny"}));
}

TEST_F(PristupyTest, StoredLevelsAreReadAsTheRightsTableSays) {
  auto p = rights();
  struct Case {
    int index;
    std::optional<int> stored;  // nullopt: Null
    bool hasRow;
    int expected;
  };
  const Case cases[] = {
      {Pristupy::ZaznUdrzby, {}, false, 2},  // no row: the maximum
      {Pristupy::NovaKarta, {}, false, 1},   //
      {Pristupy::Admin, {}, false, 0},       // ... except Admin
      {Pristupy::ZaznUdrzby, 3, true, 2},    // above the maximum: cut to it
      {Pristupy::NovaKarta, 200, true, 1},   //
      {Pristupy::Admin, 7, true, 1},         //
      {Pristupy::ZaznUdrzby, 1, true, 1},    // stored within the range
      {Pristupy::Dokumenty, 0, true, 0},     //
      {Pristupy::ZaznUdrzby, {}, true, 0},   // Null: none
      {Pristupy::Admin, {}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "right " << c.index << " stored " << (c.stored ? *c.stored : -1));
    ASSERT_EQ(exec("DELETE FROM Pristupy"), SQLITE_OK);
    if (c.hasRow) store(p->Item(c.index).Key(), c.stored);
    // Another user's row never counts.
    store(p->Item(c.index).Key(), 0, "eva");
    EXPECT_EQ(p->Item(c.index).Value(), c.expected);
  }
}

TEST_F(PristupyTest, AChangeAppliesAtTheNextQuestion) {
  auto p = rights();
  EXPECT_TRUE(p->IsFull(Pristupy::CisOrg));
  store("CisOrg", 1);
  EXPECT_FALSE(p->IsFull(Pristupy::CisOrg));
  EXPECT_TRUE(p->IsROnly(Pristupy::CisOrg));
  ASSERT_EQ(exec("DELETE FROM Pristupy WHERE Klic = 'CisOrg'"), SQLITE_OK);
  EXPECT_TRUE(p->IsFull(Pristupy::CisOrg));
}

TEST_F(PristupyTest, ALoginWithAnApostropheIsAValueNotPartOfTheStatement) {
  auto p = rights("o'brien");
  store("ZaznUdrzby", 1, "o'brien");
  store("ZaznUdrzby", 0, "jan");
  EXPECT_EQ(p->Item(Pristupy::ZaznUdrzby).Value(), 1);
  auto q = rights("x' or '1'='1");
  EXPECT_EQ(q->Item(Pristupy::ZaznUdrzby).Value(), 2);  // no row of that login
  EXPECT_EQ(q->Item(Pristupy::Admin).Value(), 0);
}

TEST_F(PristupyTest, AFailedReadGivesNoLevelAndNoAdministrator) {
  auto p = rights();
  store("Admin", 1, "eva");
  ASSERT_EQ(exec("DROP TABLE Pristupy"), SQLITE_OK);
  EXPECT_EQ(p->Item(Pristupy::NovaKarta).Value(), 0);
  EXPECT_FALSE(p->Administrator());
  EXPECT_FALSE(p->IsFull(Pristupy::NovaKarta));

  Pristup orphan;  // an item outside a rights object
  orphan.setKey("NovaKarta");
  orphan.setMaxValue(1);
  EXPECT_EQ(orphan.Value(), 0);
}

TEST_F(PristupyTest, EverybodyIsAdministratorWhileNobodyHoldsAdmin) {
  auto p = rights();
  ui::MsgBoxScript boxes{ui::vbOK};
  // No Admin row at all, or only rows that give no level.
  EXPECT_TRUE(p->Administrator());
  store("Admin", 0, "eva");
  store("Admin", {}, "petr");
  EXPECT_TRUE(p->Administrator());
  // The bootstrap does not open the right itself.
  EXPECT_FALSE(p->IsEnable(Pristupy::Admin));
  EXPECT_EQ(boxes.boxes().size(), 1);

  // Somebody holds it: only that user (at any level above 0) is administrator.
  store("Admin", 1, "eva");
  EXPECT_FALSE(p->Administrator());
  EXPECT_TRUE(rights("eva")->Administrator());
  store("Admin", 3);
  EXPECT_TRUE(p->Administrator());
  EXPECT_TRUE(p->IsEnable(Pristupy::Admin));
  EXPECT_EQ(boxes.boxes().size(), 1);
}

TEST_F(PristupyTest, ARefusalBeepsAndTellsTheUser) {
  auto p = rights();
  store("ZrusKartu", 0);
  store("Dokumenty", {});
  SoundRecorder sounds;
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};

  EXPECT_TRUE(p->IsEnable(Pristupy::NovaKarta));
  EXPECT_EQ(sounds.count(), 0);
  EXPECT_TRUE(boxes.boxes().isEmpty());

  EXPECT_FALSE(p->IsEnable(Pristupy::ZrusKartu));
  EXPECT_FALSE(p->IsEnable(Pristupy::Dokumenty));
  EXPECT_EQ(sounds.events(), QList<SoundRecorder::Event>({SoundRecorder::beepEvent(), SoundRecorder::beepEvent()}));
  ASSERT_EQ(boxes.boxes().size(), 2);
  const ui::MsgBoxRecord& box = boxes.last();
  EXPECT_EQ(box.prompt, "K funkci nemáte přiděleno přístupové právo.");
  EXPECT_EQ(box.title, "Řízení přístupu");
  EXPECT_EQ(box.icon, ui::vbExclamation);
  EXPECT_EQ(box.buttons, ui::vbOKOnly);

  // The other questions answer silently.
  EXPECT_TRUE(p->IsROnly(Pristupy::ZrusKartu));
  EXPECT_FALSE(p->IsFull(Pristupy::ZrusKartu));
  EXPECT_EQ(sounds.count(), 2);
}

TEST_F(PristupyTest, ReadOnlyAndFullOutsideRemoteAccessFollowTheLevel) {
  auto p = rights();
  struct Case {
    int index;
    std::optional<int> stored;  // nullopt: no row
    bool rOnly;
    bool full;
  };
  const Case cases[] = {
      {Pristupy::ZaznUdrzby, 1, true, false},  // "Prohlížení"
      {Pristupy::ZaznUdrzby, 2, false, true},  // "Změny"
      {Pristupy::ZaznUdrzby, {}, false, true},
      {Pristupy::NovaKarta, 1, false, true},  // maximum 1: never read-only once let in
      {Pristupy::CisOrg, 2, false, true},     // class 0 is free outside remote access
      {Pristupy::Revize, 1, true, false},
      {Pristupy::KartaEvid, 1, false, true},  // class 2 needs no check-out outside
  };
  device(10, QString());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_EQ(exec("DELETE FROM Pristupy"), SQLITE_OK);
    if (c.stored) store(p->Item(c.index).Key(), c.stored);
    EXPECT_EQ(p->IsROnly(c.index, 10), c.rOnly);
    EXPECT_EQ(p->IsROnly(c.index), c.rOnly);
    EXPECT_EQ(p->IsFull(c.index), c.full);
  }
}

TEST_F(PristupyTest, RemoteAccessJudgesTheDeviceTheCallerWorksOn) {
  auto p = rights();
  lInternet = true;
  device(1, kLogin);       // checked out to this user
  device(2, "eva");        // to another user
  device(3, QString());    // to nobody
  store("ZaznUdrzby", 1);  // a viewer's level: the check-out decides in remote access

  struct Case {
    vb::Variant device;
    bool rOnly;
  };
  const Case cases[] = {
      {vb::Variant(1), false},     {vb::Variant(2), true},
      {vb::Variant(3), true},      {vb::Variant(99), true},  // not found
      {vb::Variant(), true},                                 // no device given
      {vb::Variant::Null(), true},
  };
  for (int index : {Pristupy::KartaEvid, Pristupy::ZaznUdrzby, Pristupy::Dokumenty, Pristupy::PoznBlok}) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(testing::Message() << "right " << index << " case " << i);
      EXPECT_EQ(p->IsROnly(index, cases[i].device), cases[i].rOnly);
    }
  }
  // IsFull of class 2 still follows the stored level.
  EXPECT_FALSE(p->IsFull(Pristupy::ZaznUdrzby));
  EXPECT_TRUE(p->IsFull(Pristupy::Dokumenty));
  // The same device, checked out meanwhile on this workstation, opens for editing.
  ASSERT_EQ(exec("UPDATE Zarizeni SET Zamek = 'jan' WHERE Id = 3"), SQLITE_OK);
  EXPECT_FALSE(p->IsROnly(Pristupy::Dokumenty, 3));
}

TEST_F(PristupyTest, RemoteAccessByClassForCodeListsReportsAndInspectionReports) {
  auto p = rights();
  lInternet = true;
  // Class 0: always read-only and never full, whatever the level.
  EXPECT_TRUE(p->IsROnly(Pristupy::CisOrg));
  EXPECT_FALSE(p->IsFull(Pristupy::CisOrg));
  EXPECT_FALSE(p->IsFull(Pristupy::Admin));
  // Class 1: as outside remote access.
  EXPECT_FALSE(p->IsROnly(Pristupy::ProhlKartu));
  EXPECT_TRUE(p->IsFull(Pristupy::ProhlKartu));
  store("ProhlKartu", 0);
  EXPECT_FALSE(p->IsFull(Pristupy::ProhlKartu));

  // Class 3: the inspection report's check-out; a report without a number (Id 0) is
  // this workstation's own.
  report(0, QString());
  report(5, kLogin);
  report(6, "eva");
  report(7, QString());
  struct Case {
    int id;
    bool rOnly;
  };
  for (const Case& c : {Case{0, false}, Case{5, false}, Case{6, true}, Case{7, true}, Case{8, true}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(p->IsROnly(Pristupy::Revize, c.id), c.rOnly);
  }
  EXPECT_TRUE(p->IsROnly(Pristupy::Revize));
  ASSERT_EQ(exec("DELETE FROM Revize WHERE Id = 0"), SQLITE_OK);
  EXPECT_TRUE(p->IsROnly(Pristupy::Revize, 0));  // not found
}

TEST_F(PristupyTest, SectionRightsFollowTheFixedOnesInAscendingId) {
  section(9, nullptr);
  section(5, "Kardiologie");
  section(7, "   ");
  section(3, " Chirurgie ");
  auto p = rights();
  ASSERT_EQ(p->Count(), Pristupy::FixedRightCount + 4);
  const QList<Pristup*> items = p->NewEnum();
  QStringList names;
  for (int i = Pristupy::FixedRightCount; i < items.size(); ++i) {
    const Pristup* s = items.at(i);
    EXPECT_EQ(s->MaxValue(), 1);
    EXPECT_EQ(s->InternetEdit(), 0);
    EXPECT_EQ(s->Parent(), p.get());
    names << s->Key() + "=" + s->Name();
  }
  EXPECT_EQ(names, QStringList({"Sekce3=Záznamy v sekci 3 -  Chirurgie ", "Sekce5=Záznamy v sekci 5 - Kardiologie",
                                "Sekce7=Záznamy v sekci 7", "Sekce9=Záznamy v sekci 9"}));

  // Reloading keeps each section once and follows deletions.
  p->LoadSekce();
  p->LoadSekce();
  EXPECT_EQ(p->Count(), Pristupy::FixedRightCount + 4);
  ASSERT_EQ(exec("DELETE FROM S_Sekce WHERE Id = 5"), SQLITE_OK);
  p->LoadSekce();
  EXPECT_EQ(keysOf(*p).mid(Pristupy::FixedRightCount), QStringList({"Sekce3", "Sekce7", "Sekce9"}));
  EXPECT_EQ(p->SekceItem(5), nullptr);
}

TEST_F(PristupyTest, SectionRightsAreAskedByIdentifierAndNewSectionsAreFound) {
  section(5, "Kardiologie");
  section(7, nullptr);
  auto p = rights();
  store("Sekce7", 0);
  EXPECT_TRUE(p->SekceEnable(5));  // no row: allowed
  EXPECT_FALSE(p->SekceEnable(7));
  store("Sekce5", {});
  EXPECT_FALSE(p->SekceEnable(5));

  // Another user adds a section and denies it to this user after the object was built.
  section(12, "Nová");
  store("Sekce12", 0);
  EXPECT_FALSE(p->SekceEnable(12));
  EXPECT_EQ(p->Count(), Pristupy::FixedRightCount + 3);
  section(13, nullptr);
  EXPECT_TRUE(p->SekceEnable(13));

  // A section S_Sekce does not know: its stored level decides, nothing is added.
  store("Sekce42", 0);
  EXPECT_FALSE(p->SekceEnable(42));
  EXPECT_TRUE(p->SekceEnable(43));
  EXPECT_EQ(p->Count(), Pristupy::FixedRightCount + 4);
}

TEST_F(PristupyTest, AFailedSectionReadKeepsTheFormerSectionRights) {
  section(5, "Kardiologie");
  auto p = rights();
  store("Sekce5", 0);
  ASSERT_EQ(exec("ALTER TABLE S_Sekce RENAME TO S_Sekce_old"), SQLITE_OK);
  EXPECT_THROW(p->LoadSekce(), vb::RuntimeError);
  EXPECT_EQ(keysOf(*p).mid(Pristupy::FixedRightCount), QStringList({"Sekce5"}));
  EXPECT_FALSE(p->SekceEnable(5));
  EXPECT_TRUE(p->SekceEnable(6));  // cannot look it up again: its level decides
}
