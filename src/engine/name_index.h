// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// An index of the definition table's names, kept up to date as entries are added. It answers, in one
// scan of a text, which entry trying the entries 1, 2, ... in order would replace, and whether a name
// is defined. Names never change once added, only entries with a value can replace, and of several
// entries with one name only the earliest with a value can, so the index holds each distinct name once,
// sorted by its bytes, with the number of that earliest entry; the names that can replace are also in a
// small hash table by their length and their first and last machine word of bytes, where a scan looks
// up, at a position where a name may start, the one name of each length such names have, comparing a
// word at a time.
#pragma once

#include <stdint.h>

#include "platform/limits.h"
#include "platform/profile.h"
#include "textio/fixed_string.h"

namespace kond {

typedef FixedString<NameLength> DefineName;

// What the index's tables are made of follows from the limits, so that raising one raises them.
namespace name_index {

// An entry number (1 to MaxDefines) or 0: a byte while the table's entries can all be told in one.
template <bool FitsAByte>
struct EntryNumberType {
  typedef uint8_t Type;
};
template <>
struct EntryNumberType<false> {
  typedef uint16_t Type;
};

// The smallest power of two that is at least n.
constexpr int32_t PowerOfTwoAtLeast(int32_t n) {
  int32_t p = 1;
  while (p < n) p *= 2;
  return p;
}

}  // namespace name_index

static_assert(MaxDefines >= 1 && MaxDefines <= 65535, "an entry number is held in at most 16 bits");
static_assert(static_cast<int32_t>(MaxDefines) + 1 <= 32767, "a 16-bit counter holds one entry more than the table");
typedef name_index::EntryNumberType<MaxDefines <= 255>::Type EntryNumber;

// The values a byte of a name takes: the skips and the first bytes are tables by byte.
inline constexpr int32_t ByteValues = 256;
// The hash table of the names that can replace: at least twice as many positions as entries, so that
// a lookup meets a free position soon; a power of two, so that a position is the hash's low bits.
inline constexpr int32_t HashPositions = name_index::PowerOfTwoAtLeast(2 * static_cast<int32_t>(MaxDefines));
inline constexpr int32_t HashMask = HashPositions - 1;
// The bytes that names begin with that a look-up checks a line for, sixteen at a time, before it looks
// further: while there are this many at most.
inline constexpr int32_t NameStartRoom = 4;
// A skip and a name's length are at most NameLength, and are held in bytes.
static_assert(NameLength <= 255, "a name's length and its skips are held in a byte");

// Names are compared and hashed a machine word at a time: eight bytes where a pointer is that wide,
// otherwise four.
namespace name_index {
template <bool Wide>
struct WordType {
  typedef uint64_t Type;
};
template <>
struct WordType<false> {
  typedef uint32_t Type;
};
}  // namespace name_index
typedef name_index::WordType<(sizeof(void*) >= 8)>::Type NameWord;
inline constexpr int32_t NameWordBytes = static_cast<int32_t>(sizeof(NameWord));
static_assert(NameLength >= NameWordBytes, "a stored name holds at least one word of bytes");

struct NameIndex {
  Counter distinct;  // distinct non-empty names held
  // The index (from 0) of the first entry of each distinct name, in byte order of the names (a name before
  // its extensions).
  EntryNumber sorted[MaxDefines];
  // By the index of a name's first entry: the entry that can replace for that name, the lowest entry
  // number with that name and a value; 0 when none.
  EntryNumber replacingEntry[MaxDefines];
  EntryNumber firstReplacingEntry;  // the lowest entry number with a value; 0 when none
  // The names of entries with a value are at least shortest bytes long. A scan looks at the byte at
  // the position shortest - 1 from where a name might start: when that byte is c, no name can start at the
  // next skip[c] places (0: one may start here).
  uint8_t shortest;
  uint8_t skip[ByteValues];
  // The names that can replace, by a hash of their length and their first and last word of bytes (open
  // addressing): 1 + the index of the name's first entry, 0 for a free position.
  EntryNumber replacingByHash[HashPositions];
  bool startsName[ByteValues];      // whether some name that can replace begins with this byte
  // How many bytes such names begin with, and while they are at most NameStartRoom, those bytes, each
  // sixteen times (the others repeat the first): a line that holds none of them holds no such name.
  int32_t startByteCount;
  char startBytes[NameStartRoom][16];
  // The lengths that names that can replace have, each once, shortest first; the longest of them.
  uint8_t longest;
  uint8_t lengthCount;
  uint8_t lengths[NameLength];
  // By a count of bytes n from 0 to NameWordBytes: a word whose first n bytes in memory are all ones, the
  // others zero.
  NameWord firstBytes[NameWordBytes + 1];
  // Whether every name that can replace is made of letters and digits alone: such a name stands as a
  // whole word only as a whole run of letters and digits, and a scan then looks up runs.
  bool wordNamesOnly;
  bool emptyNameDefined;
};

void ClearNameIndex(NameIndex& index);

// The position in the hash table where a lookup of this name starts (tests choose names by it).
int32_t HashPositionOf(TextView name);

// Takes in entry number `entry`, whose name names[entry - 1] is stored; hasValue tells whether its
// value is not empty.
void IndexName(NameIndex& index, const DefineName* names, Counter entry, bool hasValue);

// True when some entry has exactly this name.
bool HoldsName(const NameIndex& index, const DefineName* names, TextView name);

// The entry that replaces this name wherever it stands as a whole word: the lowest-numbered entry with
// exactly this name and a value; 0 when no entry of the name has one (an empty name never replaces).
Counter ReplacingEntryOf(const NameIndex& index, const DefineName* names, TextView name);

// The lowest-numbered entry with a value whose name's first occurrence in text[0 .. length) is a whole
// word, or 0; *position is then where (from 0) that occurrence starts.
Counter FindReplacingEntry(const NameIndex& index, const DefineName* names, const char* text, Counter length,
                           Counter* position);

}  // namespace kond
