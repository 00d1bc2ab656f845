// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "engine/define_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine_test_support.h"

namespace kond {
namespace {

using testing::LineOf;
using testing::TableOf;
using testing::TextOf;
using testing::ViewOf;

// A name longer than a name keeps (NameLength), in letters.
const std::string LongName = [] {
  std::string name;
  for (Counter i = 0; i < NameLength + 5; ++i) name += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[i % 52];
  return name;
}();
// A value longer than a value keeps (ValueLength), and one as long.
const std::string LongValue = std::string(ValueLength - 20, '1') + std::string(50, '2');
const std::string FullValue = std::string(ValueLength / 2, 'v') + std::string(ValueLength - ValueLength / 2, 'w');

// ---- "#define " lines: what one line records ----

struct RecordCase {
  const char* title;
  std::string line;
  // When false, name and value are not looked at.
  bool records;
  std::string name;
  std::string value;
};

class DefineLineRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(DefineLineRecords, NameAndValue) {
  const RecordCase& c = GetParam();
  auto table = TableOf({c.line});
  if (!c.records) {
    EXPECT_EQ(table->count, 0);
    return;
  }
  // Stops the test here on a wrong count, since the checks below read entry 1.
  ASSERT_EQ(table->count, 1);
  EXPECT_EQ(TextOf(table->names[0]), c.name);
  EXPECT_EQ(TextOf(table->values[0]), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DefineLineRecords,
    ::testing::Values(
        RecordCase{"NameEndsLine", "#define DEBUG", true, "DEBUG", ""},
        RecordCase{"NameThenBlanksOnly", "#define DEBUG  \t ", true, "DEBUG", ""},
        RecordCase{"TabsAndBlanksAroundKeptTrailingBlanks", "#define \t MAX\t10  ", true, "MAX", "10  "},
        RecordCase{"ValueKeepsInnerBlanks", "#define X Y Z", true, "X", "Y Z"},
        RecordCase{"NoIdentifierTest", "#define A=1", true, "A=1", ""},
        RecordCase{"OddName", "#define (X )", true, "(X", ")"},
        RecordCase{"OnlyBlankAndTabAreWhiteSpace", "#define \vX\fY", true, "\vX\fY", ""},
        RecordCase{"ValueTakenVerbatim", "#define S \"a b\" // c\t", true, "S", "\"a b\" // c\t"},
        RecordCase{"LongNameCut", "#define " + LongName + " 1", true, LongName.substr(0, NameLength), "1"},
        RecordCase{"LongValueCut", "#define V " + LongValue, true, "V", LongValue.substr(0, ValueLength)},
        RecordCase{"KeywordAlone", "#define ", false, "", ""},
        RecordCase{"BlanksAndTabsOnly", "#define  \t \t", false, "", ""}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.title); });

// "-D A" is entry 1, so B becomes 2. The line without a name gives 0 and uses up no number, and
// the second A becomes a new entry 3 instead of changing entry 1.
TEST(HandleDefineLine, ReturnsTheNewEntryOrZero) {
  auto table = TableOf({"-D A"});
  EXPECT_EQ(HandleDefineLine(*table, LineOf("#define B 1")), 2);
  EXPECT_EQ(HandleDefineLine(*table, LineOf("#define  \t")), 0);
  EXPECT_EQ(HandleDefineLine(*table, LineOf("#define A")), 3);
  EXPECT_EQ(table->count, 3);
}

// ---- Expansion of earlier definitions inside a new value ----

struct ExpandCase {
  const char* title;
  std::vector<std::string> definitions;
  int entry;  // from 1; 0 means the last one
  std::string value;
};

class ExpandsValue : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandsValue, ValueOfEntry) {
  const ExpandCase& c = GetParam();
  auto table = TableOf(c.definitions);
  // Entry numbers start at 1 and array indexes at 0, hence the - 1 below; a case needs at least
  // one definition.
  int entry = c.entry == 0 ? table->count : c.entry;
  EXPECT_EQ(TextOf(table->values[entry - 1]), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpandsValue,
    ::testing::Values(
        ExpandCase{"FirstOccurrenceOnly", {"#define ONE 1", "#define TWO ONE+ONE"}, 0, "1+ONE"},
        ExpandCase{"FirstOccurrenceInsideWordBlocks", {"#define N 1", "#define M BEGIN N"}, 0, "BEGIN N"},
        ExpandCase{"UnderscoreIsBoundary", {"#define X 1", "#define Y MY_X"}, 0, "MY_1"},
        ExpandCase{"HighByteIsBoundary", {"#define X 1", "#define Y \x80X\xff"}, 0, "\x80" "1\xff"},
        ExpandCase{"DigitIsWordChar", {"#define X 1", "#define Y X2 X"}, 0, "X2 X"},
        ExpandCase{"SelfReferenceUsesEarlierEntry", {"#define A 1", "#define A A+1"}, 0, "1+1"},
        ExpandCase{"SelfReferenceLeavesFirstEntry", {"#define A 1", "#define A A+1"}, 1, "1"},
        ExpandCase{"NewEntryNeverAppliedToItself", {"#define A A+1"}, 0, "A+1"},
        ExpandCase{"SameNameEntriesEachOnce", {"#define X 1", "#define X 2", "#define Y X+X"}, 0, "1+2"},
        ExpandCase{"EmptyValuedEntryReplacesNothing", {"-D A", "#define B A"}, 0, "A"},
        ExpandCase{"ChainInTableOrder", {"#define A B", "#define B 2", "#define C A"}, 0, "2"},
        ExpandCase{"EarlierEntryNotReappliedToBroughtInText",
                   {"#define B 2", "#define A B+B", "#define C A"}, 0, "2+B"},
        ExpandCase{"LaterEntriesNotBroughtIn", {"#define A B", "#define B 2"}, 1, "B"},
        ExpandCase{"CaseSensitive", {"#define X 1", "#define Y x"}, 0, "x"},
        ExpandCase{"JoinedTextCut",
                   {"#define L " + FullValue, "#define S x L y"}, 0, "x " + FullValue.substr(0, ValueLength - 2)},
        ExpandCase{"ShorterValueKeepsTail", {"#define LONGNAME s", "#define T (LONGNAME)tail"}, 0, "(s)tail"}),
    [](const ::testing::TestParamInfo<ExpandCase>& info) { return std::string(info.param.title); });

// The expansion of the last entry's value goes through the entries before it and nothing else: the bytes just in
// front of the table read as an entry whose name is the byte 0x01 and whose value is taken from the
// names of the last entries (long names, so that their bytes are not zero). Were the expansion to start
// one entry early, the 0x01 words of the value would be replaced.
TEST(ExpandValue, ReadsNoEntryBeforeTheFirst) {
  // Members are laid out in declaration order, which puts the filled bytes in front of the table.
  struct Neighbourhood {
    unsigned char before[64];
    DefineTable table;
  };
  auto place = std::make_unique<Neighbourhood>();
  for (unsigned char& byte : place->before) byte = 0x01;
  DefineTable& table = place->table;
  ClearDefineTable(table);
  // Stops at 199 entries, which leaves the last place for the value under test.
  for (int i = 1; i < MaxDefines; ++i) {
    const std::string number = std::to_string(i);
    // One letter, four digits and 35 times 'q' make exactly 40 characters, so nothing is cut and
    // the names stay distinct: entry 7 is "E0007" and the filling.
    const std::string name = "E" + std::string(4 - number.size(), '0') + number + std::string(35, 'q');
    ASSERT_EQ(AddDefine(table, ViewOf(name), ViewOf("v")), i);
  }
  const std::string value = "\x01 A \x01";
  const Counter last = AddDefine(table, ViewOf("LAST"), ViewOf(value));
  ASSERT_EQ(last, MaxDefines);
  // None of the 199 names occurs in the value, so it must come out unchanged.
  ExpandValue(table, last);
  EXPECT_EQ(TextOf(table.values[last - 1]), value);
}

// ---- AddDefine and IsDefined ----

TEST(AddDefine, NumbersEntriesInOrderAndCuts) {
  auto table = TableOf({});
  EXPECT_EQ(AddDefine(*table, ViewOf("A"), ViewOf("")), 1);
  EXPECT_EQ(AddDefine(*table, ViewOf(LongName), ViewOf(LongValue)), 2);
  EXPECT_EQ(AddDefine(*table, ViewOf("A"), ViewOf("2")), 3);
  EXPECT_EQ(table->count, 3);
  EXPECT_EQ(TextOf(table->names[1]), LongName.substr(0, NameLength));
  EXPECT_EQ(TextOf(table->values[1]), LongValue.substr(0, ValueLength));
  EXPECT_EQ(TextOf(table->names[2]), "A");
  EXPECT_EQ(TextOf(table->values[0]), "");
}

TEST(AddDefine, FillsTheTableToItsLimit) {
  auto table = TableOf({});
  for (int i = 1; i <= MaxDefines; ++i) {
    ASSERT_EQ(AddDefine(*table, ViewOf("N" + std::to_string(i)), ViewOf("")), i);
  }
  EXPECT_EQ(TextOf(table->names[MaxDefines - 1]), "N" + std::to_string(MaxDefines));
}

TEST(AddDefine, AFullTableSaysSoAndStoresNothing) {
  auto table = TableOf({});
  for (int i = 1; i <= MaxDefines; ++i) AddDefine(*table, ViewOf("N" + std::to_string(i)), ViewOf("v"));
  EXPECT_EQ(AddDefine(*table, ViewOf("EXTRA"), ViewOf("1")), TableFull);
  EXPECT_EQ(HandleDefineLine(*table, LineOf("#define EXTRA 1")), TableFull);
  // A line that names nothing records nothing, full table or not.
  EXPECT_EQ(HandleDefineLine(*table, LineOf("#define  \t")), 0);
  EXPECT_EQ(table->count, MaxDefines);
  EXPECT_FALSE(IsDefined(*table, ViewOf("EXTRA")));
  EXPECT_EQ(TextOf(table->names[MaxDefines - 1]), "N" + std::to_string(MaxDefines));
}

TEST(IsDefined, ExactNameOfAnyEntry) {
  auto table = TableOf({"-D DEBUG", "#define Flag", "#define N 1", "#define " + LongName});
  struct Row {
    std::string name;
    bool defined;
  };
  const std::vector<Row> rows = {
      {"DEBUG", true},  {"Flag", true},  {"N", true},     {LongName.substr(0, NameLength), true},
      {"Debug", false}, {"DEBU", false}, {"DEBUGX", false}, {"flag", false},
      {"", false},      {LongName, false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsDefined(*table, ViewOf(row.name)), row.defined) << row.name;
}

// ---- ScanDirectiveName ----

TEST(ScanDirectiveName, FindsNameAndPositionBehind) {
  struct Row {
    std::string line;
    // Positions count from 1: in "#ifdef X" the keyword and its blank fill 1 to 7, so the search
    // starts at 8, finds X there and gives 9 as the position behind it. A start beyond the line's
    // end, such as 9 for "#define", finds nothing.
    Counter start;
    bool found;
    std::string name;
    Counter behind;
  };
  const std::vector<Row> rows = {
      {"#ifdef X", 8, true, "X", 9},
      {"#define X", 9, true, "X", 10},
      {"#ifdef X  comment", 8, true, "X", 9},
      {"#ifdef X\tcomment", 8, true, "X", 9},
      {"#ifdef  \tX", 8, true, "X", 11},
      {"#ifndef LONG_NAME(1) tail", 9, true, "LONG_NAME(1)", 21},
      {"#ifdef \x01X", 8, true, "\x01X", 10},
      {"#ifdef ", 8, false, "", 0},
      {"#ifdef \t  \t", 8, false, "", 0},
      {"#define", 9, false, "", 0},
  };
  for (const Row& row : rows) {
    LineBuffer line = LineOf(row.line);
    TextView name{nullptr, 0};
    Counter behind = 0;
    ASSERT_EQ(ScanDirectiveName(line, row.start, &name, &behind), row.found) << row.line;
    // Without a name there is nothing to compare, so the row's name and behind are only fillers.
    if (!row.found) continue;
    EXPECT_EQ(TextOf(name), row.name) << row.line;
    EXPECT_EQ(behind, row.behind) << row.line;
  }
}

// ---- ReplaceWholeWord on its own: capacity and the text outside the occurrence ----

TEST(ReplaceWholeWord, CutsToCapacityWithoutWritingBeyond) {
  auto table = TableOf({"#define AB 123456"});
  char text[12] = "x AB yz####";  // capacity 8: "x AB yz" plus one spare, then guard bytes
  Counter length = 7;
  // The full result "x 123456 yz" has 11 characters; the capacity of 8 cuts it behind the 6, in
  // the middle of nothing but the text that followed the occurrence.
  ASSERT_TRUE(ReplaceWholeWord(text, &length, 8, *table, 1));
  EXPECT_EQ(std::string(text, length), "x 123456");
  EXPECT_EQ(std::string(text + 8, 3), "###");
}

// Entry 1 occurs in the text but has an empty value, and entry 2 has a value but does not occur;
// either way the call returns false and leaves text and length as they were.
TEST(ReplaceWholeWord, PassesOverEmptyValueAndMissingName) {
  auto table = TableOf({"-D AB", "#define CD 1"});
  char text[8] = "AB EF";
  Counter length = 5;
  EXPECT_FALSE(ReplaceWholeWord(text, &length, 8, *table, 1));
  EXPECT_FALSE(ReplaceWholeWord(text, &length, 8, *table, 2));
  EXPECT_EQ(std::string(text, length), "AB EF");
}

}  // namespace
}  // namespace kond
