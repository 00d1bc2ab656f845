// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The DOS command-tail split: the first byte is the count byte, the rest the tail field (DosTailLength
// bytes at most, as in the program segment prefix). The arguments must be exactly the runs of bytes
// above 0x20 among the first count bytes (DosTailLength at most), in order, and asking beyond the last
// gives an empty one.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/limits.h"
#include "textio/command_tail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t count = data[0];
  const size_t capacity = kond::DosTailLength;
  size_t field = size - 1 < capacity ? size - 1 : capacity;
  // Only the tail's own bytes exist: any read past them is a sanitizer report.
  std::vector<char> tail(data + 1, data + 1 + field);
  size_t scanned = count < field ? count : field;
  if (count > field && field < capacity) return 0;  // DOS never gives a count beyond the characters

  std::vector<std::string> expected;
  std::string run;
  for (size_t i = 0; i < scanned; ++i) {
    if (static_cast<uint8_t>(tail[i]) > 0x20) {
      run += tail[i];
    } else if (!run.empty()) {
      expected.push_back(run);
      run.clear();
    }
  }
  if (!run.empty()) expected.push_back(run);

  kond::Counter n = kond::TailArgumentCount(tail.data(), count);
  if (n != static_cast<kond::Counter>(expected.size())) __builtin_trap();
  for (kond::Counter i = 1; i <= n; ++i) {
    kond::TextView a = kond::TailArgument(tail.data(), count, i);
    if (std::string(a.data, static_cast<size_t>(a.length)) != expected[static_cast<size_t>(i - 1)]) {
      __builtin_trap();
    }
  }
  if (kond::TailArgument(tail.data(), count, static_cast<kond::Counter>(n + 1)).length != 0) __builtin_trap();
  if (kond::TailArgument(tail.data(), count, 0).length != 0) __builtin_trap();
  return 0;
}
