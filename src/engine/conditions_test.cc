// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "engine/conditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_test_support.h"

namespace kond {
namespace {

using testing::LineOf;
using testing::TableOf;

// Checks conditional inclusion by feeding whole line sequences to the handlers and comparing the
// ordinary lines that survive, together with the final depth. A small stand-alone dispatcher picks
// the handler by the line's prefix, and a table of cases runs through it with a fresh state each.
// The later tests keep one state across several feeds, to look at it between directives, between
// files and where a 16-bit depth wraps.
bool StartsWith(const std::string& line, const char* keyword) { return line.rfind(keyword, 0) == 0; }

// Feeds lines through the directive handlers in the order the line loop classifies them and returns
// the ordinary lines that an active region keeps.
std::vector<std::string> Feed(ConditionState& state, DefineTable& table, const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& text : lines) {
    LineBuffer line = LineOf(text);
    if (StartsWith(text, "#define ")) {
      // Done whether or not the region is active, so a name defined in a left-out region is known
      // to later conditionals.
      HandleDefineLine(table, line);
    } else if (StartsWith(text, "#ifdef ")) {
      // The prefix includes the blank: "#ifdef" alone or followed by a tab falls through to the
      // ordinary lines.
      HandleIfdefLine(state, table, line);
    } else if (StartsWith(text, "#ifndef ")) {
      HandleIfndefLine(state, table, line);
    } else if (StartsWith(text, "#endif")) {
      // This prefix has no blank, so "#endifXYZ" closes a level as well.
      HandleEndifLine(state, line);
    } else if (state.active) {
      kept.push_back(text);
    }
  }
  return kept;
}

struct SequenceCase {
  // Becomes the name of the test, so it must be unique and made of letters and digits.
  const char* title;
  std::vector<std::string> definitions;
  std::vector<std::string> lines;
  std::vector<std::string> kept;
  Counter depth;  // after the last line
};

class ConditionalSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ConditionalSequence, KeptLines) {
  const SequenceCase& c = GetParam();
  auto table = TableOf(c.definitions);
  ConditionState state;
  ResetConditionState(state);
  EXPECT_EQ(Feed(state, *table, c.lines), c.kept);
  EXPECT_EQ(state.depth, c.depth);
  // An active state must have skipDepth 0. While a region is left out the field holds that
  // region's depth, so nothing is checked then.
  if (state.active) {
    EXPECT_EQ(state.skipDepth, 0);
  }
}

const std::string Name50 = std::string(NameLength, 'N') + "0123456789";  // NameLength and 10 more

INSTANTIATE_TEST_SUITE_P(
    Table, ConditionalSequence,
    ::testing::Values(
        SequenceCase{"IfdefOfCommandLineName", {"-D X"}, {"a", "#ifdef X", "b", "#endif", "c"}, {"a", "b", "c"}, 0},
        SequenceCase{"IfdefOfUndefined", {}, {"a", "#ifdef X", "b", "#endif", "c"}, {"a", "c"}, 0},
        SequenceCase{"IfndefOfDefined", {"#define X 1"}, {"#ifndef X", "b", "#endif", "c"}, {"c"}, 0},
        SequenceCase{"IfndefOfUndefined", {}, {"#ifndef X", "b", "#endif"}, {"b"}, 0},
        SequenceCase{"EmptyValueCounts", {"#define X"}, {"#ifdef X", "b", "#endif"}, {"b"}, 0},
        SequenceCase{"CommentAfterName", {"-D X"}, {"#ifdef X  not X", "b", "#endif"}, {"b"}, 0},
        SequenceCase{"TabAfterName", {"-D X"}, {"#ifdef X\tY", "b", "#endif"}, {"b"}, 0},
        SequenceCase{"BlankAndTabBeforeName", {"-D X"}, {"#ifdef  \tX", "b", "#endif"}, {"b"}, 0},
        SequenceCase{"NameCaseSensitive", {"-D X"}, {"#ifdef x", "b", "#endif", "c"}, {"c"}, 0},
        SequenceCase{"LongNameCut", {"-D " + Name50.substr(0, NameLength) + "zz"}, {"#ifdef " + Name50, "b", "#endif"},
                     {"b"}, 0},
        SequenceCase{"NestedDefinedInsideLeftOut", {"-D D"},
                     {"a", "#ifdef U", "b", "#ifdef D", "c", "#endif", "d", "#endif", "e"}, {"a", "e"}, 0},
        SequenceCase{"NestedUndefinedInsideKept", {"-D D"},
                     {"#ifdef D", "b", "#ifdef U", "c", "#endif", "d", "#endif", "e"}, {"b", "d", "e"}, 0},
        SequenceCase{"IfndefInsideLeftOutNotEvaluated", {},
                     {"#ifdef U", "#ifndef V", "b", "#endif", "c", "#endif", "d"}, {"d"}, 0},
        SequenceCase{"IfdefWithBlanksOnly", {}, {"#ifdef   ", "b", "#endif", "c"}, {"b", "c"}, 0},
        SequenceCase{"IfndefWithoutName", {}, {"#ifndef ", "b", "#endif"}, {"b"}, 0},
        SequenceCase{"NamelessInsideLeftOutOnlyCounts", {},
                     {"#ifdef U", "#ifdef ", "b", "#endif", "c", "#endif", "d"}, {"d"}, 0},
        SequenceCase{"StrayEndifAtStart", {}, {"#endif", "a", "#ifdef U", "b", "#endif", "c"}, {"a", "c"}, -1},
        SequenceCase{"TwoStrayEndifs", {"-D D"},
                     {"#endif", "#endif", "#ifndef D", "b", "#ifdef D", "c", "#endif", "d", "#endif", "e"}, {"e"}, -2},
        SequenceCase{"EndifWithAnythingBehind", {}, {"#ifdef U", "b", "#endifXYZ", "c", "#endif // U", "d"},
                     {"c", "d"}, -1},
        SequenceCase{"DefineInsideLeftOutIsRecorded", {},
                     {"#ifdef U", "#define LATE", "#endif", "#ifdef LATE", "b", "#endif"}, {"b"}, 0},
        SequenceCase{"UnclosedLeftOutDropsTheRest", {}, {"a", "#ifdef U", "b", "#ifdef V", "#endif", "c"}, {"a"}, 1},
        SequenceCase{"OtherHashLinesAreOrdinary", {},
                     {"#else", "#if X", "#undef X", "#include x", "#IFDEF U", " #ifdef U", "#ifdef\tU", "#ifdef",
                      "#ifndef", "#ifdef U", "#else", "#endif"},
                     {"#else", "#if X", "#undef X", "#include x", "#IFDEF U", " #ifdef U", "#ifdef\tU", "#ifdef",
                      "#ifndef"},
                     0}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.title); });

TEST(ConditionState, StartsActiveAtDepthZero) {
  // Every field starts with a value the reset has to change.
  ConditionState state{false, 7, 3};
  ResetConditionState(state);
  EXPECT_TRUE(state.active);
  EXPECT_EQ(state.depth, 0);
  EXPECT_EQ(state.skipDepth, 0);
}

TEST(ConditionState, LeftOutRegionRemembersItsDepth) {
  auto table = TableOf({"-D D"});
  ConditionState state;
  ResetConditionState(state);
  // Depth 1 is kept, "#ifndef D" at depth 2 begins the left-out region, and "#ifdef U" is counted
  // to 3 without its name being looked up.
  Feed(state, *table, {"#ifdef D", "#ifndef D", "#ifdef U"});
  EXPECT_FALSE(state.active);
  EXPECT_EQ(state.depth, 3);
  EXPECT_EQ(state.skipDepth, 2);
  // Closes depth 3, which is not skipDepth 2, so the region goes on.
  Feed(state, *table, {"#endif"});
  EXPECT_FALSE(state.active);
  EXPECT_EQ(state.skipDepth, 2);
  // Now depth and skipDepth are both 2: the region ends, while the outer "#ifdef D" stays open at
  // depth 1.
  Feed(state, *table, {"#endif"});
  EXPECT_TRUE(state.active);
  EXPECT_EQ(state.depth, 1);
  EXPECT_EQ(state.skipDepth, 0);
}

TEST(ConditionState, CarriesFromOneFileToTheNext) {
  auto table = TableOf({});
  ConditionState state;
  ResetConditionState(state);
  EXPECT_EQ(Feed(state, *table, {"a", "#ifdef U", "b"}), std::vector<std::string>({"a"}));
  // The region opened in the first feed still leaves out c and d. The inner pair goes up to 2 and
  // back to 1, and only the second "#endif" matches skipDepth 1.
  EXPECT_EQ(Feed(state, *table, {"c", "#ifdef X", "#endif", "d", "#endif", "e"}), std::vector<std::string>({"e"}));
}

// With 16-bit counters depth wraps in two's complement; the comparison at "#endif" still pairs up.
TEST(ConditionState, SixteenBitDepthWraps) {
  if (sizeof(Counter) != 2) GTEST_SKIP() << "only where counters are 16 bits";
  auto table = TableOf({"-D D"});
  ConditionState state;
  ResetConditionState(state);
  const LineBuffer open = LineOf("#ifdef D");
  // D is defined, so each of these levels is kept and the state is still active at 32766.
  for (int i = 0; i < 32766; ++i) HandleIfdefLine(state, *table, open);
  ASSERT_EQ(state.depth, 32766);
  Feed(state, *table, {"#ifdef U"});  // region left out at depth 32767
  EXPECT_EQ(state.skipDepth, 32767);
  // Counting past 32767 wraps to -32768. The region is already left out, so skipDepth stays 32767.
  Feed(state, *table, {"#ifdef D"});
  EXPECT_EQ(state.depth, -32768);
  EXPECT_FALSE(state.active);
  // -32768 differs from skipDepth, so this closes the inner level only and the depth wraps back to
  // 32767.
  Feed(state, *table, {"#endif"});
  EXPECT_EQ(state.depth, 32767);
  EXPECT_FALSE(state.active);
  // x is still left out; the "#endif" then meets depth 32767 equal to skipDepth, and y is kept.
  EXPECT_EQ(Feed(state, *table, {"x", "#endif", "y"}), std::vector<std::string>({"y"}));
  EXPECT_EQ(state.depth, 32766);
}

TEST(ConditionState, SixteenBitDepthWrapsDownward) {
  if (sizeof(Counter) != 2) GTEST_SKIP() << "only where counters are 16 bits";
  auto table = TableOf({});
  ConditionState state;
  ResetConditionState(state);
  const LineBuffer close = LineOf("#endif");
  // Only the first of these finds depth equal to skipDepth, both 0, and it sets active to what it
  // already was.
  for (int i = 0; i < 32768; ++i) HandleEndifLine(state, close);
  ASSERT_EQ(state.depth, -32768);
  HandleEndifLine(state, close);
  EXPECT_EQ(state.depth, 32767);
  EXPECT_TRUE(state.active);
  // The "#ifdef" wraps the depth from 32767 to -32768 and stores that as skipDepth; its "#endif"
  // compares equal and steps back to 32767.
  EXPECT_EQ(Feed(state, *table, {"#ifdef U", "b", "#endif", "c"}), std::vector<std::string>({"c"}));
  EXPECT_EQ(state.depth, 32767);
}

}  // namespace
}  // namespace kond
