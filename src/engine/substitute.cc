// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "engine/substitute.h"

namespace kond {

// Puts a defined name's value into a line, either as three views or in the line's own buffer.
// PiecesOf copies nothing, so line and table must outlive its pieces, and it needs a nonzero
// entry, since entry - 1 is the index.
SubstitutedLine PiecesOf(const DefineTable& table, TextView line, Substitution substitution) {
  const int32_t at = substitution.at;
  const DefineValue& value = table.values[substitution.entry - 1];
  const int32_t behind = at + table.names[substitution.entry - 1].length;
  // Room goes to the value before the tail: a name at LineLength - 54 leaves the value 54 bytes at
  // most.
  int32_t room = LineLength - at;
  const int32_t valueLength = value.length < room ? value.length : room;
  room -= valueLength;
  const int32_t tailLength = line.length - behind < room ? line.length - behind : room;
  return SubstitutedLine{TextView{line.data, static_cast<Counter>(at)},
                         TextView{value.data, static_cast<Counter>(valueLength)},
                         TextView{line.data + behind, static_cast<Counter>(tailLength)}};
}

Substitution SubstituteLine(const DefineTable& table, LineBuffer& line) {
  const Substitution found = FindSubstitution(table, line.View());
  if (found.entry == 0) return found;
  Counter length = line.length;
  ReplaceAt(line.data, &length, LineBuffer::capacity, table, found.entry, found.at);
  // The length is kept in a byte, so capacity must not exceed 255.
  line.length = static_cast<uint8_t>(length);
  return found;
}

}  // namespace kond
