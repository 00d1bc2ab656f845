// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// What became of a line: the handlers of the engine and the line loop say it, and the playground's
// line view shows it. The observing build hands the host these numbers together with their names
// (EventNames), so the host never spells a number of its own.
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

// The names of the FileEvent and LineOutcome numbers, from 0, as the host knows them.
inline constexpr const char* EventNames[] = {
    "file-begins", "file-ends", "kept", "substituted", "define", "conditional-leaves-out",
    "conditional-keeps", "conditional-counted", "endif-ends-region", "endif-active",
    "endif-inside-region", "left-out",
};
static_assert(sizeof EventNames / sizeof EventNames[0] == static_cast<int>(LineOutcome::LeftOut) + 1);

// What the observing build notes about a line beyond its outcome: a rule the writer likely did not
// mean to meet.
enum class LineNote : uint8_t {
  None,
  EndifWithoutRegion,   // an "#endif" met with no region open: the nesting count falls below 0
  NoBlankAfterKeyword,  // "#define", "#ifdef" or "#ifndef" with no blank behind it: an ordinary line
  OtherLetterCase,      // a directive's keyword in another letter case ("#IFDEF X"): an ordinary line
  BlankBeforeHash,      // blanks or tabs before a directive's "#": an ordinary line
  // Notes about a part of a line (LineFacts: partNote, partAt, partLength):
  TextAfterEndif,            // an "#endif" that ends a region or closes one: the text after its keyword,
                             // more than blanks and tabs, is dropped with the line
  ReplacedInsideIdentifier,  // the replaced name stands beside "_" or a byte from 0x80 up, which many
                             // languages take for part of a name and KOND does not
  // A directive KOND does not know ("#if", "#elif", "#undef", "#include", "#error"; "#else" outside
  // any open conditional): an ordinary line, never obeyed.
  UnknownDirective,
  ElseKeepsBoth,        // an "#else" in an active region inside a conditional: both branches are kept
  ElseLeavesOutBoth,    // an "#else" in a left-out region: neither branch is kept
};
inline constexpr const char* LineNoteNames[] = {
    "none", "endif-without-region", "no-blank-after-keyword", "other-letter-case", "blank-before-hash",
    "text-after-endif", "replaced-inside-identifier", "unknown-directive", "else-keeps-both",
    "else-leaves-out-both",
};
static_assert(sizeof LineNoteNames / sizeof LineNoteNames[0] == static_cast<int>(LineNote::ElseLeavesOutBoth) + 1);

}  // namespace kond
