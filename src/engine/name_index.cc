// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "engine/name_index.h"

#include "engine/word_rules.h"

namespace kond {

namespace {

// Byte order of names, a name before its extensions: negative, 0 or positive.
int CompareNames(const char* a, int32_t aLength, const char* b, int32_t bLength) {
  const int32_t common = aLength < bLength ? aLength : bLength;
  for (int32_t i = 0; i < common; ++i) {
    const int difference = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    if (difference != 0) return difference;
  }
  return aLength - bLength;
}

// The first index in sorted[0 .. distinct) whose name is not before the given one.
int32_t LowerBound(const NameIndex& index, const DefineName* names, TextView name) {
  int32_t low = 0;
  int32_t high = index.distinct;
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    const DefineName& held = names[index.sorted[middle]];
    if (CompareNames(held.data, held.length, name.data, name.length) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The hash of a name's bytes, step by step: each step takes in one more byte.
constexpr uint32_t HashStart = 2166136261u;
inline uint32_t HashStep(uint32_t hash, unsigned char c) { return (hash ^ c) * 16777619u; }
inline int32_t HashPosition(uint32_t hash) { return static_cast<int32_t>((hash ^ (hash >> 15)) & HashMask); }

// Puts a name that can now replace (firstIndex: the index of its first entry) into the hash table.
void HashInName(NameIndex& index, const DefineName& name, int32_t firstIndex) {
  int32_t position = HashPositionOf(name.View());
  while (index.replacingByHash[position] != 0) position = (position + 1) & HashMask;
  index.replacingByHash[position] = static_cast<EntryNumber>(firstIndex + 1);
  index.replacingLength[name.length] = true;
  index.startsName[static_cast<unsigned char>(name.data[0])] = true;
  if (name.length > index.longest) index.longest = name.length;
}

// Lowers the skips for the bytes of one name's first `shortest` bytes.
void LowerSkipsForName(NameIndex& index, const DefineName& name) {
  const int32_t last = index.shortest - 1;
  for (int32_t j = 0; j <= last; ++j) {
    uint8_t& skip = index.skip[static_cast<unsigned char>(name.data[j])];
    if (skip > last - j) skip = static_cast<uint8_t>(last - j);
  }
}

// A name that can now replace, through entry `entry` (firstIndex: the index of the name's first entry):
// it goes into the hash table, and a shorter one than all before starts the skips afresh.
void AddReplacingName(NameIndex& index, const DefineName* names, const DefineName& name, int32_t firstIndex,
                      Counter entry) {
  HashInName(index, name, firstIndex);
  if (index.firstReplacingEntry == 0 || name.length < index.shortest) {
    index.shortest = name.length;
    for (int32_t b = 0; b < ByteValues; ++b) index.skip[b] = index.shortest;
    for (int32_t i = 0; i < index.distinct; ++i) {
      const int32_t held = index.sorted[i];
      if (index.replacingEntry[held] != 0) LowerSkipsForName(index, names[held]);
    }
  }
  LowerSkipsForName(index, name);
  if (index.firstReplacingEntry == 0) index.firstReplacingEntry = static_cast<EntryNumber>(entry);
}

}  // namespace

void ClearNameIndex(NameIndex& index) {
  index.distinct = 0;
  for (int32_t p = 0; p <= HashMask; ++p) index.replacingByHash[p] = 0;
  for (int32_t n = 0; n <= DefineName::capacity; ++n) index.replacingLength[n] = false;
  for (int32_t b = 0; b < ByteValues; ++b) index.startsName[b] = false;
  index.longest = 0;
  index.shortest = 0;
  index.firstReplacingEntry = 0;
  index.emptyNameDefined = false;
}

int32_t HashPositionOf(TextView name) {
  uint32_t hash = HashStart;
  for (int32_t i = 0; i < name.length; ++i) hash = HashStep(hash, static_cast<unsigned char>(name.data[i]));
  return HashPosition(hash);
}

void IndexName(NameIndex& index, const DefineName* names, Counter entry, bool hasValue) {
  const int32_t firstIndex = entry - 1;
  const DefineName& name = names[firstIndex];
  if (name.length == 0) {
    // An empty name is defined but never occurs, so it can never replace.
    index.emptyNameDefined = true;
    return;
  }
  const int32_t at = LowerBound(index, names, name.View());
  if (at < index.distinct) {
    const DefineName& held = names[index.sorted[at]];
    if (CompareNames(held.data, held.length, name.data, name.length) == 0) {
      // A later entry of a name already held replaces only if no earlier one can.
      EntryNumber& replacingEntry = index.replacingEntry[index.sorted[at]];
      if (hasValue && replacingEntry == 0) {
        replacingEntry = static_cast<EntryNumber>(entry);
        AddReplacingName(index, names, name, index.sorted[at], entry);
      }
      return;
    }
  }
  for (int32_t i = index.distinct; i > at; --i) index.sorted[i] = index.sorted[i - 1];
  index.sorted[at] = static_cast<EntryNumber>(firstIndex);
  index.replacingEntry[firstIndex] = hasValue ? static_cast<EntryNumber>(entry) : 0;
  index.distinct = Increment(index.distinct);
  if (hasValue) AddReplacingName(index, names, name, firstIndex, entry);
}

bool HoldsName(const NameIndex& index, const DefineName* names, TextView name) {
  if (name.length == 0) return index.emptyNameDefined;
  const int32_t at = LowerBound(index, names, name);
  if (at == index.distinct) return false;
  const DefineName& held = names[index.sorted[at]];
  return CompareNames(held.data, held.length, name.data, name.length) == 0;
}

Counter ReplacingEntryOf(const NameIndex& index, const DefineName* names, TextView name) {
  if (name.length == 0) return 0;
  const int32_t at = LowerBound(index, names, name);
  if (at == index.distinct) return 0;
  const DefineName& held = names[index.sorted[at]];
  if (CompareNames(held.data, held.length, name.data, name.length) != 0) return 0;
  return index.replacingEntry[index.sorted[at]];
}

Counter FindReplacingEntry(const NameIndex& index, const DefineName* names, const char* text, Counter length,
                           Counter* position) {
  if (index.firstReplacingEntry == 0) return 0;
  const int32_t textLength = length;
  // The names met so far in this text, by first entry: only a name's first occurrence is judged.
  uint8_t met[(MaxDefines + 7) / 8] = {};
  int32_t best = 0;
  int32_t bestAt = 0;
  const uint8_t* skip = index.skip;
  const int32_t lastStart = textLength - index.shortest;  // no name that can replace fits behind it
  const char* probe = text + (index.shortest - 1);
  for (int32_t at = 0;; ++at) {
    while (at <= lastStart) {
      const int32_t step = skip[static_cast<unsigned char>(probe[at])];
      if (step == 0) {
        if (index.startsName[static_cast<unsigned char>(text[at])]) break;
        ++at;
      } else {
        at += step;
      }
    }
    if (at > lastStart) break;
    // Every name that can replace and occurs at `at`: for each length such a name has, the bytes of that
    // length at `at` are looked up.
    const int32_t room = textLength - at;
    const int32_t longest = index.longest < room ? index.longest : room;
    uint32_t hash = HashStart;
    for (int32_t n = 1; n <= longest; ++n) {
      hash = HashStep(hash, static_cast<unsigned char>(text[at + n - 1]));
      if (!index.replacingLength[n]) continue;
      for (int32_t position = HashPosition(hash); index.replacingByHash[position] != 0;
           position = (position + 1) & HashMask) {
        const int32_t firstIndex = index.replacingByHash[position] - 1;
        const DefineName& name = names[firstIndex];
        if (!SameText(name.View(), TextView{text + at, static_cast<Counter>(n)})) continue;
        // This name occurs at `at`. Only its first occurrence counts, and only a lower entry than the
        // best so far can win.
        const uint8_t bit = static_cast<uint8_t>(1u << (firstIndex & 7));
        if ((met[firstIndex >> 3] & bit) == 0) {
          met[firstIndex >> 3] = static_cast<uint8_t>(met[firstIndex >> 3] | bit);
          const int32_t replacingEntry = index.replacingEntry[firstIndex];
          if ((best == 0 || replacingEntry < best) && IsWholeWordAt(text, textLength, at, n)) {
            best = replacingEntry;
            bestAt = at;
          }
        }
        break;
      }
    }
    if (best == index.firstReplacingEntry) break;  // no lower entry can replace
  }
  *position = static_cast<Counter>(bestAt);
  return static_cast<Counter>(best);
}

}  // namespace kond
