#include "engine/name_index.h"

#include "engine/substitute.h"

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

// The first place in sorted[0 .. distinct) whose name is not before the given one.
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

// In sorted[low .. high), where every name is longer than depth and all share their first depth bytes,
// the first place whose byte at depth is not below c (or, with above, is above c).
int32_t BoundAt(const NameIndex& index, const DefineName* names, int32_t low, int32_t high, int32_t depth,
                unsigned char c, bool above) {
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    const unsigned char held = static_cast<unsigned char>(names[index.sorted[middle]].data[depth]);
    if (held < c || (above && held == c)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Lowers the skips for the bytes of one name's first `shortest` bytes.
void SkipsOfName(NameIndex& index, const DefineName& name) {
  const int32_t last = index.shortest - 1;
  for (int32_t j = 0; j <= last; ++j) {
    uint8_t& skip = index.skip[static_cast<unsigned char>(name.data[j])];
    if (skip > last - j) skip = static_cast<uint8_t>(last - j);
  }
}

// A name whose entry can now replace: a shorter one than all before starts the skips afresh.
void TakeInSkips(NameIndex& index, const DefineName* names, const DefineName& name, Counter entry) {
  if (index.lowestChosen == 0 || name.length < index.shortest) {
    index.shortest = name.length;
    for (int32_t b = 0; b < 256; ++b) index.skip[b] = index.shortest;
    for (int32_t i = 0; i < index.distinct; ++i) {
      const int32_t slot = index.sorted[i];
      if (index.chosen[slot] != 0) SkipsOfName(index, names[slot]);
    }
  }
  SkipsOfName(index, name);
  if (index.lowestChosen == 0) index.lowestChosen = static_cast<uint8_t>(entry);
}

}  // namespace

void ClearNameIndex(NameIndex& index) {
  index.distinct = 0;
  for (int32_t b = 0; b < 257; ++b) index.firstByteStart[b] = 0;
  index.shortest = 0;
  index.lowestChosen = 0;
  index.emptyNameDefined = false;
}

void IndexName(NameIndex& index, const DefineName* names, Counter entry, bool hasValue) {
  const int32_t slot = entry - 1;
  const DefineName& name = names[slot];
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
      uint8_t& chosen = index.chosen[index.sorted[at]];
      if (hasValue && chosen == 0) {
        chosen = static_cast<uint8_t>(entry);
        TakeInSkips(index, names, name, entry);
      }
      return;
    }
  }
  for (int32_t i = index.distinct; i > at; --i) index.sorted[i] = index.sorted[i - 1];
  index.sorted[at] = static_cast<uint8_t>(slot);
  index.chosen[slot] = hasValue ? static_cast<uint8_t>(entry) : 0;
  index.distinct = Increment(index.distinct);
  for (int32_t b = static_cast<unsigned char>(name.data[0]) + 1; b < 257; ++b) ++index.firstByteStart[b];
  if (hasValue) TakeInSkips(index, names, name, entry);
}

bool HoldsName(const NameIndex& index, const DefineName* names, TextView name) {
  if (name.length == 0) return index.emptyNameDefined;
  const int32_t at = LowerBound(index, names, name);
  if (at == index.distinct) return false;
  const DefineName& held = names[index.sorted[at]];
  return CompareNames(held.data, held.length, name.data, name.length) == 0;
}

Counter FindReplacingEntry(const NameIndex& index, const DefineName* names, const char* text, Counter length,
                           Counter* position) {
  if (index.lowestChosen == 0) return 0;
  const int32_t textLength = length;
  // The names met so far in this text, by first entry: only a name's first occurrence is judged.
  uint8_t met[(MaxDefines + 7) / 8] = {};
  int32_t best = 0;
  int32_t bestAt = 0;
  const uint8_t* skip = index.skip;
  const int32_t lastStart = textLength - index.shortest;  // no name with a value fits behind it
  const char* probe = text + (index.shortest - 1);
  for (int32_t at = 0;; ++at) {
    while (at <= lastStart) {
      const int32_t step = skip[static_cast<unsigned char>(probe[at])];
      if (step == 0) break;
      at += step;
    }
    if (at > lastStart) break;
    const unsigned char first = static_cast<unsigned char>(text[at]);
    int32_t low = index.firstByteStart[first];
    int32_t high = index.firstByteStart[first + 1];
    // sorted[low .. high) hold the names whose first depth bytes are those of the text at `at`.
    for (int32_t depth = 1; low < high; ++depth) {
      const int32_t slot = index.sorted[low];
      if (names[slot].length == depth) {
        // This name occurs at `at`, and it sorts first among those sharing these bytes.
        const uint8_t bit = static_cast<uint8_t>(1u << (slot & 7));
        if ((met[slot >> 3] & bit) == 0) {
          met[slot >> 3] = static_cast<uint8_t>(met[slot >> 3] | bit);
          const int32_t chosen = index.chosen[slot];
          if (chosen != 0 && (best == 0 || chosen < best) && IsWholeWordAt(text, textLength, at, depth)) {
            best = chosen;
            bestAt = at;
            if (best == index.lowestChosen) break;  // no lower entry can replace
          }
        }
        ++low;
        if (low == high) break;
      }
      if (at + depth >= textLength) break;
      const unsigned char c = static_cast<unsigned char>(text[at + depth]);
      // The range is sorted by the byte at depth: c below its first or above its last ends the walk,
      // and when the first and the last go on with c (names sharing a longer prefix), all of them do.
      const unsigned char lowest = static_cast<unsigned char>(names[index.sorted[low]].data[depth]);
      const unsigned char highest = static_cast<unsigned char>(names[index.sorted[high - 1]].data[depth]);
      if (c < lowest || c > highest) break;
      if (lowest == highest) continue;
      low = BoundAt(index, names, low, high, depth, c, false);
      high = BoundAt(index, names, low, high, depth, c, true);
    }
    if (best != 0 && best == index.lowestChosen) break;
  }
  *position = static_cast<Counter>(bestAt);
  return static_cast<Counter>(best);
}

}  // namespace kond
