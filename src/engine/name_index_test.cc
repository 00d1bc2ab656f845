// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "engine/name_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/define_table.h"
#include "engine/engine_test_support.h"
#include "engine/substitute.h"

namespace kond {
namespace {

using testing::LineOf;
using testing::PlainPassIsDefined;
using testing::PlainPassSubstitute;
using testing::TextOf;
using testing::ViewOf;

// Tables and lines made to trip an index: names that are prefixes and suffixes of one another, the same
// name several times, empty values, non-word bytes (also from 0x80 up) inside and around names, names
// as long as a name may be, and lines longer than a line keeps or filled by a long value, so the
// replacement is cut. With wordNames, every name is made of letters and digits (the index then looks up
// whole runs of them).
class Maker {
 public:
  explicit Maker(uint32_t seed, bool wordNames = false) : rng_(seed), wordNames_(wordNames) {}

  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  std::string Name() {
    static const char* const pieces[] = {"A", "AB", "ABC", "B", "BA", "CAB", "x", "X1", "1", "_", "\x80", "\xe9" "A"};
    std::string name;
    const int parts = 1 + Below(4);
    // The first nine pieces are letters and digits.
    for (int i = 0; i < parts; ++i) name += pieces[Below(wordNames_ ? 9 : 12)];
    if (Below(20) == 0) name = std::string(NameLength, 'A' + Below(3));  // as long as a name may be
    if (Below(150) == 0) name.clear();                           // -D with nothing behind it
    return name;
  }

  std::string Value() {
    switch (Below(4)) {
      case 0: return "";
      case 1: return std::string(1 + Below(3), 'v');
      case 2: return std::string(ValueLength - 10 + Below(11), 'w');  // up to a full value: lines grow past the limit
      default: return pool_.empty() ? "y" : pool_[Below(static_cast<int>(pool_.size()))] + " z";
    }
  }

  // Words of the line: names from the table, a part of one, or one with a byte more.
  std::string Word() {
    if (pool_.empty()) return "q";
    std::string name = pool_[Below(static_cast<int>(pool_.size()))];
    switch (Below(6)) {
      case 0: return name.substr(0, name.size() / 2);
      case 1: return name.substr(name.size() / 2);
      case 2: return name + "B";
      default: return name;
    }
  }

  std::string Line() {
    static const char* const separators[] = {" ", " ", "_", "+", "\x80", "\xff", "0", "a", "Z", "(", "\t", ""};
    std::string line;
    const size_t target = static_cast<size_t>(Below(8) == 0 ? LineLength - 15 + Below(60) : Below(120));
    while (line.size() < target) line += Word() + separators[Below(12)];
    return line;
  }

  void Fill(DefineTable& table, int entries) {
    ClearDefineTable(table);
    pool_.clear();
    for (int i = 0; i < entries; ++i) {
      // A name already held comes back often, so several entries share it.
      const std::string name = !pool_.empty() && Below(5) == 0 ? pool_[Below(static_cast<int>(pool_.size()))]
                                                                 : Name();
      const std::string value = Value();
      AddDefine(table, ViewOf(name), ViewOf(value));
      if (!name.empty()) pool_.push_back(name);
    }
  }

 private:
  std::mt19937 rng_;
  bool wordNames_;
  std::vector<std::string> pool_;
};

std::string Shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

class ChoosesWhatThePlainPassChooses : public ::testing::TestWithParam<bool> {};

TEST_P(ChoosesWhatThePlainPassChooses, OnEveryLine) {
  auto table = std::make_unique<DefineTable>();
  Maker maker(20261222, GetParam());
  for (int round = 0; round < 300; ++round) {
    const int entries = round % 10 == 0 ? MaxDefines : 1 + maker.Below(MaxDefines);
    maker.Fill(*table, entries);
    for (int i = 0; i < 25; ++i) {
      const LineBuffer original = LineOf(maker.Line());
      LineBuffer indexed = original;
      LineBuffer plain = original;
      const Counter byIndex = SubstituteLine(*table, indexed).entry;
      const Counter byPass = PlainPassSubstitute(*table, plain);
      ASSERT_EQ(byIndex, byPass) << "round " << round << ", line \"" << Shown(TextOf(original)) << "\"";
      ASSERT_EQ(TextOf(indexed), TextOf(plain)) << "round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(NameIndex, ChoosesWhatThePlainPassChooses, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WordNames" : "AnyNames";
                         });

TEST(NameIndex, KnowsTheNamesThePlainPassKnows) {
  auto table = std::make_unique<DefineTable>();
  Maker maker(7);
  for (int round = 0; round < 200; ++round) {
    maker.Fill(*table, 1 + maker.Below(MaxDefines));
    for (int i = 0; i < 40; ++i) {
      const std::string name = i % 2 == 0 ? maker.Word() : maker.Name();
      EXPECT_EQ(IsDefined(*table, ViewOf(name)), PlainPassIsDefined(*table, ViewOf(name)))
          << "round " << round << ", name \"" << Shown(name) << "\"";
    }
  }
}

// Cases where the index's shortcuts (skipping ahead, stopping at the lowest entry) could go wrong.
TEST(NameIndex, ShortcutsKeepTheTableOrder) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> entries;
    std::string line;
    Counter entry;
    std::string result;
  };
  const std::vector<Case> cases = {
      // The lowest entry's name stands late in the line: a higher entry seen first does not win.
      {{{"LATE", "1"}, {"EARLY", "2"}}, "EARLY then LATE", 1, "EARLY then 1"},
      // A short name stands inside a longer one first (no whole word there): that entry is out.
      {{{"AB", "1"}, {"C", "2"}}, "xAB AB C", 2, "xAB AB 2"},
      {{{"AB", "1"}, {"C", "2"}}, "ABx AB C", 2, "ABx AB 2"},
      {{{"AB", "1"}, {"C", "2"}}, "x(ABABAB) AB C", 2, "x(ABABAB) AB 2"},
      {{{"AB", "1"}, {"C", "2"}}, "AB_C", 1, "1_C"},
      // The first entry of a name has no value: a later entry of that name can replace.
      {{{"N", ""}, {"M", "2"}, {"N", "3"}}, "N M", 2, "N 2"},
      {{{"N", ""}, {"N", "3"}, {"M", "2"}}, "N M", 2, "3 M"},
      // A name and its extension both occur: each is judged at its own first occurrence.
      {{{"ABC", "1"}, {"AB", "2"}}, "AB ABC", 1, "AB 1"},
      {{{"AB", "1"}, {"ABC", "2"}}, "ABC AB", 2, "2 AB"},
      // The replacement is cut to the line's length.
      {{{"N", std::string(ValueLength, 'v')}}, "N" + std::string(LineLength - 5, '.'), 1,
       std::string(ValueLength, 'v') + std::string(LineLength - ValueLength, '.')},
  };
  for (const Case& c : cases) {
    auto table = std::make_unique<DefineTable>();
    ClearDefineTable(*table);
    for (const auto& [name, value] : c.entries) AddDefine(*table, ViewOf(name), ViewOf(value));
    LineBuffer line = LineOf(c.line);
    EXPECT_EQ(SubstituteLine(*table, line).entry, c.entry) << c.line;
    EXPECT_EQ(TextOf(line), c.result) << c.line;
  }
}

// An empty name is held (a -D of it defines it) but never replaces, whatever the entries beside it.
TEST(NameIndex, AnEmptyNameNeverReplaces) {
  auto table = std::make_unique<DefineTable>();
  ClearDefineTable(*table);
  EXPECT_EQ(ReplacingEntryOf(table->index, table->names, ViewOf("")), 0);
  AddDefine(*table, ViewOf(""), ViewOf(""));
  AddDefine(*table, ViewOf("X"), ViewOf("1"));
  EXPECT_TRUE(IsDefined(*table, ViewOf("")));
  EXPECT_EQ(ReplacingEntryOf(table->index, table->names, ViewOf("")), 0);
  EXPECT_EQ(ReplacingEntryOf(table->index, table->names, ViewOf("X")), 2);
}

// A full table: every entry, the last ones too, replaces its own name.
TEST(NameIndex, EveryEntryOfAFullTableReplaces) {
  auto table = std::make_unique<DefineTable>();
  ClearDefineTable(*table);
  for (int k = 1; k <= MaxDefines; ++k) {
    ASSERT_EQ(AddDefine(*table, ViewOf("N" + std::to_string(k)), ViewOf("v" + std::to_string(k))), k);
  }
  for (int k = 1; k <= MaxDefines; ++k) {
    LineBuffer line = LineOf("x N" + std::to_string(k) + " y");
    EXPECT_EQ(SubstituteLine(*table, line).entry, k);
    EXPECT_EQ(TextOf(line), "x v" + std::to_string(k) + " y");
  }
}

// A name of two or three capital letters whose lookup starts at this position of the hash table.
std::string NameStartingAt(int32_t position) {
  for (int length = 2; length <= 3; ++length) {
    std::string name(static_cast<size_t>(length), 'A');
    while (true) {
      if (HashPositionOf(ViewOf(name)) == position) return name;
      int i = length - 1;
      while (i >= 0 && name[static_cast<size_t>(i)] == 'Z') name[static_cast<size_t>(i--)] = 'A';
      if (i < 0) break;
      ++name[static_cast<size_t>(i)];
    }
  }
  ADD_FAILURE() << "no name starts at position " << position;
  return "?";
}

// The ends of the index's tables by byte and by hash position: names whose lookup starts at the
// first or the last position, and names that begin with the byte 0 or 0xFF, each beside the others.
TEST(NameIndex, TheEndsOfItsTablesHoldTheirOwn) {
  const std::string first = NameStartingAt(0);
  const std::string last = NameStartingAt(HashMask);
  const std::string zero("\0z", 2);
  struct Case {
    std::vector<std::pair<std::string, std::string>> entries;
    std::string line;
    std::string result;
  };
  const std::vector<Case> cases = {
      {{{first, "1"}}, first, "1"},
      {{{first, "2"}, {"LONGNAME", "1"}}, first + " LONGNAME", "2 LONGNAME"},
      {{{last, "1"}}, last, "1"},
      {{{zero, "1"}, {last, "7"}}, last, "7"},
      {{{"P", "5"}, {last, "7"}, {zero, "1"}}, last, "7"},
      {{{zero, "1"}, {"Q", "2"}}, zero + " Q", "1 Q"},
      {{{"LONGNAME", "3"}, {"\xFFx", "2"}}, "LONGNAME", "3"},
      {{{"LONGNAME", "3"}, {"\xFFx", "2"}}, "\xFFx", "2"},
      {{{first, "1"}, {"\xFFx", "2"}}, first, "1"},
      {{{"\xFFx", "2"}, {first, "1"}}, first, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.line));
    auto table = std::make_unique<DefineTable>();
    ClearDefineTable(*table);
    for (const auto& [name, value] : c.entries) AddDefine(*table, ViewOf(name), ViewOf(value));
    LineBuffer line = LineOf(c.line);
    SubstituteLine(*table, line);
    EXPECT_EQ(Shown(TextOf(line)), Shown(c.result));
  }
}

// A line is looked at further only when it holds a byte that a name that can replace begins with
// (where they are few): tables whose names begin with one to five bytes (a zero byte among them),
// lines of every length up to 40 with one of the names at every place or with none, and a name's first
// byte alone there. Each gives what the plain pass gives.
TEST(NameIndex, ALineHoldsANameOnlyWhereItHoldsItsFirstByte) {
  const std::vector<std::vector<std::string>> tables = {
      {"Qa"}, {"Qa", "Rb"}, {"Qa", "Rb", "Sc", "Td"}, {"Qa", "Rb", "Sc", "Td", "Ue"}, {"Qa", std::string("\0f", 2)}};
  for (const std::vector<std::string>& names : tables) {
    auto table = std::make_unique<DefineTable>();
    ClearDefineTable(*table);
    AddDefine(*table, ViewOf("Vx"), ViewOf(""));  // no value: its first byte is none to look for
    for (const std::string& name : names) AddDefine(*table, ViewOf(name), ViewOf("1"));
    for (size_t length = 0; length <= 40; ++length) {
      for (const std::string& name : names) {
        for (const std::string& put : {name, name.substr(0, 1), std::string("Vx")}) {
          for (size_t at = 0; at + put.size() <= length; ++at) {
            std::string text(length, ' ');
            text.replace(at, put.size(), put);
            LineBuffer indexed = LineOf(text);
            LineBuffer plain = LineOf(text);
            ASSERT_EQ(SubstituteLine(*table, indexed).entry, PlainPassSubstitute(*table, plain))
                << names.size() << " names, line \"" << Shown(text) << "\"";
            ASSERT_EQ(TextOf(indexed), TextOf(plain));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kond
