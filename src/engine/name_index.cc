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

// A word of the bytes at text, of which `available` are there to read: with fewer than a word's bytes,
// those and zeros behind them.
[[gnu::always_inline]] inline NameWord LoadWord(const char* text, int32_t available) {
  NameWord word = 0;
  if (available >= NameWordBytes) {
    __builtin_memcpy(&word, text, sizeof word);
  } else {
    char bytes[NameWordBytes] = {};
    for (int32_t i = 0; i < available; ++i) bytes[i] = text[i];
    __builtin_memcpy(&word, bytes, sizeof word);
  }
  return word;
}

// The position where a lookup of a name of `length` bytes starts: a hash of its length, its first word
// (head: the first bytes of the name, the rest zero) and, for a name longer than a word, its last word
// (tail; 0 otherwise). Two multiplications, no loop: a longer name's middle is left to the comparison.
// The position is the product's top bits, which every bit of the name reaches, wherever the machine's
// byte order puts a short name's bytes in its word.
[[gnu::always_inline]] inline int32_t HashPosition(NameWord head, NameWord tail, int32_t length) {
  constexpr int32_t Bits = 8 * NameWordBytes;
  constexpr int32_t PositionBits = __builtin_ctz(static_cast<unsigned>(HashPositions));
  static_assert(PositionBits < Bits, "a position is a part of the hash");
  constexpr NameWord Odd1 = static_cast<NameWord>(0x9E3779B97F4A7C15ull);
  constexpr NameWord Odd2 = static_cast<NameWord>(0xC2B2AE3D27D4EB4Full);
  const NameWord hash = (head ^ static_cast<NameWord>(length)) * Odd1 + tail * Odd2;
  return static_cast<int32_t>(hash >> (Bits - PositionBits));
}

// Whether the length bytes at text are the held name's (whose length is `length` and whose first word
// masked as head is head already): the words behind the first one, the last one ending at the name's
// end.
[[gnu::always_inline]] inline bool SameRest(const char* text, const char* name, int32_t length) {
  for (int32_t i = NameWordBytes; i < length; i += NameWordBytes) {
    const int32_t at = i + NameWordBytes <= length ? i : length - NameWordBytes;
    NameWord a;
    NameWord b;
    __builtin_memcpy(&a, text + at, sizeof a);
    __builtin_memcpy(&b, name + at, sizeof b);
    if (a != b) return false;
  }
  return true;
}

// A held name's head and tail, as a scan finds them in a text.
inline NameWord HeadOf(const NameIndex& index, const DefineName& name) {
  const int32_t n = name.length < NameWordBytes ? name.length : NameWordBytes;
  return LoadWord(name.data, NameWordBytes) & index.firstBytes[n];
}
inline NameWord TailOf(const DefineName& name) {
  return name.length > NameWordBytes ? LoadWord(name.data + (name.length - NameWordBytes), NameWordBytes) : 0;
}

// Puts a name that can now replace (firstIndex: the index of its first entry) into the hash table.
void HashInName(NameIndex& index, const DefineName& name, int32_t firstIndex) {
  int32_t position = HashPosition(HeadOf(index, name), TailOf(name), name.length);
  while (index.replacingByHash[position] != 0) position = (position + 1) & HashMask;
  index.replacingByHash[position] = static_cast<EntryNumber>(firstIndex + 1);
  const unsigned char firstByte = static_cast<unsigned char>(name.data[0]);
  if (!index.startsName[firstByte]) {
    // A byte that begins such a name for the first time: one more to check a line for, while they are
    // few.
    const int32_t count = ++index.startByteCount;
    for (int32_t i = count - 1; count <= NameStartRoom && i < NameStartRoom; ++i) {
      const char byte = static_cast<char>(i == count - 1 ? firstByte : index.startBytes[0][0]);
      for (char& copy : index.startBytes[i]) copy = byte;
    }
  }
  index.startsName[firstByte] = true;
  if (name.length > index.longest) index.longest = name.length;
  for (int32_t i = 0; i < name.length; ++i) {
    if (!IsWordChar(static_cast<unsigned char>(name.data[i]))) index.wordNamesOnly = false;
  }
  // The lengths stay in ascending order, each once.
  int32_t at = 0;
  while (at < index.lengthCount && index.lengths[at] < name.length) ++at;
  if (at == index.lengthCount || index.lengths[at] != name.length) {
    for (int32_t i = index.lengthCount; i > at; --i) index.lengths[i] = index.lengths[i - 1];
    index.lengths[at] = name.length;
    ++index.lengthCount;
  }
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
  for (int32_t b = 0; b < ByteValues; ++b) index.startsName[b] = false;
  index.startByteCount = 0;
  index.lengthCount = 0;
  index.longest = 0;
  index.wordNamesOnly = true;
  for (int32_t n = 0; n <= NameWordBytes; ++n) {
    unsigned char bytes[NameWordBytes];
    for (int32_t i = 0; i < NameWordBytes; ++i) bytes[i] = i < n ? 0xFF : 0;
    __builtin_memcpy(&index.firstBytes[n], bytes, sizeof bytes);
  }
  index.shortest = 0;
  index.firstReplacingEntry = 0;
  index.emptyNameDefined = false;
}

int32_t HashPositionOf(TextView name) {
  const int32_t n = name.length < NameWordBytes ? name.length : NameWordBytes;
  const NameWord head = LoadWord(name.data, n);
  const NameWord tail = name.length > NameWordBytes ? LoadWord(name.data + (name.length - NameWordBytes), NameWordBytes) : 0;
  return HashPosition(head, tail, name.length);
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

namespace {

// The held name that can replace and is exactly the n bytes at here (of which room are there to
// read), as the index of its first entry; -1 when none.
[[gnu::always_inline]] inline int32_t NameAt(const NameIndex& index, const DefineName* names, const char* here,
                                             int32_t n, NameWord word) {
  const NameWord head = word & index.firstBytes[n < NameWordBytes ? n : NameWordBytes];
  NameWord tail = 0;
  if (n > NameWordBytes) __builtin_memcpy(&tail, here + (n - NameWordBytes), sizeof tail);
  for (int32_t p = HashPosition(head, tail, n); index.replacingByHash[p] != 0; p = (p + 1) & HashMask) {
    const int32_t firstIndex = index.replacingByHash[p] - 1;
    const DefineName& name = names[firstIndex];
    if (name.length == n && HeadOf(index, name) == head && SameRest(here, name.data, n)) return firstIndex;
  }
  return -1;
}

// The first place from `at` up to lastStart (the last where a name that can replace fits) where such a
// name may start, or a place behind lastStart, by the skips.
[[gnu::always_inline]] inline int32_t NextCandidate(const NameIndex& index, const char* text, int32_t at,
                                                    int32_t lastStart) {
  const uint8_t* skip = index.skip;
  const char* probe = text + (index.shortest - 1);
  while (at <= lastStart) {
    const int32_t step = skip[static_cast<unsigned char>(probe[at])];
    if (step == 0) {
      if (index.startsName[static_cast<unsigned char>(text[at])]) return at;
      ++at;
    } else {
      at += step;
    }
  }
  return at;
}

// Whether the name occurs in text[0 .. before); text holds textLength bytes. The name's last byte is
// looked for a word of places at a time (names differ most at their ends), and where it stands the name
// is compared a word at a time.
bool OccursBefore(const NameIndex& index, const char* text, int32_t textLength, int32_t before,
                  const DefineName& name) {
  const int32_t n = name.length;
  const NameWord head = HeadOf(index, name);
  const NameWord mask = index.firstBytes[n < NameWordBytes ? n : NameWordBytes];
  const auto nameAt = [&](int32_t at) {
    return (LoadWord(text + at, textLength - at) & mask) == head && SameRest(text + at, name.data, n);
  };
  // Places `at` where the name would start, 0 <= at < starts; ends[at] is then its last byte.
  const int32_t starts = before - n + 1;
  const char* ends = text + (n - 1);
  const char last = name.data[n - 1];
  constexpr NameWord Ones = static_cast<NameWord>(~NameWord{0} / 0xFF);
  const NameWord lasts = Ones * static_cast<unsigned char>(last);
  int32_t at = 0;
  for (; at + NameWordBytes <= starts; at += NameWordBytes) {
    NameWord word;
    __builtin_memcpy(&word, ends + at, sizeof word);
    word ^= lasts;
    // Whether some byte of the word is 0, that is, some place holds the last byte.
    if (((word - Ones) & ~word & (Ones << 7)) == 0) continue;
    for (int32_t i = 0; i < NameWordBytes; ++i) {
      if (ends[at + i] == last && nameAt(at + i)) return true;
    }
  }
  for (; at < starts; ++at) {
    if (ends[at] == last && nameAt(at)) return true;
  }
  return false;
}

// The scan where every name that can replace is made of letters and digits: an occurrence of one is a
// whole word exactly when it is a whole run of letters and digits, and any other occurrence lies inside
// such a run. So only runs are looked up, each as a whole. A run that is a name is that name's first
// occurrence when the name does not occur before it (inside a longer run); of the names whose first
// occurrence is such a run, the lowest entry wins.
Counter FindInRuns(const NameIndex& index, const DefineName* names, const char* text, int32_t textLength,
                   Counter* position) {
  int32_t best = 0;
  int32_t bestAt = 0;
  const int32_t lastStart = textLength - index.shortest;
  const int32_t longest = index.longest;
  int32_t at = 0;
  for (;;) {
    at = NextCandidate(index, text, at, lastStart);
    if (at > lastStart) break;
    if (at > 0 && WordChars.of[static_cast<unsigned char>(text[at - 1])]) {
      // Inside a run: no whole word starts here. The rest of the run is passed over.
      ++at;
      while (at <= lastStart && WordChars.of[static_cast<unsigned char>(text[at])]) ++at;
      continue;
    }
    // A run starts here: its length, as far as a name can reach and one more.
    const int32_t room = textLength - at;
    const int32_t reach = room < longest + 1 ? room : longest + 1;
    int32_t n = 1;
    while (n < reach && WordChars.of[static_cast<unsigned char>(text[at + n])]) ++n;
    if (n >= index.shortest && n <= longest) {
      const char* here = text + at;
      const int32_t firstIndex = NameAt(index, names, here, n, LoadWord(here, room));
      if (firstIndex >= 0) {
        const int32_t replacingEntry = index.replacingEntry[firstIndex];
        if ((best == 0 || replacingEntry < best) && !OccursBefore(index, text, textLength, at, names[firstIndex])) {
          best = replacingEntry;
          bestAt = at;
          if (best == index.firstReplacingEntry) break;  // no lower entry can replace
        }
      }
    }
    at += n;
    while (at <= lastStart && WordChars.of[static_cast<unsigned char>(text[at])]) ++at;
  }
  *position = static_cast<Counter>(bestAt);
  return static_cast<Counter>(best);
}

// Sixteen bytes in the compiler's generic vectors, and the same as two words.
using Chars16 = char __attribute__((vector_size(16)));
using Words16 = uint64_t __attribute__((vector_size(16)));

// The n bytes of text (n < 16) and zeros behind them, on a little-endian machine, put together in
// registers from at most two overlapping loads of a word (a copy through memory would make the machine
// wait for the small stores before it loads the sixteen bytes). Vectors is the build's line scan: only
// a build that takes sixteen bytes at a time compiles the vector code.
template <typename Vector>
[[gnu::always_inline]] inline Vector ShortText(const char* text, int32_t n) {
  uint64_t low = 0;
  uint64_t high = 0;
  if (n >= 8) {
    __builtin_memcpy(&low, text, 8);
    __builtin_memcpy(&high, text + n - 8, 8);
    high = n > 8 ? high >> (8 * (16 - n)) : 0;
  } else if (n >= 4) {
    uint32_t first;
    uint32_t last;
    __builtin_memcpy(&first, text, 4);
    __builtin_memcpy(&last, text + n - 4, 4);
    low = first | static_cast<uint64_t>(last) << (8 * (n - 4));
  } else {
    for (int32_t i = 0; i < n; ++i) low |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  }
  return __builtin_bit_cast(Vector, Words16{low, high});
}

// Whether text[0 .. length) may hold a name that can replace: false only where the line scan takes
// sixteen bytes at a time (on a little-endian machine), the names begin with few bytes and the text
// holds none of them. The bytes are read sixteen at a time, the last sixteen overlapping the ones
// before (a byte looked at twice changes nothing), and no byte outside the text is read.
template <LineScanWay Way = LineScanWayOfBuild>
[[gnu::always_inline]] inline bool MayHoldName(const NameIndex& index, const char* text, int32_t length) {
  if constexpr (Way != LineScanWay::Vectors || MemoryOrder != ByteOrder::LittleEndian) {
    return true;
  } else {
    const int32_t count = index.startByteCount;
    if (count > NameStartRoom) return true;
    const auto start = [&](int32_t i) {
      Chars16 bytes;
      __builtin_memcpy(&bytes, index.startBytes[i], sizeof bytes);
      return bytes;
    };
    // Names that begin with one byte alike are the usual case: one compare.
    const auto hits = [&](Chars16 bytes) {
      Chars16 found = bytes == start(0);
      if (count > 1) {
        for (int32_t i = 1; i < NameStartRoom; ++i) found |= bytes == start(i);
      }
      return found;
    };
    const auto load = [&](int32_t at) {
      Chars16 bytes;
      __builtin_memcpy(&bytes, text + at, sizeof bytes);
      return bytes;
    };
    Chars16 any;
    if (length >= 16) {
      any = hits(load(length - 16));
      for (int32_t at = 0; at + 16 < length; at += 16) any |= hits(load(at));
    } else {
      // Zeros behind the text: a name that begins with a zero byte is always thought possible.
      any = hits(ShortText<Chars16>(text, length));
    }
    const Words16 words = __builtin_bit_cast(Words16, any);
    return (words[0] | words[1]) != 0;
  }
}

// FindReplacingEntry's look at a text that may hold a name that can replace (a call of its own, so that
// a text that holds none costs only the check).
[[gnu::noinline]] Counter FindIn(const NameIndex& index, const DefineName* names, const char* text, Counter length,
                                 Counter* position) {
  if (index.wordNamesOnly) return FindInRuns(index, names, text, length, position);
  const int32_t textLength = length;
  // The names met so far in this text, by first entry: only a name's first occurrence is judged.
  uint8_t met[(MaxDefines + 7) / 8] = {};
  int32_t best = 0;
  int32_t bestAt = 0;
  const int32_t lastStart = textLength - index.shortest;  // no name that can replace fits behind it
  for (int32_t at = 0;; ++at) {
    at = NextCandidate(index, text, at, lastStart);
    if (at > lastStart) break;
    // Every name that can replace and occurs at `at`: for each length such a name has, the one name of
    // that length with these bytes is looked up.
    const int32_t room = textLength - at;
    const char* here = text + at;
    const NameWord word = LoadWord(here, room);
    for (int32_t i = 0; i < index.lengthCount; ++i) {
      const int32_t n = index.lengths[i];
      if (n > room) break;
      const int32_t firstIndex = NameAt(index, names, here, n, word);
      if (firstIndex < 0) continue;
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
    }
    if (best == index.firstReplacingEntry) break;  // no lower entry can replace
  }
  *position = static_cast<Counter>(bestAt);
  return static_cast<Counter>(best);
}

}  // namespace

Counter FindReplacingEntry(const NameIndex& index, const DefineName* names, const char* text, Counter length,
                           Counter* position) {
  if (index.firstReplacingEntry == 0) return 0;
  if (!MayHoldName(index, text, length)) {
    *position = 0;
    return 0;
  }
  return FindIn(index, names, text, length, position);
}

}  // namespace kond
