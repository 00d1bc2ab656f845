// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "driver/split_command_line.h"

namespace kond {

namespace {

// Walks the text once with a single pointer, copying kept characters into one shared arena and
// recording a start and length there for each argument. The outer loop skips separators and begins
// an argument; the inner loop follows the quoting state until a separator outside quotes or the
// end. The program name takes the same path but stores nothing.
bool IsSeparator(unsigned char c) { return c >= 1 && c <= 32; }

enum class Quoting : uint8_t { None, Double, Apostrophe };

}  // namespace

Counter SplitCommandLine(const char* text, char* arena, int32_t arenaSize, TextView* views,
                         Counter maxViews) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int32_t used = 0;
  Counter count = 0;
  bool programName = true;

  for (;;) {
    while (IsSeparator(*p)) ++p;
    if (*p == 0) break;

    // One argument, starting outside any stretch.
    bool keep = !programName && count < maxViews;
    int32_t start = used;
    Quoting quoting = Quoting::None;
    for (;;) {
      unsigned char c = *p;
      if (c == 0) break;
      if (quoting == Quoting::None && IsSeparator(c)) break;
      bool quote = (c == '"' && quoting != Quoting::Apostrophe) ||
                   (c == '\'' && quoting != Quoting::Double);
      if (quote) {
        // Checked before the state changes: in "a""" b the first quote opens, the next two vanish
        // as a pair, the last closes.
        if (p[1] == c) {
          p += 2;
          continue;
        }
        if (quoting == Quoting::None) {
          quoting = c == '"' ? Quoting::Double : Quoting::Apostrophe;
        } else {
          quoting = Quoting::None;
        }
        ++p;
        continue;
      }
      if (keep && used < arenaSize) arena[used++] = static_cast<char>(c);
      ++p;
    }

    if (keep) {
      views[count].data = arena + start;
      views[count].length = static_cast<Counter>(used - start);
      count = Increment(count);
    }
    programName = false;
  }
  return count;
}

}  // namespace kond
