// The line loop as the playground's line view sees it. Only the build that observes lines (ObserveLines)
// refers to these, and its program defines them; in the console programs nothing calls them.
#pragma once

#include "engine/define_table.h"
#include "engine/line_outcome.h"
#include "textio/fixed_string.h"

namespace kond {

void ObserveFile(FileEvent event);
// `entry` is the entry a "#define " line recorded or the one that replaced a name (0 for none);
// `before` is the line as read, `after` as written (the same text unless it was substituted); for a
// "#define " line that recorded an entry, `after` is the value recorded, earlier entries brought in.
void ObserveLine(LineOutcome outcome, Counter entry, TextView before, TextView after);

// The seam in the line loop: remembers the line as read and tells what became of it. Only the build
// that observes lines instantiates the first form; the console programs get the empty one.
template <bool Observing>
struct LineObserver {
  static inline LineBuffer before;
  static void File(FileEvent event) { ObserveFile(event); }
  static void Read(const LineBuffer& line) { before = line; }
  static void Tell(LineOutcome outcome, Counter entry, const LineBuffer& after, const DefineTable& table) {
    const bool recorded = outcome == LineOutcome::Define && entry > 0;
    ObserveLine(outcome, entry, before.View(), recorded ? table.values[entry - 1].View() : after.View());
  }
};

// Inlined whatever the optimisation, so that no call of it is left even in an unoptimised build.
template <>
struct LineObserver<false> {
  [[gnu::always_inline]] static void File(FileEvent) {}
  [[gnu::always_inline]] static void Read(const LineBuffer&) {}
  [[gnu::always_inline]] static void Tell(LineOutcome, Counter, const LineBuffer&, const DefineTable&) {}
};

}  // namespace kond
