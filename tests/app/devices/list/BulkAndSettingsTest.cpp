// The bulk change's letters and its one-transaction write; the column settings store; the
// menu state rules.
#include <gtest/gtest.h>

#include <QAction>

#include "app/core/Globals.h"
#include "app/core/Settings.h"
#include "app/devices/list/BulkChange.h"
#include "app/devices/list/ColumnSettings.h"
#include "app/devices/list/MenuState.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/settings/SettingsStore.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv::devices;

TEST(BulkLetters, AddedAndRemovedLetters) {
  // In ApplyLetters, an added letter is appended only when it is absent ("RS" plus R stays "RS"),
  // and a removal drops every copy of the letter ("KSK" without K gives "S").
  auto add = [](char c) { return LetterChange{QLatin1Char(c), true}; };
  auto del = [](char c) { return LetterChange{QLatin1Char(c), false}; };
  struct Case {
    const char* before;
    QList<LetterChange> changes;
    const char* after;
  };
  // Changes apply in order: "TS" plus R gives "TSR", without T gives "SR", plus N gives "SRN".
  const Case cases[] = {
      {"ST", {add('R')}, "STR"},
      {"RS", {add('R')}, "RS"},
      {"SKR", {del('K')}, "SR"},
      {"", {del('K')}, ""},
      {"TS", {add('R'), del('T'), add('N')}, "SRN"},
      {"KSK", {del('K')}, "S"},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyLetters(QString::fromLatin1(c.before), c.changes), c.after) << c.before;
}

class BulkWrite : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    // Devices 1 to 3 are in section 1 and device 3 has no letters; device 4, in section 2, stays
    // out of the list and shows that unlisted rows are left alone.
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Pozadavky,Vyrobce) VALUES "
                                  "(1,'a',1,'ST',NULL),(2,'b',1,'RS',NULL),(3,'c',1,NULL,7),(4,'d',2,'T',NULL)")),
              SQLITE_OK);
    // A second connection to the same data file plays the workstation that runs the bulk change.
    conn = db::DbConnection::open(m_path, 500);
  }
  QStringList devices() { return rows(QStringLiteral("SELECT Id,Sekce,Vyrobce,Pozadavky FROM Zarizeni ORDER BY Id")); }
  std::shared_ptr<db::DbConnection> conn;
};

TEST_F(BulkWrite, WritesEveryListedDeviceAndKeepsAnotherUsersLetters) {
  // Another workstation adds K to device 1 after this list was loaded.
  ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET Pozadavky = 'STK' WHERE Id = 1")), SQLITE_OK);
  BulkValues v;
  v.vyrobce = 12;
  v.sekce = 0;
  v.letters = {{QLatin1Char('R'), true}, {QLatin1Char('T'), false}};
  // Section 0 and maker 12 go onto all three listed devices; device 3 goes from no letters to "R".
  WriteBulkChange(*conn, {1, 2, 3}, v);
  EXPECT_EQ(devices(), (QStringList{"1|0|12|SKR", "2|0|12|RS", "3|0|12|R", "4|2|<null>|T"}));
}

TEST_F(BulkWrite, AFailureWritesNothing) {
  // The trigger refuses only device 3, the last in the list, so the updates already made to
  // devices 1 and 2 must be undone for the table to match before.
  ASSERT_EQ(exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Zarizeni WHEN old.Id = 3 BEGIN "
                                "SELECT RAISE(ABORT,'no'); END")),
            SQLITE_OK);
  const QStringList before = devices();
  BulkValues v;
  v.vyrobce = 12;
  v.letters = {{QLatin1Char('N'), true}};
  EXPECT_THROW(WriteBulkChange(*conn, {1, 2, 3}, v), vb::RuntimeError);
  EXPECT_EQ(devices(), before);
  // A transaction level of 0 shows that the failed write left no transaction open on the
  // connection.
  EXPECT_EQ(conn->transactionLevel(), 0);
}

class ColumnStore : public ::testing::Test {
 protected:
  // The suffix points PFieldsKey at a key of its own for the test; TearDown clears it again.
  void SetUp() override { cRegSuffix = QStringLiteral("\\/opt/izorv"); }
  void TearDown() override { cRegSuffix.clear(); }
  QString value(const QString& name) {
    vb::Variant v{QStringLiteral("<none>")};
    RegistryGetValue(HKEY_CURRENT_USER, PFieldsKey(), name, REG_SZ, v, false);
    return v.toString();
  }
  settings::ScopedTestStore store;
};

TEST_F(ColumnStore, ResetWritesTheDefaultSetAndKeepsTheSection) {
  // A longer set stored before, and the section the user chose.
  QList<ListColumn> twelve;
  // A stored set of twelve columns shows that a reset removes entries 10 to 12 instead of only
  // overwriting the first nine.
  for (int i = 0; i < 12; ++i) twelve << ColumnCatalogue().at(i);
  WriteColumns(twelve);
  RegistryCreateValue(HKEY_CURRENT_USER, PFieldsKey(), REG_SZ, vb::Variant(QStringLiteral("Sekce")),
                      vb::Variant(QStringLiteral("3")));
  ResetRegistru();
  EXPECT_EQ(value("Count"), "9");
  EXPECT_EQ((QStringList{value("Col1"), value("Title1"), value("Align1"), value("Width1")}),
            (QStringList{"Alarm", "!", "4", "400"}));
  EXPECT_EQ((QStringList{value("Col9"), value("Title9"), value("Align9"), value("Width9")}),
            (QStringList{"Zamek", "Zamčeno", "1", "2000"}));
  EXPECT_EQ(value("Col10"), "<none>");
  EXPECT_EQ(value("Width12"), "<none>");
  EXPECT_EQ(value("Sekce"), "3");
  QStringList fields;
  for (const ListColumn& c : StoredColumns()) fields << c.field;
  EXPECT_EQ(fields,
            (QStringList{"Alarm", "Nazev", "Typ", "InvCis", "Dudrzby", "TypUdrzby", "SerNazev", "Poznamka", "Zamek"}));
}

TEST_F(ColumnStore, UnusableCountsMeanNoSetAndNumbersReadByTheirLeadingDigits) {
  EXPECT_TRUE(StoredColumns().isEmpty());
  // An empty, zero, non-numeric or oversized Count each leaves StoredColumns empty.
  for (const char* count : {"", "0", "abc", "99999999999"}) {
    RegistryCreateValue(HKEY_CURRENT_USER, PFieldsKey(), REG_SZ, vb::Variant(QStringLiteral("Count")),
                        vb::Variant(QString::fromLatin1(count)));
    EXPECT_TRUE(StoredColumns().isEmpty()) << count;
  }
  int n = 0;
  // LeadingNumber reads the digits up to the first non-digit; it fails when the text starts with
  // something other than a digit, or when the number is too large.
  EXPECT_TRUE(LeadingNumber(QStringLiteral("1290 twipů"), n));
  EXPECT_EQ(n, 1290);
  EXPECT_FALSE(LeadingNumber(QStringLiteral("x1"), n));
  EXPECT_FALSE(LeadingNumber(QStringLiteral("4294967296"), n));
  EXPECT_EQ(AlignmentText(QStringLiteral("0")), QStringLiteral("Implicitní"));
  // Alignment "0" turns into the text "Implicitní" and back again; empty text gives "4".
  EXPECT_EQ(AlignmentValue(AlignmentText(QStringLiteral("0"))), QStringLiteral("0"));
  EXPECT_EQ(AlignmentValue(QString()), QStringLiteral("4"));
}

// The menu states for the situations the users meet.
TEST(MenuState, Scenarios) {
  settings::ScopedTestStore store;
  frmMdiRiruda w;
  // state applies the rules to the window and lists each enabled item once, since the same item
  // can appear in more than one rule, together with every item hidden by a Visible rule.
  auto state = [&w](const MenuInputs& in) {
    ApplyMenuRules(w, in);
    QStringList enabled, hidden;
    for (const MenuRule& r : MenuRules()) {
      const QString name = QString::fromLatin1(r.item);
      if (r.property == MenuRule::Enabled && w.ItemWanted(name) && !enabled.contains(name)) enabled << name;
      if (r.property == MenuRule::Visible && !w.MenuItem(name)->isVisible()) hidden << name;
    }
    return std::pair{enabled, hidden};
  };
  MenuInputs empty;  // an empty section, an ordinary user
  auto [on, hidden] = state(empty);
  EXPECT_EQ(on, (QStringList{"mnuNovy", "mnuLokalNovy", "mnuSet", "mnuPrehledRevizi", "mnuCisServisu", "mnuPrirad"}));
  EXPECT_EQ(hidden, (QStringList{"mnuZamkni", "mnuOdemkni", "mnuLokalZamkni", "mnuLokalOdemkni", "x14"}));

  MenuInputs full;
  // With a card open, the commands that would open another record, or change settings and backups,
  // are disabled, while mnuZrusit stays enabled.
  full.rows = true;
  full.cardOpen = true;
  std::tie(on, hidden) = state(full);
  for (const char* off : {"mnuNovy", "mnuKopie", "mnuUpravit", "mnuProhlizet", "mnuZaloha", "mnuSet",
                          "mnuPrehledRevizi", "mnuCisServisu"})
    EXPECT_FALSE(on.contains(QString::fromLatin1(off))) << off;
  EXPECT_TRUE(on.contains(QStringLiteral("mnuZrusit")));

  // The bulk commands need the selection window with a selection in force, and no card.
  MenuInputs selection;
  // An open selection window alone does not enable mnuZrusitVse; the selection must also be in
  // force.
  selection.rows = selection.selectionOpen = true;
  EXPECT_FALSE(state(selection).first.contains(QStringLiteral("mnuZrusitVse")));
  selection.selectionInForce = true;
  std::tie(on, hidden) = state(selection);
  EXPECT_TRUE(on.contains(QStringLiteral("mnuZrusitVse")) && on.contains(QStringLiteral("mnuHZmeny")));
  EXPECT_FALSE(on.contains(QStringLiteral("mnuVyber")) || on.contains(QStringLiteral("mnuSet")));

  // An administrator on the network data file; then remote access.
  MenuInputs admin;
  // On the network data file, an administrator gets user management and backup but not mnuServer.
  admin.rows = admin.admin = admin.networkData = true;
  std::tie(on, hidden) = state(admin);
  EXPECT_FALSE(on.contains(QStringLiteral("mnuServer")));
  EXPECT_TRUE(on.contains(QStringLiteral("mnuUsers")) && on.contains(QStringLiteral("mnuZaloha")));
  EXPECT_EQ(hidden, (QStringList{"mnuZamkni", "mnuLokalZamkni", "x14"}));
  // Remote access hides the commands that create, copy and delete, the bulk commands, and user
  // administration.
  admin.remote = true;
  admin.selectionOpen = admin.selectionInForce = true;
  std::tie(on, hidden) = state(admin);
  EXPECT_FALSE(on.contains(QStringLiteral("mnuUsers")) || on.contains(QStringLiteral("mnuZrusitVse")));
  EXPECT_EQ(hidden, (QStringList{"mnuNovy", "mnuLokalNovy", "mnuKopie", "mnuLokalKopie", "mnuZrusit", "mnuLokalZrusit",
                                 "mnuZrusitVse", "mnuHZmeny", "mnuUsers", "mnuDefSkupin"}));

  // The check-out commands come back with the devices.
  admin.rows = false;
  EXPECT_FALSE(state(admin).first.contains(QStringLiteral("mnuZamkni")));
  admin.rows = true;
  EXPECT_TRUE(state(admin).first.contains(QStringLiteral("mnuZamkni")));
  // The new-order window enables adding to it.
  MenuInputs order;
  order.rows = order.orderOpen = true;
  EXPECT_TRUE(state(order).first.contains(QStringLiteral("mnuPridatDoObj")));
}
