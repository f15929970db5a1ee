// After a save an open device card offers the changed codes in its boxes and keeps what it shows.
#include "tests/app/codelists/CodeListFixture.h"

#include "controls/inputbox/FTextBox.h"

#include <QHash>

using namespace cltest;

namespace {

// Stands in for the open device card that the editor reaches through Neighbours; tests flip its
// two flags and fill its box map to watch what each save refreshes.
class FakeCard : public IDeviceCard {
 public:
  // False means a closed card; a save then must reload none of its boxes.
  bool loaded = true;
  // Stands for the handover tab; ftbZeme is refreshed only while this is true.
  bool zapisLoaded = true;
  QHash<QString, tamb::FTextBox*> boxes;

  bool Loaded() const override { return loaded; }
  QWidget* Window() const override { return nullptr; }
  void SetNovyZaznam(uint8_t) override {}
  void SetProhlizeni(bool, bool, bool) override {}
  bool Run() override { return true; }
  bool ZapisLoaded() const override { return zapisLoaded; }
  // Yields null for any name that box() never inserted, so only boxes a test built can be
  // refreshed.
  tamb::FTextBox* CodeListBox(const QString& name) override { return boxes.value(name); }
};

class CardRefreshTest : public CodeListTest {
 protected:
  void SetUp() override {
    CodeListTest::SetUp();
    // The base TearDown clears Neighbours, so the card is not left registered after the test.
    Neighbours::setDeviceCard(&card);
  }
  // A list box of the card with its list loaded and a value chosen.
  tamb::FTextBox& box(const char* name, const char* sql, const vb::Variant& value) {
    // The fixture's window owns the box; the map keeps only a raw pointer.
    auto* b = new tamb::FTextBox(&window);
    b->setObjectName(name);
    tamb::FTextBoxProperties p;
    p.SetList = true;
    p.SQLList = QString::fromUtf8(sql);
    b->configure(p);
    // The list is read once here from SQLList, so any later rows can only come from the refresh
    // that Save triggers.
    b->InitList();
    b->setVarValue(value);
    card.boxes.insert(name, b);
    return *b;
  }
  static QStringList firstColumn(tamb::FTextBox& b) {
    QStringList out;
    for (const QStringList& row : b.listRows()) out << row.value(0);
    return out;
  }
  // Saves one new row of a two-column list through the editor.
  void saveNewRow(ListId id, const vb::Variant& code, const char* name) {
    // editor() creates its grid too, so grid() called right after returns this editor's grid.
    CodeListEditor& e = editor(id);
    FakeGrid& g = grid();
    g.add();
    g.rs->field(u(spec(id).keyField)).setValue(code);
    g.rs->field("Nazev").setValue(vb::Variant(name));
    g.rs->Update();
    ASSERT_TRUE(e.Save());
  }

  FakeCard card;
  QWidget window;
};

TEST_F(CardRefreshTest, AListBoxOffersTheNewCodeAndKeepsItsChoice) {
  sql(QStringList{"INSERT INTO C_SOddeleni VALUES('CH','Chirurgie')",
                  "INSERT INTO C_SOddeleni VALUES('IN','Interna')"});
  tamb::FTextBox& b = box("ftbUmisteni", "SELECT Kod, Nazev FROM C_SOddeleni ORDER BY Kod", vb::Variant("IN"));
  saveNewRow(ListId::Oddeleni, vb::Variant("AA"), "Ambulance");
  // AA sorts first under the box's ORDER BY Kod, which proves a requery, while IN stays chosen.
  EXPECT_EQ(firstColumn(b), (QStringList{"AA", "CH", "IN"}));
  EXPECT_EQ(b.Value(), "IN");
}

TEST_F(CardRefreshTest, TheCountryBoxWaitsUntilTheCardsHandoverTabIsLoaded) {
  sql("INSERT INTO C_ZemePuv VALUES(5,'Česko')");
  tamb::FTextBox& b = box("ftbZeme", "SELECT Kod, Nazev FROM C_ZemePuv ORDER BY Kod", vb::Variant(int32_t(5)));
  card.zapisLoaded = false;
  saveNewRow(ListId::ZemePuv, vb::Variant(int32_t(7)), "Polsko");
  // Code 7 was saved while the tab was unloaded and is absent; the next save brings in both 7 and
  // 9.
  EXPECT_EQ(firstColumn(b), QStringList{"5"});
  card.zapisLoaded = true;
  saveNewRow(ListId::ZemePuv, vb::Variant(int32_t(9)), "Rakousko");
  EXPECT_EQ(firstColumn(b), (QStringList{"5", "7", "9"}));
}

TEST_F(CardRefreshTest, TheClassBoxIsEmptiedAndLockedWhenNoClassIsLeft) {
  sql("INSERT INTO C_Trida(Trida,Nazev) VALUES('I','Třída I')");
  tamb::FTextBox& b = box("ftbTrida", "SELECT Trida, Nazev FROM C_Trida ORDER BY Trida", vb::Variant("I"));
  CodeListEditor& e = editor(ListId::Trida);
  FakeGrid& g = grid();
  // Row 1 is the only class, so deleting it empties the list.
  g.go(1);
  g.rs->Delete();
  ASSERT_TRUE(e.Save());
  EXPECT_EQ(b.Value(), "");
  EXPECT_EQ(b.DisplayMode(), tamb::dmLandable);

  saveNewRow(ListId::Trida, vb::Variant("II"), "Třída II");
  EXPECT_EQ(b.DisplayMode(), tamb::dmChangeable);
  EXPECT_EQ(firstColumn(b), QStringList{"II"});
}

TEST_F(CardRefreshTest, AClosedCardIsLeftAlone) {
  // An empty Variant selects nothing, and the list stays empty because the card reports it is not
  // loaded.
  tamb::FTextBox& b = box("ftbPremist", "SELECT Kod, Nazev FROM C_Premist ORDER BY Kod", vb::Variant());
  card.loaded = false;
  saveNewRow(ListId::Premist, vb::Variant(int32_t(1)), "Stabilní");
  EXPECT_TRUE(firstColumn(b).isEmpty());
}

}  // namespace
