// Adding, saving and deleting rows: batch mode inside the host's transaction, conflicts
// with another workstation, duplicate keys and the deletion question.

#include "platform/db/DbConnection.h"
#include "platform/db/TransactionGuard.h"
#include "platform/sound/Sound.h"

#include <QLineEdit>
#include "tests/controls/grid/GridFixture.h"

namespace gridtest {
namespace {

// Fixture for row tests: a new row gets newKey in Kod when one is set, confirm() plays the host's
// confirm command, and elsewhere() changes the database through a second connection.
class RowsTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // With newKey empty, a new row keeps whatever Kod the grid gave it.
    QObject::connect(grid, &FlgEdit::RowAdd, [this] {
      if (!newKey.isEmpty()) rs->field(QStringLiteral("Kod")).setValue(newKey);
    });
    bind({"Kod", "Nazev", "Pocet"});
    // The duplicate-key message names the key column by this title, which is why it reads "Kód" in
    // the tests below.
    grid->FlgColumns()(QStringLiteral("Kod"))->setTitle(QStringLiteral("Kód"));
    show();
    // Clearing events here means each test's expected event list starts with its own steps, not
    // with those of binding and showing.
    events.clear();
  }
  // The host's confirm command: one transaction, all pending rows sent.
  bool confirm() {
    try {
      // commit() is reached only if UpdateBatch returns without throwing, and the grid is marked
      // saved only after the commit.
      db::TransactionGuard tx(grid->Recordset()->ActiveConnection());
      grid->Recordset()->UpdateBatch(db::adAffectAll);
      tx.commit();
      grid->setSaved(true);
      return true;
    } catch (const vb::RuntimeError& e) {
      // The error number is kept in lastError; callers learn of the failure from the false return.
      lastError = e.number();
      return false;
    }
  }
  // The other workstation.
  void elsewhere(const QString& sql) {
    // A connection of its own, so the row changes outside the grid's recordset, as another
    // workstation's change would.
    auto other = db::DbConnection::open(m_path, 2000);
    other->Execute(sql);
    other->Close();
  }

  QString newKey;
  long lastError = 0;
  SoundRecorder tones;
};

TEST_F(RowsTest, AddAndSaveInBatchModeWithinTheHostTransaction) {
  newKey = QStringLiteral("E5");
  ASSERT_TRUE(grid->AddRow());
  // AddRow leaves the old cell, enters the new row and raises RowAdd last, after the row change.
  EXPECT_EQ(events, (QStringList{"LeaveCell", "EditChange 2", "EnterCell", "RowChange", "RowAdd"}));
  EXPECT_EQ(grid->RowStatus(), usAdd);
  EXPECT_EQ(grid->Row(), 5);
  EXPECT_EQ(cell(5, 3), QStringLiteral("0"));  // a number column's default
  grid->MoveRowCol(5, 2);
  typeCell(QStringLiteral("Sonda"));
  events.clear();
  ASSERT_TRUE(grid->UpdateRow());
  EXPECT_EQ(events, (QStringList{"SaveCell", "EditChange 1", "Edited 1", "ForceUpdate 2", "Updated 1"}));
  EXPECT_EQ(grid->RowStatus(), usNone);
  // In batch mode UpdateRow only keeps the row pending; nothing reaches the table until confirm()
  // sends the batch.
  EXPECT_FALSE(grid->Saved());
  EXPECT_TRUE(rows("SELECT Kod FROM T_Pol WHERE Kod = 'E5'").isEmpty());  // nothing sent yet
  ASSERT_TRUE(confirm());
  EXPECT_TRUE(grid->Saved());
  EXPECT_EQ(rows("SELECT Kod, Nazev, Pocet FROM T_Pol WHERE Kod = 'E5'"), QStringList{"E5|Sonda|0"});
}

TEST_F(RowsTest, ARequiredCellStopsTheSave) {
  ui::MsgBoxScript boxes{ui::vbOK};
  grid->FlgColumns()(QStringLiteral("Pocet"))->setEmptyEnable(false);
  newKey = QStringLiteral("E6");
  ASSERT_TRUE(grid->AddRow());
  grid->MoveRowCol(5, 2);
  typeCell(QStringLiteral("Kabel"));
  key(grid->ftb()->txtInput(), Qt::Key_Return);
  EXPECT_FALSE(grid->UpdateRow());
  EXPECT_EQ(grid->Error(), 1);
  EXPECT_EQ(grid->Col(), 2);  // the cursor stands on the missing cell ("0" counts as empty)
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Položka  'Pocet' musí být vyplněna"));
  EXPECT_EQ(boxes.last().title, QStringLiteral("Edit"));
  ASSERT_FALSE(tones.events().isEmpty());
  EXPECT_EQ(tones.events().last(), SoundRecorder::toneEvent(400, 150));
}

TEST_F(RowsTest, AConflictInTheHostBatchKeepsBothSides) {
  grid->MoveRowCol(2, 2);
  typeCell(QStringLiteral("Můj"));
  ASSERT_TRUE(grid->UpdateRow());
  elsewhere(QStringLiteral("UPDATE T_Pol SET Nazev = 'Cizí' WHERE Kod = 'B2'"));
  // The batch fails because B2 changed in the table after the grid read it.
  EXPECT_FALSE(confirm());
  EXPECT_EQ(rows("SELECT Nazev FROM T_Pol WHERE Kod = 'B2'"), QStringList{"Cizí"});
  rs->setBookmark(grid->RowToBookMark(2));
  // After the failed batch the record is flagged with a concurrency violation, and both values
  // stay readable.
  EXPECT_TRUE(rs->Status() & db::adRecConcurrencyViolation);
  EXPECT_EQ(rs->field(QStringLiteral("Nazev")).Value().toString(), QStringLiteral("Můj"));  // still pending
  EXPECT_EQ(rs->field(QStringLiteral("Nazev")).UnderlyingValue().toString(), QStringLiteral("Cizí"));
  EXPECT_FALSE(grid->Saved());
}

TEST_F(RowsTest, WithoutBatchModeAConflictShowsTheStoredValues) {
  ui::MsgBoxScript boxes{ui::vbOK};
  grid->setEnableBatchSave(false);
  grid->MoveRowCol(3, 2);
  typeCell(QStringLiteral("Můj"));
  elsewhere(QStringLiteral("UPDATE T_Pol SET Nazev = 'Cizí' WHERE Kod = 'C3'"));
  EXPECT_FALSE(grid->UpdateRow());
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Záznam je zaktualizován jiným uživatelem !"));
  // Without batch mode the failed save loads the other workstation's value into the cell, while
  // the field still holds the typed value.
  EXPECT_EQ(cell(3, 2), QStringLiteral("Cizí"));
  EXPECT_EQ(rs->field(QStringLiteral("Nazev")).Value().toString(), QStringLiteral("Můj"));
  EXPECT_EQ(grid->Error(), 0);
  EXPECT_FALSE(grid->Saved());
}

TEST_F(RowsTest, ADuplicateKeyNamesTheKeyColumnsAfterTheRollback) {
  grid->setEnableBatchSave(false);
  int levelAtMessage = -1;
  ui::MsgBoxScript boxes{ui::vbOK};
  // Records the transaction level at the moment the box appears, so the test can check the
  // rollback came before the message.
  boxes.onBox = [&](const ui::MsgBoxRecord&) { levelAtMessage = conn->transactionLevel(); };
  newKey = QStringLiteral("A1");
  db::TransactionGuard tx(conn);
  ASSERT_TRUE(grid->AddRow());
  grid->MoveRowCol(5, 2);
  typeCell(QStringLiteral("Kopie"));
  EXPECT_FALSE(grid->UpdateRow());
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Tento zaznam již existuje !\r\nDuplicitní údaje v položce Kód."));
  EXPECT_EQ(levelAtMessage, 0);  // the host transaction was rolled back first
  EXPECT_FALSE(tx.active());
  EXPECT_EQ(grid->Error(), 1);
  // The guard is no longer active, so the host's own commit throws.
  EXPECT_THROW(tx.commit(), vb::RuntimeError);  // the host cannot commit what was rolled back
}

TEST_F(RowsTest, TheRollbackDoesNotDependOnTheFocus) {
  grid->setEnableBatchSave(false);
  auto* other = new QLineEdit(window.get());
  other->setObjectName(QStringLiteral("other"));
  other->show();
  other->setFocus();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // With the window hidden the grid cannot take the focus; the script is given no answers because
  // no box may appear.
  window->hide();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_FALSE(grid->hasFocusFlag());
  ui::MsgBoxScript boxes;  // no box may be shown: the grid cannot take the focus
  db::TransactionGuard tx(conn);
  newKey = QStringLiteral("A1");
  ASSERT_TRUE(grid->AddRow());
  EXPECT_FALSE(grid->UpdateRow());
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_FALSE(tx.active());
  EXPECT_EQ(grid->Error(), 1);
}

TEST_F(RowsTest, DeletionQuestionAndBatchDeletion) {
  grid->setWarnDel(true);
  grid->MoveRowCol(3, 1);
  {
    // Answering No keeps the row and leaves its status unchanged.
    ui::MsgBoxScript boxes{ui::vbNo};
    EXPECT_FALSE(grid->DeleteRow());
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Opravdu zrušit řádek ?"));
    EXPECT_EQ(grid->RowStatus(), usNone);
    EXPECT_EQ(grid->Rows(), 4);
  }
  events.clear();
  {
    ui::MsgBoxScript boxes{ui::vbYes};
    EXPECT_TRUE(grid->DeleteRow());
  }
  // The deletion raises ForceUpdate with status 3 before anything else, then moves the cursor off
  // the deleted row.
  EXPECT_EQ(events, (QStringList{"ForceUpdate 3", "LeaveCell", "EditChange 3", "Updated 3", "EnterCell", "RowChange"}));
  EXPECT_EQ(grid->Rows(), 3);
  EXPECT_EQ(grid->RowStatus(), usNone);
  EXPECT_FALSE(grid->Saved());
  // The cursor lands on a remaining row, and the recordset stands on the record that row shows.
  EXPECT_EQ(currentKod(), cell(grid->Row(), 1));
  // The deletion is only pending: the table still has all four records until confirm() sends the
  // batch.
  EXPECT_EQ(rows("SELECT count(*) FROM T_Pol"), QStringList{"4"});
  ASSERT_TRUE(confirm());
  EXPECT_EQ(rows("SELECT Kod FROM T_Pol ORDER BY Kod"), (QStringList{"A1", "B2", "D4"}));
}

TEST_F(RowsTest, AGivenUpDeletionKeepsTheRowAndItsStatus) {
  ui::MsgBoxScript boxes{ui::vbOK};
  grid->setEnableBatchSave(false);
  grid->MoveRowCol(2, 2);
  elsewhere(QStringLiteral("UPDATE T_Pol SET Pocet = 99 WHERE Kod = 'B2'"));
  EXPECT_FALSE(grid->DeleteRow());
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Záznam je zaktualizován jiným uživatelem !"));
  // A failed deletion must not leave the row marked as being deleted, or its next save would not
  // be an ordinary one.
  EXPECT_EQ(grid->RowStatus(), usNone);  // not left as "being deleted"
  EXPECT_EQ(grid->Rows(), 4);
  EXPECT_EQ(rows("SELECT count(*) FROM T_Pol WHERE Kod = 'B2'"), QStringList{"1"});
  // The next save of the row is an ordinary one.
  refuseSave = false;
  events.clear();
  typeCell(QStringLiteral("Nový"));
  EXPECT_TRUE(grid->UpdateRow());
  // ForceUpdate with status 1 shows the next save was handled as an ordinary update.
  EXPECT_TRUE(events.contains(QStringLiteral("ForceUpdate 1")));
}

TEST_F(RowsTest, AHostRefusalOfTheDeletion) {
  // The host refuses the deletion, so the row, its status and the saved flag all stay as they
  // were.
  refuseSave = true;
  grid->MoveRowCol(1, 1);
  EXPECT_FALSE(grid->DeleteRow());
  EXPECT_EQ(grid->RowStatus(), usNone);
  EXPECT_EQ(grid->Rows(), 4);
  EXPECT_TRUE(grid->Saved());
}

TEST_F(RowsTest, BatchSaveStopsOnTheRowOfTheFailingRecord) {
  ui::MsgBoxScript boxes{ui::vbOK};
  // After sorting, row numbers no longer follow the records' order, so BatchSave must find the
  // failing record's row by its record and not by position.
  grid->Sort(QStringLiteral("Nazev"), true);  // rows no longer in the records' order
  newKey = QStringLiteral("A1");              // a duplicate key: the send fails
  ASSERT_TRUE(grid->AddRow());
  ASSERT_TRUE(grid->UpdateRow());
  grid->MoveRowCol(1, 1);
  // The new A1 row duplicates an existing key. The cursor moves from row 1 to row 5, where that
  // row stands, and the grid stays ready.
  EXPECT_FALSE(grid->BatchSave());
  EXPECT_EQ(cell(grid->Row(), 1), QStringLiteral("A1"));
  EXPECT_EQ(grid->Row(), 5);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Tento zaznam již existuje !\r\nDuplicitní údaje v položce Kód."));
  EXPECT_FALSE(grid->Saved());
  EXPECT_TRUE(grid->IsReady());
}

}  // namespace
}  // namespace gridtest
