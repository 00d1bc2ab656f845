// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "driver/split_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kond {
namespace {

// The sizes the driver supplies: room for the longest command line the system allows.
constexpr int32_t ArenaSize = 32768;
// Even one-letter arguments cost two characters each, so 32767 characters hold at most 16383
// behind a one-letter program name, which itself takes no view.
constexpr Counter MaxViews = 16384;

// Copies each argument into a string before returning, because the next call overwrites the static
// buffers that the views point into.
std::vector<std::string> Split(const std::string& text) {
  static char arena[ArenaSize];
  static TextView views[MaxViews];
  Counter count = SplitCommandLine(text.c_str(), arena, ArenaSize, views, MaxViews);
  std::vector<std::string> result;
  for (Counter i = 0; i < count; ++i) {
    result.emplace_back(views[i].data, static_cast<size_t>(views[i].length));
  }
  return result;
}

typedef std::vector<std::string> Args;

struct SplitCase {
  const char* tail;  // what follows the program name and a blank
  Args args;
};

TEST(SplitCommandLine, QuotingTable) {
  // In "x""y" the middle pair is dropped while the stretch stays open, giving xy. In don't.c x.c
  // the apostrophe opens a stretch that is never closed, so the blank is kept and one argument
  // results. A lone "" leaves nothing in the arena but still counts as an argument of length 0.
  const SplitCase cases[] = {
      {"a.c", {"a.c"}},
      {"a!b.c !x", {"a!b.c", "!x"}},
      {"\"my file.c\"  b.c", {"my file.c", "b.c"}},
      {"\"a b\"c d", {"a bc", "d"}},
      {"a\"\"b", {"ab"}},
      {"\"x\"\"y\"", {"xy"}},
      {"\"it's\" b", {"it's", "b"}},
      {"don't.c x.c", {"dont.c x.c"}},
      {"\"abc", {"abc"}},
      {"a\tb", {"a", "b"}},
      {"'say \"hi\"' x", {"say \"hi\"", "x"}},
      {"a''b 'c''d'", {"ab", "cd"}},
      {"'a'\"b\"c", {"abc"}},
      {"\"\" x", {"", "x"}},
      {"\"a\"\"\" b", {"a", "b"}},
      {"'\"' \"'\"", {"\"", "'"}},
      {"\"open 'here\" still", {"open 'here", "still"}},
      {"'never closed \"x\" y", {"never closed \"x\" y"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(Split(std::string("KOND ") + c.tail), c.args) << "tail: " << c.tail;
  }
}

TEST(SplitCommandLine, DropsProgramNameAsTyped) {
  EXPECT_EQ(Split(""), Args{});
  EXPECT_EQ(Split("KOND"), Args{});
  EXPECT_EQ(Split("   KOND   "), Args{});
  EXPECT_EQ(Split("\"C:\\Program Files\\KOND.EXE\" a.c"), Args{"a.c"});
  // A quoted part attached to the program name belongs to it, so its blank does not start an
  // argument.
  EXPECT_EQ(Split("KOND.EXE\"x y\" a.c"), Args{"a.c"});
  // The open apostrophe takes in the rest of the text, a.c included, and all of it is dropped as
  // the program name.
  EXPECT_EQ(Split("'unclosed program name a.c"), Args{});
}

TEST(SplitCommandLine, SeparatorsAreCodesOneToThirtyTwo) {
  for (int code = 1; code <= 32; ++code) {
    std::string sep(1, static_cast<char>(code));
    // The doubled separator and the one at the end must not produce empty arguments.
    EXPECT_EQ(Split("K" + sep + "a" + sep + sep + "b" + sep), (Args{"a", "b"})) << "code " << code;
    // Inside a stretch the same character is kept.
    EXPECT_EQ(Split("K \"a" + sep + "b\""), Args{"a" + sep + "b"}) << "code " << code;
  }
}

// Every code from 33 up but the two quotes belongs to the argument: the separators end at 32.
TEST(SplitCommandLine, CodesFromThirtyThreeUpAreOrdinary) {
  // Going up to 255 covers the codes that are negative where char is signed; they must not pass
  // for separators.
  for (int code = 33; code <= 255; ++code) {
    if (code == '"' || code == '\'') continue;
    std::string c(1, static_cast<char>(code));
    EXPECT_EQ(Split("K " + c + "x" + c + " y"), (Args{c + "x" + c, "y"})) << "code " << code;
  }
}

TEST(SplitCommandLine, NulEndsTheText) {
  // The explicit length 5 keeps the NUL and the b in the string; without it the literal would
  // already end at the NUL.
  std::string text("K a\0b", 5);
  EXPECT_EQ(Split(text.c_str()), Args{"a"});
}

TEST(SplitCommandLine, LongestCommandLineHasNoLimit) {
  // 32767 characters: the program name and 16383 one-letter arguments.
  std::string many = "K";
  for (int i = 0; i < 16383; ++i) many += " a";
  // 1 + 2 * 16383 = 32767.
  ASSERT_EQ(many.size(), 32767u);
  Args got = Split(many);
  ASSERT_EQ(got.size(), 16383u);
  EXPECT_EQ(got.front(), "a");
  EXPECT_EQ(got.back(), "a");

  // With "K " in front this again makes 32767 characters, now in a single argument.
  std::string longArg(32765, 'x');
  got = Split("K " + longArg);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], longArg);
}

TEST(SplitCommandLine, KeepsLeadingPartWhenRoomRunsOut) {
  char arena[4];
  TextView views[2];
  // abc fills three of the four arena places and d the last, so e and f are lost; ghi finds both
  // views taken and is only scanned.
  Counter count = SplitCommandLine("K abc def ghi", arena, 4, views, 2);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::string(views[0].data, views[0].length), "abc");
  EXPECT_EQ(std::string(views[1].data, views[1].length), "d");
}

}  // namespace
}  // namespace kond
