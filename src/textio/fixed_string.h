// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Length-prefixed strings of fixed capacity. Assigning or appending past the capacity keeps the leading
// characters and is never an error. Positions handed to At() count from 1.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/limits.h"
#include "platform/profile.h"

namespace kond {

// A read-only view of characters owned elsewhere.
struct TextView {
  const char* data;
  Counter length;
};

// Length of a NUL-ended literal, as a view.
TextView Literal(const char* text);

template <int Capacity>
struct FixedString {
  static_assert(Capacity > 0 && Capacity <= 255, "length must fit the prefix byte");
  static constexpr Counter capacity = Capacity;

  uint8_t length;
  char data[Capacity];

  void Clear() { length = 0; }
  void Assign(TextView text) {
    length = 0;
    Append(text);
  }
  void Append(TextView text) {
    Counter room = static_cast<Counter>(Capacity - length);
    Counter n = text.length < room ? text.length : room;
    for (Counter i = 0; i < n; ++i) data[length + i] = text.data[i];
    length = static_cast<uint8_t>(length + n);
  }
  void Append(char c) {
    if (length < Capacity) data[length++] = c;
  }
  TextView View() const { return TextView{data, static_cast<Counter>(length)}; }
  // Wherever a view of text is asked, a fixed string gives its own.
  operator TextView() const { return View(); }
  unsigned char At(Counter position) const { return static_cast<unsigned char>(data[position - 1]); }
};

typedef FixedString<LineLength> LineBuffer;
typedef FixedString<FileNameLength> FileName;
// Room for ExtensionRoom characters; the -E test admits at most ExtensionLength.
typedef FixedString<ExtensionRoom> OutputExtension;

inline bool SameText(TextView a, TextView b) {
  if (a.length != b.length) return false;
  for (Counter i = 0; i < a.length; ++i) {
    if (a.data[i] != b.data[i]) return false;
  }
  return true;
}

}  // namespace kond
