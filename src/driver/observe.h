// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The run as the playground sees it: what became of every line, each definition as it is recorded, the
// bounds of each file and how the run ended (textio's ObserveEnd). Only the build that observes runs
// (ObserveLines) refers to these, and its program defines them; in the console programs nothing calls
// them.
#pragma once

#include "engine/conditions.h"
#include "engine/define_table.h"
#include "engine/directives.h"
#include "engine/line_outcome.h"
#include "engine/lookalike.h"
#include "engine/substitute.h"
#include "engine/word_rules.h"
#include "textio/fixed_string.h"
#include "textio/run_end.h"

namespace kond {

// What the core knows of a line beyond its outcome.
struct LineFacts {
  int32_t lengthAsRead;     // bytes before its line end; above 255 the line was cut to 255
  Counter replacedAt;       // a substituted line: where (from 0) the replaced name stood; otherwise -1
  Counter replacedLength;   // and how long it was; otherwise 0
  // A substituted line: where (from 0) the text behind the replaced name stands in the line as written
  // (at or past its end when the cut to 255 dropped it); otherwise -1.
  Counter tailAt;
  // A substituted line: the entry that would have replaced had the replaced name not stood there
  // (another name left unreplaced, KOND making one substitution a line), and where (from 0) it stands in
  // the line as read; 0 and -1 when none.
  Counter unreplacedEntry;
  Counter unreplacedAt;
  LineNote note;            // about the whole line
  // The line's number in its output file (from 1), 0 when it is not written.
  int32_t outputLine;
  // The record (the run's lines numbered from 1 across its files) of the "#ifdef " or "#ifndef " line
  // that began the left-out region this line was handled in, the "#endif" that ends it included; 0 for
  // a line handled while lines are active, the directive that begins a region too.
  int32_t regionStart;
  Counter depth;            // the conditionals open after the line (ConditionState's depth)
  // A note about a part of the line: partLength bytes from partAt (from 0) of the line as read; None,
  // -1 and 0 when there is none.
  LineNote partNote;
  Counter partAt;
  Counter partLength;
  // A "#define ", "#ifdef " or "#ifndef " line: where (from 0) the name it names stands and how long it
  // is as KOND takes it (cut to 40); -1 and 0 when it names none.
  Counter nameAt;
  Counter nameLength;
};

// A definition as it is recorded.
struct DefineFacts {
  Counter entry;
  TextView name;           // as stored (cut to 40)
  Counter nameLength;      // as written
  TextView value;          // as stored (cut to 70), before the earlier entries are brought in
  Counter valueLength;     // as written
  TextView expanded;       // as it stands in the table, the earlier entries brought in
  Counter sameNameAs;      // the first earlier entry with this very name, or 0
  // Which entry replaces this name in lines and values from now on: keptBy, an earlier entry of this
  // name that has a value and so keeps replacing it (this entry never does); or, when keptBy is 0,
  // this entry itself if it has a value (replaces), or none yet.
  Counter keptBy;
  bool replaces;
  Counter argument;        // the argument being handled: a -D's name, or the file whose line it is
  Counter line;            // the line (from 1) of that file; 0 for a -D argument
};

// A file's bounds; at its end, the nesting count and whether lines are active (regions still open
// carry over into the next file), and whether its input ended at a 0x1A byte: endOfText is then the
// count of bytes its buffer still held, that byte first, none of them read (0 when it did not, and at a
// file's beginning; the host finds from it where the byte stands in the file).
void ObserveFile(FileEvent event, Counter depth, bool active, Counter endOfText);
// `entry` is the entry a "#define " line recorded or the one that replaced a name (0 for none);
// `before` is the line as read, `after` as written (the same text unless it was substituted); for a
// "#define " line that recorded an entry, `after` is the value recorded, earlier entries brought in.
void ObserveLine(LineOutcome outcome, Counter entry, TextView before, TextView after, const LineFacts& facts);
void ObserveDefine(const DefineFacts& facts);

// The seam in the argument walk and the line loop: remembers where the run is and the line as read,
// and tells what became of it. Only the build that observes runs instantiates the first form; the
// console programs get the empty one.
template <bool Observing>
struct LineObserver {
  static inline LineBuffer before;
  static inline LineBuffer after;  // a substituted line as written
  static inline int32_t lengthAsRead;
  static inline Counter argument;  // the argument being handled (from 1); 0 before and after the walk
  static inline Counter line;      // the line being handled (from 1) in the file open; 0 outside its lines
  static inline Counter endOfText; // the file's input ended at a 0x1A byte: the bytes of its buffer left (Stopped)
  static inline int32_t records;   // the lines told so far in the run
  static inline int32_t written;   // the lines written so far to the open output file
  static inline int32_t region;    // the record that began the left-out region under way, 0 while active

  // The run begins: no line told yet, lines active.
  static void Start() {
    records = 0;
    written = 0;
    region = 0;
  }
  static void Argument(Counter n) {
    argument = n;
    line = 0;
  }
  static void File(FileEvent event, const ConditionState& conditions) {
    line = 0;
    written = 0;
    ObserveFile(event, conditions.depth, conditions.active, event == FileEvent::Ends ? endOfText : 0);
    endOfText = 0;
  }
  // The input's last line was read: how its input ended.
  static void Stopped(const TextFile& input) { endOfText = UnreadAtEndOfText(input); }
  // The line as read, and how many bytes behind it were dropped.
  static void Read(TextView text, int32_t dropped) {
    before.Assign(text);
    lengthAsRead = text.length + dropped;
    line = Increment(line);
  }
  // `done` is the entry a "#define " line recorded, or the substitution made in a written line.
  static void Tell(LineOutcome outcome, Substitution done, const DefineTable& table, const ConditionState& conditions) {
    Counter entry = done.entry;
    // The line as written: as read, unless a name in it was replaced.
    TextView asWritten = before.View();
    if (outcome == LineOutcome::Substituted) {
      const SubstitutedLine pieces = PiecesOf(table, before, done);
      after.Assign(pieces.head);
      after.Append(pieces.value);
      after.Append(pieces.tail);
      asWritten = after.View();
    }
    LineFacts facts{lengthAsRead, -1, 0, -1, 0, -1, LineNote::None, 0, 0, conditions.depth, LineNote::None, -1, 0, -1, 0};
    const bool wrote = outcome == LineOutcome::Kept || outcome == LineOutcome::Substituted;
    if (wrote) facts.outputLine = ++written;
    records += 1;
    facts.regionStart = region;
    if (outcome == LineOutcome::ConditionalLeavesOut) {
      region = records;
    } else if (conditions.active) {
      region = 0;
    }
    if (outcome == LineOutcome::Substituted) {
      Unreplaced(table, entry, done.at, facts);
      if (InsideIdentifier(facts.replacedAt, facts.replacedLength)) {
        SetPart(facts, LineNote::ReplacedInsideIdentifier, facts.replacedAt, facts.replacedLength);
      }
    }
    if (wrote || outcome == LineOutcome::LeftOut) {
      facts.note = LookalikeOf(before);
      if (facts.note == LineNote::None) facts.note = UnknownDirectiveOf(before, outcome != LineOutcome::LeftOut, conditions.depth);
    } else if (outcome == LineOutcome::EndifActive && conditions.depth < 0) {
      facts.note = LineNote::EndifWithoutRegion;
    }
    if (outcome == LineOutcome::EndifActive || outcome == LineOutcome::EndifEndsRegion) TextAfterEndif(facts);
    const bool conditional = outcome == LineOutcome::ConditionalLeavesOut || outcome == LineOutcome::ConditionalKeeps ||
                             outcome == LineOutcome::ConditionalCounted;
    if (outcome == LineOutcome::Define || conditional) NameOf(facts);
    // A conditional that looked its name up: the first entry of that name, or 0 when it is not defined.
    if ((outcome == LineOutcome::ConditionalLeavesOut || outcome == LineOutcome::ConditionalKeeps) && facts.nameAt >= 0) {
      entry = FirstEntryNamed(table, TextView{before.data + facts.nameAt, facts.nameLength});
    }
    const bool recorded = outcome == LineOutcome::Define && entry > 0;
    ObserveLine(outcome, entry, before.View(), recorded ? table.values[entry - 1].View() : asWritten, facts);
  }
  // name and value as written: a -D argument's name, or what ScanDefineLine finds in a "#define " line.
  static void Define(const DefineTable& table, Counter entry, TextView name, TextView value, bool fromLine) {
    DefineFacts facts;
    facts.entry = entry;
    facts.name = table.names[entry - 1].View();
    facts.nameLength = name.length;
    const Counter stored = value.length < DefineValue::capacity ? value.length : DefineValue::capacity;
    facts.value = TextView{value.data, stored};
    facts.valueLength = value.length;
    facts.expanded = table.values[entry - 1].View();
    facts.sameNameAs = 0;
    for (Counter k = 1; k < entry && facts.sameNameAs == 0; ++k) {
      if (SameText(table.names[k - 1].View(), facts.name)) facts.sameNameAs = k;
    }
    const Counter replacing = ReplacingEntryOf(table.index, table.names, facts.name);
    facts.keptBy = replacing != 0 && replacing < entry ? replacing : 0;
    facts.replaces = replacing == entry;
    facts.argument = argument;
    facts.line = fromLine ? line : 0;
    ObserveDefine(facts);
  }

 private:
  static void SetPart(LineFacts& facts, LineNote note, Counter at, Counter length) {
    facts.partNote = note;
    facts.partAt = at;
    facts.partLength = length;
  }
  // Whether the length bytes at `at` of the line as read stand beside a byte that joins a name in
  // other languages.
  static bool InsideIdentifier(Counter at, Counter length) {
    const auto byte = [](Counter i) { return static_cast<unsigned char>(before.data[i]); };
    const Counter behind = static_cast<Counter>(at + length);
    return (at > 0 && JoinsNameElsewhere(byte(static_cast<Counter>(at - 1)))) ||
           (behind < before.length && JoinsNameElsewhere(byte(behind)));
  }
  // An "#endif" line followed by more than blanks and tabs: that text is dropped with it.
  static void TextAfterEndif(LineFacts& facts) {
    const Counter from = EndifDirective.length;
    for (Counter i = from; i < before.length; ++i) {
      if (!IsBlankOrTab(static_cast<unsigned char>(before.data[i]))) {
        SetPart(facts, LineNote::TextAfterEndif, from, static_cast<Counter>(before.length - from));
        return;
      }
    }
  }
  // The name of a directive line: "#ifdef " names it from position 8, "#define " and "#ifndef " from 9.
  static void NameOf(LineFacts& facts) {
    const TextView ifdef{IfdefDirective.text, IfdefDirective.length};
    const bool isIfdef = before.length >= ifdef.length && SameText(TextView{before.data, ifdef.length}, ifdef);
    TextView name;
    Counter behind;
    // "#define " and "#ifndef " are of one length.
    const Counter from = isIfdef ? IfdefDirective.NameFrom() : DefineDirective.NameFrom();
    if (!ScanDirectiveName(before, from, &name, &behind)) return;
    facts.nameAt = static_cast<Counter>(name.data - before.data);
    facts.nameLength = name.length < NameLength ? name.length : static_cast<Counter>(NameLength);
  }
  static Counter FirstEntryNamed(const DefineTable& table, TextView name) {
    for (Counter k = 1; k <= table.count; ++k) {
      if (SameText(table.names[k - 1].View(), name)) return k;
    }
    return 0;
  }
  // Where entry k replaced in the line as read, and which entry would replace were that name not there:
  // the line as read with the replaced name's bytes made NUL, looked at as substitution looks.
  static void Unreplaced(const DefineTable& table, Counter k, Counter at, LineFacts& facts) {
    facts.replacedAt = at;
    facts.replacedLength = table.names[k - 1].length;
    facts.tailAt = TailAfterReplacing(table, k, at);
    // Masked in place, and put back.
    char saved[NameLength];
    for (Counter i = 0; i < facts.replacedLength; ++i) {
      saved[i] = before.data[at + i];
      before.data[at + i] = '\0';
    }
    Counter other = 0;
    const Counter found = FindReplacingEntry(table.index, table.names, before.data, before.length, &other);
    for (Counter i = 0; i < facts.replacedLength; ++i) before.data[at + i] = saved[i];
    if (found != 0 && found != k) {
      facts.unreplacedEntry = found;
      facts.unreplacedAt = other;
    }
  }
};

// Inlined whatever the optimisation, so that no call of it is left even in an unoptimised build.
template <>
struct LineObserver<false> {
  [[gnu::always_inline]] static void Start() {}
  [[gnu::always_inline]] static void Argument(Counter) {}
  [[gnu::always_inline]] static void File(FileEvent, const ConditionState&) {}
  [[gnu::always_inline]] static void Stopped(const TextFile&) {}
  [[gnu::always_inline]] static void Read(TextView, int32_t) {}
  [[gnu::always_inline]] static void Tell(LineOutcome, Substitution, const DefineTable&, const ConditionState&) {}
  [[gnu::always_inline]] static void Define(const DefineTable&, Counter, TextView, TextView, bool) {}
};

}  // namespace kond
