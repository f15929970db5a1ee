/*
 * Tests NamedCollection. Items are added under names that are trimmed and compared
 * case-insensitively, Czech letters included. They are looked up or removed by name or by 1-based
 * position, sorted by name in Czech order, and enumerated through NewEnum. Items are shared
 * objects: the same NamedValue pointer comes back from every lookup and survives sorting. Errors
 * are read as runtime error numbers through errorNumberOf.
 */
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

#include <functional>

#include "Moduly/Library/NamedCollection.h"
#include "tests/support/QtPrinters.h"

using tamb::NamedCollection;
using tamb::NamedValue;
using vb::Variant;

namespace {

using testenv::errorNumberOf;

// Walks NewEnum, so the list shows the collection's current order.
QStringList namesOf(const NamedCollection& c) {
  QStringList names;
  for (const auto& nv : c.NewEnum()) names << nv->Name();
  return names;
}

// Values 1, 2, 3… follow the order of adding, so after a sort or a removal the tests can tell
// which item went where.
NamedCollection collectionOf(const QStringList& names) {
  NamedCollection c;
  int n = 0;
  for (const QString& name : names) c.Add(Variant(int32_t(++n)), name);
  return c;
}

// The smallest vb::Object, stored as a value so the test can compare object identity.
struct Thing : vb::Object {};

}  // namespace

// The duplicates differ only in case or padding. Each one is refused, and the failed adds leave
// the count at 1 and the first value in place.
TEST(NamedCollection, AddTrimsTheNameAndRefusesADuplicateInAnyCase) {
  NamedCollection c;
  const auto alfa = c.Add(Variant(1.5), QStringLiteral("  Alfa "));
  EXPECT_EQ(alfa->Name(), QStringLiteral("Alfa"));
  EXPECT_EQ(c.item(Variant("alfa")), alfa);
  EXPECT_EQ(c.item(Variant("ALFA")), alfa);
  for (const char* dup : {"ALFA", " alfa  ", "Alfa"}) {
    EXPECT_EQ(errorNumberOf([&] { c.Add(Variant(2.0), QString::fromUtf8(dup)); }), NamedCollection::errDuplicateKey)
        << dup;
  }
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.item(Variant(int32_t(1)))->Value(), Variant(1.5));  // the failed adds changed nothing
  // Czech letters differing only in case are the same key.
  c.Add(Variant(), QStringLiteral("Čáp"));
  EXPECT_EQ(errorNumberOf([&] { c.Add(Variant(), QStringLiteral("ČÁP")); }), NamedCollection::errDuplicateKey);
  EXPECT_EQ(c.Count(), 2);
}

TEST(NamedCollection, ItemByNameOrPositionAndTheirErrors) {
  NamedCollection c = collectionOf({"Alfa", "Bravo", "Charlie"});
  EXPECT_EQ(c.item(Variant(int32_t(2)))->Name(), QStringLiteral("Bravo"));
  EXPECT_EQ(c.item(Variant(int16_t(3)))->Name(), QStringLiteral("Charlie"));
  EXPECT_EQ(c.item(Variant(1.0))->Name(), QStringLiteral("Alfa"));
  // A whole number, an int16 or the double 1.0 all index by position. Any text is a name. With
  // three items, 0 and 4 are out of range, an empty Variant is out of range and Null is a type
  // mismatch.
  const std::pair<Variant, long> errors[] = {
      {Variant("Delta"), vb::errInvalidProcedureCall},
      {Variant("2"), vb::errInvalidProcedureCall},  // a text is always a name
      {Variant(int32_t(0)), vb::errSubscriptOutOfRange},
      {Variant(int32_t(4)), vb::errSubscriptOutOfRange},
      {Variant(), vb::errSubscriptOutOfRange},
      {Variant::Null(), vb::errTypeMismatch},
  };
  for (const auto& [key, number] : errors) {
    // The binding is copied into the lambda because a structured binding cannot be captured
    // directly before C++20.
    EXPECT_EQ(errorNumberOf([&, key = key] { c.item(key); }), number) << key.debugText().toStdString();
    EXPECT_EQ(errorNumberOf([&, key = key] { c.Remove(key); }), number) << key.debugText().toStdString();
    // ExistItem answers false for the same keys instead of raising.
    EXPECT_FALSE(c.ExistItem(key)) << key.debugText().toStdString();
  }
  EXPECT_EQ(c.Count(), 3);
  EXPECT_TRUE(c.ExistItem(Variant(int32_t(1))));
  EXPECT_TRUE(c.ExistItem(Variant(int32_t(3))));
  EXPECT_TRUE(c.ExistItem(Variant("charlie")));
  EXPECT_FALSE(NamedCollection().ExistItem(Variant(int32_t(1))));
}

// Positions close up after a removal: once Bravo is gone, position 1 is still Alfa and Charlie
// moves to 2.
TEST(NamedCollection, RemoveByNameOrPositionFreesTheName) {
  NamedCollection c = collectionOf({"Alfa", "Bravo", "Charlie"});
  c.Remove(Variant("BRAVO"));
  EXPECT_EQ(namesOf(c), QStringList({"Alfa", "Charlie"}));
  EXPECT_FALSE(c.ExistItem(Variant("Bravo")));
  c.Remove(Variant(int32_t(1)));
  EXPECT_EQ(namesOf(c), QStringList({"Charlie"}));
  EXPECT_EQ(c.item(Variant("charlie"))->Value(), Variant(int32_t(3)));
  c.Add(Variant(), QStringLiteral("bravo"));  // a removed name can be added again
  EXPECT_EQ(namesOf(c), QStringList({"Charlie", "bravo"}));
}

TEST(NamedCollection, SortByNameInCzechOrder) {
  struct Case {
    QStringList added;
    bool descend;
    QStringList sorted;
  };
  // Case is ignored ("alfa" before "Bravo"). Č comes after C, and Ch sorts after H, before I.
  const Case cases[] = {
      {{"Charlie", "alfa", "Bravo"}, false, {"alfa", "Bravo", "Charlie"}},
      {{"Charlie", "alfa", "Bravo"}, true, {"Charlie", "Bravo", "alfa"}},
      {{"Čáp", "Cibule", "Dub"}, false, {"Cibule", "Čáp", "Dub"}},                              // č after c
      {{"Chalupa", "Hrubý", "Ivan", "Cibule"}, false, {"Cibule", "Hrubý", "Chalupa", "Ivan"}},  // ch after h
      {{"řeka", "Rak", "Sova", "šipka"}, false, {"Rak", "řeka", "Sova", "šipka"}},
      {{"Žába", "zebra"}, false, {"zebra", "Žába"}},
      {{"Jediný"}, true, {"Jediný"}},
  };
  for (const Case& c : cases) {
    NamedCollection coll = collectionOf(c.added);
    coll.Sort(c.descend);
    EXPECT_EQ(namesOf(coll), c.sorted) << c.added.join(',').toStdString();
  }
}

// Charlie was added first (value 1) and ends third. "alfa" (value 2) moves to position 1. Both are
// still found by name.
TEST(NamedCollection, SortMovesTheSameItemsAndKeepsNameLookup) {
  NamedCollection c = collectionOf({"Charlie", "alfa", "Bravo"});
  const auto charlie = c.item(Variant("Charlie"));
  c.Sort();
  EXPECT_EQ(c.item(Variant(int32_t(3))), charlie);
  EXPECT_EQ(c.item(Variant("CHARLIE")), charlie);
  EXPECT_EQ(c.item(Variant("alfa"))->Value(), Variant(int32_t(2)));
  EXPECT_EQ(c.item(Variant(int32_t(1)))->Value(), Variant(int32_t(2)));
}

TEST(NamedCollection, ValueHoldsACopyOrTheSameObject) {
  NamedCollection c;
  auto thing = std::make_shared<Thing>();
  const auto nv = c.Add(Variant(std::static_pointer_cast<vb::Object>(thing)), QStringLiteral("Objekt"));
  EXPECT_EQ(nv->Value().object(), thing);
  // setValue replaces the object outright, so the stored value is no longer an object.
  nv->setValue(Variant(QStringLiteral("text")));
  EXPECT_EQ(c.item(Variant("objekt"))->Value(), Variant(QStringLiteral("text")));
  EXPECT_FALSE(nv->Value().isObject());

  // A stored array is a copy: changing the caller's array later does not reach the item.
  Variant array = Variant::Array({Variant(int32_t(1)), Variant(int32_t(2))});
  const auto arr = c.Add(array, QStringLiteral("Pole"));
  array.arrayItems()[0] = Variant(int32_t(99));
  EXPECT_EQ(arr->Value().arrayItems()[0], Variant(int32_t(1)));
  // Value() also hands out a copy, so writing into it leaves the stored array as it was.
  Variant read = arr->Value();
  read.arrayItems()[1] = Variant(int32_t(42));
  EXPECT_EQ(arr->Value().arrayItems()[1], Variant(int32_t(2)));
}

// Removing each item while enumerating still visits all three in order and empties the collection.
TEST(NamedCollection, EnumerationYieldsTheItemsInOrderAndSurvivesRemoval) {
  NamedCollection c = collectionOf({"Alfa", "Bravo", "Charlie"});
  QStringList seen;
  for (const auto& nv : c.NewEnum()) {
    seen << nv->Name();
    c.Remove(Variant(nv->Name()));
  }
  EXPECT_EQ(seen, QStringList({"Alfa", "Bravo", "Charlie"}));
  EXPECT_EQ(c.Count(), 0);
}

TEST(NamedCollection, CollectionCanBeHeldInAVariant) {
  auto inner = std::make_shared<NamedCollection>();
  inner->Add(Variant(int32_t(7)), QStringLiteral("Sedm"));
  NamedCollection outer;
  outer.Add(Variant(std::static_pointer_cast<vb::Object>(inner)), QStringLiteral("Vnitřní"));
  // A collection is itself a vb::Object, so it can be stored and recovered with
  // dynamic_pointer_cast. The lookup of "vnitřní" is case-insensitive for Czech letters too.
  auto back = std::dynamic_pointer_cast<NamedCollection>(outer.item(Variant("vnitřní"))->Value().object());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->item(Variant("sedm"))->Value(), Variant(int32_t(7)));
}
