// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "textio/line_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kond {
namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

// Bytes chosen to trip a word scan: 0x01 and 0x0E/0x0C sit one off the end bytes, 0x8D/0x8A differ only
// in the high bit, 0x00 and 0xFF are the extremes.
const uint8_t Fillers[] = {'a', 0x01, 0x00, 0xFF, 0x0E, 0x0C, 0x8D, 0x8A, 0x0B, 0x80};

template <LineScanWay Way>
void CheckEveryPlace() {
  uint8_t storage[96 + 16];
  char copied[96 + 16];
  for (int offset = 0; offset < 16; ++offset) {  // every alignment of the buffer
    uint8_t* buffer = storage + offset;
    for (int length = 0; length <= 80; ++length) {
      for (uint8_t filler : Fillers) {
        for (int place = -1; place < length; ++place) {  // -1: no end byte at all
          for (uint8_t end : {CR, LF}) {
            std::memset(buffer, filler, static_cast<size_t>(length));
            if (place >= 0) buffer[place] = end;
            // A second end byte behind the first must not be taken for it.
            if (place >= 0 && place + 1 < length) buffer[place + 1] = end == CR ? LF : CR;
            const int32_t expected = place >= 0 ? place : length;
            std::memset(copied, '?', sizeof copied);
            const int32_t found = FindLineTextEnd<true, Way>(buffer, 0, length, copied, CR, LF);
            ASSERT_EQ(found, expected) << "offset " << offset << " length " << length << " filler "
                                       << int(filler) << " end " << int(end);
            ASSERT_EQ(std::memcmp(copied, buffer, static_cast<size_t>(found)), 0);
            ASSERT_EQ((FindLineTextEnd<false, Way>(buffer, 0, length, nullptr, CR, LF)), expected);
          }
        }
      }
    }
  }
}

TEST(LineScan, BytesFindTheFirstEndEverywhere) { CheckEveryPlace<LineScanWay::Bytes>(); }

TEST(LineScan, WordsFindTheFirstEndEverywhere) { CheckEveryPlace<LineScanWay::Words>(); }

// With SSE2's mask instruction, or (KOND_PORTABLE_LANES, as the WebAssembly build) through the
// vector's two 64-bit halves.
TEST(LineScan, VectorsFindTheFirstEndEverywhere) { CheckEveryPlace<LineScanWay::Vectors>(); }

TEST(LineScan, StartsAtFromAndStopsAtLimit) {
  const uint8_t text[] = "abc\rdefghijklmnopqrstuvwxyz0123456789\n";
  char copied[64];
  // An end before `from` is not seen; one at or behind `limit` is not either.
  EXPECT_EQ(FindLineTextEnd<true>(text, 4, 30, copied, CR, LF), 30);
  EXPECT_EQ(std::memcmp(copied, text + 4, 26), 0);
  EXPECT_EQ(FindLineTextEnd<false>(text, 0, 3, nullptr, CR, LF), 3);
  EXPECT_EQ(FindLineTextEnd<false>(text, 0, 4, nullptr, CR, LF), 3);
  EXPECT_EQ(FindLineTextEnd<false>(text, 4, 38, nullptr, CR, LF), 37);
}

TEST(LineScan, TheOtherEndByteIsTheBuildsChoice) {
  // By the DOS rules the other end is 0x1A, and LF is an ordinary byte.
  const uint8_t text[] = "ab\ncdefghijklmnopqrst\x1Auv";
  EXPECT_EQ(FindLineTextEnd<false>(text, 0, 24, nullptr, CR, 0x1A), 21);
  EXPECT_EQ(FindLineTextEnd<false>(text, 0, 24, nullptr, CR, LF), 2);
}

TEST(LineScan, FirstMarkedByteFollowsTheMachinesByteOrder) {
  // A word whose bytes in memory are 0, 0, 0x80, 0x80, ...: the first marked byte is the third.
  uint8_t bytes[sizeof(uintptr_t)] = {};
  for (size_t i = 2; i < sizeof bytes; ++i) bytes[i] = 0x80;
  uintptr_t word;
  std::memcpy(&word, bytes, sizeof word);
  EXPECT_EQ(FirstMarkedByte(word), 2);
  uint32_t narrow;
  std::memcpy(&narrow, bytes, sizeof narrow);
  EXPECT_EQ(FirstMarkedByte(narrow), 2);
  uint64_t wide = 0;
  uint8_t wideBytes[8] = {0, 0, 0, 0, 0, 0x80, 0, 0x80};
  std::memcpy(&wide, wideBytes, sizeof wide);
  EXPECT_EQ(FirstMarkedByte(wide), 5);
}

}  // namespace
}  // namespace kond
