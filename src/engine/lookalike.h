// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// Ordinary lines that look like a directive and are not one, or that begin with a directive of
// another preprocessor: the program treats them as text, which a writer may not have meant. Only the observing build asks (driver/observe.h); the line loop itself
// decides by the directives' exact first characters alone.
#pragma once

#include "engine/directives.h"
#include "engine/line_outcome.h"
#include "platform/profile.h"
#include "engine/word_rules.h"
#include "textio/fixed_string.h"

namespace kond {

namespace lookalike {

inline unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Whether the keyword (lower case) stands at text[at ..] in any letter case, followed by the line's
// end or a byte that is not a letter or digit; *exact tells whether the case is the keyword's own.
inline bool KeywordAt(const LineBuffer& line, int32_t at, const char* keyword, int32_t length, bool* exact) {
  int32_t n = 0;
  *exact = true;
  for (; n < length; ++n) {
    if (at + n >= line.length) return false;
    const unsigned char c = static_cast<unsigned char>(line.data[at + n]);
    if (Lower(c) != static_cast<unsigned char>(keyword[n])) return false;
    if (c != static_cast<unsigned char>(keyword[n])) *exact = false;
  }
  return at + n >= line.length || !IsWordChar(static_cast<unsigned char>(line.data[at + n]));
}

// The same for a NUL-ended keyword.
inline bool KeywordAt(const LineBuffer& line, int32_t at, const char* keyword, bool* exact) {
  int32_t length = 0;
  while (keyword[length] != '\0') ++length;
  return KeywordAt(line, at, keyword, length, exact);
}

}  // namespace lookalike

// For a line that the loop took as an ordinary line: whether it would have been one of the four
// directives but for blanks or tabs before its "#" (BlankBeforeHash), the letter case of its keyword
// (OtherLetterCase), or the blank that "#define", "#ifdef" and "#ifndef" want behind them
// (NoBlankAfterKeyword: a tab, the line's end or another byte that is not a letter or digit). A
// keyword that runs on into letters or digits ("#ifdefs") is a word of its own: LineNote::None.
inline LineNote LookalikeOf(const LineBuffer& line) {
  int32_t at = 0;
  while (at < line.length && (line.data[at] == ' ' || line.data[at] == '\t')) ++at;
  if (at >= line.length || line.data[at] != '#') return LineNote::None;
  const int32_t lead = at;
  for (const Directive* directive : Directives) {
    bool exact;
    if (!lookalike::KeywordAt(line, at + 1, directive->Word(), directive->WordLength(), &exact)) continue;
    if (lead > 0) return LineNote::BlankBeforeHash;
    if (!exact) return LineNote::OtherLetterCase;
    return LineNote::NoBlankAfterKeyword;
  }
  return LineNote::None;
}

// For a line that the loop took as an ordinary line and that looks like none of the four directives:
// whether it begins (after blanks or tabs, in any letter case) with a directive KOND does not know.
// "#else" says what becomes of both branches: active (the line is written) inside an open
// conditional, both are kept (ElseKeepsBoth); in a left-out region neither is (ElseLeavesOutBoth);
// with no conditional open it is a directive like the others (UnknownDirective).
inline LineNote UnknownDirectiveOf(const LineBuffer& line, bool active, Counter depth) {
  int32_t at = 0;
  while (at < line.length && (line.data[at] == ' ' || line.data[at] == '\t')) ++at;
  if (at >= line.length || line.data[at] != '#') return LineNote::None;
  bool exact;
  if (lookalike::KeywordAt(line, at + 1, "else", &exact)) {
    if (!active) return LineNote::ElseLeavesOutBoth;
    return depth > 0 ? LineNote::ElseKeepsBoth : LineNote::UnknownDirective;
  }
  static constexpr const char* Unknown[] = {"elif", "if", "undef", "include", "error"};
  for (const char* keyword : Unknown) {
    if (lookalike::KeywordAt(line, at + 1, keyword, &exact)) return LineNote::UnknownDirective;
  }
  return LineNote::None;
}

}  // namespace kond
