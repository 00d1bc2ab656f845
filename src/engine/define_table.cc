// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "engine/define_table.h"

#include "engine/word_rules.h"

namespace kond {

namespace {

// Index (from 0) of the leftmost occurrence of needle in text, or -1. An empty needle never occurs.
int32_t FindFirst(const char* text, int32_t textLength, const char* needle, int32_t needleLength) {
  if (needleLength <= 0) return -1;
  const TextView wanted{needle, static_cast<Counter>(needleLength)};
  // A needle longer than the text fails this test at once, so nothing is read past the text's end.
  for (int32_t at = 0; at + needleLength <= textLength; ++at) {
    if (SameText(TextView{text + at, wanted.length}, wanted)) return at;
  }
  return -1;
}

}  // namespace

// Old names and values stay in their slots. Count and index must be reset together, since
// IsDefined asks the index and does not look at count.
void ClearDefineTable(DefineTable& table) {
  table.count = 0;
  ClearNameIndex(table.index);
}

Counter AddDefine(DefineTable& table, TextView name, TextView value) {
  if (table.count >= MaxDefines) return TableFull;
  // Raised before IndexName is called, because the index is given the new entry's number, counted
  // from 1; the slot is one less.
  table.count = Increment(table.count);
  Counter index = Decrement(table.count);
  table.names[index].Assign(name);
  table.values[index].Assign(value);
  IndexName(table.index, table.names, table.count, table.values[index].length > 0);
  return table.count;
}

bool IsDefined(const DefineTable& table, TextView name) { return HoldsName(table.index, table.names, name); }

bool ReplaceWholeWord(char* text, Counter* length, Counter capacity, const DefineTable& table, Counter k) {
  const DefineName& name = table.names[k - 1];
  const DefineValue& value = table.values[k - 1];
  if (value.length == 0) return false;

  const int32_t textLength = *length;
  const int32_t nameLength = name.length;
  const int32_t start = FindFirst(text, textLength, name.data, nameLength);
  // Only the leftmost occurrence is tried: if it is part of a longer word, a whole word further on
  // is not replaced either.
  if (start < 0 || !IsWholeWordAt(text, textLength, start, nameLength)) return false;
  ReplaceAt(text, length, capacity, table, k, static_cast<Counter>(start));
  return true;
}

void ReplaceAt(char* text, Counter* length, Counter capacity, const DefineTable& table, Counter k, Counter at) {
  const DefineValue& value = table.values[k - 1];
  const int32_t textLength = *length;
  const int32_t start = at;
  const int32_t behind = start + table.names[k - 1].length;

  // Move the characters behind the name to their new place, then put the value in; nothing is written
  // at or beyond capacity.
  const int32_t room = capacity;
  const int32_t valueLength = value.length;
  const int32_t tail = textLength - behind;
  const int32_t newTailStart = TailAfterReplacing(table, k, at);
  const int32_t tailKept = newTailStart >= room ? 0 : (tail < room - newTailStart ? tail : room - newTailStart);
  if (tailKept > 0 && newTailStart != behind) {
    __builtin_memmove(text + newTailStart, text + behind, static_cast<size_t>(tailKept));
  }
  const int32_t valueKept = valueLength < room - start ? valueLength : room - start;
  if (valueKept > 0) __builtin_memcpy(text + start, value.data, static_cast<size_t>(valueKept));

  const int32_t newLength = newTailStart + tail;
  *length = static_cast<Counter>(newLength < room ? newLength : room);
}

// Later entries see what earlier ones put in: with A as B and B as C already defined, a new value
// A becomes B and then C. Stopping before n keeps an entry from expanding its own name.
void ExpandValue(DefineTable& table, Counter n) {
  DefineValue& value = table.values[n - 1];
  Counter length = value.length;
  for (Counter k = 1; k < n; ++k) {
    ReplaceWholeWord(value.data, &length, DefineValue::capacity, table, k);
  }
  value.length = static_cast<uint8_t>(length);
}

bool ScanDirectiveName(TextView line, Counter start, TextView* name, Counter* behind) {
  const int32_t lineLength = line.length;
  const auto at = [&line](int32_t position) { return static_cast<unsigned char>(line.data[position - 1]); };
  int32_t position = start;
  while (position <= lineLength && IsBlankOrTab(at(position))) ++position;
  if (position > lineLength) return false;
  int32_t end = position;
  while (end <= lineLength && !IsBlankOrTab(at(end))) ++end;
  *name = TextView{line.data + (position - 1), static_cast<Counter>(end - position)};
  *behind = static_cast<Counter>(end);
  return true;
}

Counter HandleDefineLine(DefineTable& table, TextView line) {
  TextView name;
  Counter behind;
  if (!ScanDirectiveName(line, DefineDirective.NameFrom(), &name, &behind)) return 0;
  const TextView value = DefineValueBehind(line, behind);

  Counter n = AddDefine(table, name, value);
  if (n == TableFull) return TableFull;
  if (table.values[n - 1].length > 0) ExpandValue(table, n);
  return n;
}

}  // namespace kond
