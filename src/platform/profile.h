// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The build profile: the one place where the portable code learns how wide its counters are, how large
// a text buffer is, which text rules apply and how lines are scanned. Everything else in engine/,
// textio/ and driver/ is the same for every build. Only this file reads the macros that the build
// sets to choose a profile (cmake/core.cmake: KOND_PROFILE_DOS, KOND_LINE_SCAN, KOND_PORTABLE_LANES,
// KOND_OBSERVE); tests/house_check.py fails on any other file that reads one.
#pragma once

#include <stdint.h>

namespace kond {

#if defined(KOND_PROFILE_DOS)
// 16-bit real-mode DOS: counters wrap at 16 bits, buffers are 128 bytes, and the DOS text rules hold
// (only CR ends a line, 0x1A anywhere ends the input, standard output is buffered unless it is a
// device, standard streams are closed before the run ends, a one-line failure report).
typedef int16_t Counter;
typedef uint16_t Handle;
inline constexpr Counter TextBufferSize = 128;
inline constexpr bool DosTextRules = true;
#else
typedef int32_t Counter;
typedef uint32_t Handle;
inline constexpr Counter TextBufferSize = 256;
inline constexpr bool DosTextRules = false;
#endif

// Whether the run tells what it does: every line, definition, file and its end (driver/observe.h).
// Only the playground's WebAssembly build sets KOND_OBSERVE; in the console programs the calls
// compile to nothing.
#if defined(KOND_OBSERVE)
inline constexpr bool ObserveLines = true;
#else
inline constexpr bool ObserveLines = false;
#endif

// The order of a word's bytes in memory, where the compiler tells it.
enum class ByteOrder : uint8_t { LittleEndian, BigEndian, Unknown };
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr ByteOrder MemoryOrder = ByteOrder::LittleEndian;
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
inline constexpr ByteOrder MemoryOrder = ByteOrder::BigEndian;
#else
inline constexpr ByteOrder MemoryOrder = ByteOrder::Unknown;
#endif

// How the text streams look for a line's end (textio/line_scan.h): sixteen bytes at a time where the
// machine has SSE2 or WebAssembly's simd128, a word at a time where the byte order is known, otherwise
// a byte at a time.
// KOND_LINE_SCAN (bytes = 0, words = 1, vectors = 2) chooses one, so the host can test each.
enum class LineScanWay : uint8_t { Bytes = 0, Words = 1, Vectors = 2 };
#if defined(KOND_LINE_SCAN)
inline constexpr LineScanWay LineScanWayOfBuild = static_cast<LineScanWay>(KOND_LINE_SCAN);
static_assert(KOND_LINE_SCAN >= 0 && KOND_LINE_SCAN <= 2, "KOND_LINE_SCAN: 0 bytes, 1 words, 2 vectors");
#elif defined(__SSE2__) || defined(__wasm_simd128__)
inline constexpr LineScanWay LineScanWayOfBuild = LineScanWay::Vectors;
#else
inline constexpr LineScanWay LineScanWayOfBuild =
    MemoryOrder == ByteOrder::Unknown ? LineScanWay::Bytes : LineScanWay::Words;
#endif
static_assert(LineScanWayOfBuild != LineScanWay::Words || MemoryOrder != ByteOrder::Unknown,
              "the word scan needs a known byte order");

// How the vector scan finds the first of sixteen compares that hit: with SSE2's mask instruction where
// the machine has it, otherwise from the two 64-bit halves as words, as in the WebAssembly build.
// KOND_PORTABLE_LANES takes the halves on the host too, so that it tests that way. The instruction
// only compiles where it exists: textio/line_scan.h chooses by KOND_LANES_BY_MASK, set here.
#if defined(__SSE2__) && !defined(KOND_PORTABLE_LANES)
#define KOND_LANES_BY_MASK 1
#else
#define KOND_LANES_BY_MASK 0
#endif
inline constexpr bool LanesByMaskInstruction = KOND_LANES_BY_MASK != 0;

// Counters are never tested for overflow; arithmetic on them wraps in two's complement. Going through
// a wider type and converting back keeps that free of undefined behaviour.
inline Counter Increment(Counter value) { return static_cast<Counter>(static_cast<int32_t>(value) + 1); }
inline Counter Decrement(Counter value) { return static_cast<Counter>(static_cast<int32_t>(value) - 1); }

}  // namespace kond
