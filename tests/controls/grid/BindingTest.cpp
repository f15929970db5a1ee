// Property defaults, binding a recordset, loading rows, bookmarks and cell access.

#include "tests/controls/grid/GridFixture.h"

#include "platform/vbrt/Runtime.h"

namespace gridtest {
namespace {

TEST(GridDefaults, ReadDefaultsOfAStoredControl) {
  FlgEdit g;
  EXPECT_TRUE(g.EnableBatchSave());
  EXPECT_TRUE(g.SortOnHeadClick());
  EXPECT_EQ(g.BorderWidth(), 80);
  EXPECT_EQ(g.DefaultDsn().isEmpty(), true);  // no gateway connection: the stored (empty) name
  EXPECT_EQ(g.Caption(), QStringLiteral(" Edit"));
  EXPECT_EQ(g.BorderStyle_(), EditBorderSingle);
  EXPECT_EQ(g.BorderEffect(), flgERaised);
  EXPECT_EQ(g.Appearance(), 1);
  EXPECT_TRUE(g.TrimCols());
  EXPECT_TRUE(g.EnableAdd() && g.EnableDel() && g.EnableEdit() && g.EnableModify());
  EXPECT_TRUE(g.AutoColumnWidth());
  EXPECT_FALSE(g.RowMode() || g.WarnDel() || g.AutoWidth() || g.AutoInvisible());
  EXPECT_EQ(g.CurSkipMode(), smNextWCol);
  EXPECT_TRUE(g.Saved());
  EXPECT_EQ(g.InputType_(), itNothing);
  EXPECT_EQ(g.RdOnlyCellBack(), 0xE1E1E1u);
  for (const char* name : {"flg", "ftb", "cmdAdd", "cmdDel", "cmdEdit", "cmdX", "lbl"})
    EXPECT_NE(g.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  EXPECT_EQ(g.Rows(), 0);
  EXPECT_EQ(testenv::errorNumberOf([&] { g.CursorScrPos(); }), 10000);
}

// The window's property store: keys read whatever their case, a control placed anew and a
// stored one differ as listed, and writing leaves out exactly the values equal to a write
// default, so that reading the written keys gives the same control again.
TEST(GridDefaults, PropertyStore) {
  FlgEdit placed;
  placed.InitProperties();
  EXPECT_FALSE(placed.EnableBatchSave());
  EXPECT_FALSE(placed.SortOnHeadClick());
  EXPECT_EQ(placed.BorderWidth(), 50);
  EXPECT_EQ(placed.DefaultDsn(), QStringLiteral("VoktSQL"));
  EXPECT_EQ(placed.Caption(), QStringLiteral("Edit"));
  EXPECT_EQ(placed.BorderStyle_(), EditBorderNone);
  EXPECT_EQ(placed.BorderEffect(), flgESunken);
  EXPECT_EQ(placed.TitleBack(), 0x80000002u);
  const QVariantMap written = placed.WriteProperties();
  // Left out: the keys whose write default the new control has.
  for (const char* key : {"EnableButtons", "EditId", "TrimCols", "Transparent", "AutoInvisible", "TitleBar",
                          "EnableDel", "EnableAdd", "EnableModify", "EnableEdit"})
    EXPECT_FALSE(written.contains(QLatin1String(key))) << key;
  EXPECT_EQ(written.value(QStringLiteral("EnableBatchSave")).toInt(), 0);
  EXPECT_EQ(written.value(QStringLiteral("Caption")).toString(), QStringLiteral("Edit"));
  EXPECT_EQ(written.value(QStringLiteral("SortOnHeadClick")).toInt(), 0);  // no write default: always stored
  EXPECT_EQ(written.size(), 35 - 10);

  FlgEdit stored;
  QVariantMap lower;
  for (auto it = written.constBegin(); it != written.constEnd(); ++it) lower.insert(it.key().toLower(), it.value());
  lower.insert(QStringLiteral("editid"), QStringLiteral("flgPlan"));
  lower.remove(QStringLiteral("maxrows"));
  lower.insert(QStringLiteral("MAXROWS"), 5);
  lower.insert(QStringLiteral("rowmode"), -1);
  stored.ReadProperties(lower);
  EXPECT_EQ(stored.EditId(), QStringLiteral("flgPlan"));
  EXPECT_EQ(stored.MaxRows(), 5);
  EXPECT_TRUE(stored.RowMode());
  EXPECT_FALSE(stored.EnableBatchSave());
  EXPECT_EQ(stored.BorderWidth(), 50);
  EXPECT_EQ(stored.BorderEffect(), flgESunken);
  EXPECT_EQ(stored.Caption(), QStringLiteral("Edit"));
  EXPECT_EQ(stored.Font(), placed.Font());
  EXPECT_EQ(stored.RowStatus(), usNone);

  // A stored control without keys gets the read defaults.
  FlgEdit empty;
  empty.InitProperties();
  empty.ReadProperties({});
  EXPECT_TRUE(empty.EnableBatchSave());
  EXPECT_TRUE(empty.SortOnHeadClick());
  EXPECT_EQ(empty.BorderWidth(), 80);
  EXPECT_EQ(empty.Caption(), QStringLiteral(" Edit"));
  EXPECT_EQ(empty.BorderStyle_(), EditBorderSingle);
  EXPECT_EQ(empty.BorderEffect(), flgERaised);
  EXPECT_TRUE(empty.DefaultDsn().isEmpty());
}

TEST(GridDefaults, RowModeAndEnableModify) {
  FlgEdit g;
  g.setEnableModify(false);
  EXPECT_TRUE(g.EnableModify());  // only row mode may switch it off
  g.setRowMode(true);
  g.setEnableModify(false);
  EXPECT_FALSE(g.EnableModify());
  g.setRowMode(false);
  EXPECT_TRUE(g.EnableModify());
}

// A name the gateway holds resolves to that connection, any other to the main one; the first
// resolution stays, whatever name is set later.
TEST_F(GridTest, DefaultDsnResolvesToItsConnectionOrTheMainOneOnce) {
  const QString second = m_dir.filePath(QStringLiteral("druhy.mdb"));
  ASSERT_TRUE(QFile::copy(m_path, second));
  const QString secondDsn = db::DbGateway::Connections().Add(second)->Dsn();
  ASSERT_NE(secondDsn, conn->Dsn());

  grid->setDefaultDsn(QStringLiteral("VoktSQL"));
  EXPECT_EQ(grid->DefaultDsn(), conn->Dsn());
  grid->setDefaultDsn(secondDsn);
  EXPECT_EQ(grid->DefaultDsn(), conn->Dsn());

  FlgEdit other;
  other.setDefaultDsn(secondDsn);
  EXPECT_EQ(other.DefaultDsn(), secondDsn);
  other.setDefaultDsn(QStringLiteral("DulmData"));
  EXPECT_EQ(other.DefaultDsn(), secondDsn);
}

TEST_F(GridTest, AllFieldsInFieldOrderUntilTheHostAddsAColumn) {
  bind();
  ASSERT_EQ(grid->Cols(), 6);
  EXPECT_EQ(cell(0, 1), QStringLiteral("Kod"));
  EXPECT_EQ(cell(0, 6), QStringLiteral("Pocet"));
  EXPECT_EQ(grid->Rows(), 4);
  EXPECT_EQ(grid->InputType_(), itResultset);
  grid->AddColumn(QStringLiteral("Nazev"));
  EXPECT_EQ(grid->Cols(), 1);
  grid->Refresh();
  EXPECT_EQ(cell(2, 1), QStringLiteral("Ampérmetr"));
}

TEST_F(GridTest, CellsAreReadFromTheRecordsetNotCopied) {
  bind({"Kod", "Nazev", "Cena", "Datum", "Aktivni", "Pocet"});
  EXPECT_EQ(cell(1, 1), QStringLiteral("A1"));
  EXPECT_EQ(cell(1, 3), QStringLiteral("120,50"));  // a currency field without a format: "#####0.00"
  EXPECT_EQ(cell(1, 4), QStringLiteral("15.03.2024"));
  EXPECT_EQ(cell(1, 5), QStringLiteral("Ano"));
  EXPECT_EQ(cell(2, 5), QStringLiteral("Ne"));
  EXPECT_EQ(cell(4, 3), QString());  // Null
  EXPECT_EQ(cell(2, 4), QString());
  // A change of the record shows at once: the grid reads the row, it keeps no copy.
  rs->setBookmark(grid->RowToBookMark(3));
  rs->field(QStringLiteral("Nazev")).setValue(QStringLiteral("Lednice"));
  rs->Update();
  EXPECT_EQ(cell(3, 2), QStringLiteral("Lednice"));
}

TEST_F(GridTest, BindingRefusalsAndRebinding) {
  // A closed recordset unbinds: no columns, nothing to show.
  auto closed = conn->PrepareRecordset(QStringLiteral("SELECT * FROM T_Pol"), db::CursorType::Static,
                                       db::LockType::BatchOptimistic, db::CursorLocation::Client);
  grid->setRecordset(closed);
  EXPECT_EQ(grid->InputType_(), itNothing);
  EXPECT_EQ(grid->Cols(), 0);
  // Columns that no longer fit a new recordset: the first that fails and those after it go.
  bind({"Kod", "Nazev", "Cena", "Datum", "Pocet"});
  auto other = conn->OpenRecordset(QStringLiteral("SELECT Kod, Nazev, Pocet FROM T_Pol"), db::CursorType::Static,
                                   db::LockType::BatchOptimistic, db::CursorLocation::Client);
  grid->setRecordset(other);
  EXPECT_EQ(grid->Cols(), 2);
  grid->Refresh();
  EXPECT_EQ(grid->Cols(), 3);  // all fields of the new recordset
}

TEST_F(GridTest, SetFlgColumnsErrors) {
  EXPECT_EQ(testenv::errorNumberOf([&] { grid->SetFlgColumns(QStringLiteral("Kod")); }), 10003);
  bind();
  grid->SetFlgColumns(QStringLiteral("Kod, ,Nazev"));
  EXPECT_EQ(grid->Cols(), 1);
  try {
    grid->SetFlgColumns(QStringLiteral("Kod,Nic"));
    FAIL();
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.number(), kGridFieldMissing);
    EXPECT_EQ(e.description(), QStringLiteral("V datech nebylo nenalezeno pole Nic"));
  }
  EXPECT_EQ(grid->Cols(), 1);
}

TEST_F(GridTest, RefreshKeepsPositionAndRaisesLeaveEnterRowChange) {
  bind({"Kod", "Nazev"});
  grid->MoveRowCol(3, 2);
  events.clear();
  grid->Refresh();
  EXPECT_EQ(events, (QStringList{"LeaveCell", "EnterCell", "RowChange"}));
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(currentKod(), QStringLiteral("C3"));
  events.clear();
  grid->Requery();
  EXPECT_TRUE(events.isEmpty());
  EXPECT_EQ(currentKod(), QStringLiteral("C3"));
}

TEST_F(GridTest, RowAssociateLeavesRecordsOut) {
  int n = 0;
  QObject::connect(grid, &FlgEdit::RowAssociate, [&](bool* enable) { *enable = (n++ % 2) == 0; });
  bind({"Kod"});
  EXPECT_EQ(grid->Rows(), 2);
  EXPECT_EQ(cell(2, 1), QStringLiteral("C3"));
}

// The first 80 rows are shown while the rest loads (the window repaints once meanwhile); a
// grid not on the screen has nothing to show and runs no events in the middle of its loading.
TEST_F(GridTest, TheFirstScreenfulIsShownWhileLoadingOnlyWhenTheGridIsOnTheScreen) {
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(
        exec(QStringLiteral("INSERT INTO T_Pol(Kod, Nazev) VALUES ('X%1', 'Řádek')").arg(i, 3, 10, QLatin1Char('0'))),
        SQLITE_OK);
  for (const bool onScreen : {false, true}) {
    SCOPED_TRACE(onScreen ? "shown" : "hidden");
    if (onScreen) show();
    bool ran = false;
    QMetaObject::invokeMethod(
        window.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
    if (onScreen)
      grid->Refresh();
    else
      bind({QStringLiteral("Kod"), QStringLiteral("Nazev")});
    EXPECT_EQ(grid->Rows(), 104);
    EXPECT_EQ(ran, onScreen);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    EXPECT_TRUE(ran);
  }
}

TEST_F(GridTest, ComputedColumnsLoadWithoutARepaintPerRowAndStayWithTheirRows) {
  // Two computed columns from the record the host stands on, as the device list's alarm.
  QObject::connect(grid, &FlgEdit::ReadVirtualData, [this](vb::Variant* v, FlgEColumn* c, int) {
    const vb::Variant n = rs->field(QStringLiteral("Pocet")).Value();
    if (c->Name() == QLatin1String("Stav"))
      *v = n.isNull() ? vb::Variant::Null()
                      : vb::Variant(n.toDouble() > 4 ? QStringLiteral("mnoho") : QStringLiteral("málo"));
    else
      *v = vb::Variant(QStringLiteral("#") + rs->field(QStringLiteral("Kod")).Value().toString());
  });
  for (int i = 1; i <= 16; ++i)  // more rows than repaints of a load
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO T_Pol (Kod) VALUES ('Z%1')").arg(i, 2, 10, QLatin1Char('0'))),
              SQLITE_OK);
  rs = conn->OpenRecordset(QStringLiteral("SELECT * FROM T_Pol ORDER BY Kod"), db::CursorType::Static,
                           db::LockType::BatchOptimistic, db::CursorLocation::Client);
  grid->setRecordset(rs);
  grid->AddColumn(QStringLiteral("Kod"));
  grid->AddVirtualColumn(QStringLiteral("Stav"), dtAlfanum, 6, cmReadOnly);
  grid->AddVirtualColumn(QStringLiteral("Znak"), dtAlfanum, 4, cmReadOnly);
  int changes = 0;
  QObject::connect(grid->flg()->flexModel(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
  grid->Refresh();
  EXPECT_LT(changes, 10);  // not one per row
  auto shown = [this] {
    QStringList out;
    for (int r = 1; r <= grid->Rows(); ++r)
      if (!cell(r, 1).startsWith(QLatin1Char('Z')))
        out << cell(r, 1) + QLatin1Char('|') + cell(r, 2) + QLatin1Char('|') + cell(r, 3) + QLatin1Char('|') +
                   grid->flg()->model()->index(r - 1, 2).data().toString();
    return out;
  };
  EXPECT_EQ(shown(), (QStringList{"A1|málo|#A1|málo", "B2|málo|#B2|málo", "C3|mnoho|#C3|mnoho", "D4|mnoho|#D4|mnoho"}));
  grid->Sort(QStringLiteral("Kod"), true);
  EXPECT_EQ(shown(), (QStringList{"D4|mnoho|#D4|mnoho", "C3|mnoho|#C3|mnoho", "B2|málo|#B2|málo", "A1|málo|#A1|málo"}));
  grid->MoveRowCol(grid->Rows() - 2, 1);
  ASSERT_EQ(cell(grid->Row(), 1), QStringLiteral("C3"));
  ASSERT_TRUE(grid->DeleteRow());
  EXPECT_EQ(shown(), (QStringList{"D4|mnoho|#D4|mnoho", "B2|málo|#B2|málo", "A1|málo|#A1|málo"}));
  // A text written from code is kept until the next load computes the column again.
  QObject::connect(grid, &FlgEdit::RowAdd, [this] { rs->field(QStringLiteral("Kod")).setValue(QStringLiteral("E5")); });
  ASSERT_TRUE(grid->AddRow());
  grid->flg()->setTextMatrix(1, 2, QStringLiteral("ručně"));
  grid->flg()->setTextMatrix(1, 3, QStringLiteral("#ručně"));
  EXPECT_EQ(cell(1, 2), QStringLiteral("ručně"));
  EXPECT_EQ(cell(1, 3), QStringLiteral("#ručně"));
  grid->Refresh();
  EXPECT_EQ(shown(), (QStringList{"A1|málo|#A1|málo", "B2|málo|#B2|málo", "D4|mnoho|#D4|mnoho", "E5|málo|#E5|málo"}));
}

// A load fits each trimmed column to its longest shown text, counted as the cell shows it:
// spaces at the ends left out, a character outside the basic plane two places, bytes that
// are no proper text as the decoded text reads.
TEST_F(GridTest, FittedWidthsAreTheLongestShownTexts) {
  for (const char* row :
       {"('E5', '  Příliš žluťoučký kůň  ', 1, NULL, 0, 1)", "('F6', X'C3A9C3A9', 2, NULL, 0, 2)",
        "('G7', X'FF41', 3, NULL, 0, 3)", "('H8', NULL, 4, NULL, 0, 4)",
        "('I9', '\xF0\x9F\x98\x80\xF0\x9F\x98\x80 \xF0\x9F\x98\x80 ž\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
        "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80', 5, NULL, 0, 5)"})
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO T_Pol VALUES ") + QString::fromUtf8(row)), SQLITE_OK);
  QObject::connect(grid, &FlgEdit::ReadVirtualData, [this](vb::Variant* v, FlgEColumn*, int) {
    *v = vb::Variant(rs->field(QStringLiteral("Kod")).Value().toString() == QLatin1String("C3")
                         ? QString::fromUtf8(" \xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80 ")
                         : QStringLiteral("ok"));
  });
  rs = conn->OpenRecordset(QStringLiteral("SELECT * FROM T_Pol ORDER BY Kod"), db::CursorType::Static,
                           db::LockType::BatchOptimistic, db::CursorLocation::Client);
  grid->setRecordset(rs);
  grid->AddColumn(QStringLiteral("Kod"));
  grid->AddColumn(QStringLiteral("Nazev"));
  grid->AddVirtualColumn(QStringLiteral("Znak"), dtAlfanum, 10, cmReadOnly);
  grid->Refresh();
  EXPECT_EQ(cell(7, 2), QString::fromUtf8("\xEF\xBF\xBD") + QLatin1Char('A'));
  EXPECT_EQ(cell(6, 2), QString::fromUtf8("éé"));
  const int expected[] = {2, 23, 6};
  for (int c = 1; c <= 3; ++c) {
    int longest = 0;
    for (int r = 1; r <= grid->Rows(); ++r) longest = std::max<int>(longest, vb::Trim(cell(r, c)).size());
    EXPECT_EQ(grid->FlgColumns()[c - 1]->Width(), longest) << c;
    EXPECT_EQ(longest, expected[c - 1]) << c;
  }
}

// The texts of computed columns are held beside the rows, each distinct text once: a text
// written there (an empty one too) reads back until it is cleared, and it follows its cell
// when the kept columns change, rows are reordered, removed and appended.
TEST(GridKeptTexts, WrittenTextsFollowTheirCells) {
  FlexGrid g;
  g.setCols(4);
  g.setRows(5);
  g.setTextSource([](int r, int c) { return QStringLiteral("z%1%2").arg(r).arg(c); });
  g.setKeptTextColumns({2, 3});
  for (int r = 1; r <= 4; ++r) g.setTextMatrix(r, 2, r % 2 ? QStringLiteral("lichý") : QStringLiteral("sudý"));
  g.setTextMatrix(2, 3, QString());  // written empty: no longer the record's text
  g.setTextMatrix(4, 1, QStringLiteral("vlastní"));
  auto rows = [&g] {
    QStringList out;
    for (int r = 1; r < g.rows(); ++r)
      out << g.textMatrix(r, 1) + QLatin1Char('|') + g.textMatrix(r, 2) + QLatin1Char('|') + g.textMatrix(r, 3);
    return out;
  };
  const QStringList written{"z11|lichý|z13", "z21|sudý|", "z31|lichý|z33", "vlastní|sudý|z43"};
  EXPECT_EQ(rows(), written);
  g.setKeptTextColumns({1, 3});  // column 2 back to the cell store, column 1 kept
  EXPECT_EQ(rows(), written);
  g.setKeptTextColumns({2});
  EXPECT_EQ(rows(), written);
  g.reorderRows({3, 1, 2, 0});
  EXPECT_EQ(rows(), (QStringList{"vlastní|sudý|z13", "z21|sudý|", "z31|lichý|z33", "z41|lichý|z43"}));
  g.removeItem(2);
  g.clearCellText(1, 2);
  g.appendQuiet(9);
  g.setTextMatrix(4, 2, QStringLiteral("nový"));
  EXPECT_EQ(rows(), (QStringList{"vlastní|z12|z13", "z21|lichý|z23", "z31|lichý|z33", "z41|nový|z43"}));
  g.setRows(1);
  g.setRows(3);
  EXPECT_EQ(rows(), (QStringList{"z11|z12|z13", "z21|z22|z23"}));
}

TEST_F(GridTest, BookmarksAndRows) {
  bind({"Kod"});
  const double b = grid->RowToBookMark(2);
  EXPECT_EQ(grid->BookmarkToRow(b), 2);
  struct Case {
    std::function<void()> call;
    QString source, text;
  } cases[] = {
      {[&] { grid->RowToBookMark(0); }, "FlgEdit.RowToBookmark", "Řádek '0' není datový řádek"},
      {[&] { grid->BookmarkToRow(999.0); }, "FlgEdit.BookmarkToRow", "Bookmark nebyl nalezen"},
      {[&] { grid->ValueMatrix(-1, 0); }, "FlgEdit.ValueMatrix", "Řádek -1 není datový řádek"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.text.toStdString();
    } catch (const vb::RuntimeError& e) {
      EXPECT_EQ(e.number(), 10000);
      EXPECT_EQ(e.source(), c.source);
      EXPECT_EQ(e.description(), c.text);
    }
  }
  EXPECT_EQ(grid->TextMatrix(0, 0), QStringLiteral("Kod"));
}

TEST_F(GridTest, ValueMatrixTypeChecks) {
  bind({"Kod", "Nazev", "Cena"});
  try {
    grid->setValueMatrix(1, QStringLiteral("Nazev"), vb::Variant(5.0));
    FAIL();
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.description(), QStringLiteral("Přiřazená hodnota musí být typu Dtyp=65"));
  }
  EXPECT_TRUE(grid->IsReady());  // an error does not leave the grid deaf
  grid->setValueMatrix(2, QStringLiteral("Nazev"), vb::Variant(QStringLiteral("Voltmetr")));
  EXPECT_EQ(cell(2, 2), QStringLiteral("Voltmetr"));
  EXPECT_EQ(grid->ValueMatrix(2, 1).toString(), QStringLiteral("Voltmetr"));
  EXPECT_TRUE(grid->IsReady());
}

}  // namespace
}  // namespace gridtest
