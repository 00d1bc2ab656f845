// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "engine/substitute.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/engine_test_support.h"
#include "engine/word_rules.h"

namespace kond {
namespace {

using testing::LineOf;
using testing::TableOf;
using testing::TextOf;

// Checks which bytes make up words, then what substitution does to whole lines. One parameterised
// body runs both lists of cases: it builds a table from the definitions, substitutes in place and
// compares the resulting text. The tests behind it look at what the text alone does not tell, the
// number of the entry that replaced, and at results that would grow past LineLength.
TEST(IsWordChar, LettersAndDigitsOnly) {
  const std::string words = "09AZaz5Mm";
  // Neighbours of the three ranges, the underscore, white space, NUL and high bytes.
  const std::string boundaries = std::string("/:@[`{_ \t-+.()#\"'\x7f\x80\xc4\xe9\xff") + '\0';
  // The cast keeps bytes from 0x80 up from turning negative where char is signed.
  for (char c : words) EXPECT_TRUE(IsWordChar(static_cast<unsigned char>(c))) << c;
  for (char c : boundaries) EXPECT_FALSE(IsWordChar(static_cast<unsigned char>(c))) << int(c);
}

// The title becomes part of the test's name, so it must be made of letters and digits and be
// unique within its list.
struct LineCase {
  const char* title;
  std::vector<std::string> definitions;
  std::string line;
  std::string result;
};

class SubstitutesLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SubstitutesLine, Result) {
  const LineCase& c = GetParam();
  auto table = TableOf(c.definitions);
  LineBuffer line = LineOf(c.line);
  SubstituteLine(*table, line);
  EXPECT_EQ(TextOf(line), c.result);
}

const std::vector<std::string> One = {"#define ONE 1"};
// A name longer than a name keeps (NameLength), in letters.
const std::string LongName = [] {
  std::string name;
  // The letters start over after 52, so the name has the wanted length whatever NameLength is.
  for (Counter i = 0; i < NameLength + 5; ++i) name += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[i % 52];
  return name;
}();

// Underscores and high bytes end a word, digits do not. In "ONE2 ONE" the first occurrence is
// followed by a digit, which rules the entry out for the whole line, so the ONE standing alone
// behind it stays too.
INSTANTIATE_TEST_SUITE_P(
    WithOne, SubstitutesLine,
    ::testing::Values(
        LineCase{"InsideStatement", One, "x := ONE;", "x := 1;"},
        LineCase{"WholeLine", One, "ONE", "1"},
        LineCase{"InsideLongerWord", One, "ONEONE := 2", "ONEONE := 2"},
        LineCase{"FirstOccurrenceOnly", One, "x := ONE + ONE;", "x := 1 + ONE;"},
        LineCase{"UnderscoreBefore", One, "MY_ONE", "MY_1"},
        LineCase{"UnderscoreBehind", One, "ONE_X", "1_X"},
        LineCase{"HighBytesAround", One, "\xe9ONE\x80", "\xe9" "1\x80"},
        LineCase{"DigitBehindBlocks", One, "ONE2 ONE", "ONE2 ONE"},
        LineCase{"CaseSensitive", One, "one", "one"},
        LineCase{"InsideQuotesAndComments", One, "s := 'ONE'; { ONE }", "s := '1'; { ONE }"},
        LineCase{"HashLineThatIsNoDirective", One, "#else ONE", "#else 1"},
        LineCase{"EmptyLine", One, "", ""},
        LineCase{"NoDefinedName", One, "begin end.", "begin end."}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.title); });

// The entry's number decides, not the place in the line: with AB as entry 1 and A as entry 2, "A
// AB" becomes "A x". A name too long is stored cut to NameLength, so in the full LongName it is
// followed by another letter and blocked, while an underscore behind the cut name lets it replace.
INSTANTIATE_TEST_SUITE_P(
    Tables, SubstitutesLine,
    ::testing::Values(
        LineCase{"EarlierEntryTriedFirst", {"#define A 1", "#define B 2"}, "B + A", "B + 1"},
        LineCase{"TableOrderBeatsLinePosition", {"#define AB x", "#define A y"}, "A AB", "A x"},
        LineCase{"FirstOccurrenceInsideWordPassesEntry", {"#define N 1"}, "BEGIN N", "BEGIN N"},
        LineCase{"BlockedEntryLetsLaterOneReplace", {"#define N 1", "#define M 2"}, "BEGIN N M", "BEGIN N 2"},
        LineCase{"EarlierSameNameWins", {"#define X 1", "#define X 2"}, "X", "1"},
        LineCase{"EmptyValuedFirstEntryPassedOver", {"-D X", "#define X 5"}, "X", "5"},
        LineCase{"ValueNotRescanned", {"#define X X+1"}, "X", "X+1"},
        LineCase{"OneReplacementPerLine", {"#define A 1", "#define B 2"}, "A B", "1 B"},
        LineCase{"ValueBroughtInNotSeenByLaterEntries", {"#define A B", "#define B 2"}, "A", "B"},
        LineCase{"BothEntriesBlockedByOneWord", {"#define ONE 1", "#define TWO 2"}, "ONETWO TWO ONE",
                 "ONETWO TWO ONE"},
        LineCase{"ShorterValue", {"#define LONGNAME s"}, "a LONGNAME b", "a s b"},
        LineCase{"ValueWithTrailingBlanks", {"#define E end  "}, "E.", "end  ."},
        LineCase{"CutNameInWordIsBlocked", {"#define " + LongName + " v"}, LongName, LongName},
        LineCase{"CutNameStandsAlone", {"#define " + LongName + " v"}, LongName.substr(0, NameLength) + "_x", "v_x"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.title); });

TEST(SubstituteLine, TellsWhichEntryReplaced) {
  auto table = TableOf({"-D X", "#define N 1", "#define M 2"});
  // N is blocked by its first occurrence, the end of BEGIN, so entry 3 replaces M. X gives 0
  // because its only entry has no value.
  const std::vector<std::pair<std::string, Counter>> lines = {
      {"BEGIN N M", 3}, {"N", 2}, {"X", 0}, {"nothing here", 0}};
  for (const auto& [text, entry] : lines) {
    LineBuffer line = LineOf(text);
    EXPECT_EQ(SubstituteLine(*table, line).entry, entry) << text;
  }
}

TEST(SubstituteLine, LongResultCutToTheLineLength) {
  const std::string value = std::string(ValueLength - 1, 'v') + "z";
  auto table = TableOf({"#define ABC " + value});
  // Head 100, name 3 and tail LineLength - 108 bytes add up to LineLength - 5, so a value more
  // than 8 bytes long pushes the end of the tail out.
  const std::string head = std::string(99, 'h') + "(";
  const std::string tail = ")" + std::string(LineLength - 5 - 104, 't');
  LineBuffer line = LineOf(head + "ABC" + tail);  // 5 characters short of the limit
  ASSERT_EQ(line.length, LineLength - 5);
  SubstituteLine(*table, line);
  EXPECT_EQ(TextOf(line), (head + value + tail).substr(0, LineLength));
}

TEST(SubstituteLine, ValueAtTheLineEndCut) {
  auto table = TableOf({"#define ABC " + std::string(ValueLength, 'v')});
  // The name starts at LineLength - 54, behind the blank, so just 54 bytes of the value fit.
  LineBuffer line = LineOf(std::string(LineLength - 55, 'h') + " ABC");
  SubstituteLine(*table, line);
  EXPECT_EQ(TextOf(line), std::string(LineLength - 55, 'h') + " " + std::string(54, 'v'));
}

}  // namespace
}  // namespace kond
