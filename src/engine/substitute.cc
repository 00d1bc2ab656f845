// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "engine/substitute.h"

namespace kond {

Counter SubstituteLine(const DefineTable& table, LineBuffer& line) {
  Counter at = 0;
  const Counter k = FindReplacingEntry(table.index, table.names, line.data, line.length, &at);
  // No match leaves the line untouched, since the return comes before any write to it.
  if (k == 0) return 0;
  if constexpr (ObserveLines) replacedAt = at;
  // ReplaceAt works on a Counter; narrowing back fits, as the capacity bounds the result.
  Counter length = line.length;
  ReplaceAt(line.data, &length, LineBuffer::capacity, table, k, at);
  line.length = static_cast<uint8_t>(length);
  return k;
}

}  // namespace kond
