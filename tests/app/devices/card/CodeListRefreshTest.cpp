// A code list saved while the device card is open: the card's boxes offer the new codes,
// keep what they show, and the card saves its device as before.
#include <gtest/gtest.h>

#include "app/codelists/CodeListConfig.h"
#include "controls/inputbox/FTextBox.h"
#include "tests/app/codelists/CodeListFixture.h"
#include "tests/app/devices/card/CardFixture.h"

namespace {

using izorv::codelists::CodeListEditor;
using izorv::codelists::ListId;

class CodeListRefresh : public cardtest::CardWindows {
 protected:
  // Saves one new row of a two-column code list through its editor, as its window does.
  void saveNewCode(ListId id, const vb::Variant& code, const char* name) {
    cltest::FakeGrid grid;
    CodeListEditor editor(izorv::codelists::spec(id), grid);
    grid.rs = editor.open();
    grid.add();
    grid.rs->field(QString::fromUtf8(izorv::codelists::spec(id).keyField)).setValue(code);
    grid.rs->field(QStringLiteral("Nazev")).setValue(vb::Variant(QString::fromUtf8(name)));
    grid.rs->Update();
    ASSERT_TRUE(editor.Save());
  }
  static QStringList codes(tamb::FTextBox* b) {
    QStringList out;
    for (const QStringList& row : b->listRows()) out << row.value(0);
    return out;
  }
};

TEST_F(CodeListRefresh, TheOpenCardOffersTheNewCodeAndSavesIt) {
  izorv::card::frmEditE* f = open(0, 1);
  ASSERT_NE(f, nullptr);
  tamb::FTextBox* umisteni = f->box(QStringLiteral("ftbUmisteni"));
  ASSERT_EQ(codes(umisteni), QStringList{"IN"});

  saveNewCode(ListId::Oddeleni, vb::Variant(QStringLiteral("CH")), "Chirurgie");
  EXPECT_EQ(codes(umisteni), (QStringList{"CH", "IN"}));
  EXPECT_EQ(umisteni->Value(), QStringLiteral("IN"));
  EXPECT_FALSE(f->HasChanges()) << "the refresh is no change of the device";

  umisteni->setValue(QStringLiteral("CH"));
  umisteni->setChanged(true);
  ASSERT_TRUE(f->Zapis());
  EXPECT_EQ(value("SELECT Umisteni FROM Zarizeni WHERE Id = 1"), QStringLiteral("CH"));
}

TEST_F(CodeListRefresh, AChangeTheUserMadeSurvivesTheRefresh) {
  izorv::card::frmEditE* f = open(0, 1);
  ASSERT_NE(f, nullptr);
  // The department emptied by the user: the refreshed box must still count as changed.
  tamb::FTextBox* umisteni = f->box(QStringLiteral("ftbUmisteni"));
  umisteni->setValue(QString());
  umisteni->setChanged(true);
  saveNewCode(ListId::Oddeleni, vb::Variant(QStringLiteral("CH")), "Chirurgie");
  EXPECT_EQ(umisteni->Value(), QString());
  EXPECT_TRUE(f->HasChanges());
  ASSERT_TRUE(f->Zapis());
  EXPECT_EQ(value("SELECT Umisteni FROM Zarizeni WHERE Id = 1"), QString());
}

}  // namespace
