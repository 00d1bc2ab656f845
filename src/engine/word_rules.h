// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The whole-word rules that substitution and value expansion share.
#pragma once

#include <stdint.h>

namespace kond {

// The ASCII digits and letters only; the underscore and every byte from 0x80 up are boundaries.
constexpr bool IsWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// IsWordChar as a table by byte, for scans that ask it of every byte.
struct WordCharTable {
  bool of[256];
};
constexpr WordCharTable MakeWordCharTable() {
  WordCharTable table{};
  for (int c = 0; c < 256; ++c) table.of[c] = IsWordChar(static_cast<unsigned char>(c));
  return table;
}
inline constexpr WordCharTable WordChars = MakeWordCharTable();

// A byte that many languages take for part of a name and KOND does not: the underscore and every byte
// from 0x80 up. Only the observing build asks, to tell a writer that a name was replaced inside a longer
// identifier.
inline bool JoinsNameElsewhere(unsigned char c) { return c == '_' || c >= 0x80; }

// Whether the nameLength characters at start (from 0) in text[0 .. length) stand as a whole word: no
// letter or digit just before or just behind them.
inline bool IsWholeWordAt(const char* text, int32_t length, int32_t start, int32_t nameLength) {
  const int32_t behind = start + nameLength;
  if (start > 0 && IsWordChar(static_cast<unsigned char>(text[start - 1]))) return false;
  return behind >= length || !IsWordChar(static_cast<unsigned char>(text[behind]));
}

}  // namespace kond
