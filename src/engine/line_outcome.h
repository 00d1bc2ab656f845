// What became of a line: the handlers of the engine and the line loop say it, and the playground's
// line view shows it. The numbers are those the page knows.
#pragma once

#include <stdint.h>

namespace kond {

enum class LineOutcome : uint8_t {
  Kept = 2,              // an ordinary line of an active region, written unchanged
  Substituted,           // written after an entry replaced a name in it
  Define,                // a "#define " line (the entry it recorded, or none)
  ConditionalLeavesOut,  // an "#ifdef " or "#ifndef " line that starts a left-out region
  ConditionalKeeps,      // one in an active region that keeps the region active
  ConditionalCounted,    // one inside a left-out region: counted for the nesting only
  EndifEndsRegion,       // an "#endif" that ends the left-out region
  EndifActive,           // an "#endif" met while active
  EndifInsideRegion,     // an "#endif" inside a left-out region that does not end it
  LeftOut,               // an ordinary line of a left-out region
};

// The bounds of one file argument's lines: both files are open, or both are closed.
enum class FileEvent : uint8_t { Begins = 0, Ends = 1 };

}  // namespace kond
