// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "engine/lookalike.h"

#include <gtest/gtest.h>

#include <string>

namespace kond {
namespace {

// Checks which note LookalikeOf gives for lines that resemble a directive, by running a table of
// lines, each put into a LineBuffer by this helper, and comparing the notes.
LineBuffer Line(const std::string& text) {
  LineBuffer line;
  line.Assign(TextView{text.data(), static_cast<Counter>(text.size())});
  return line;
}

TEST(LookalikeOf, TellsWhyALineThatLooksLikeADirectiveIsText) {
  struct Row {
    std::string line;
    LineNote note;
  };
  // When several reasons apply, blanks before the "#" win over letter case, which wins over the
  // missing blank: "  #IFNDEF X" gives BlankBeforeHash. "#ifdefs" matches all of "ifdef" but runs
  // on into a letter, so it is no lookalike, and "#if" ends before any keyword is complete.
  const Row rows[] = {
      {"#ifdef\tX", LineNote::NoBlankAfterKeyword},
      {"#ifdef", LineNote::NoBlankAfterKeyword},
      {"#ifndef(X)", LineNote::NoBlankAfterKeyword},
      {"#define\tX 1", LineNote::NoBlankAfterKeyword},
      {"#IFDEF X", LineNote::OtherLetterCase},
      {"#Endif", LineNote::OtherLetterCase},
      {"#defIne X", LineNote::OtherLetterCase},
      {" #ifdef X", LineNote::BlankBeforeHash},
      {"\t#endif", LineNote::BlankBeforeHash},
      {"  #IFNDEF X", LineNote::BlankBeforeHash},
      // Words of their own, and lines that are no directive at all.
      {"#ifdefs are words", LineNote::None},
      {"#endif_x", LineNote::NoBlankAfterKeyword},  // '_' is no word character
      {"#include <x>", LineNote::None},
      {"#", LineNote::None},
      {"  ", LineNote::None},
      {"", LineNote::None},
      {"x #ifdef X", LineNote::None},
      {"#if", LineNote::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(LookalikeOf(Line(row.line)), row.note);
  }
}

}  // namespace
}  // namespace kond
