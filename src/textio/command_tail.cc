// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "textio/command_tail.h"

namespace kond {
namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Walks the tail from its start up to argument n; n = 0 walks to the end. Returns the number of
// arguments passed and, when argument n was reached, its position and length.
Counter Scan(const char* tail, uint8_t count, Counter n, TextView* found) {
  Counter end = count > CommandTailCapacity ? CommandTailCapacity : count;
  Counter position = 0;
  Counter seen = 0;
  while (true) {
    while (position < end && IsSeparator(tail[position])) position = Increment(position);
    if (position >= end) return seen;
    Counter start = position;
    while (position < end && !IsSeparator(tail[position])) position = Increment(position);
    seen = Increment(seen);
    if (seen == n) {
      found->data = tail + start;
      found->length = static_cast<Counter>(position - start);
      return seen;
    }
  }
}

}  // namespace

Counter TailArgumentCount(const char* tail, uint8_t count) {
  TextView unused{tail, 0};
  return Scan(tail, count, 0, &unused);
}

TextView TailArgument(const char* tail, uint8_t count, Counter n) {
  TextView found{tail, 0};
  if (n < 1) return found;
  Scan(tail, count, n, &found);
  return found;
}

}  // namespace kond
