// The new order: the add-to-order command, the checks of the save in their order, the rows
// written, the numbering and the all-or-nothing save.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QThread>

#include "app/devices/list/DeviceRegister.h"
#include "app/devices/list/frmPrehled.h"
#include "app/orders/OrderSave.h"
#include "controls/grid/FlexGrid.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Twips.h"
#include "tests/app/orders/OrdersFixture.h"

namespace ordertest {
namespace {

// With no order open, the add command does nothing. "mnuNovaObj" opens an order dated 01.02.2026.
// Added rows copy each device's next service type, manufacturer, type and inventory number. Adding
// a device that is already in the order asks first, with No preselected. Nothing reaches the
// tables before a save.
TEST_F(OrdersTest, AddToOrderCopiesTheDeviceAndAsksBeforeAddingItAgain) {
  // With no order open the command does nothing.
  current(1);
  trigger("mnuPridatDoObj");
  EXPECT_EQ(form(), nullptr);

  trigger("mnuNovaObj");
  ASSERT_NE(form(), nullptr);
  EXPECT_TRUE(form()->Loaded());
  EXPECT_EQ(box("ftbDatum")->Value(), QStringLiteral("01.02.2026"));

  // Device 2 has no next service and no manufacturer, so its row keeps blanks in those columns.
  orderWith({1, 2});
  QList<OrderDeviceRow> r = orders->newOrder().Rows();
  ASSERT_EQ(r.size(), 2);
  // The next planned service's name, the manufacturer's name; blanks for what is missing.
  EXPECT_EQ(r[0].Id_z, 1);
  EXPECT_EQ(r[0].TypUdrzby, u("Revize"));
  EXPECT_EQ(r[0].Vyrobce, u("Medika"));
  EXPECT_EQ(r[0].Typ, u("MAC 1200"));
  EXPECT_EQ(r[0].InvCis, u("A-1"));
  EXPECT_EQ(r[1].TypUdrzby, QString());
  EXPECT_EQ(r[1].Vyrobce, QString());
  EXPECT_EQ(form()->grid()->Rows(), 2);

  {
    // No is the answer to the repeat question, so the order keeps its 2 rows.
    ui::MsgBoxScript script({ui::vbNo});
    current(1);
    trigger("mnuPridatDoObj");
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.last().prompt, u("Zařízení již je v objednávce uvedeno. Přidat ještě jednou ?"));
    EXPECT_EQ(script.last().title, u("Tvorba objednávky"));
    EXPECT_EQ(script.last().defaultAnswer, ui::vbNo);
  }
  EXPECT_EQ(orders->newOrder().Rows().size(), 2);
  {
    ui::MsgBoxScript script({ui::vbYes});
    // Another menu item adds the current device. Answering Yes adds device 1 a second time, which
    // gives three rows.
    trigger("mnuLokalPridatDoObj");
  }
  EXPECT_EQ(orders->newOrder().Rows().size(), 3);
  // Adding fills only the order kept in memory, so both tables stay empty.
  EXPECT_EQ(rows("SELECT count(*) FROM Objednavky"), QStringList({"0"}));
  EXPECT_EQ(rows("SELECT count(*) FROM ObjZarizeni"), QStringList({"0"}));
}

// Each case arranges one fault and then saves. The test expects one exclamation box titled "Nový
// záznam o objednávce" with that case's message, the form still loaded, no order row and no IdObj
// counter row, and a 400/150 tone. Every case after the first chooses orderer 5, so the earlier
// orderer check passes and the check under test is the one reached.
TEST_F(OrdersTest, TheSaveChecksInItsOrderAndWritesNothingWhenRefused) {
  // An empty file that exists. It is set as the document in every case, so the document check
  // passes unless a case replaces the path.
  QFile doc(m_dir.filePath(QStringLiteral("obj.pdf")));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  doc.close();
  struct Case {
    const char* what;
    std::function<void(OrdersTest&)> arrange;
    QString message;
  };
  const QList<Case> cases = {
      {"no orderer", [](OrdersTest&) {}, u("Chybí údaje o objednateli.")},
      {"a date that is none",
       [](OrdersTest& t) {
         t.chooseOrderer(5);
         t.box("ftbDatum")->setValue(QStringLiteral("31.02.2026"));
       },
       u("Datum objednávky není platné datum.")},
      {"a number over 40 characters",
       [](OrdersTest& t) {
         t.chooseOrderer(5);
         // 41 nines: one character over the 40-character limit.
         t.box("ftbCislo")->setValue(QString(41, QLatin1Char('9')));
       },
       u("Číslo objednávky může mít nejvýše 40 znaků.")},
      {"a path over 100 characters",
       [](OrdersTest& t) {
         t.chooseOrderer(5);
         // "/" plus 100 letters gives 101 characters, one over the 100-character limit.
         t.box("ftbDoklad")->setValue(QStringLiteral("/") + QString(100, QLatin1Char('a')));
       },
       u("Cesta k dokumentu objednávky může mít nejvýše 100 znaků.")},
      {"a document that is gone",
       [](OrdersTest& t) {
         t.chooseOrderer(5);
         t.box("ftbDoklad")->setValue(QStringLiteral("/nikde/obj.pdf"));
       },
       u("Chybí soubor objednávky. /nikde/obj.pdf")},
      {"a row without type",
       [](OrdersTest& t) {
         t.chooseOrderer(5);
         // Device 2 has no service type, so its row fails the type check.
         t.orderWith({2});
       },
       u("Není uveden typ objednané údržby.")},
      {"a type the list does not know",
       [](OrdersTest& t) {
         t.chooseOrderer(5);
         t.orderWith({1, 2});
         // Gives row 2 "Mytí", a type the service list does not contain.
         t.form()->grid()->setValueMatrix(2, vb::Variant(QStringLiteral("TypUdrzby")), vb::Variant(u("Mytí")));
       },
       u("Chybný typ údržby.")},
      {"the same device and type twice",
       [](OrdersTest& t) {
         t.chooseOrderer(5);
         // Yes answers the repeat question, so device 1 is added twice with the same type.
         ui::MsgBoxScript yes({ui::vbYes});
         t.orderWith({1, 1});
       },
       u("Typ údržby je naveden duplicitně.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trigger("mnuNovaObj");
    ASSERT_NE(form(), nullptr);
    box("ftbDoklad")->setValue(doc.fileName());
    c.arrange(*this);
    ui::MsgBoxScript script({ui::vbOK});
    click("cmdUlozit");
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.last().prompt, c.message);
    EXPECT_EQ(script.last().title, u("Nový záznam o objednávce"));
    EXPECT_EQ(script.last().icon, ui::vbExclamation);
    EXPECT_TRUE(form()->Loaded());
    EXPECT_EQ(rows("SELECT count(*) FROM Objednavky"), QStringList({"0"}));
    // S_Id keeps the order numbering under Kod 'IdObj'. No row there means the refused save took
    // no number.
    EXPECT_EQ(rows("SELECT count(*) FROM S_Id WHERE Kod='IdObj'"), QStringList({"0"}));
    EXPECT_TRUE(sound.events().contains(SoundRecorder::toneEvent(400, 150)));
    // Closed for the next case without saving.
    ui::MsgBoxScript close({ui::vbOK, ui::vbOK});
    click("cmdStorno");
    EXPECT_EQ(form(), nullptr);
  }
}

// The order grid cannot add rows of its own. After a save stopped by device 2's missing type, the
// grid's cursor is on row 2, the row of that device.
TEST_F(OrdersTest, TheGridRefusesRowsOfItsOwnAndAStoppedRowPutsTheCursorThere) {
  trigger("mnuNovaObj");
  EXPECT_FALSE(form()->grid()->EnableAdd());
  chooseOrderer(5);
  orderWith({1, 2});
  ui::MsgBoxScript script({ui::vbOK});
  click("cmdUlozit");
  EXPECT_EQ(form()->grid()->Row(), 2);
}

// A device added by mistake, or twice, is taken out with the grid's "Zrušit" (no question of
// the grid's own); the grid still adds no rows; the order is saved without the rows taken
// out, and a device taken out is no longer in the order when it is added again.
TEST_F(OrdersTest, ARowTakenOutWithTheGridsDeleteButtonLeavesTheOrder) {
  trigger("mnuNovaObj");
  chooseOrderer(5);
  {
    ui::MsgBoxScript yes({ui::vbYes});
    // Devices 1, 2 and 1 again. Yes answers the repeat question for the second device 1.
    orderWith({1, 2, 1});
  }
  // Triggering the menu again brings the open order forward, where the grid is.
  trigger("mnuNovaObj");
  tamb::FlgEdit* g = form()->grid();
  ASSERT_EQ(g->Rows(), 3);
  auto devices = [this] {
    QList<long> ids;
    for (const OrderDeviceRow& r : orders->newOrder().Rows()) ids << r.Id_z;
    return ids;
  };
  // Rows are removed bottom first, 3 then 2, so each number still points at the intended row. The
  // second device 1 and device 2 go, and the first device 1 stays.
  for (int row : {3, 2}) {
    SCOPED_TRACE(row);
    clickCell(g, row, "Nazev");
    ASSERT_EQ(g->Row(), row);
    // With a row selected, delete is shown and enabled while add stays disabled.
    EXPECT_TRUE(g->cmdDel()->isVisible());
    EXPECT_TRUE(g->cmdDel()->isEnabled());
    EXPECT_FALSE(g->cmdAdd()->isEnabled());
    ui::MsgBoxScript none;
    clickWidget(g->cmdDel());
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  EXPECT_EQ(g->Rows(), 1);
  EXPECT_EQ(devices(), QList<long>({1}));
  // changed() reports the removals. The closing test shows that the question on close depends on
  // it.
  EXPECT_TRUE(form()->changed());
  {
    // Device 2 is no longer there: added again without the question.
    ui::MsgBoxScript none;
    // Device 2 was taken out, so adding it again raises no question.
    orderWith({2});
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  EXPECT_EQ(devices(), QList<long>({1, 2}));
  trigger("mnuNovaObj");
  // Removes device 2 again before the save, so only device 1 is written.
  clickCell(g, 2, "Nazev");
  clickWidget(g->cmdDel());
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  EXPECT_EQ(form(), nullptr);
  // Order 1 holds device 1 with type R. Device 1 is flagged 1, and devices 2 and 3 read 0 through
  // coalesce.
  EXPECT_EQ(rows("SELECT Id_obj, Typ, Id_z FROM ObjZarizeni"), QStringList({"1|R|1"}));
  EXPECT_EQ(rows("SELECT Id, coalesce(JeObjednavka, 0) FROM Zarizeni ORDER BY Id"), QStringList({"1|1", "2|0", "3|0"}));
}

// The user has two devices in the order and has not been in the grid yet (the focus is in
// "Číslo objednávky"): the grid's "Přidat", which the order turns off, shows disabled, and a
// click on it takes no device out; "Uložit" saves both. In the next order a click into a row
// and on "Zrušit" takes out exactly that row.
TEST_F(OrdersTest, AClickOnTheGridsAddButtonBeforeTheGridHadTheFocusTakesNoDeviceOut) {
  // Gives devices 2 and 3 service type 'O', so every row has a type and the save shows no box.
  // list.Run reads the devices again.
  ASSERT_EQ(exec(u("UPDATE Zarizeni SET TypUdrzby='O' WHERE Id IN (2, 3)")), SQLITE_OK);
  list.Run(nullptr, false);
  auto devices = [this] {
    QList<long> ids;
    for (const OrderDeviceRow& r : orders->newOrder().Rows()) ids << r.Id_z;
    return ids;
  };
  trigger("mnuNovaObj");
  chooseOrderer(5);
  orderWith({1, 2});
  trigger("mnuNovaObj");
  tamb::FlgEdit* g = form()->grid();
  ASSERT_EQ(devices(), QList<long>({1, 2}));
  // The focus goes to "ftbCislo" first, so the grid has never had the focus when its buttons are
  // checked.
  clickWidget(box("ftbCislo"));
  ASSERT_TRUE(box("ftbCislo")->isAncestorOf(QApplication::focusWidget()));
  EXPECT_FALSE(g->cmdAdd()->isEnabled());
  EXPECT_FALSE(g->cmdDel()->isEnabled());
  {
    ui::MsgBoxScript none;
    // A click on the disabled add button shows no box and removes no row.
    clickWidget(g->cmdAdd());
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  EXPECT_EQ(devices(), QList<long>({1, 2}));
  EXPECT_EQ(g->Rows(), 2);
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  ASSERT_EQ(form(), nullptr);
  EXPECT_EQ(rows("SELECT Id_obj, Id_z FROM ObjZarizeni ORDER BY Id_z"), QStringList({"1|1", "1|2"}));

  // The next order holds devices 1, 2 and 3 with orderer 5. Removing row 2 leaves devices 1 and 3,
  // which are saved as order 2.
  orderWith({1, 2, 3});
  chooseOrderer(5);
  trigger("mnuNovaObj");
  g = form()->grid();
  ASSERT_EQ(devices(), QList<long>({1, 2, 3}));
  clickCell(g, 2, "Nazev");
  EXPECT_TRUE(g->cmdDel()->isEnabled());
  EXPECT_FALSE(g->cmdAdd()->isEnabled());
  clickWidget(g->cmdDel());
  EXPECT_EQ(devices(), QList<long>({1, 3}));
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  EXPECT_EQ(rows("SELECT Id_obj, Id_z FROM ObjZarizeni WHERE Id_obj = 2 ORDER BY Id_z"), QStringList({"2|1", "2|3"}));
}

// The order's lists show their names in Czech order, as the reports do: Č after C, Ch after
// H, Š after S, capitals and small letters together.
TEST_F(OrdersTest, TheListsOfTheOrderAreInCzechOrder) {
  // Organisations, contacts and service types with Czech letters. "Jiná" belongs to orderer 6, so
  // it must not appear among orderer 5's contacts.
  const char* const sql[] = {
      "INSERT INTO C_SOrgan(Id,Nazev) VALUES (20,'Šrouby'),(21,'Čistírna'),(22,'Zeta'),(23,'chemie Hradec'),"
      "(24,'Hala')",
      "INSERT INTO C_SKontakty(Id,Id_SOrgan,Jmeno) VALUES (20,5,'Čermák'),(21,5,'Zelený'),(22,5,'adámek'),"
      "(23,5,'Šťastná'),(24,6,'Jiná')",
      "INSERT INTO C_Servisy(Kod,Nazev) VALUES ('C','Čištění'),('CH','Chlazení'),('SK','Školení')",
  };
  for (const char* s : sql) ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
  orderWith({1});
  trigger("mnuNovaObj");
  struct Case {
    const char* what;
    std::function<void()> focus;
    QStringList names;
  };
  // Each case opens one list: the orderers by a click into their box, the contacts after choosing
  // orderer 5, and the service types by Return in row 1's TypUdrzby cell.
  const QList<Case> cases = {
      {"orderers",
       [this] { clickWidget(box("ftbServis")->txtInput()); },
       {u("Čistírna"), u("Hala"), u("chemie Hradec"), u("Nemocnice"), u("Servis Brno"), u("Šrouby"), u("Zeta")}},
      {"contacts of the orderer",
       [this] {
         chooseOrderer(5);
         clickWidget(box("ftbKontakt")->txtInput());
       },
       {u("adámek"), u("Čermák"), u("Svoboda"), u("Šťastná"), u("Zelený")}},
      {"service types",
       [this] {
         clickCell(form()->grid(), 1, "TypUdrzby");
         press(Qt::Key_Return);
       },
       {u("Čištění"), u("Chlazení"), u("Instruktáž"), u("Kalibrace"), u("Měření"), u("Oprava"), u("Prohlídka"),
        u("Revize"), u("Školení"), u("Tech.kontrola")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.focus();
    EXPECT_EQ(testenv::listShown().join(QStringLiteral(", ")).toStdString(),
              c.names.join(QStringLiteral(", ")).toStdString());
  }
}

// Saves a complete order and checks every written column, the counter value 1, the device flags
// and the list read again. Then an order with an empty grid asks first, with Cancel preselected,
// and OK saves it as order 2.
TEST_F(OrdersTest, SavedOrdersAreNumberedFromOneAndWrittenWithTheirBlanks) {
  QFile doc(m_dir.filePath(QStringLiteral("obj.pdf")));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  doc.close();
  trigger("mnuNovaObj");
  chooseOrderer(5);
  // Choosing orderer 5 fills the address from its lines. The empty middle line shows as a blank
  // line.
  EXPECT_EQ(form()->findChild<QPlainTextEdit*>(QStringLiteral("txtAdrSer"))->toPlainText(), u("Nemocniční 1\n\nPraha"));
  // The apostrophe checks that the number is stored exactly as typed.
  box("ftbCislo")->setValue(QStringLiteral("OBJ/1'26"));
  // "3.2.2026" is stored as 2026-02-03.
  box("ftbDatum")->setValue(QStringLiteral("3.2.2026"));
  box("ftbDoklad")->setValue(doc.fileName());
  orderWith({1, 2});
  // Device 2 has no type of its own, so row 2 is given "Oprava", which is written as code O.
  form()->grid()->setValueMatrix(2, vb::Variant(QStringLiteral("TypUdrzby")), vb::Variant(u("Oprava")));
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  EXPECT_EQ(form(), nullptr);
  // The brackets show that Stav and Poznamka are stored as a single space rather than as empty
  // text.
  EXPECT_EQ(rows("SELECT Id, Cislo, DVystaveni, '['||Stav||']', DVyrizeni, Id_Org, Nazev_org, Soubor, "
                 "'['||Poznamka||']' FROM Objednavky"),
            QStringList({"1|OBJ/1'26|2026-02-03|[ ]|NULL|5|Nemocnice|" + doc.fileName() + "|[ ]"}));
  EXPECT_EQ(rows("SELECT Id_obj, Typ, Id_z, Id_servisu, '['||Stav||']', DVyrizeni FROM ObjZarizeni ORDER BY Id_z"),
            QStringList({"1|R|1|0|[ ]|NULL", "1|O|2|0|[ ]|NULL"}));
  // Device 3 was not ordered, so its flag stays NULL.
  EXPECT_EQ(rows("SELECT Id, JeObjednavka FROM Zarizeni ORDER BY Id"), QStringList({"1|1", "2|1", "3|NULL"}));
  EXPECT_EQ(rows("SELECT Hodnota FROM S_Id WHERE Kod='IdObj'"), QStringList({"1"}));
  // The device list was read again after the commit: it shows the new flags.
  current(2);
  EXPECT_EQ(list.Field(QStringLiteral("JeObjednavka")).toLong(), 1);

  // The next order: 2; an empty grid asks first, with Cancel preselected.
  trigger("mnuNovaObj");
  chooseOrderer(6);
  {
    // Cancel refuses the empty save, so only order 1 exists.
    ui::MsgBoxScript script({ui::vbCancel});
    click("cmdUlozit");
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.last().prompt, u("V objednávce není naveden žádný servisní úkon. Opravdu uložit ?"));
    EXPECT_EQ(script.last().defaultAnswer, ui::vbCancel);
    EXPECT_EQ(rows("SELECT count(*) FROM Objednavky"), QStringList({"1"}));
  }
  {
    ui::MsgBoxScript script({ui::vbOK});
    click("cmdUlozit");
  }
  EXPECT_EQ(rows("SELECT Id, Nazev_org FROM Objednavky ORDER BY Id"), QStringList({"1|Nemocnice", "2|Servis Brno"}));
}

// The saved order's devices get their flag in the real device list, which keeps the device
// that was current and the user's sort order.
TEST_F(OrdersTest, AfterTheSaveTheDeviceListKeepsItsDeviceCurrentInTheUsersOrder) {
  // Renamed so that ordering by name puts device 2 in row 3.
  ASSERT_EQ(exec(u("UPDATE Zarizeni SET Nazev='Zvlhčovač' WHERE Id=2")), SQLITE_OK);
  // Clears the neighbour device list so InstallDeviceList puts the real frmPrehled over *w.
  Neighbours::setDeviceList(nullptr);
  izorv::devices::frmPrehled* devices = izorv::devices::InstallDeviceList(*w);
  devices->Run(nullptr, false);
  settle();
  auto names = [&] {
    QStringList out;
    for (int r = 1; r <= devices->flgE()->Rows(); ++r)
      out << devices->flgE()->TextMatrix(r, vb::Variant(QStringLiteral("Nazev"))).trimmed();
    return out;
  };
  ASSERT_EQ(names(), QStringList({u("EKG"), u("Odsávačka"), u("Zvlhčovač")}));
  trigger("mnuNovaObj");
  chooseOrderer(5);
  box("ftbCislo")->setValue(QStringLiteral("OBJ-7"));
  // Adds the devices in rows 2 and 3. The cursor ends on row 3, which holds device 2.
  for (int row : {2, 3}) {
    devices->flgE()->MoveRowCol(row);
    trigger("mnuPridatDoObj");
  }
  ASSERT_EQ(devices->Field(QStringLiteral("Id")).toLong(), 2);
  for (int row : {1, 2})
    form()->grid()->setValueMatrix(row, vb::Variant(QStringLiteral("TypUdrzby")), vb::Variant(u("Oprava")));
  // Brings the order window forward for the save.
  trigger("mnuNovaObj");
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  ASSERT_EQ(form(), nullptr);
  EXPECT_EQ(names(), QStringList({u("EKG"), u("Odsávačka"), u("Zvlhčovač")}));
  // After the save and the new read, the cursor is still on row 3, device 2, and the device now
  // carries the flag.
  EXPECT_EQ(devices->flgE()->Row(), 3);
  EXPECT_EQ(devices->Field(QStringLiteral("Id")).toLong(), 2);
  EXPECT_EQ(devices->Field(QStringLiteral("JeObjednavka")).toLong(), 1);
}

// The writer runs the real WriteOrder inside an outer TransactionGuard and then raises error 3022.
// The save shows one error box and the form keeps its row. The order, its items, the counter and
// the device flag are all absent afterwards.
TEST_F(OrdersTest, AFailureAfterTheOrderRowLeavesNothingAndKeepsTheWindow) {
  trigger("mnuNovaObj");
  chooseOrderer(5);
  orderWith({1});
  form()->writer = [](db::DbConnection& c, const izorv::orders::OrderHead& h, const QList<izorv::orders::OrderItem>& i,
                      const QStringList& codes) -> long {
    // The real save's work, then a failure before the commit: run it inside an outer
    // transaction of our own that the failure rolls back.
    db::TransactionGuard outer(c);
    izorv::orders::WriteOrder(c, h, i, codes);
    vb::raise(3022, QStringLiteral("test"), QStringLiteral("disk full"));
  };
  {
    ui::MsgBoxScript script({ui::vbOK});
    click("cmdUlozit");
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.last().prompt, u("Při ukládání změn došlo k chybě."));
  }
  EXPECT_TRUE(form()->Loaded());
  EXPECT_EQ(orders->newOrder().Rows().size(), 1);
  EXPECT_EQ(rows("SELECT count(*) FROM Objednavky"), QStringList({"0"}));
  EXPECT_EQ(rows("SELECT count(*) FROM ObjZarizeni"), QStringList({"0"}));
  EXPECT_EQ(rows("SELECT count(*) FROM S_Id WHERE Kod='IdObj'"), QStringList({"0"}));
  EXPECT_EQ(rows("SELECT JeObjednavka FROM Zarizeni WHERE Id=1"), QStringList({"NULL"}));

  // A statement of the save itself refused by the data file rolls back the same way.
  form()->writer = [](db::DbConnection& c, const izorv::orders::OrderHead& h, const QList<izorv::orders::OrderItem>& i,
                      const QStringList& codes) { return izorv::orders::WriteOrder(c, h, i, codes); };
  // The trigger aborts every insert into ObjZarizeni, so the save fails after the order head has
  // been written.
  ASSERT_EQ(exec("CREATE TRIGGER nogo BEFORE INSERT ON ObjZarizeni BEGIN SELECT RAISE(ABORT,'x'); END"), SQLITE_OK);
  {
    ui::MsgBoxScript script({ui::vbOK});
    click("cmdUlozit");
    EXPECT_EQ(script.last().prompt, u("Při ukládání změn došlo k chybě."));
  }
  EXPECT_EQ(rows("SELECT count(*) FROM Objednavky"), QStringList({"0"}));
  EXPECT_EQ(rows("SELECT count(*) FROM S_Id WHERE Kod='IdObj'"), QStringList({"0"}));
  // Without the trigger, the same form saves and takes number 1. This shows the failed attempts
  // used no number.
  ASSERT_EQ(exec("DROP TRIGGER nogo"), SQLITE_OK);
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
  }
  EXPECT_EQ(rows("SELECT Id FROM Objednavky"), QStringList({"1"}));
}

// Two connections save at the same time, one of them on a QThread. They must get different ids,
// and rows 1 and 2 must both exist.
TEST_F(OrdersTest, TwoWorkstationsSavingAtOnceGetTwoNumbers) {
  // Another workstation's connection takes its number while this one saves.
  auto other = db::DbConnection::open(m_path, 5000);
  // Both saves use the same head, with no items and no codes.
  izorv::orders::OrderHead head{QString(), QStringLiteral("1.2.2026"), 5, QStringLiteral("Nemocnice"), QString()};
  // Atomic because the thread writes it and the test reads it here after wait().
  std::atomic<long> otherId{0};
  QThread* t = QThread::create([&] { otherId = izorv::orders::WriteOrder(*other, head, {}, {}); });
  t->start();
  const long mine = izorv::orders::WriteOrder(*db::DbGateway::MainConnection(), head, {}, {});
  // Waits before reading otherId and deleting the thread.
  t->wait();
  delete t;
  EXPECT_NE(mine, otherId.load());
  EXPECT_EQ(rows("SELECT Id FROM Objednavky ORDER BY Id"), QStringList({"1", "2"}));
}

// A form with an untouched grid closes without a question, even with a typed number. After a row
// is added, Storno asks, and Cancel keeps the form and its row. "cmdPridat" minimises the form,
// and "mnuNovaObj" restores the same form.
TEST_F(OrdersTest, ClosingAsksOnlyAfterTheGridChangedAndDeactivationMinimises) {
  trigger("mnuNovaObj");
  box("ftbCislo")->setValue(QStringLiteral("7"));
  {
    ui::MsgBoxScript none;
    form()->subWindow()->close();
    settle();
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  EXPECT_EQ(form(), nullptr);

  orderWith({1});
  // QPointer becomes null if the form is deleted, so ASSERT_TRUE(f) shows the form survived the
  // Cancel.
  QPointer<izorv::orders::frmObjednavka> f = form();
  {
    ui::MsgBoxScript script({ui::vbCancel});
    click("cmdStorno");
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.last().prompt, u("Ukončit bez uložení objednávky ?"));
  }
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->Loaded());
  EXPECT_EQ(orders->newOrder().Rows().size(), 1);

  // "&Přidat" minimises; "Nová objednávka" brings the same order back.
  click("cmdPridat");
  EXPECT_TRUE(f->subWindow()->isMinimized());
  trigger("mnuNovaObj");
  EXPECT_EQ(form(), f.data());
  EXPECT_FALSE(f->subWindow()->isMinimized());
  EXPECT_EQ(orders->newOrder().Rows().size(), 1);
}

// The user clicks into another child window of the program: the order goes down to a bar.
// Closing the program then brings the order back to its normal state before it asks.
TEST_F(OrdersTest, AnotherChildWindowMinimisesTheOrderWhichComesBackBeforeItsQuestion) {
  // A line edit in its own sub-window serves as another child window.
  auto* other = new QLineEdit;
  other->setObjectName(QStringLiteral("other"));
  QMdiSubWindow* otherSub = w->AddChild(other);
  otherSub->show();
  orderWith({1});
  trigger("mnuNovaObj");
  QMdiSubWindow* order = form()->subWindow();
  ASSERT_EQ(w->mdiArea()->activeSubWindow(), order);
  ASSERT_FALSE(order->isMinimized());

  clickWidget(other);
  EXPECT_EQ(w->mdiArea()->activeSubWindow(), otherSub);
  EXPECT_TRUE(order->isMinimized());
  EXPECT_TRUE(form()->Loaded());

  // Starts true, so the final check also fails if no box is ever shown.
  bool minimisedAtQuestion = true;
  ui::MsgBoxScript script({ui::vbCancel});
  // Runs when the box appears and records whether the order was minimised at that moment.
  script.onBox = [order, &minimisedAtQuestion](const ui::MsgBoxRecord&) { minimisedAtQuestion = order->isMinimized(); };
  // Cancel refuses the main window's close, so close() returns false and the order stays loaded.
  EXPECT_FALSE(w->close());
  ASSERT_EQ(script.boxes().size(), 1);
  EXPECT_EQ(script.last().prompt, u("Ukončit bez uložení objednávky ?"));
  EXPECT_FALSE(minimisedAtQuestion);
  EXPECT_TRUE(form()->Loaded());
}

TEST_F(OrdersTest, TheOrderOpensAtItsOwnSizeWithItsRowsInView) {
  orderWith({1, 2, 3});
  trigger("mnuNovaObj");
  // The expected size is 11475 by 6585 twips, converted to pixels.
  EXPECT_EQ(form()->size(), QSize(ui::twipsToPixels(11475), ui::twipsToPixels(6585)));
  auto* grid = form()->findChild<tamb::FlgEdit*>(QStringLiteral("flg"));
  ASSERT_NE(grid, nullptr);
  for (int row = 1; row <= 3; ++row) EXPECT_TRUE(grid->flg()->rowIsVisible(row)) << row;
  // "&Přidat" stands below the grid, not over its first column's title.
  QPushButton* pridat = button("cmdPridat");
  // Both rectangles are mapped into the form's coordinates so they can be compared.
  const QRect buttonRect(pridat->mapTo(form(), QPoint()), pridat->size());
  const QRect gridRect(grid->mapTo(form(), QPoint()), grid->size());
  EXPECT_FALSE(buttonRect.intersects(gridRect));
}

// The user empties the orderer box and leaves it: the address, the contact and its details go,
// and the contact list lists nothing and offers no new contact.
TEST_F(OrdersTest, EmptyingTheOrdererEmptiesItsAddressAndContacts) {
  trigger("mnuNovaObj");
  auto* address = form()->findChild<QPlainTextEdit*>(QStringLiteral("txtAdrSer"));
  auto* details = form()->findChild<QPlainTextEdit*>(QStringLiteral("txtKontakt"));
  clickWidget(box("ftbServis")->txtInput());
  testenv::chooseFromList(u("Nemocnice"));
  clickWidget(box("ftbKontakt")->txtInput());
  testenv::chooseFromList(u("Svoboda"));
  ASSERT_EQ(address->toPlainText(), u("Nemocniční 1\n\nPraha"));
  ASSERT_EQ(details->toPlainText(), u("602 111 222\nráno"));
  // Value holds the contact's identifier, 8 for "Svoboda".
  ASSERT_EQ(box("ftbKontakt")->Value(), QStringLiteral("8"));

  clickWidget(box("ftbServis")->txtInput());
  // Delete empties the box and Tab leaves it. Leaving the box is what clears the address and the
  // contact.
  press(Qt::Key_Delete);
  press(Qt::Key_Tab);
  EXPECT_TRUE(box("ftbServis")->Value().isEmpty());
  EXPECT_TRUE(address->toPlainText().isEmpty());
  EXPECT_TRUE(details->toPlainText().isEmpty());
  EXPECT_TRUE(box("ftbKontakt")->Value().isEmpty());
  EXPECT_TRUE(box("ftbKontakt")->txtInput()->text().isEmpty());
  EXPECT_TRUE(box("ftbKontakt")->listRows().isEmpty());
  EXPECT_FALSE(box("ftbKontakt")->ListAddNewItem());
}

// An orderer whose identifier reads 0 is no orderer: choosing it leaves the box empty.
TEST_F(OrdersTest, AnOrdererWhoseValueReadsZeroIsNotTaken) {
  // An organisation whose Id is 0, used to show that such a value counts as no orderer.
  ASSERT_EQ(exec(u("INSERT INTO C_SOrgan(Id,Nazev,Adr1) VALUES (0,'Nikdo','Nikde')")), SQLITE_OK);
  trigger("mnuNovaObj");
  clickWidget(box("ftbServis")->txtInput());
  testenv::chooseFromList(u("Nikdo"));
  EXPECT_TRUE(box("ftbServis")->Value().isEmpty());
  EXPECT_TRUE(box("ftbServis")->txtInput()->text().isEmpty());
  ui::MsgBoxScript script({ui::vbOK});
  click("cmdUlozit");
  ASSERT_EQ(script.boxes().size(), 1);
  EXPECT_EQ(script.last().prompt, u("Chybí údaje o objednateli."));
}

// With no orderer, a request for a new contact shows one box titled "Nový kontakt" and sounds a
// single beep.
TEST_F(OrdersTest, TheNewContactNeedsAValidOrderer) {
  trigger("mnuNovaObj");
  ui::MsgBoxScript script({ui::vbOK});
  QString item;
  emit box("ftbKontakt")->ListNewItem(&item);
  ASSERT_EQ(script.boxes().size(), 1);
  EXPECT_EQ(script.last().prompt, u("Není navedena platná servisní organizace."));
  EXPECT_EQ(script.last().title, u("Nový kontakt"));
  EXPECT_EQ(sound.events(), QList<SoundRecorder::Event>({SoundRecorder::beepEvent()}));
}

// A path chosen in the dialog fills "ftbDoklad". A cancelled dialog keeps the earlier path.
TEST_F(OrdersTest, TheDocumentIsChosenWithTheDialogAndCancellingKeepsIt) {
  trigger("mnuNovaObj");
  {
    ui::DialogScript dialogs;
    dialogs.choose(QStringLiteral("/tmp/a.pdf"));
    click("cmdHledat");
    EXPECT_EQ(dialogs.last().title, u("Přiřadit dokument objednávky"));
  }
  EXPECT_EQ(box("ftbDoklad")->Value(), QStringLiteral("/tmp/a.pdf"));
  {
    ui::DialogScript dialogs;
    dialogs.cancel();
    click("cmdHledat");
  }
  EXPECT_EQ(box("ftbDoklad")->Value(), QStringLiteral("/tmp/a.pdf"));
}

}  // namespace
}  // namespace ordertest

namespace ordertest {
namespace {

// The organisation list in pick mode, answering as the user chose.
struct FakePick : IPickWindow {
  // Run, Canceled, Rows and Field return these fields. calls records setter, Run and Unload calls
  // in order for the tests to compare.
  bool run = true, canceled = false;
  long rows = 1;
  vb::Variant id;
  QStringList calls;
  std::shared_ptr<db::Recordset> org;
  void SetNovyZaznam(bool v) override { calls << QStringLiteral("NovyZaznam=%1").arg(v); }
  void SetHideMode(bool v) override { calls << QStringLiteral("HideMode=%1").arg(v); }
  // Keeps the recordset so a test can read which organisation was passed in.
  void SetRsOrg(std::shared_ptr<db::Recordset> rs) override { org = rs; }
  bool Run() override {
    calls << QStringLiteral("Run");
    return run;
  }
  bool Canceled() const override { return canceled; }
  long Rows() const override { return rows; }
  // Returns id whatever field name is asked for.
  vb::Variant Field(const QString&) override { return id; }
  void Unload() override { calls << QStringLiteral("Unload"); }
};

// With the fake as the organisation pick window, the orderer box offers a new-item row, and the
// contact box offers one only once an orderer is set. Picking organisation 6 sets NovyZaznam and
// HideMode, then runs Run and Unload. Storno keeps 6.
TEST_F(OrdersTest, TheNewItemRowsPickFromTheCodeListsOnlyWithTheirRights) {
  FakePick pick;
  Neighbours::setPickWindow(PickWindow::frmCisSOrg, &pick);
  trigger("mnuNovaObj");
  EXPECT_TRUE(box("ftbServis")->ListAddNewItem());
  EXPECT_FALSE(box("ftbKontakt")->ListAddNewItem());
  // The user adds organisation 6 there and chooses it.
  pick.id = vb::Variant(int32_t(6));
  QString item;
  emit box("ftbServis")->ListNewItem(&item);
  EXPECT_EQ(pick.calls, QStringList({"NovyZaznam=1", "HideMode=1", "Run", "Unload"}));
  EXPECT_EQ(box("ftbServis")->Value(), QStringLiteral("6"));
  EXPECT_TRUE(box("ftbKontakt")->ListAddNewItem());
  // Leaving the list with Storno picks nothing.
  pick.calls.clear();
  pick.canceled = true;
  pick.id = vb::Variant(int32_t(5));
  emit box("ftbServis")->ListNewItem(&item);
  // Unload runs even when the pick is cancelled.
  EXPECT_EQ(pick.calls.last(), QStringLiteral("Unload"));
  EXPECT_EQ(box("ftbServis")->Value(), QStringLiteral("6"));
  ui::MsgBoxScript close({ui::vbOK});
  click("cmdStorno");

  // Without the full rights on the organisations and their contacts: no new-item rows.
  ASSERT_EQ(exec("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES ('CisSOrg','anna',1),('CisSKont','anna',1)"),
            SQLITE_OK);
  // With access 1 for CisSOrg and CisSKont granted to anna, neither box offers a new-item row,
  // even after orderer 5 is chosen.
  trigger("mnuNovaObj");
  EXPECT_FALSE(box("ftbServis")->ListAddNewItem());
  chooseOrderer(5);
  EXPECT_FALSE(box("ftbKontakt")->ListAddNewItem());
}

// The contact pick sets only HideMode, receives orderer 5's recordset and returns 8. The details
// of contact 8 then fill txtKontakt.
TEST_F(OrdersTest, TheNewContactRowPicksAContactOfTheOrderer) {
  FakePick pick;
  Neighbours::setPickWindow(PickWindow::frmCisSKont, &pick);
  trigger("mnuNovaObj");
  chooseOrderer(5);
  pick.id = vb::Variant(int32_t(8));
  QString item;
  emit box("ftbKontakt")->ListNewItem(&item);
  EXPECT_EQ(pick.calls, QStringList({"HideMode=1", "Run", "Unload"}));
  ASSERT_TRUE(pick.org);
  EXPECT_EQ(pick.org->field(QStringLiteral("Id")).Value().toLong(), 5);
  EXPECT_EQ(box("ftbKontakt")->Value(), QStringLiteral("8"));
  EXPECT_EQ(form()->findChild<QPlainTextEdit*>(QStringLiteral("txtKontakt"))->toPlainText(), u("602 111 222\nráno"));
}

// With PriNahled at 0 for anna, the document button shows the no-rights box, opens no dialog and
// leaves "ftbDoklad" empty.
TEST_F(OrdersTest, TheDocumentNeedsItsRight) {
  ASSERT_EQ(exec("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES ('PriNahled','anna',0)"), SQLITE_OK);
  trigger("mnuNovaObj");
  ui::DialogScript dialogs;
  ui::MsgBoxScript script({ui::vbOK});
  click("cmdHledat");
  ASSERT_EQ(script.boxes().size(), 1);
  EXPECT_EQ(script.last().prompt, u("K funkci nemáte přiděleno přístupové právo."));
  EXPECT_TRUE(dialogs.dialogs().isEmpty());
  EXPECT_TRUE(box("ftbDoklad")->Value().isEmpty());
}

}  // namespace
}  // namespace ordertest
