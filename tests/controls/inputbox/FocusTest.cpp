// Arrival and leaving: the editing text, the completion of typed dates and numbers, the
// validation once per visit. The clock stands at 1 February 2026.
#include <gtest/gtest.h>

#include "tests/controls/inputbox/BoxTestSupport.h"
#include "tests/support/QtPrinters.h"

namespace {

using namespace tamb;

// No-break space; the formatted numbers expected in these tests use it as the thousands separator.
const QString NB(QChar(0x00A0));

// One completion case: the keys typed, and the text expected both as FormValue and as the edit
// text after leaving.
struct CompletionCase {
  const char* typed;
  QString shown;
};

// Names each parameter by its typed keys in gtest output, so a failing case shows what was typed.
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.typed; }

class DateCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(DateCompletion, OnLeaving) {
  FTextBoxCore box;
  FTextBoxProperties p;
  p.InputType = itDate;
  box.configure(p);
  box.FocusEnter();
  box.TextFieldGotFocus();
  boxtest::type(box, QString::fromUtf8(GetParam().typed));
  box.FocusLeave();
  EXPECT_EQ(box.FormValue(), GetParam().shown);
  EXPECT_EQ(box.cEditText(), GetParam().shown);
}

// With the clock at 1 February 2026, a missing year takes 2026 and a missing month takes 2. The
// two-digit years 07 and 29 land in the 2000s and 45 in the 1900s. Nothing typed leaves the bare
// mask, and eight digits without separators split into day, month and year.
INSTANTIATE_TEST_SUITE_P(Typed, DateCompletion,
                         ::testing::Values(CompletionCase{"5.3.", "05.03.2026"}, CompletionCase{"5.3.07", "05.03.2007"},
                                           CompletionCase{"5.3.45", "05.03.1945"},
                                           CompletionCase{"5.3.29", "05.03.2029"}, CompletionCase{"5", "05.02.2026"},
                                           CompletionCase{"", "  .  .    "}, CompletionCase{"05031999", "05.03.1999"}));

// 2026 has no 29 February, so completion returns 1. FormValue then keeps the typed day and month
// with a blank year, while the edit text carries 2026.
TEST(Focus, ImpossibleDayStaysAsTyped) {
  FTextBoxCore box;
  FTextBoxProperties p;
  p.InputType = itDate;
  box.configure(p);
  box.TextFieldGotFocus();
  boxtest::type(box, QStringLiteral("2902"));
  EXPECT_EQ(box.CompleteTypedDate(), 1);
  EXPECT_EQ(box.FormValue(), QStringLiteral("29.02.    "));
  EXPECT_EQ(box.cEditText(), QStringLiteral("29. 2.2026"));
}

TEST(Focus, NumberShownFormattedAndEditedBare) {
  FTextBoxCore box;
  FTextBoxProperties p;
  p.InputType = itNum;
  p.FormatStr = QStringLiteral("#,##0.00");
  box.configure(p);
  box.FocusEnter();
  box.TextFieldGotFocus();
  // Typed with a decimal comma. After leaving, FormValue gains the no-break thousands separator
  // and two decimals, while PrecValue keeps the keys as typed. Coming back shows 1234,50 without
  // the separator, and all seven characters are selected.
  boxtest::type(box, QStringLiteral("1234,5"));
  box.FocusLeave();
  EXPECT_EQ(box.FormValue(), "1" + NB + "234,50");
  EXPECT_EQ(box.PrecValue(), QStringLiteral("1234,5"));
  box.TextFieldGotFocus();
  EXPECT_EQ(box.FormValue(), QStringLiteral("1234,50"));
  EXPECT_EQ(box.field().selLength, 7);  // SelectText selects all
}

// A minus with no digits is not a number, so leaving clears both the shown and the stored value.
TEST(Focus, LoneSignIsEmptied) {
  FTextBoxCore box;
  FTextBoxProperties p;
  p.InputType = itNum;
  box.configure(p);
  box.TextFieldGotFocus();
  boxtest::type(box, QStringLiteral("-"));
  box.FocusLeave();
  EXPECT_EQ(box.FormValue(), QString());
  EXPECT_EQ(box.Value(), QString());
}

TEST(Focus, TextIsTrimmedOnLeaving) {
  FTextBoxCore box;
  box.configure(FTextBoxProperties{});
  box.TextFieldGotFocus();
  boxtest::type(box, QStringLiteral(" ab "));
  box.FocusLeave();
  EXPECT_EQ(box.FormValue(), QStringLiteral("ab"));
}

// The first call is cancelled through the host and validation stays pending. The second passes and
// clears it. A third call in the same visit does not reach the host, so it records no events.
TEST(Focus, ValidationOncePerVisitAndKeepsTheFocusOnFailure) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p;
  p.EnableEmpty = false;
  p.Messages = false;
  box.configure(p);
  box.FocusEnter();
  bool cancel = false;
  host.cancelValidate = true;
  box.ExtenderValidate(cancel);
  EXPECT_TRUE(cancel);
  EXPECT_TRUE(box.validatePending());
  host.cancelValidate = false;
  cancel = false;
  box.ExtenderValidate(cancel);
  EXPECT_FALSE(cancel);
  EXPECT_FALSE(box.validatePending());
  // Cleared so that only what the third call records is checked.
  host.events.clear();
  box.ExtenderValidate(cancel);
  EXPECT_TRUE(host.events.isEmpty());
}

TEST(Focus, ValueChangedComparedWithTheValueAtArrival) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  box.configure(FTextBoxProperties{});
  box.setValue(QStringLiteral("a"));
  box.FocusEnter();
  box.TextFieldGotFocus();
  box.ExtenderGotFocus();
  // Events from arrival are dropped so only leaving counts; the text goes from a to ab and exactly
  // one changed event follows.
  host.events.clear();
  boxtest::type(box, QStringLiteral("{End}b"));
  box.FocusLeave();
  EXPECT_EQ(host.events, QStringList{QStringLiteral("changed")});
  EXPECT_TRUE(box.Changed());
}

// Entering focus otherwise switches to kColorFocus, as the BackColor test shows; a landable box
// stays grey.
TEST(Focus, LandableKeepsItsColour) {
  FTextBoxCore box;
  FTextBoxProperties p;
  p.DisplayMode = dmLandable;
  box.configure(p);
  box.setDisplayMode(dmLandable);
  box.FocusEnter();
  EXPECT_EQ(box.inputBackColor(), kColorGrey);
}

}  // namespace
