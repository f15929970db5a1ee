// The administration windows in a logged-in session on a copy of the data file: the rights
// editor, the users' list, the sections editor, their locks against a second administrator,
// and a second account registered here logging in from another process.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/admin/AdminData.h"
#include "app/admin/Administration.h"
#include "app/admin/frmDefSkupin.h"
#include "app/admin/frmPristupy.h"
#include "app/admin/frmUzivatele.h"
#include "app/core/Locks.h"
#include "app/shell/Login.h"
#include "app/shell/Sections.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/shell/ShellSessionFixture.h"
#include "tests/controls/grid/RowButtonsCheck.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QtPrinters.h"

namespace {

using namespace izorv::admin;

class AdminSession : public shelltest::ShellSession {
 protected:
  // ShellSession's SetUp and startUp may stop on a fatal assertion, and a failing ASSERT only
  // leaves the function it is in. So each step checks HasFatalFailure before going on, and the
  // fixtures derived from this one check it again after calling here.
  void SetUp() override {
    ShellSession::SetUp();
    if (HasFatalFailure()) return;
    startUp();
    if (HasFatalFailure()) return;
    sql("INSERT INTO S_Sekce VALUES (1,'Chirurgie')");
    sql("INSERT INTO S_Sekce VALUES (2,'Interna')");
    sql("INSERT INTO S_Sekce VALUES (3,'RTG')");
    // The users' list tests read this row back: its count 2 appears as PocLog, and its time
    // appears as LastLog "20.01.2026 08:15:00" while eva is not logged in.
    sql("INSERT INTO Uzivatele VALUES ('eva','Eva Malá',2,'2026-01-20 08:15:00')");
    // The device list keeps its columns in PFields, where the section switch writes too.
    ASSERT_TRUE(RegistryCreateValue(HKEY_CURRENT_USER, PFieldsKey(), REG_SZ, vb::Variant(QStringLiteral("Count")),
                                    vb::Variant(QStringLiteral("0"))));
    // The fixture owns the list, so the address given here stays valid for the whole test.
    Neighbours::setDeviceList(&list);
    {
      // The script lives only for this block, so it covers the login alone and not the windows the
      // tests open later.
      ui::MsgBoxScript boxes;
      ASSERT_EQ(izorv::shell::LoginUser(*w), izorv::shell::LoginResult::LoggedIn);  // the first user: administrator
    }
    // Installed after the login, so the administration works with the logged-in user's session.
    InstallAdministration();
  }
  // Because the ASSERT leaves only this helper, callers in SetUp rely on HasFatalFailure. The
  // statement text is streamed so a failure names the SQL.
  void sql(const QString& s) { ASSERT_EQ(exec(s), SQLITE_OK) << s.toStdString(); }
  QStringList rightsOf(const QString& user) {
    // Each row comes back as "Klic|Pristup", as the expectations such as "Admin|1" show, sorted by
    // key, so a user with no stored rights gives an empty list.
    return q(QStringLiteral("SELECT Klic, Pristup FROM Pristupy WHERE Uzivatel = '%1' ORDER BY Klic").arg(user));
  }
  // Moves the grid's recordset to the record whose field holds value.
  static void go(db::Recordset& rs, const QString& field, const vb::Variant& value) {
    // Starting from the first record makes the search independent of where an earlier step left
    // the cursor; EOF afterwards means no record holds the value.
    rs.MoveFirst();
    rs.Find(field, value);
    ASSERT_FALSE(rs.isEOF()) << field.toStdString();
  }
  // An edit of a cell as the grid offers it to the window: true when the window lets it through.
  template <class W>
  static bool edit(W& w, const QString& column, vb::Variant& value) {
    // ok starts true and the window clears it to refuse. value is passed by pointer, so the window
    // may rewrite it: the users' list turns "ab.cd ef" into "ab_cd_ef".
    bool ok = true;
    w.flg_SaveCell(&ok, &value, w.Grid()->FlgColumns()(column), nullptr);
    return ok;
  }
  // Keys as the user presses them, into the grid or its cell editor.
  static void key(QWidget* w, int k, const QString& text = QString()) {
    // Press and release are delivered synchronously. The following processEvents runs only posted
    // work, such as the editor opening or focus moving, so real input cannot interfere. A key code
    // of 0 with text sends a character alone.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // Opens the cell editor with the first character and types the rest into it.
  static void typeCell(tamb::FlgEdit* grid, const QString& text) {
    // The first character goes to the grid and opens the cell editor; the rest go to the editor's
    // text box. For "Zakázáno", 'Z' goes to the grid and "akázáno" goes to the text box.
    key(grid->flg(), 0, text.left(1));
    for (QChar c : text.mid(1)) key(grid->ftb()->txtInput(), 0, QString(c));
  }
  // Records the tones and beeps the windows play; tests compare the last one with toneEvent(400,
  // 150) or beepEvent().
  SoundRecorder sounds;
  // Collects the calls made on the fake device list, such as "list.NastavMenu" and "list.Run",
  // which tests clear and inspect.
  shelltest::Log log;
  // A device list that queries the register, as the section switch expects of it.
  struct List : shelltest::FakeDeviceList {
    using FakeDeviceList::FakeDeviceList;
    // The section switch runs this query, so it must name the device table.
    QString cSelect() const override { return QStringLiteral("SELECT * FROM Zarizeni "); }
  } list{log};
};

// ---- the rights editor --------------------------------------------------------------------

class RightsEditor : public AdminSession {
 protected:
  void SetUp() override {
    AdminSession::SetUp();
    if (HasFatalFailure()) return;
    // The window is created and activated but not shown; tests that need real keys or focus show
    // it themselves.
    win = std::make_unique<frmPristupy>();
    win->Activate();
    // The window first shows the first user in case-insensitive order. If the login sorts before
    // "eva" (for example "admin"), eva is chosen explicitly, so every test starts on eva.
    first = std::min(QStringLiteral("eva"), login, [](const QString& a, const QString& b) {
      return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    if (first != "eva") choose("eva");
  }
  void TearDown() override {
    // The window goes first, then the static users-window hook is cleared. Some tests set the hook
    // to lambdas capturing this, so a leftover hook would outlive the fixture.
    win.reset();
    frmPristupy::setUsersWindow(nullptr);
    AdminSession::TearDown();
  }
  int row(const QString& key) {
    // Returns the index in the window's rights, or -1. shows() indexes with the result unchecked,
    // so it is only called with keys that exist.
    const auto& r = win->Rights();
    for (int i = 0; i < r.size(); ++i)
      if (r[i].key == key) return i;
    return -1;
  }
  QString shows(const QString& key) {
    const RightRow& r = win->Rights()[row(key)];
    return LevelName(r.maxLevel, r.level);
  }
  // Sets a level through the grid's cell events; true when the window accepted it.
  bool setLevel(const QString& key, const QString& name) {
    // The same two steps the grid takes: the cell check (edit), then the write of the value the
    // check may have rewritten. The write is skipped when the check refuses.
    auto rs = win->Grid()->Recordset();
    go(*rs, QStringLiteral("Klic"), vb::Variant(key));
    vb::Variant v(name);
    if (!edit(*win, QStringLiteral("Pristup"), v)) return false;
    win->flg_WriteVirtualData(&v, win->Grid()->FlgColumns()(QStringLiteral("Pristup")), 1);
    return true;
  }
  // Setting the box's value switches the shown user; with pending changes, the window asks whether
  // to save them first.
  void choose(const QString& user) { win->UserBox()->setValue(user); }
  std::unique_ptr<frmPristupy> win;
  QString first;  // the first login in order
};

TEST_F(RightsEditor, FirstUserShownWithDefaultsAndAnUnchangedSaveStoresNothing) {
  // The sections come from SetUp, so three section rows follow the fixed rights. With nothing
  // stored for eva, each row shows its default; an unchanged save then writes no rows and leaves
  // nothing pending.
  EXPECT_EQ(win->ShownUser(), "eva");
  EXPECT_EQ(win->Rights().size(), izorv::Pristupy::FixedRightCount + 3);
  EXPECT_EQ(shows("Admin"), "Zakázáno");
  EXPECT_EQ(shows("ZaznUdrzby"), "Změny");
  EXPECT_EQ(shows("Sekce3"), "Povoleno");
  EXPECT_EQ(win->Grid()->TextMatrix(1, vb::Variant(QStringLiteral("Pristup"))), "Povoleno");  // NovaKarta
  win->cmdZapis_Click();
  EXPECT_TRUE(rightsOf("eva").isEmpty());
  EXPECT_FALSE(win->Pending());
}

TEST_F(RightsEditor, RulesRefuseWithTheirMessagesAndGrantingAdminOpensEverySection) {
  // The four OKs answer, in order: the last-section refusal, the admin confirmation, the refusal
  // under admin, and the self-admin refusal. Choosing the login after the save asks nothing,
  // because nothing is pending.
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK};
  // Sekce1 and Sekce3 may be closed while Sekce2 stays open; closing Sekce2 too would leave eva no
  // section.
  ASSERT_TRUE(setLevel("Sekce1", "Zakázáno"));
  ASSERT_TRUE(setLevel("Sekce3", "Zakázáno"));
  EXPECT_FALSE(setLevel("Sekce2", "Zakázáno"));  // the last one
  EXPECT_EQ(boxes.last().prompt, "Uživateli nelze odebrat přístup ke všem sekcím evidence.");
  EXPECT_EQ(boxes.last().title, "Přístupová oprávnění uživatele k funkcím programu");
  EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
  EXPECT_EQ(sounds.events().last(), SoundRecorder::toneEvent(400, 150));

  // The confirmation reopens every section, so Sekce1 and Sekce3 show the allowed level again
  // without their own edits.
  ASSERT_TRUE(setLevel("Admin", "Povoleno"));  // asked once, answered OK
  EXPECT_EQ(boxes.last().prompt,
            "Povolením administrace bude uživateli nastaven přístup ke všem sekcím evidence na hodnotu 'Povoleno'.");
  EXPECT_EQ(shows("Sekce1"), "Povoleno");
  EXPECT_EQ(shows("Sekce3"), "Povoleno");
  EXPECT_FALSE(setLevel("Sekce2", "Zakázáno"));
  EXPECT_EQ(boxes.last().prompt, "Uživateli s povolenou administrací systému nelze odebrat přístup k sekci.");

  // The log is cleared here so only the save's call on the device list is compared.
  log.clear();
  win->cmdZapis_Click();
  // The sections are back at their defaults, so only the admin right is stored.
  EXPECT_EQ(rightsOf("eva"), QStringList{"Admin|1"});
  EXPECT_EQ(log, QStringList{"list.NastavMenu"});  // the menus follow the saved rights

  // The logged-in administrator cannot take the right from himself.
  choose(login);
  EXPECT_EQ(win->ShownUser(), login);
  EXPECT_FALSE(setLevel("Admin", "Zakázáno"));
  EXPECT_EQ(boxes.last().prompt, "Sám sobě nelze odebrat přístup administrátora.");
}

TEST_F(RightsEditor, GrantingAdminInTheGridShowsEverySectionOpen) {
  // Shown and active so that key events reach the grid and its editor, as they do for a user.
  win->show();
  QApplication::setActiveWindow(win.get());
  tamb::FlgEdit* grid = win->Grid();
  grid->flg()->setFocus();
  // Scans the visible rows 1..Rows by the Klic cell text; -1 when the key is absent.
  const auto rowOf = [&](const QString& key) {
    for (int r = 1; r <= grid->Rows(); ++r)
      if (grid->TextMatrix(r, vb::Variant(QStringLiteral("Klic"))) == key) return r;
    return -1;
  };
  const auto type = [&](const QString& right, const QString& level) {
    // Column 3 is the level cell that typeCell opens and Return commits.
    grid->MoveRowCol(rowOf(right), 3);
    typeCell(grid, level);
    key(grid->ftb()->txtInput(), Qt::Key_Return);
  };
  // Sekce2 is closed first, so the later admin grant has a section to reopen.
  type("Sekce2", "Zakázáno");
  ASSERT_EQ(grid->TextMatrix(rowOf("Sekce2"), vb::Variant(QStringLiteral("Pristup"))), "Zakázáno");
  ui::MsgBoxScript boxes{ui::vbOK};
  type("Admin", "Povoleno");
  // An extra pass lets any box posted by the Return appear before it is counted: exactly one, the
  // confirmation.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(grid->TextMatrix(rowOf("Admin"), vb::Variant(QStringLiteral("Pristup"))), "Povoleno");
  EXPECT_EQ(grid->TextMatrix(rowOf("Sekce2"), vb::Variant(QStringLiteral("Pristup"))), "Povoleno");
  // Ok saves through the window. Sekce2 was reopened by the grant, so only Admin|1 is stored.
  win->cmdOk_Click();
  EXPECT_EQ(rightsOf("eva"), QStringList{"Admin|1"});
}

// The rights are a fixed list: the grid shows no row buttons, and they stay disabled before
// and after a click into it.
TEST_F(RightsEditor, TheRightsGridAddsAndDeletesNoRows) {
  win->show();
  QApplication::setActiveWindow(win.get());
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The three flags are the row buttons' expected states, all false, as the comment above says.
  gridtest::expectRowButtons(*win->Grid(), {false, false, false});
}

TEST_F(RightsEditor, GrantingAdminCancelledChangesNothing) {
  // Cancel answers the admin confirmation: the edit is refused, and the closed Sekce1 stays
  // closed.
  ui::MsgBoxScript boxes{ui::vbCancel};
  ASSERT_TRUE(setLevel("Sekce1", "Zakázáno"));
  EXPECT_FALSE(setLevel("Admin", "Povoleno"));
  EXPECT_EQ(shows("Admin"), "Zakázáno");
  EXPECT_EQ(shows("Sekce1"), "Zakázáno");
}

TEST_F(RightsEditor, ChangesOfTheUserLeftAreSavedUnderThatUser) {
  ASSERT_TRUE(setLevel("ZaznUdrzby", "Prohlížení"));
  // An accepted change leaves the window pending until it is saved or the user is switched.
  EXPECT_TRUE(win->Pending());
  ui::MsgBoxScript boxes{ui::vbYes};
  // Yes saves eva's change before the login is shown, so the row lands under eva and not under the
  // user chosen next.
  choose(login);
  EXPECT_EQ(boxes.last().prompt, "Uložit změny provedené u uživatele eva ?");
  EXPECT_EQ(rightsOf("eva"), QStringList{"ZaznUdrzby|1"});
  EXPECT_TRUE(rightsOf(login).filter("ZaznUdrzby").isEmpty());
  EXPECT_EQ(win->ShownUser(), login);
  EXPECT_FALSE(win->Pending());
}

TEST_F(RightsEditor, AFailedSaveSaysSoAndKeepsTheChanges) {
  // The trigger aborts every insert into Pristupy, so the save fails on its first stored right.
  sql("CREATE TRIGGER failing BEFORE INSERT ON Pristupy BEGIN SELECT RAISE(ABORT,'disk je plný'); END");
  ASSERT_TRUE(setLevel("ZaznUdrzby", "Zakázáno"));
  ui::MsgBoxScript boxes{ui::vbOK};
  win->cmdOk_Click();
  EXPECT_TRUE(boxes.last().prompt.startsWith("Při ukládání změn došlo k chybě."));
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  // The failure keeps the changes pending, and nothing reaches the table.
  EXPECT_TRUE(win->Pending());
  EXPECT_TRUE(rightsOf("eva").isEmpty());
}

TEST_F(RightsEditor, AfterTheUsersListTheShownUserStaysOrTheFirstComes) {
  // 'a' sorts before the other users, so it becomes the first in order once eva is gone.
  sql("INSERT INTO Uzivatele VALUES ('a','',0,null)");  // first in order
  // The users' window is replaced by a hook that deletes the shown user, eva. On return, the
  // rights editor falls back to the first user, 'a'.
  frmPristupy::setUsersWindow([this](QWidget*) { sql("DELETE FROM Uzivatele WHERE Uzivatel = 'eva'"); });
  win->cmdUzivatele_Click();
  EXPECT_EQ(win->ShownUser(), "a");
  // With a hook that changes nothing, the shown login survives the return from the users' list.
  frmPristupy::setUsersWindow([](QWidget*) {});
  choose(login);
  win->cmdUzivatele_Click();
  EXPECT_EQ(win->ShownUser(), login);
}

// ---- the users' list ------------------------------------------------------------------------

class UsersList : public AdminSession {
 protected:
  void SetUp() override {
    AdminSession::SetUp();
    if (HasFatalFailure()) return;
    // eva becomes an administrator and petr gets a right, so the deletion and rename tests have
    // rights to lose.
    sql("INSERT INTO Pristupy VALUES ('Admin','eva',1)");
    sql("INSERT INTO Uzivatele VALUES ('petr','Petr',0,null)");
    sql("INSERT INTO Pristupy VALUES ('CisOrg','petr',1)");
    win = std::make_unique<frmUzivatele>();
    win->Activate();
    // The window's recordset, moved and edited directly by tests to bypass the grid's cell events.
    rs = win->Users();
  }
  void TearDown() override {
    // The shared recordset is released before its window.
    rs.reset();
    win.reset();
    AdminSession::TearDown();
  }
  QString cell(const QString& user, const QString& column) {
    const auto g = win->Grid();
    for (int r = 1; r <= g->Rows(); ++r)
      if (g->TextMatrix(r, vb::Variant(QStringLiteral("Uzivatel"))) == user)
        return g->TextMatrix(r, vb::Variant(column));
    return QStringLiteral("<none>");
  }
  std::unique_ptr<frmUzivatele> win;
  std::shared_ptr<db::Recordset> rs;
};

// With no widths stored, a long login typed later is not cut off in its column.
TEST_F(UsersList, TheLoginColumnHoldsALongLogin) {
  // A separate window, shown so that the column widths follow its real font and viewport.
  frmUzivatele shownList;
  shownList.show();
  shownList.Activate();
  tamb::FlgEdit* grid = shownList.Grid();
  // PixelWidth is divided by 15 here, the same scale as the viewport width times 15 below, so both
  // checks compare in screen pixels.
  const int32_t login = grid->FlgColumns()(QStringLiteral("Uzivatel"))->PixelWidth() / 15;
  EXPECT_GE(login, grid->flg()->fontMetrics().horizontalAdvance(QStringLiteral("jana_novakova_k")));
  int32_t sum = 0;
  // The sum of every column must fit the viewport, so widening the login column must not push the
  // grid into horizontal scrolling.
  for (int i = 0; i < grid->Cols(); ++i) sum += grid->FlgColumns()[i]->PixelWidth();
  EXPECT_LE(sum, grid->flg()->viewport()->width() * 15);  // and still no sideways scrolling
}

TEST_F(UsersList, LoggedInColumnsComeFromTheSessionRows) {
  // The session's own login row shows as logged in, with the session's time. eva has no session
  // row, so she shows the time and count from her Uzivatele row.
  EXPECT_EQ(cell(login, "IsLog"), "Ano");
  EXPECT_EQ(cell(login, "LastLog"), "01.02.2026 10:00:00");  // the session's own login time
  EXPECT_EQ(cell("eva", "IsLog"), "Ne");
  EXPECT_EQ(cell("eva", "LastLog"), "20.01.2026 08:15:00");
  EXPECT_EQ(cell("eva", "PocLog"), "2");
  // A login elsewhere shows at the next tick.
  sql("INSERT INTO S_Prihlaseni VALUES ('eva','2026-02-01 09:30:00')");
  win->tmrRefresh_Timer();
  EXPECT_EQ(cell("eva", "IsLog"), "Ano");
  EXPECT_EQ(cell("eva", "LastLog"), "01.02.2026 09:30:00");
  // The tick keeps the timer running at 10 s.
  EXPECT_EQ(win->RefreshTimer()->interval(), 10000);
  EXPECT_TRUE(win->RefreshTimer()->isActive());
}

TEST_F(UsersList, LoginEditsAreNormalisedAndCheckedWithoutCase) {
  // The three OKs answer the two duplicate refusals and the own-login refusal.
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK, ui::vbOK};
  go(*rs, "Uzivatel", vb::Variant(QStringLiteral("petr")));
  struct Case {
    const char* typed;
    bool accepted;
    const char* stored;
    const char* message;
  } const cases[] = {
      {"ab.cd ef", true, "ab_cd_ef", nullptr},
      {"EVA", false, "EVA", "Přihlašovací jméno EVA již existuje."},
      {"Eva", false, "Eva", "Přihlašovací jméno Eva již existuje."},
      {"pe.tr", true, "pe_tr", nullptr},
  };
  for (const Case& c : cases) {
    // Cleared per case, so a case expecting no box sees only its own.
    boxes.clear();
    vb::Variant v(QString::fromUtf8(c.typed));
    EXPECT_EQ(edit(*win, "Uzivatel", v), c.accepted) << c.typed;
    EXPECT_EQ(v.toString(), QString::fromUtf8(c.stored)) << c.typed;
    if (c.message) {
      ASSERT_EQ(boxes.boxes().size(), 1) << c.typed;
      EXPECT_EQ(boxes.last().prompt, QString::fromUtf8(c.message));
    } else {
      EXPECT_TRUE(boxes.boxes().isEmpty()) << c.typed;
    }
  }
  // The own row: the name may change, the login may not.
  go(*rs, "Uzivatel", vb::Variant(login));
  vb::Variant name(QStringLiteral("Správce Systému"));
  EXPECT_TRUE(edit(*win, "Jmeno", name));
  vb::Variant other(QStringLiteral("jiny"));
  // On the own row, the name edit passes but the login edit is refused with a message and a beep.
  EXPECT_FALSE(edit(*win, "Uzivatel", other));
  EXPECT_EQ(boxes.last().prompt, "Vlastní přihlašovací jméno nelze změnit");
  EXPECT_EQ(sounds.events().last(), SoundRecorder::beepEvent());
}

TEST_F(UsersList, DeletionOfTheOwnLoginIsRefusedAndAnotherAsked) {
  // Answers in order: OK to the own-login refusal, Cancel and then OK to the two questions about
  // eva.
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbCancel, ui::vbOK};
  const auto del = [&](const QString& user) {
    go(*rs, "Uzivatel", vb::Variant(user));
    bool ok = true;
    // usDelete passed to flg_ForceUpdate is the grid's request to delete the current row; the
    // window clears ok to refuse.
    int typ = tamb::usDelete;
    win->flg_ForceUpdate(&ok, &typ);
    return ok;
  };
  EXPECT_FALSE(del(login));
  EXPECT_EQ(boxes.last().prompt, "Ze seznamu uživatelů nelze zrušit vlastní přihlašovací jméno.");
  EXPECT_FALSE(del("eva"));  // Cancel
  EXPECT_EQ(boxes.last().prompt, "Opravdu chcete zrušit všechna přístupová práva uživatele 'eva' ?");
  EXPECT_TRUE(del("eva"));  // OK
  // Three boxes: the own login is refused without a question, and each deletion of eva asks once.
  EXPECT_EQ(boxes.boxes().size(), 3);
}

TEST_F(UsersList, OkSavesRenameAndDeletionWithTheirRights) {
  go(*rs, "Uzivatel", vb::Variant(QStringLiteral("eva")));
  // Edits go straight to the recordset, so no cell event runs. setSaved(false) then marks the grid
  // unsaved so that Ok writes.
  rs->field("Uzivatel").setValue(vb::Variant(QStringLiteral("eva_n")));
  rs->Update();
  go(*rs, "Uzivatel", vb::Variant(QStringLiteral("petr")));
  rs->Delete();
  win->Grid()->setSaved(false);
  win->cmdOk_Click();
  QStringList expected{"eva_n", login};
  expected.sort(Qt::CaseInsensitive);
  EXPECT_EQ(q("SELECT Uzivatel FROM Uzivatele ORDER BY 1"), expected);
  // The rights of the deleted petr and of the renamed eva are gone, and none appear under the new
  // name.
  EXPECT_TRUE(q("SELECT * FROM Pristupy WHERE Uzivatel IN ('eva','petr','eva_n')").isEmpty());
  EXPECT_FALSE(win->isVisible());
}

TEST_F(UsersList, ANewRowWithoutALoginIsNotSaved) {
  win->show();
  QApplication::setActiveWindow(win.get());
  tamb::FlgEdit* grid = win->Grid();
  grid->flg()->setFocus();
  // A new row with only a name typed: column 2 is the name cell, and the login cell stays empty.
  ASSERT_TRUE(grid->AddRow());
  grid->MoveRowCol(grid->Row(), 2);
  typeCell(grid, QStringLiteral("Bez Loginu"));
  // Up to three OKs, whatever the Return and Ok raise; the last one must mention the login.
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK, ui::vbOK};
  key(grid->ftb()->txtInput(), Qt::Key_Return);
  win->cmdOk_Click();
  ASSERT_FALSE(boxes.boxes().isEmpty());
  EXPECT_TRUE(boxes.last().prompt.contains("Login")) << boxes.last().prompt.toStdString();
  EXPECT_TRUE(win->isVisible());
  EXPECT_TRUE(q("SELECT * FROM Uzivatele WHERE Jmeno = 'Bez Loginu'").isEmpty());
}

// A new user typed along the row: "Přidat", the login, Tab (or Enter) to the name, the name,
// Ok. One user is stored with both; no second row is made of the name.
TEST_F(UsersList, ANewUsersLoginAndNameAreTypedAlongTheRow) {
  const auto settle = [] {
    // Three passes let events posted by earlier events run too, such as focus moving after a
    // committed cell.
    for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  // Keys as the user types them, each to the widget that has the focus.
  const auto type = [&](const QString& text) {
    for (const QChar c : text) {
      ASSERT_NE(QApplication::focusWidget(), nullptr);
      // Each character goes to whatever has the focus then, so the test follows the window's own
      // moves from cell to editor.
      key(QApplication::focusWidget(), 0, QString(c));
    }
    settle();
  };
  const struct {
    const char* what;
    Qt::Key next;
    const char* login;
  } cases[] = {{"Tab", Qt::Key_Tab, "jnovak"}, {"Enter", Qt::Key_Return, "pdvorak"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh window per case, destroyed at the end of the iteration.
    frmUzivatele users;
    users.show();
    QApplication::setActiveWindow(&users);
    users.Activate();
    settle();
    tamb::FlgEdit* grid = users.Grid();
    // The add button is found by its object name inside the grid and clicked like a user would.
    QTest::mouseClick(grid->findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);
    settle();
    type(QString::fromLatin1(c.login));
    // Tab or Return commits the login and moves on to the name cell.
    key(QApplication::focusWidget(), c.next);
    settle();
    type(QStringLiteral("Jan Novák"));
    // The window as the user sees it then (IZORV_SHOTS names a folder).
    if (const QString shots = qEnvironmentVariable("IZORV_SHOTS"); !shots.isEmpty())
      users.grab().save(shots + QStringLiteral("/admin-uzivatele-") + QString::fromLatin1(c.what) + ".png");
    // An empty script: any box during Ok is recorded, and its prompt is printed on failure.
    ui::MsgBoxScript none;
    QTest::mouseClick(users.findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
    EXPECT_FALSE(users.isVisible());
    EXPECT_EQ(
        q(QStringLiteral("SELECT Uzivatel, Jmeno FROM Uzivatele WHERE Jmeno LIKE 'Jan%' OR Uzivatel LIKE 'Jan%'")),
        QStringList{QString::fromLatin1(c.login) + QStringLiteral("|Jan Novák")});
    // Removes the row, so the second case's query finds only its own user.
    sql(QStringLiteral("DELETE FROM Uzivatele WHERE Jmeno LIKE 'Jan%' OR Uzivatel LIKE 'Jan%'"));
  }
}

TEST_F(UsersList, StornoAsksOnlyAfterAnAcceptedEdit) {
  win->show();
  {
    // The deletion made on the recordset alone does not count as an accepted edit, so Storno
    // closes without asking and discards it.
    ui::MsgBoxScript none;  // a deletion alone: nothing asked
    go(*rs, "Uzivatel", vb::Variant(QStringLiteral("petr")));
    rs->Delete();
    win->cmdStorno_Click();
    EXPECT_TRUE(none.boxes().isEmpty());
    EXPECT_FALSE(win->isVisible());
  }
  win->show();
  go(*rs, "Uzivatel", vb::Variant(QStringLiteral("eva")));
  vb::Variant name(QStringLiteral("Eva Nová"));
  // An edit accepted through the cell check is what makes Storno ask.
  ASSERT_TRUE(edit(*win, "Jmeno", name));
  ui::MsgBoxScript boxes{ui::vbCancel};
  win->cmdStorno_Click();
  EXPECT_EQ(boxes.last().prompt, "Ukončit bez uložení provedených změn ?");
  EXPECT_TRUE(win->isVisible());
  // petr still exists, because the first Storno discarded his deletion.
  EXPECT_EQ(q("SELECT Uzivatel FROM Uzivatele WHERE Uzivatel = 'petr'"), QStringList{"petr"});
}

// ---- the sections editor --------------------------------------------------------------------

class SectionsEditor : public AdminSession {
 protected:
  void SetUp() override {
    AdminSession::SetUp();
    if (HasFatalFailure()) return;
    // Sections 1, 2 and 4 leave a gap at 3. Device 10 keeps section 1 in use, and eva's stored
    // right on section 4 should disappear with that section.
    sql("DELETE FROM S_Sekce WHERE Id = 3");
    sql("INSERT INTO S_Sekce VALUES (4,'Sterilizace')");
    sql("INSERT INTO Zarizeni(Id,Sekce) VALUES (10,1)");
    sql("INSERT INTO Pristupy VALUES ('Sekce4','eva',0)");
    win = std::make_unique<frmDefSkupin>();
    win->show();
    win->Activate();
    rs = win->Grid()->Recordset();
  }
  void TearDown() override {
    rs.reset();
    win.reset();
    AdminSession::TearDown();
  }
  std::unique_ptr<frmDefSkupin> win;
  std::shared_ptr<db::Recordset> rs;
};

TEST_F(SectionsEditor, NewRowsTakeTheNextFreeSection) {
  ASSERT_TRUE(win->Grid()->AddRow());
  // Ids 1, 2 and 4 are taken, so the first free id is 3. Once 3 is saved, ids 1 to 4 are taken, so
  // the next row gets 5.
  EXPECT_EQ(rs->field("Id").Value().toLong(), 3);
  rs->field("Nazev").setValue(vb::Variant(QStringLiteral("RTG")));
  ASSERT_TRUE(win->Grid()->UpdateRow());
  ASSERT_TRUE(win->Grid()->AddRow());
  EXPECT_EQ(rs->field("Id").Value().toLong(), 5);
}

// As the user adds a section: the new row shows its number at once, and the name typed
// straight away lands in the name cell.
TEST_F(SectionsEditor, ANewRowShowsItsSectionAndTakesTheTypedName) {
  QApplication::setActiveWindow(win.get());
  tamb::FlgEdit* grid = win->Grid();
  grid->flg()->setFocus();
  ASSERT_TRUE(grid->AddRow());
  // The id shows as soon as the row is added, before anything is typed.
  EXPECT_EQ(grid->TextMatrix(grid->Row(), vb::Variant(QStringLiteral("Id"))), "3");
  typeCell(grid, QStringLiteral("Rentgen"));
  key(grid->ftb()->txtInput(), Qt::Key_Return);
  EXPECT_EQ(grid->TextMatrix(grid->Row(), vb::Variant(QStringLiteral("Nazev"))), "Rentgen");
  win->cmdOk_Click();
  EXPECT_EQ(q("SELECT Id, Nazev FROM S_Sekce ORDER BY Id"),
            (QStringList{"1|Chirurgie", "2|Interna", "3|Rentgen", "4|Sterilizace"}));
}

TEST_F(SectionsEditor, ASectionInUseIsNotDeleted) {
  ui::MsgBoxScript boxes{ui::vbOK};
  // Section 1 holds device 10, so its deletion is refused with a message and the tone; section 4
  // holds none and may go.
  go(*rs, "Id", vb::Variant(int32_t(1)));
  bool ok = true;
  int typ = tamb::usDelete;
  win->flg_ForceUpdate(&ok, &typ);
  EXPECT_FALSE(ok);
  EXPECT_EQ(boxes.last().prompt, "V sekci 1 - Chirurgie je evidováno jedno nebo víc zařízení. Sekci nelze zrušit.");
  EXPECT_EQ(sounds.events().last(), SoundRecorder::toneEvent(400, 150));
  go(*rs, "Id", vb::Variant(int32_t(4)));
  ok = true;
  win->flg_ForceUpdate(&ok, &typ);
  EXPECT_TRUE(ok);
}

TEST_F(SectionsEditor, SavingDropsTheCurrentVanishedSectionAndItsRights) {
  // Section 4 is made the current one before it is deleted.
  nSekce = 4;
  go(*rs, "Id", vb::Variant(int32_t(4)));
  rs->Delete();
  go(*rs, "Id", vb::Variant(int32_t(2)));
  // The name with an apostrophe must survive the save as typed.
  rs->field("Nazev").setValue(vb::Variant(QStringLiteral("Interna d'Or")));
  rs->Update();
  win->Grid()->setSaved(false);
  win->cmdOk_Click();
  EXPECT_EQ(q("SELECT Id, Nazev FROM S_Sekce ORDER BY Id"), (QStringList{"1|Chirurgie", "2|Interna d'Or"}));
  EXPECT_TRUE(rightsOf("eva").isEmpty());
  // With the current section gone, the switch falls back to 0 (all records). The list is rerun,
  // and the rights object no longer knows section 4 but keeps section 2.
  EXPECT_EQ(nSekce, 0);  // the list shows all records
  EXPECT_TRUE(log.contains("list.Run"));
  EXPECT_EQ(oPristupy->SekceItem(4), nullptr);
  EXPECT_NE(oPristupy->SekceItem(2), nullptr);
  EXPECT_FALSE(win->isVisible());
}

TEST_F(SectionsEditor, AFailedSaveRollsBackAndStaysOpen) {
  // Only the insert of id 2 fails, so the save breaks partway through writing the sections.
  sql("CREATE TRIGGER failing BEFORE INSERT ON S_Sekce WHEN NEW.Id = 2 BEGIN SELECT RAISE(ABORT,'porucha'); END");
  go(*rs, "Id", vb::Variant(int32_t(4)));
  rs->Delete();
  win->Grid()->setSaved(false);
  ui::MsgBoxScript boxes{ui::vbOK};
  win->cmdOk_Click();
  EXPECT_TRUE(boxes.last().prompt.startsWith("Při ukládání změn došlo k chybě."));
  // The rollback brings back section 4 and eva's right on it. The window stays open with its
  // changes unsaved.
  EXPECT_EQ(q("SELECT Id FROM S_Sekce ORDER BY Id"), (QStringList{"1", "2", "4"}));
  EXPECT_EQ(rightsOf("eva"), QStringList{"Sekce4|0"});
  EXPECT_TRUE(win->isVisible());
  EXPECT_FALSE(win->Grid()->Saved());

  // Storno asks because of those unsaved changes; Cancel keeps the window open.
  ui::MsgBoxScript cancel{ui::vbCancel};
  win->cmdStorno_Click();
  EXPECT_EQ(cancel.last().prompt, "Opravdu ukončit bez uložení provedených změn ?");
  EXPECT_TRUE(win->isVisible());
}

TEST_F(SectionsEditor, ADeviceArrivingMeanwhileKeepsItsSection) {
  go(*rs, "Id", vb::Variant(int32_t(4)));
  rs->Delete();
  win->Grid()->setSaved(false);
  // The device arrives after the deletion in the grid but before Ok. The save checks again,
  // refuses, and keeps section 4.
  sql("INSERT INTO Zarizeni(Id,Sekce) VALUES (11,4)");  // another workstation
  ui::MsgBoxScript boxes{ui::vbOK};
  win->cmdOk_Click();
  EXPECT_EQ(boxes.last().prompt, "V sekci 4 - Sterilizace je evidováno jedno nebo víc zařízení. Sekci nelze zrušit.");
  EXPECT_EQ(q("SELECT Id FROM S_Sekce ORDER BY Id"), (QStringList{"1", "2", "4"}));
  EXPECT_TRUE(win->isVisible());
}

TEST_F(SectionsEditor, OkWithoutChangesTouchesNothing) {
  // Any delete would fail and show an error box, so no box means the unchanged Ok wrote nothing.
  sql("CREATE TRIGGER failing BEFORE DELETE ON S_Sekce BEGIN SELECT RAISE(ABORT,'nic'); END");
  ui::MsgBoxScript none;
  win->cmdOk_Click();
  EXPECT_TRUE(none.boxes().isEmpty());
  EXPECT_FALSE(win->isVisible());
}

// ---- two administrators ---------------------------------------------------------------------

TEST_F(AdminSession, ASecondAdministratorIsKeptOutOfBothEditors) {
  // eva is an administrator and claims her session on a second connection, like another
  // workstation.
  sql("INSERT INTO Pristupy VALUES ('Admin','eva',1)");
  auto other = db::DbConnection::open(m_path);
  ASSERT_EQ(izorv::shell::ClaimSession(*other, "eva").result, izorv::shell::SessionClaim::Claimed);
  struct Case {
    const char* lock;
    std::function<bool()> run;
  } const cases[] = {{"Pristupy", [] { return Neighbours::users()->Run(); }},
                     {"DefSkupin", [] { return Neighbours::sectionDefinitions()->Run(); }}};
  for (const Case& c : cases) {
    // The other connection takes the editor's lock first. Run then refuses, and the message names
    // eva as the holder.
    ASSERT_TRUE(izorv::TryAcquireLock(*other, "eva", c.lock).granted());
    ui::MsgBoxScript boxes{ui::vbOK};
    EXPECT_FALSE(c.run()) << c.lock;
    EXPECT_EQ(boxes.last().prompt, "Funkce je uzamčena - je využívána uživatelem 'eva'");
  }
  // Once the other one has left, the main window's command opens the editor, and its lock
  // goes with it.
  izorv::ReleaseLock(*other, "eva", "DefSkupin");
  QStringList held;
  // The zero timer fires from the event loop that runs while the editor opened by the command is
  // open. It records the lock then held and closes the editor so the command returns.
  QTimer::singleShot(0, [&] {
    held = q("SELECT Funkce, Uzivatel FROM S_Lock WHERE Funkce = 'DefSkupin'");
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "frmDefSkupin" && top->isVisible()) top->close();
  });
  ui::MsgBoxScript boxes;
  w->SetItemEnabled("mnuDefSkupin", true);
  ASSERT_TRUE(w->MenuItem("mnuDefSkupin")->isEnabled());
  w->MenuItem("mnuDefSkupin")->trigger();
  // While the editor was open, the lock was held under the logged-in user; once it closed, the
  // lock was gone.
  EXPECT_EQ(held, QStringList{"DefSkupin|" + login});
  EXPECT_TRUE(q("SELECT * FROM S_Lock WHERE Funkce = 'DefSkupin'").isEmpty());
}

TEST_F(AdminSession, AnyoneButAnAdministratorIsRefused) {
  sql("INSERT INTO Pristupy VALUES ('Admin','eva',1)");  // an administrator exists
  // eva_ne is not a user and holds no admin right, while an administrator does exist.
  oPristupy->setLogin("eva_ne");
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(Neighbours::users()->Run());
  EXPECT_TRUE(boxes.boxes().isEmpty());  // refused without a word
  EXPECT_FALSE(Neighbours::sectionDefinitions()->Run());
  EXPECT_EQ(boxes.last().prompt, "K funkci nemáte přiděleno přístupové právo.");
  // Neither refusal leaves a lock behind.
  EXPECT_TRUE(q("SELECT * FROM S_Lock").isEmpty());
}

// ---- a second account ------------------------------------------------------------------------

TEST_F(AdminSession, ASecondAccountRegisteredHereLogsInElsewhereAndSeesOnlyItsSections) {
  // The users' list: a new row, its login typed with a blank and a full stop.
  frmPristupy rights;
  rights.Activate();
  // The hook stands in for the users' window: it adds a row and types a login with a blank and a
  // full stop into column 1. Return moves on to the name, and the hook then saves and closes.
  frmPristupy::setUsersWindow([&](QWidget*) {
    frmUzivatele users;
    users.show();
    users.Activate();
    tamb::FlgEdit* grid = users.Grid();
    QApplication::setActiveWindow(&users);
    grid->flg()->setFocus();
    ASSERT_TRUE(grid->AddRow());
    grid->MoveRowCol(grid->Row(), 1);
    typeCell(grid, QStringLiteral("jana.nova k"));
    key(grid->ftb()->txtInput(), Qt::Key_Return);  // on to the name
    typeCell(grid, QStringLiteral("Jana Nová"));
    key(grid->ftb()->txtInput(), Qt::Key_Return);
    ASSERT_TRUE(grid->UpdateRow());
    users.cmdOk_Click();
  });
  rights.cmdUzivatele_Click();
  // Cleared at once, so the lambda capturing locals does not outlive them.
  frmPristupy::setUsersWindow(nullptr);
  ASSERT_EQ(q("SELECT Uzivatel, Jmeno FROM Uzivatele WHERE Uzivatel LIKE 'jana%'"),
            QStringList{"jana_nova_k|Jana Nová"});

  // Her rights: section 2 only.
  rights.UserBox()->setValue("jana_nova_k");
  ASSERT_EQ(rights.ShownUser(), "jana_nova_k");
  rights.show();
  QApplication::setActiveWindow(&rights);
  tamb::FlgEdit* grid = rights.Grid();
  grid->flg()->setFocus();
  // Closing sections 1 and 3 leaves only section 2 open. Each row is found by its key, and column
  // 3 takes the typed level.
  for (const char* right : {"Sekce1", "Sekce3"}) {
    int row = 1;
    while (row <= grid->Rows() && grid->TextMatrix(row, vb::Variant(QStringLiteral("Klic"))) != right) ++row;
    grid->MoveRowCol(row, 3);
    typeCell(grid, QStringLiteral("Zakázáno"));
    key(grid->ftb()->txtInput(), Qt::Key_Return);
    EXPECT_EQ(grid->TextMatrix(row, vb::Variant(QStringLiteral("Pristup"))), "Zakázáno") << right;
  }
  rights.cmdZapis_Click();
  ASSERT_EQ(rightsOf("jana_nova_k"), (QStringList{"Sekce1|0", "Sekce3|0"}));

  // Another workstation: her login claims its session and finds her sections.
  int result[2];
  // The child process writes three characters and the parent reads them. Each end is closed on the
  // side that does not use it.
  ASSERT_EQ(::pipe(result), 0);
  testenv::ForkedChild child([&] {
    ::close(result[0]);
    // '?' marks a step the child did not reach. The other letters are: 'C' when the session is
    // claimed without making her administrator, the chosen section as a digit, and 'D' when some
    // section is denied.
    char answer[3] = {'?', '?', '?'};
    try {
      auto c = db::DbConnection::open(m_path);
      const auto claim = izorv::shell::ClaimSession(*c, "jana_nova_k");
      answer[0] = claim.result == izorv::shell::SessionClaim::Claimed && !claim.madeAdministrator ? 'C' : 'x';
      // With the open sections 2 only, the choice gives 2, so '0' + 2 is the character '2'.
      answer[1] = char('0' + izorv::shell::ChooseSection(*c, "jana_nova_k", 0));
      answer[2] = izorv::shell::AnySectionDenied(*c, "jana_nova_k") ? 'D' : 'o';
    } catch (...) {
      // The child process reports only its answer: what it could not reach stays unanswered and
      // the parent's expectation names it.
    }
    [[maybe_unused]] ssize_t n = ::write(result[1], answer, 3);
    return 0;
  });
  ::close(result[1]);
  char answer[3] = {};
  // Waits for the child's answer before reading it; all three bytes are expected.
  ASSERT_TRUE(testenv::readable(result[0]));
  EXPECT_EQ(::read(result[0], answer, 3), 3);
  ::close(result[0]);
  int status = 0;
  EXPECT_TRUE(child.ended(status));
  EXPECT_EQ(QString::fromLatin1(answer, 3), "C2D");  // logged in, section 2, the others closed to her
  // The child's claim left her session row in the shared file.
  EXPECT_EQ(q("SELECT Uzivatel FROM S_Prihlaseni WHERE Uzivatel = 'jana_nova_k'"), QStringList{"jana_nova_k"});
}

}  // namespace
