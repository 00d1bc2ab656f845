// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The table of definitions of one run: -D arguments and "#define " lines, append-only, in the order
// of definition. The order decides every result: lookups, value expansion and substitution all go
// through the entries from 1 upward.
#pragma once

#include "engine/directives.h"
#include "engine/name_index.h"
#include "platform/profile.h"
#include "textio/fixed_string.h"

namespace kond {

typedef FixedString<ValueLength> DefineValue;

// Entry k (from 1) is names[k - 1] with values[k - 1]; entries 1 to count are in use. The index of the
// names grows with them.
struct DefineTable {
  Counter count;
  DefineName names[MaxDefines];
  DefineValue values[MaxDefines];
  NameIndex index;
};

// Empties the table; done once when the run starts.
void ClearDefineTable(DefineTable& table);

// What AddDefine and HandleDefineLine return when the table holds MaxDefines entries already: nothing
// is stored, and the caller ends the run.
inline constexpr Counter TableFull = -1;

// Appends an entry (name cut to 40, value cut to 70) and returns its number, or TableFull.
Counter AddDefine(DefineTable& table, TextView name, TextView value);

// True when any entry, whatever its value, has exactly this name. The caller cuts the name to 40.
bool IsDefined(const DefineTable& table, TextView name);

// Applies entry k to text[0 .. *length): when its value is not empty and the first occurrence of its
// name is a whole word, that occurrence is replaced by the value and the result cut to capacity.
bool ReplaceWholeWord(char* text, Counter* length, Counter capacity, const DefineTable& table, Counter k);

// Puts entry k's value in place of its name's occurrence at start (from 0) and cuts the result to
// capacity.
void ReplaceAt(char* text, Counter* length, Counter capacity, const DefineTable& table, Counter k, Counter start);
// Where (from 0) the text behind entry k's name stands once the name at `at` is replaced by the entry's
// value (at or past the capacity when the cut drops it): what ReplaceAt moves it to.
inline Counter TailAfterReplacing(const DefineTable& table, Counter k, Counter at) {
  return static_cast<Counter>(at + table.values[k - 1].length);
}

// Brings entries 1 to n - 1, once each and in order, into the value of entry n.
void ExpandValue(DefineTable& table, Counter n);

// From position start (from 1), skips blanks and tabs and takes the run of characters up to the next
// blank, tab or line end. True with the name and the position just behind it; false when the line ends
// first.
bool ScanDirectiveName(TextView line, Counter start, TextView* name, Counter* behind);

// What separates a directive's words.
[[gnu::always_inline]] inline bool IsBlankOrTab(unsigned char c) { return c == ' ' || c == '\t'; }

// The value of a "#define " line whose name ends before position behind: the rest of the line after
// blanks and tabs, verbatim, as written (not yet cut). Inlined, so that the line handler's code is the
// same as with the rule written out in it.
[[gnu::always_inline]] inline TextView DefineValueBehind(TextView line, Counter behind) {
  const int32_t lineLength = line.length;
  int32_t position = behind;
  while (position <= lineLength && IsBlankOrTab(static_cast<unsigned char>(line.data[position - 1]))) ++position;
  TextView value{line.data + (position - 1), static_cast<Counter>(lineLength + 1 - position)};
  if (position > lineLength) value.length = 0;
  return value;
}

// A line whose first eight characters are "#define ": its name from position 9 and its value, both as
// written. False for a line without a name.
inline bool ScanDefineLine(TextView line, TextView* name, TextView* value) {
  Counter behind;
  if (!ScanDirectiveName(line, DefineDirective.NameFrom(), name, &behind)) return false;
  *value = DefineValueBehind(line, behind);
  return true;
}

// A line whose first eight characters are "#define ": records the name and value that ScanDefineLine
// finds. Returns the new entry's number, or TableFull; a line without a name records nothing and gives 0.
Counter HandleDefineLine(DefineTable& table, TextView line);

}  // namespace kond
