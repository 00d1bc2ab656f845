// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "engine/lookalike.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_test_support.h"

namespace kond {
namespace {

using testing::LineOf;

TEST(LookalikeOf, TellsWhyALineThatLooksLikeADirectiveIsText) {
  struct Row {
    std::string line;
    LineNote note;
  };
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
      {"{define x}", LineNote::None},
      {"#if", LineNote::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(LookalikeOf(LineOf(row.line)), row.note);
  }
}

// Only the line's own bytes count, whatever its buffer holds behind them (the line loop reuses one
// buffer, so a shorter line follows the bytes of a longer one).
TEST(LookalikeOf, LooksAtTheLinesOwnBytesAlone) {
  struct Row {
    std::string held;  // what the buffer holds
    Counter length;    // of which the line is this much
    LineNote note;
  };
  const Row rows[] = {
      {"#define", 6, LineNote::None},                  // "#defin"
      {"#definex", 7, LineNote::NoBlankAfterKeyword},  // "#define" alone
      {"#endifs", 6, LineNote::NoBlankAfterKeyword},   // "#endif" alone
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.held.substr(0, static_cast<size_t>(row.length)));
    LineBuffer line = LineOf(row.held);
    line.length = static_cast<uint8_t>(row.length);
    EXPECT_EQ(LookalikeOf(line), row.note);
  }
}

}  // namespace
}  // namespace kond
