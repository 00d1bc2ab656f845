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
      {"#include <x>", LineNote::None},  // a directive KOND does not know: UnknownDirectiveOf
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

// Directives of other preprocessors: text to KOND, told as such; "#else" tells what becomes of both
// branches by where it stands (active or left out, inside a conditional or not).
TEST(UnknownDirectiveOf, TellsADirectiveKondDoesNotKnowAndWhatAnElseDoes) {
  struct Row {
    std::string line;
    bool active;
    Counter depth;
    LineNote note;
  };
  const Row rows[] = {
      {"#else", true, 1, LineNote::ElseKeepsBoth},
      {"#else /* not DEBUG */", true, 2, LineNote::ElseKeepsBoth},
      {"  #ELSE", true, 1, LineNote::ElseKeepsBoth},
      {"#else", false, 1, LineNote::ElseLeavesOutBoth},
      {"#else", true, 0, LineNote::UnknownDirective},  // no conditional open
      {"#else", true, -1, LineNote::UnknownDirective},
      {"#elif defined(X)", true, 1, LineNote::UnknownDirective},
      {"#if X > 1", true, 0, LineNote::UnknownDirective},
      {"#if", false, 1, LineNote::UnknownDirective},
      {"#undef X", true, 0, LineNote::UnknownDirective},
      {"#include <x.h>", true, 0, LineNote::UnknownDirective},
      {"\t#error no", true, 0, LineNote::UnknownDirective},
      // Words of their own, and lines that are no directive at all.
      {"#elsewhere", true, 1, LineNote::None},
      {"#iffy", true, 0, LineNote::None},
      {"#13#10", true, 0, LineNote::None},
      {"#pragma once", true, 0, LineNote::None},
      {"x #else", true, 1, LineNote::None},
      {"#", true, 1, LineNote::None},
      {"", true, 1, LineNote::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(UnknownDirectiveOf(LineOf(row.line), row.active, row.depth), row.note);
  }
}

}  // namespace
}  // namespace kond
