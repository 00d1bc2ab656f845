// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "textio/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kond {
namespace {

// Checks how a counted DOS tail splits into arguments. The Split helpers ask TailArgumentCount
// once, fetch arguments 1 to n with TailArgument and copy each view into a string, so that a whole
// result compares with one vector. Tests of view positions and of missing arguments call
// TailArgument directly.
std::vector<std::string> Split(const std::string& tail, uint8_t count) {
  std::vector<std::string> out;
  Counter n = TailArgumentCount(tail.data(), count);
  for (Counter i = 1; i <= n; ++i) {
    TextView arg = TailArgument(tail.data(), count, i);
    out.emplace_back(arg.data, static_cast<size_t>(arg.length));
  }
  return out;
}

// The cast keeps only the low byte, so a tail passed here must stay below 256 bytes.
std::vector<std::string> Split(const std::string& tail) {
  return Split(tail, static_cast<uint8_t>(tail.size()));
}

struct TailCase {
  const char* what;
  std::string tail;
  std::vector<std::string> arguments;
};

TEST(CommandTail, SplitsByBytesUpToBlank) {
  // The NUL case passes its length of 4, since a plain literal would end at the NUL. The escape
  // case splits its literal because "b" would otherwise be read as another hex digit.
  const TailCase cases[] = {
      {"empty", "", {}},
      {"blanks only", "     ", {}},
      {"one argument after a blank", " x.src", {"x.src"}},
      {"tabs separate", "\t-D\tNAME\tx.src\t", {"-D", "NAME", "x.src"}},
      {"runs of separators", "  a \t \t b   ", {"a", "b"}},
      {"quotes are ordinary", " -D \"A B\" x.src", {"-D", "\"A", "B\"", "x.src"}},
      {"apostrophe is ordinary", " 'a b'", {"'a", "b'"}},
      {"high bytes belong to the argument", " caf\x82.src \xff", {"caf\x82.src", "\xff"}},
      {"escape separates", " a\x1b" "b", {"a", "b"}},
      {"NUL separates", std::string(" a\0b", 4), {"a", "b"}},
      {"case kept", " Mixed.Src", {"Mixed.Src"}},
  };
  for (const TailCase& c : cases) {
    EXPECT_EQ(Split(c.tail), c.arguments) << c.what;
  }
}

TEST(CommandTail, LooksOnlyAtCountedCharacters) {
  // DOS ends the tail with a CR that the count leaves out; whatever follows is never looked at.
  std::string field = " a b\rjunk";
  EXPECT_EQ(Split(field, 4), (std::vector<std::string>{"a", "b"}));
  // Two counted bytes cover the blank and "a", so "b" at offset 3 is left out.
  EXPECT_EQ(Split(field, 2), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Split(field, 0), (std::vector<std::string>{}));
}

TEST(CommandTail, ArgumentPastTheEndIsEmpty) {
  std::string tail = " one two";
  uint8_t count = static_cast<uint8_t>(tail.size());
  EXPECT_EQ(TailArgument(tail.data(), count, 3).length, 0);
  EXPECT_EQ(TailArgument(tail.data(), count, 100).length, 0);
  // With separators only, even argument 1 is missing.
  EXPECT_EQ(TailArgument("   ", 3, 1).length, 0);
}

TEST(CommandTail, ArgumentPointsIntoTheTailAndRepeats) {
  std::string tail = " one two";
  uint8_t count = static_cast<uint8_t>(tail.size());
  TextView first = TailArgument(tail.data(), count, 2);
  TextView second = TailArgument(tail.data(), count, 2);
  // The blanks stand at offsets 0 and 4, so "two" starts at 5.
  EXPECT_EQ(first.data, tail.data() + 5);
  EXPECT_EQ(first.length, 3);
  EXPECT_EQ(second.data, first.data);
  EXPECT_EQ(second.length, first.length);
}

TEST(CommandTail, CountAboveTheFieldIsLimitedToItsCapacity) {
  // DosTailLength - 1 bytes of "a", a blank, then "b" at offset DosTailLength — just outside the field.
  std::string field(DosTailLength - 1, 'a');
  field += " b";
  field.resize(255, 'c');
  std::vector<std::string> arguments = Split(field, 255);
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(arguments[0], std::string(DosTailLength - 1, 'a'));

  std::string full(DosTailLength, 'z');
  full.resize(200, 'y');
  arguments = Split(full, 200);
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(arguments[0].size(), static_cast<size_t>(DosTailLength));
}

// In the program segment prefix the count byte stands just before the tail field; a typed command
// line of 33 characters or more has a count above 0x20, which is no separator, and is never an
// argument.
TEST(CommandTail, TheCountByteBeforeTheFieldIsNoArgument) {
  const std::string field = " -D NAME " + std::string(30, 'f') + ".src";
  std::string prefix = std::string(1, static_cast<char>(field.size())) + field;
  ASSERT_GT(static_cast<unsigned char>(prefix[0]), 0x20);
  const char* tail = prefix.data() + 1;
  const uint8_t count = static_cast<uint8_t>(field.size());
  EXPECT_EQ(TailArgumentCount(tail, count), 3);
  const TextView first = TailArgument(tail, count, 1);
  EXPECT_EQ(std::string(first.data, static_cast<size_t>(first.length)), "-D");
}

}  // namespace
}  // namespace kond
