// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The four directives: the first characters that make a line one, case-sensitive from its first
// column, in the order the line loop tests them. "#define ", "#ifdef " and "#ifndef " end in their
// blank, and their name is scanned from just behind it; "#endif" is the keyword alone, whatever follows.
#pragma once

#include "platform/profile.h"

namespace kond {

struct Directive {
  const char* text;
  Counter length;
  constexpr explicit Directive(const char* keyword) : text(keyword), length(0) {
    while (keyword[length] != '\0') ++length;
  }
  // Where (from 1) the directive's name is scanned from.
  constexpr Counter NameFrom() const { return static_cast<Counter>(length + 1); }
  // The keyword's word: its letters, without the "#" before them and the blank behind them.
  constexpr const char* Word() const { return text + 1; }
  constexpr Counter WordLength() const { return static_cast<Counter>(text[length - 1] == ' ' ? length - 2 : length - 1); }
};

inline constexpr Directive DefineDirective{"#define "};
inline constexpr Directive IfdefDirective{"#ifdef "};
inline constexpr Directive IfndefDirective{"#ifndef "};
inline constexpr Directive EndifDirective{"#endif"};
// The four, in the order the line loop tests them (no keyword is the beginning of another).
inline constexpr const Directive* Directives[] = {&DefineDirective, &IfdefDirective, &IfndefDirective, &EndifDirective};

}  // namespace kond
