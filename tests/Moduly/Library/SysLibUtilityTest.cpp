// Parse, Replace, the number lists, Min/Max and the array routines of SysLib, and the
// implicit instance of each deliverable.
#include <gtest/gtest.h>

#include <thread>

#include "Moduly/Library/SysLib.h"
#include "platform/sound/Sound.h"
#include "tests/Moduly/Library/LibraryTestSupport.h"

using namespace libtest;
using tamb::SysLib;
using vb::Variant;

namespace {

// Calls the argument-less Parse until it returns an empty text, collecting each field. The cap of
// just over 100 fields makes a tokenizer that never reports its end fail the test instead of
// hanging it.
QStringList readAll(SysLib& lib) {
  QStringList fields;
  for (QString f = lib.Parse(); !f.isEmpty(); f = lib.Parse()) {
    fields << f;
    if (fields.size() > 100) break;  // a tokenizer that never ends
  }
  return fields;
}

}  // namespace

TEST(SysLibParse, ReadsFieldsUntilTheEnd) {
  SysLib lib;
  // Parse with a text and separator loads them and returns nothing; each later call without
  // arguments returns the next field. readAll stops at the first empty result, which is why an
  // empty inner field must come back as a blank for the fields after it to be reached.
  const std::tuple<const char*, const char*, QStringList> cases[] = {
      {"a;;b", ";", {"a", " ", "b"}},  // an empty middle field comes back as a blank
      {"a;b;", ";", {"a", "b"}},       // an empty last field looks like the end
      {";a", ";", {" ", "a"}},        {"a--b", "--", {"a", "b"}},
      {"abc", "", {"abc"}},  // an empty separator never splits
      {"a;b", ",", {"a;b"}},
  };
  for (const auto& [text, sep, fields] : cases) {
    EXPECT_EQ(lib.Parse(QString::fromUtf8(text), QString::fromUtf8(sep)), QString());  // loading returns ""
    EXPECT_EQ(readAll(lib), fields) << text;
    // Once the end is reached, further calls keep returning the empty text instead of starting
    // over.
    EXPECT_EQ(lib.Parse(), QString()) << "stays at the end: " << text;
  }
}

TEST(SysLibParse, CountedFieldsAndTheCallersCount) {
  SysLib lib;
  // With a count, Parse returns the field of that number, counted from the start of the text, and
  // writes a new value back into n. The pairs below pin what n holds after each call.
  int16_t n = 2;
  EXPECT_EQ(lib.Parse(QStringLiteral("x;y;z"), QStringLiteral(";"), n), "y");
  EXPECT_EQ(n, 0);
  // An empty text reuses the loaded x;y;z. Asking for field 5 of three returns nothing and writes
  // the field count, 3, into n.
  n = 5;
  EXPECT_EQ(lib.Parse(QString(), QStringLiteral(";"), n), QString());  // only three fields
  EXPECT_EQ(n, 3);
  n = 3;
  EXPECT_EQ(lib.Parse(QString(), QStringLiteral(";"), n), "z");  // the rest of the text
  EXPECT_EQ(n, 1);
  // A count of 0 asks for the field after the current position, which is already past z, and n
  // comes back as 1.
  n = 0;
  EXPECT_EQ(lib.Parse(QString(), QStringLiteral(";"), n), QString());  // next field: at the end
  EXPECT_EQ(n, 1);
  n = 1;
  EXPECT_EQ(lib.Parse(QString(), QStringLiteral(";"), n), "x");  // counts from the start again
  EXPECT_EQ(n, 0);
  EXPECT_EQ(lib.Parse(), "y");  // and the next call continues behind it
}

TEST(SysLibParse, LoadingWithTheDefaultCountReturnsNothing) {
  SysLib lib;
  // With the count left at its default, a call with a text only loads it and does not return its
  // first field.
  EXPECT_EQ(lib.Parse(QStringLiteral("a;b")), QString());
  EXPECT_EQ(lib.Parse(), "a");
  EXPECT_EQ(SysLib().Parse(), QString());  // a fresh tokenizer holds no text
}

TEST(SysLibParse, NumberListsShareTheInstancesTokenizer) {
  SysLib lib;
  // The parse position belongs to the SysLib instance, and the number-list functions tokenize
  // through that same state. NumListMax therefore discards the a;b;c being read and leaves the
  // position at the end of its own list.
  lib.Parse(QStringLiteral("a;b;c"));
  EXPECT_EQ(lib.Parse(), "a");
  QString list = QStringLiteral("1;2");
  lib.NumListMax(list);
  EXPECT_EQ(lib.Parse(), QString());  // left at the end of the number list
}

TEST(SysLibReplace, ChosenOccurrences) {
  SysLib lib;
  // The arguments after the three texts are the first occurrence to replace, counted from 1, and
  // how many to replace, where 0 means all from there on. In aaa with a replaced by b, starting at
  // 2 with a count of 1 changes only the middle letter, giving aba.
  const std::tuple<const char*, const char*, const char*, int16_t, int16_t, const char*> cases[] = {
      {"aaa", "a", "b", 2, 1, "aba"},
      {"aaaa", "aa", "b", 1, 0, "bb"},  // occurrences do not overlap
      {"aaa", "aa", "b", 1, 0, "ba"},
      {"aaa", "a", "aa", 1, 0, "aaaaaa"},  // the replacement is not scanned again
      {"abcabc", "bc", "X", 2, 0, "abcaX"},
      {"abcabc", "bc", "", 1, 1, "aabc"},
      {"abc", "x", "y", 1, 0, "abc"},
      {"ABC", "a", "x", 1, 0, "ABC"},  // exact comparison
      {"abc", "b", "x", 5, 0, "abc"},  // fewer occurrences than nOd
      {"", "", "x", 0, -1, ""},        // an empty text, whatever the other arguments
      {"a'b", "'", "''", 1, 0, "a''b"},
  };
  for (const auto& [text, what, with, from, count, result] : cases)
    EXPECT_EQ(lib.Replace(QString::fromUtf8(text), QString::fromUtf8(what), QString::fromUtf8(with), from, count),
              QString::fromUtf8(result))
        << text << " " << what << " " << from << " " << count;
}

TEST(SysLibReplace, BadArgumentsRaiseTheLibraryError) {
  SysLib lib;
  // An empty search text, a starting occurrence below 1 or a negative count is refused. The source
  // text here is abc, because an empty source comes back unchanged without any check.
  const std::tuple<const char*, int16_t, int16_t> cases[] = {{"", 1, 0}, {"a", 0, 0}, {"a", -1, 0}, {"a", 1, -1}};
  for (const auto& [what, from, count] : cases) {
    const Raised r = raisedBy([&, what = what, from = from, count = count] {
      lib.Replace(QStringLiteral("abc"), QString::fromUtf8(what), QStringLiteral("x"), from, count);
    });
    EXPECT_EQ(r.number, 10000);
    EXPECT_EQ(r.source, "Lib.Replace");
    EXPECT_EQ(r.description, QStringLiteral("Chybně zadané parametry funkce Lib.Replace."));
  }
}

TEST(SysLibReplace, LargeCountsAndLongTexts) {
  // Counts near the 16-bit limit and occurrences beyond position 32767 work.
  SysLib lib;
  // Starting at occurrence 2 with a count of 32767, the largest 16-bit value, replaces the
  // remaining two occurrences without overflowing.
  EXPECT_EQ(lib.Replace(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("b"), 2, 32767), "abb");
  const QString longText = QString(33000, QLatin1Char('x')) + QLatin1Char('y');
  // With only three arguments, the y at position 33001 is still found and replaced.
  EXPECT_TRUE(lib.Replace(longText, QStringLiteral("y"), QStringLiteral("z")).endsWith(QLatin1String("xz")));
}

TEST(SysLibNumList, MaxMinAndCount) {
  SysLib lib;
  enum Fn { Max, Min, Count };
  // Any character other than a digit or a blank separates fields, and blanks inside a field
  // vanish, so 1 2 reads 12. An empty inner field counts for NumListCount and reads as 0 for
  // NumListMin, while a trailing separator adds no field. An empty list gives 0 from all three
  // functions.
  const std::tuple<Fn, const char*, int16_t> cases[] = {
      {Max, "3;12;7", 12}, {Min, "3;12;7", 3}, {Count, "3;12;7", 3}, {Count, "3;;7", 3},
      {Min, "3;;7", 0},  // an empty middle field reads as 0
      {Min, "", 0},        {Max, "", 0},       {Count, "", 0},       {Min, "5;", 5},
      {Count, "5;", 1},    {Max, "5,6", 6},    {Max, "4-9", 9},  // any non-digit separates
      {Count, " 42 ", 1},  {Max, "1 2", 12},                     // blanks never separate
      {Min, "7", 7},       {Max, "2.5;1", 5},                    // "." separates: fields 2 and 5;1
      {Max, "-3", 3},      {Max, "0;0", 0},    {Min, "9;40", 9},
  };
  for (const auto& [fn, text, result] : cases) {
    QString list = QString::fromUtf8(text);
    // fn picks which of the three functions runs. Each takes the list variable, because it may
    // rewrite it, as the next test shows.
    const int16_t got = fn == Max ? lib.NumListMax(list) : fn == Min ? lib.NumListMin(list) : lib.NumListCount(list);
    EXPECT_EQ(got, result) << fn << " '" << text << "'";
  }
}

TEST(SysLibNumList, TheCallersListIsTrimmedInPlace) {
  SysLib lib;
  QString list = QStringLiteral("  1;2  ");
  EXPECT_EQ(lib.NumListCount(list), 2);
  EXPECT_EQ(list, "1;2");
}

TEST(SysLibNumList, ValuesBeyondSixteenBitsOverflow) {
  SysLib lib;
  // Every field must fit a signed 16-bit value. 40000 overflows wherever it stands, and since the
  // minus sign only separates, -40000 is read as 40000 and overflows too.
  for (const char* text : {"40000", "1;40000", "-40000;1"}) {
    QString list = QString::fromUtf8(text);
    EXPECT_EQ(raisedBy([&] { lib.NumListMax(list); }).number, vb::errOverflow) << text;
  }
}

TEST(SysLibMinMax, StrictComparisonKeepsTheEarlierOfEqualValues) {
  SysLib lib;
  // Each value is compared with the current result, which is replaced only when the new value is
  // strictly greater or strictly less.
  EXPECT_EQ(lib.Max(3, 10, 7), Variant(int32_t(10)));
  EXPECT_EQ(lib.Min(2), Variant(int32_t(2)));
  EXPECT_EQ(lib.Min("b", "a"), Variant("a"));
  EXPECT_EQ(lib.Min("B", "a"), Variant("B"));  // by character codes
  // Ties: the first of equal values stays, whatever its storage type.
  EXPECT_EQ(lib.Max(int16_t(5), 5.0, int32_t(5)).varType(), vb::vbInteger);
  EXPECT_EQ(lib.Min(5.0, int16_t(5)).varType(), vb::vbDouble);
  // A number is below any text; Empty counts as 0 beside numbers.
  EXPECT_EQ(lib.Max(5, "a"), Variant("a"));
  // The text 10 is not converted to a number; as a number, 9 sorts below any text and wins Min.
  EXPECT_EQ(lib.Min("10", 9), Variant(int32_t(9)));
  // Empty, taken as 0, exceeds -1 and so stays the maximum.
  EXPECT_EQ(lib.Max(Variant(), -1), Variant());
  EXPECT_EQ(lib.Max(dateOf(2024, 1, 1), dateOf(2025, 1, 1)), dateOf(2025, 1, 1));
  // A comparison with Null never replaces.
  EXPECT_EQ(lib.Max(1, Variant::Null(), 3), Variant(int32_t(3)));
  // A Null in first place stays the result, because no comparison against it replaces it.
  EXPECT_TRUE(lib.Min(Variant::Null(), 1).isNull());
  // An array passed as the only argument has its elements compared, not the array itself.
  EXPECT_EQ(lib.Max(vb::VariantArray{Variant(1.0), Variant(2.0)}), Variant(2.0));
}

TEST(SysLibMinMax, NoValueIsASubscriptError) {
  SysLib lib;
  // With no value, or with an empty array, there is no first element to start from, so a subscript
  // error is raised.
  EXPECT_EQ(raisedBy([&] { lib.Min(); }).number, vb::errSubscriptOutOfRange);
  EXPECT_EQ(raisedBy([&] { lib.Max(vb::VariantArray{}); }).number, vb::errSubscriptOutOfRange);
}

TEST(SysLibArrays, Insert) {
  SysLib lib;
  const Variant abc = arrayOf({"a", "b", "c"});
  // The value goes in before the given index and later elements shift up. An index equal to the
  // length appends. An index past the end pads the gap with Empty, so index 5 in a three-element
  // array adds two Empties and then x.
  const std::tuple<int, Variant, Variant> cases[] = {
      {1, Variant("x"), arrayOf({"a", "x", "b", "c"})},
      {0, Variant("x"), arrayOf({"x", "a", "b", "c"})},
      {2, Variant(), arrayOf({"a", "b", Variant(), "c"})},
      {3, Variant("x"), arrayOf({"a", "b", "c", "x"})},
      {5, Variant("x"), arrayOf({"a", "b", "c", Variant(), Variant(), "x"})},
  };
  for (const auto& [index, value, result] : cases) {
    Variant a = abc;
    lib.ArrayIns(a, index, value);
    EXPECT_EQ(a, result) << index;
  }
  EXPECT_EQ(abc, arrayOf({"a", "b", "c"}));  // the copies did not share storage
  Variant a = abc;
  // Without a value, the inserted element is Empty.
  lib.ArrayIns(a, 1);
  EXPECT_EQ(a, arrayOf({"a", Variant(), "b", "c"}));
  // An empty array accepts index 0 and grows to one element.
  Variant none = Variant::Array({});
  lib.ArrayIns(none, 0, Variant(1.0));
  EXPECT_EQ(none, arrayOf({Variant(1.0)}));
}

TEST(SysLibArrays, Delete) {
  SysLib lib;
  const std::pair<int, Variant> cases[] = {
      {0, arrayOf({"b", "c"})}, {1, arrayOf({"a", "c"})}, {2, arrayOf({"a", "b"})}};
  for (const auto& [index, result] : cases) {
    Variant a = arrayOf({"a", "b", "c"});
    lib.ArrayDel(a, index);
    EXPECT_EQ(a, result) << index;
  }
  // Deleting the only element leaves a dimensioned but empty array, not an unset Variant.
  Variant one = arrayOf({"a"});
  lib.ArrayDel(one, 0);
  EXPECT_EQ(vb::UBound(one), -1);  // the only element gone: an empty array
}

TEST(SysLibArrays, BadArgumentsLeaveTheArrayUnchanged) {
  SysLib lib;
  const Variant abc = arrayOf({"a", "b", "c"});
  // a is a copy of abc, so comparing the two after the refused calls shows that an out-of-range
  // index changed nothing.
  Variant a = abc;
  EXPECT_EQ(raisedBy([&] { lib.ArrayDel(a, 3); }).number, vb::errSubscriptOutOfRange);
  EXPECT_EQ(raisedBy([&] { lib.ArrayDel(a, -1); }).number, vb::errSubscriptOutOfRange);
  EXPECT_EQ(raisedBy([&] { lib.ArrayIns(a, -1, Variant("x")); }).number, vb::errSubscriptOutOfRange);
  EXPECT_EQ(a, abc);
  // For an array based at 1, both insert and delete are refused, even at index 1, which lies
  // inside its bounds.
  Variant based = Variant::Array({Variant("a")}, vb::vbVariant, 1);
  EXPECT_EQ(raisedBy([&] { lib.ArrayIns(based, 1, Variant("x")); }).number, vb::errSubscriptOutOfRange);
  EXPECT_EQ(raisedBy([&] { lib.ArrayDel(based, 1); }).number, vb::errSubscriptOutOfRange);
  EXPECT_EQ(based, Variant::Array({Variant("a")}, vb::vbVariant, 1));
  // No dimensioned array at all.
  Variant empty, text("abc");
  EXPECT_EQ(raisedBy([&] { lib.ArrayIns(empty, 0); }).number, vb::errTypeMismatch);
  EXPECT_EQ(raisedBy([&] { lib.ArrayDel(text, 0); }).number, vb::errTypeMismatch);
  EXPECT_EQ(raisedBy([&] { lib.ArraySort(empty); }).number, vb::errTypeMismatch);
}

TEST(SysLibArrays, Sort) {
  SysLib lib;
  // A true flag sorts in descending order. Texts compare by character code, so B precedes a, and
  // numbers sort before texts. Empty and one-element arrays come back as they went in.
  const std::tuple<Variant, bool, Variant> cases[] = {
      {arrayOf({3.0, 1.0, 2.0, 1.0}), false, arrayOf({1.0, 1.0, 2.0, 3.0})},
      {arrayOf({1.0, 3.0, 3.0, 2.0}), true, arrayOf({3.0, 3.0, 2.0, 1.0})},
      {arrayOf({7.0, 7.0, 7.0}), false, arrayOf({7.0, 7.0, 7.0})},
      {arrayOf({"b", "B", "a"}), false, arrayOf({"B", "a", "b"})},  // character codes
      {arrayOf({"x", 2.0, 1.0}), false, arrayOf({1.0, 2.0, "x"})},  // numbers before texts
      {arrayOf({5.0, 4.0, 3.0, 2.0, 1.0}), false, arrayOf({1.0, 2.0, 3.0, 4.0, 5.0})},
      {Variant::Array({}), false, Variant::Array({})},
      {arrayOf({"z"}), true, arrayOf({"z"})},
  };
  for (const auto& [input, descend, result] : cases) {
    Variant a = input;
    lib.ArraySort(a, descend);
    EXPECT_EQ(a, result);
  }
  // The array is sorted in place and keeps its lower bound of 1.
  Variant based = Variant::Array({Variant(2.0), Variant(1.0)}, vb::vbVariant, 1);
  lib.ArraySort(based);
  EXPECT_EQ(based, Variant::Array({Variant(1.0), Variant(2.0)}, vb::vbVariant, 1));
}

TEST(SysLibArrays, SortKeepsEqualElementsInTheirOrder) {
  // 1 as Integer, Double and Long compare equal: their order must survive both directions.
  SysLib lib;
  // Integer 1, Double 1 and Long 1 compare equal, as do Long 2 and Integer 2. The descending sort
  // must keep each group in its input order rather than reversing the whole array.
  Variant a = arrayOf({int32_t(2), int16_t(1), 1.0, int32_t(1), int16_t(2)});
  lib.ArraySort(a);
  EXPECT_EQ(a, arrayOf({int16_t(1), 1.0, int32_t(1), int32_t(2), int16_t(2)}));
  lib.ArraySort(a, true);
  EXPECT_EQ(a, arrayOf({int32_t(2), int16_t(2), int16_t(1), 1.0, int32_t(1)}));
}

// ---- the implicit instance of each deliverable ----------------------------------------------

TEST(ImplicitSysLib, EachDeliverableKeepsItsOwnParseState) {
  using namespace tamb::deliverable;
  // implicitSysLib returns an instance the caller neither creates nor holds. Asking again for the
  // same deliverable gives the same object, and other deliverables get different ones.
  SysLib& program = tamb::implicitSysLib<Program>();
  SysLib& grid = tamb::implicitSysLib<Grid>();
  SysLib& box = tamb::implicitSysLib<InputBox>();
  EXPECT_EQ(&program, &tamb::implicitSysLib<Program>());  // no creation by the caller
  EXPECT_NE(&program, &grid);
  EXPECT_NE(&grid, &box);

  // The tokenizers are read in turn to show that each keeps its own position; advancing one never
  // moves another.
  program.Parse(QStringLiteral("p1;p2;p3"));
  grid.Parse(QStringLiteral("g1;g2"));
  EXPECT_EQ(program.Parse(), "p1");
  EXPECT_EQ(grid.Parse(), "g1");
  QString list = QStringLiteral("4;5");
  // NumListMax tokenizes through the input box's own parse state, so it would disturb the other
  // two only if they shared it.
  EXPECT_EQ(box.NumListMax(list), 5);  // the input box's list does not move the others
  EXPECT_EQ(program.Parse(), "p2");
  EXPECT_EQ(grid.Parse(), "g2");
}

TEST(ImplicitSysLib, EachThreadHasItsOwnInstance) {
  using tamb::deliverable::Program;
  SysLib* here = &tamb::implicitSysLib<Program>();
  SysLib* there = nullptr;
  // The second thread is joined before there is read, so the address it wrote is complete. It must
  // differ from this thread's instance.
  std::thread([&there] { there = &tamb::implicitSysLib<Program>(); }).join();
  EXPECT_NE(here, there);
}

// ---- the members that other parts of the library carry out -----------------------------------

TEST(SysLibMembers, CodeTablesAreCopiesAndTranslateThroughTheInstance) {
  SysLib lib;
  // The table comes back as an array indexed 0 to 255. Changing an element of this copy must not
  // reach the table held by the instance.
  Variant table = lib.trnWin1250ToLat2();
  EXPECT_EQ(vb::LBound(table), 0);
  EXPECT_EQ(vb::UBound(table), 255);
  table.element(0x80) = Variant::Byte(0);
  EXPECT_EQ(lib.trnWin1250ToLat2().element(0x80), Variant::Byte(0x7F));  // the instance's table is untouched
  const QString czech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
  // The Czech sentence goes through one table and back through the opposite one. The ordinary
  // blanks return as no-break spaces, so the expected text replaces them before the comparison.
  const QString dos = lib.TranslateString(czech, lib.trnWin1250ToLat2());
  EXPECT_NE(dos, czech);
  EXPECT_EQ(lib.TranslateString(dos, lib.trnLat2ToWin1250()),
            QString(czech).replace(QLatin1Char(' '), QChar(0x00A0)));  // blanks come back as no-break spaces
}

TEST(SysLibMembers, BirthNumberArgumentsAreWrittenBack) {
  SysLib& lib = tamb::implicitSysLib<tamb::deliverable::Program>();
  // TestRC takes the birth number, sex and birth date by reference. It returns 0 here, trims the
  // blanks, puts a slash after the sixth digit, and fills in sex 2 and the date 23 February 1978.
  QString rc = QStringLiteral(" 7852230001 ");
  uint8_t sex = 0;
  QDate born;
  EXPECT_EQ(lib.TestRC(rc, sex, born), 0);
  EXPECT_EQ(rc, "785223/0001");
  EXPECT_EQ(sex, 2);
  EXPECT_EQ(born, QDate(1978, 2, 23));
  EXPECT_EQ(lib.TestICO(QStringLiteral("1")), 0);
  // With 2 as the third argument Okr rounds 2.5 to 2, unlike the 3 it gives with 1.
  EXPECT_EQ(lib.Okr(2.5, 0, 2), 2);
  // The Currency amount 2 is written in Czech words, followed by the unit given.
  EXPECT_EQ(lib.CastkaSlovy(Variant::Currency(2), QStringLiteral("Kč")), "dva Kč");
}

TEST(SysLibMembers, AlarmSoundsTheWarningToneByDefault) {
  // The recorder collects each tone played while it exists, so the comparison below sees both
  // calls in order.
  SoundRecorder sounds;
  SysLib& lib = tamb::implicitSysLib<tamb::deliverable::InputBox>();
  // Without arguments, Alarm uses 400 and 150, and an explicit call replaces both values.
  lib.Alarm();
  lib.Alarm(400, 50);
  EXPECT_EQ(sounds.events(),
            (QList<SoundRecorder::Event>{SoundRecorder::toneEvent(400, 150), SoundRecorder::toneEvent(400, 50)}));
}
