// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Finding where a line's text ends in a buffer: the first byte that is CR or the build's other end
// byte. Three ways, one result: sixteen bytes at a time with vector compares (SSE2, WebAssembly's
// simd128), a machine word at a time, or a byte at a time. The build profile says which one a build uses (LineScanWay); each can be chosen
// on the host, so that the way every shipped program takes is tested where tests are fast.
#pragma once

#include <stdint.h>

#include "platform/profile.h"

namespace kond {

// The index (from 0, in memory order) of the first marked byte of a word whose bytes are each 0x80 or
// 0: on a little-endian machine the lowest byte comes first, on a big-endian one the highest.
template <typename Word>
[[gnu::always_inline]] inline int32_t FirstMarkedByte(Word marks) {
  static_assert(sizeof(Word) <= sizeof(unsigned long long));
  int32_t bit;
  if constexpr (MemoryOrder == ByteOrder::LittleEndian) {
    if constexpr (sizeof(Word) <= sizeof(unsigned)) {
      bit = __builtin_ctz(static_cast<unsigned>(marks));
    } else {
      bit = __builtin_ctzll(static_cast<unsigned long long>(marks));
    }
  } else {
    // The count of zero bits above the mark, in a type as wide as the word.
    if constexpr (sizeof(Word) <= sizeof(unsigned)) {
      bit = __builtin_clz(static_cast<unsigned>(marks)) - static_cast<int32_t>(8 * (sizeof(unsigned) - sizeof(Word)));
    } else {
      bit = __builtin_clzll(static_cast<unsigned long long>(marks)) -
            static_cast<int32_t>(8 * (sizeof(unsigned long long) - sizeof(Word)));
    }
  }
  return bit / 8;
}

// 0x80 in the bytes of word that equal the byte b. On a little-endian machine the marks are exact up
// to the first such byte ((x - 0x01..01) & ~x & 0x80..80 may also mark a 0x01 just behind a 0, where a
// borrow runs on), which is all the scan looks at; elsewhere they are exact for every byte.
template <typename Word>
[[gnu::always_inline]] inline Word BytesEqual(Word word, uint8_t b) {
  constexpr Word Ones = static_cast<Word>(~Word(0) / 0xFF);  // 0x01 in every byte
  constexpr Word Lows = static_cast<Word>(Ones * 0x7F);
  const Word x = static_cast<Word>(word ^ static_cast<Word>(Ones * b));
  if constexpr (MemoryOrder == ByteOrder::LittleEndian) {
    return static_cast<Word>((x - Ones) & ~x & ~Lows);
  } else {
    // A byte of x below 0x80 plus 0x7F reaches 0x80 exactly when it is not 0; no carry leaves a byte.
    return static_cast<Word>(~(((x & Lows) + Lows) | x | Lows));
  }
}

// Sixteen bytes in the compiler's generic vectors: lane i is the byte at offset i in memory, on every
// machine. Comparing two of them gives -1 in the lanes that are equal and 0 in the others.
typedef char Bytes16 __attribute__((vector_size(16)));

// The first lane (from 0, in memory order) of a compare's result that is -1, or -1 when none is. Where
// the machine gathers a mask in one instruction (SSE2) it does; elsewhere (the WebAssembly build, and
// the host's tests of that way) the two 64-bit halves are looked at as words. The build profile says
// which (LanesByMaskInstruction).
[[gnu::always_inline]] inline int32_t FirstMarkedLane(Bytes16 ends) {
#if KOND_LANES_BY_MASK
  const int marks = __builtin_ia32_pmovmskb128(ends);
  return marks != 0 ? __builtin_ctz(static_cast<unsigned>(marks)) : -1;
#else
  typedef unsigned long long Halves __attribute__((vector_size(16)));
  const Halves halves = __builtin_bit_cast(Halves, ends);
  const unsigned long long low = halves[0] & 0x8080808080808080ull;
  const unsigned long long high = halves[1] & 0x8080808080808080ull;
  if ((low | high) == 0) return -1;
  return low != 0 ? FirstMarkedByte(low) : 8 + FirstMarkedByte(high);
#endif
}

// The lanes of a compare's result that are -1, as the bits of a number: bit i for lane i.
[[gnu::always_inline]] inline uint32_t MarkedLanes(Bytes16 ends) {
#if KOND_LANES_BY_MASK
  return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(ends));
#else
  typedef unsigned long long Halves __attribute__((vector_size(16)));
  const Halves halves = __builtin_bit_cast(Halves, ends);
  // The top bit of each byte, in memory order, gathered into one byte by a multiplication that moves the
  // bit of byte i to bit 56 + i without carries.
  const auto gather = [](unsigned long long half) {
    if constexpr (MemoryOrder == ByteOrder::BigEndian) half = __builtin_bswap64(half);
    return static_cast<uint32_t>((((half & 0x8080808080808080ull) >> 7) * 0x0102040810204080ull) >> 56);
  };
  return gather(halves[0]) | (gather(halves[1]) << 8);
#endif
}

// Where the vector scan is the build's: every place in buffer[0 .. length) that holds end1 or end2 as a
// bit of `marks` (bit i % 64 of marks[i / 64] for place i), found sixteen bytes at a time; no place at
// or behind length is marked. The buffer holds a whole number of sixteen bytes, words * 64 of them.
[[gnu::always_inline]] inline void MarkLineTextEnds(const uint8_t* buffer, int32_t length, uint64_t* marks,
                                                    int32_t words, uint8_t end1, uint8_t end2) {
  // Each word of marks is put together in a register from its four pieces of sixteen places, the
  // loops unrolled: a block is marked without a branch.
#pragma GCC unroll 16
  for (int32_t w = 0; w < words; ++w) {
    uint64_t word = 0;
#pragma GCC unroll 4
    for (int32_t piece = 0; piece < 4; ++piece) {
      Bytes16 bytes;
      __builtin_memcpy(&bytes, buffer + 64 * w + 16 * piece, sizeof bytes);
      const Bytes16 ends = (bytes == static_cast<char>(end1)) | (bytes == static_cast<char>(end2));
      word |= static_cast<uint64_t>(MarkedLanes(ends)) << (16 * piece);
    }
    // No place at or behind length is marked.
    const int32_t places = length - 64 * w;
    marks[w] = places >= 64 ? word : places > 0 ? word & ((uint64_t{1} << places) - 1) : 0;
  }
}

// The first place in buffer[from .. limit) that holds end1 or end2, or limit. With Copy, the bytes
// before that place are copied to `to` (and some behind it, up to limit).
template <bool Copy, LineScanWay Way = LineScanWayOfBuild>
[[gnu::always_inline]] inline int32_t FindLineTextEnd(const uint8_t* buffer, int32_t from, int32_t limit, char* to,
                                                       uint8_t end1, uint8_t end2) {
  int32_t at = from;
  if constexpr (Way == LineScanWay::Vectors) {
    static_assert(MemoryOrder != ByteOrder::Unknown, "the vector scan needs a known byte order");
    while (limit - at >= 16) {
      Bytes16 bytes;
      __builtin_memcpy(&bytes, buffer + at, sizeof bytes);
      if constexpr (Copy) __builtin_memcpy(to + (at - from), &bytes, sizeof bytes);
      const Bytes16 ends = (bytes == static_cast<char>(end1)) | (bytes == static_cast<char>(end2));
      const int32_t first = FirstMarkedLane(ends);
      if (first >= 0) return at + first;
      at += 16;
    }
  }
  if constexpr (Way != LineScanWay::Bytes) {
    // The widest unsigned type a register holds: a pointer's width.
    typedef uintptr_t Word;
    while (limit - at >= static_cast<int32_t>(sizeof(Word))) {
      Word word;
      __builtin_memcpy(&word, buffer + at, sizeof word);
      if constexpr (Copy) __builtin_memcpy(to + (at - from), &word, sizeof word);
      const Word marks = BytesEqual(word, end1) | BytesEqual(word, end2);
      if (marks != 0) return at + FirstMarkedByte(marks);
      at += static_cast<int32_t>(sizeof(Word));
    }
  }
  while (at < limit && buffer[at] != end1 && buffer[at] != end2) {
    if constexpr (Copy) to[at - from] = static_cast<char>(buffer[at]);
    ++at;
  }
  return at;
}

}  // namespace kond
