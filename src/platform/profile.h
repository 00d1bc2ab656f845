// The build profile: the one place where the portable code learns how wide its counters are, how large
// a text buffer is and which text rules apply. Everything else in engine/, textio/ and driver/ is the
// same for every build.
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

// Whether the line loop tells the platform what became of every line (platform::ObserveLine). Only
// the playground's WebAssembly build sets KOND_OBSERVE; in the console programs the calls compile to
// nothing.
#if defined(KOND_OBSERVE)
inline constexpr bool ObserveLines = true;
#else
inline constexpr bool ObserveLines = false;
#endif

// Counters are never tested for overflow; arithmetic on them wraps in two's complement. Going through
// a wider type and converting back keeps that free of undefined behaviour.
inline Counter Increment(Counter value) { return static_cast<Counter>(static_cast<int32_t>(value) + 1); }
inline Counter Decrement(Counter value) { return static_cast<Counter>(static_cast<int32_t>(value) - 1); }

}  // namespace kond
