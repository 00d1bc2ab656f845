// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Buffered text streams over files and the two standard streams, the run's pending failure number, the
// failure report and the end of the run.
#pragma once

#include <stdint.h>

#include "platform/limits.h"
#include "platform/profile.h"
#include "textio/fixed_string.h"
#include "textio/line_scan.h"

namespace kond {

enum class FileMode : uint8_t { Closed, Reading, Writing };

// A stream's buffer holds TextBufferSize bytes for the system. Outside the DOS rules it has room for a
// whole line and its line end behind them, where a line that goes past the buffer's end is put in one
// step before the full buffer is passed on.
inline constexpr int32_t LineOverflowRoom = DosTextRules ? 0 : static_cast<int32_t>(LineLength) + 2;

struct TextFile {
  Handle handle;
  FileMode mode;
  bool immediate;  // every write statement reaches the system the moment it is complete
  bool standard;   // a standard stream: closing never releases its handle
  bool device;     // the handle is a character device
  Counter bufferPos;
  Counter bufferEnd;
  uint8_t buffer[TextBufferSize + LineOverflowRoom];
  // Where the vector scan is the build's, the places of the buffer's bytes that end a line's text, as
  // bits (place i: bit i % 64 of lineEnds[i / 64]), marked when a block is read.
  uint64_t lineEnds[(TextBufferSize + 63) / 64];
};

extern TextFile StandardInput;
extern TextFile StandardOutput;
extern uint16_t pendingFailure;

// Sets up the standard streams and clears the pending failure; called once before the program's code
// (through StartRun, textio/run_end.h).
void StartTextFiles();

void OpenForReading(TextFile& file, const FileName& name);
void CreateForWriting(TextFile& file, const FileName& name);
uint16_t TakeFailure();

// Reads one line without its line end; a longer line loses its excess up to and including its line end.
// Returns how many bytes it lost (0 for a line that fits).
int32_t ReadLine(TextFile& file, char* text, Counter capacity, Counter* length);
template <int N>
int32_t ReadLine(TextFile& file, FixedString<N>& text) {
  Counter length = 0;
  const int32_t dropped = ReadLine(file, text.data, static_cast<Counter>(N), &length);
  text.length = static_cast<uint8_t>(length);
  return dropped;
}
// The bytes that end a line: CR and LF; by the DOS rules only CR ends a line's text, and 0x1A ends the
// input (anywhere by the DOS rules, after a line end otherwise).
inline constexpr uint8_t CarriageReturn = 0x0D;
inline constexpr uint8_t LineFeed = 0x0A;
inline constexpr uint8_t EndOfText = 0x1A;
// The bytes that end a line's text: CR, and LF, or by the DOS rules 0x1A instead.
inline constexpr uint8_t OtherLineTextEnd = DosTextRules ? EndOfText : LineFeed;
[[gnu::always_inline]] inline bool EndsLineText(uint8_t c) { return c == CarriageReturn || c == OtherLineTextEnd; }

// With the vector scan, a block's line ends are all found when it is read (into lineEnds), and a line's
// end is then the next marked place.
inline constexpr bool MarksLineEnds = LineScanWayOfBuild == LineScanWay::Vectors && TextBufferSize % 64 == 0;
inline constexpr int32_t LineEndWords = (TextBufferSize + 63) / 64;

// The first place in the buffer from `from` up to limit that ends a line's text, or limit.
[[gnu::always_inline]] inline int32_t NextLineTextEnd(const TextFile& file, int32_t from, int32_t limit) {
  if constexpr (MarksLineEnds) {
    int32_t word = from >> 6;
    uint64_t bits = file.lineEnds[word] & (~uint64_t{0} << (from & 63));
    while (bits == 0 && ++word < LineEndWords) bits = file.lineEnds[word];
    const int32_t at = bits != 0 ? (word << 6) + __builtin_ctzll(bits) : limit;
    return at < limit ? at : limit;
  } else {
    return FindLineTextEnd<false>(file.buffer, from, limit, nullptr, CarriageReturn, OtherLineTextEnd);
  }
}

// A line as ReadLineView gives it: its text, and how many bytes it lost behind LineLength. Returned in
// registers, so that the line loop does not wait for it to go through memory.
struct LineRead {
  TextView text;
  int32_t dropped;
};

// ReadLineView's way for a line it cannot hand on where it stands: ReadLine into store.
LineRead ReadLineCopied(TextFile& file, LineBuffer& store);

// Reads one line of at most LineLength bytes as ReadLine does, with the same reads at the same moments,
// and gives it as a view: into the stream's buffer when the line and its line end stand there whole, so
// that nothing is copied; into `store`, where it is copied, when the line crosses the buffer's end or
// its end needs another read. The view holds until the stream is next read or tested. Inlined into the
// line loop: the usual line takes no call.
[[gnu::always_inline]] inline LineRead ReadLineView(TextFile& file, LineBuffer& store) {
  // The usual line: it and its line end stand in the buffer, and taking the end needs no refill (a CR
  // that is the buffer's last byte does: whether a LF follows is in the next block).
  if (pendingFailure == 0 && file.mode == FileMode::Reading && file.bufferPos < file.bufferEnd) {
    const int32_t from = file.bufferPos;
    const int32_t end = file.bufferEnd;
    const int32_t at = NextLineTextEnd(file, from, end - from < LineLength ? end : from + LineLength);
    if (at < end && EndsLineText(file.buffer[at])) {
      const uint8_t c = file.buffer[at];
      int32_t next = at + 1;
      if (DosTextRules && c == EndOfText) next = at;  // stays, to end the input
      if (c == CarriageReturn && next < end && file.buffer[next] == LineFeed) ++next;
      if (c != CarriageReturn || at + 1 < end) {
        file.bufferPos = static_cast<Counter>(next);
        return LineRead{TextView{reinterpret_cast<const char*>(file.buffer) + from, static_cast<Counter>(at - from)}, 0};
      }
    }
  }
  // Any other line takes the way of every line, copied.
  return ReadLineCopied(file, store);
}
// True when the stream has no more bytes or the next is 0x1A; refills the buffer when it is used up.
bool AtEndOfInputAfterRefill(TextFile& file);
// When the input ended at a 0x1A byte (AtEndOfInput was true), the bytes of the buffer left unread,
// that byte first; 0 when it ended at the end of the stream's bytes. Reads nothing.
inline Counter UnreadAtEndOfText(const TextFile& file) {
  const bool stopped = file.mode == FileMode::Reading && file.bufferPos < file.bufferEnd && file.buffer[file.bufferPos] == 0x1A;
  return stopped ? static_cast<Counter>(file.bufferEnd - file.bufferPos) : 0;
}
inline bool AtEndOfInput(TextFile& file) {
  if (pendingFailure == 0 && file.mode == FileMode::Reading && file.bufferPos < file.bufferEnd) {
    return file.buffer[file.bufferPos] == 0x1A;
  }
  return AtEndOfInputAfterRefill(file);
}

void WriteText(TextFile& file, TextView text);
void WriteText(TextFile& file, const char* text);
void WriteText(TextFile& file, int32_t number);
// Writes CR LF; an immediate stream then passes what it holds to the system.
void EndLine(TextFile& file);
// WriteLine's way for a line that does not fit the buffer as it stands, or goes to an immediate stream:
// WriteText of each text and EndLine.
void WriteLineInSteps(TextFile& file, TextView head, TextView middle, TextView tail);

// Copies n bytes, a few at a time in overlapping pieces, never touching a byte outside either range: a
// line's pieces are short, and a call for each would cost more than the copy.
[[gnu::always_inline]] inline void CopyBytes(uint8_t* to, const char* from, int32_t n) {
  if (n >= 16) {
    for (int32_t i = 0; i + 16 <= n; i += 16) __builtin_memcpy(to + i, from + i, 16);
    __builtin_memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    __builtin_memcpy(to, from, 8);
    __builtin_memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    __builtin_memcpy(to, from, 4);
    __builtin_memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (int32_t i = 0; i < n; ++i) to[i] = static_cast<uint8_t>(from[i]);
  }
}

// WriteLine's way on from a buffer filled past its end: passes the full buffer to the system, and again
// while the bytes behind it fill another, moving the rest to the buffer's start.
void PassFullBuffers(TextFile& file);

// A whole line in one step: the three texts one after the other and the line end, with the same
// transfers as WriteText of each and EndLine. Inlined into the line loop: the usual line takes no call.
[[gnu::always_inline]] inline void WriteLine(TextFile& file, TextView head, TextView middle, TextView tail) {
  const int32_t at = file.bufferPos;
  const int32_t total = head.length + middle.length + tail.length + 2;
  // The line goes into the buffer at once, and nothing else happens, when the stream is not immediate
  // and the line fits: in the buffer without filling it by the DOS rules (a full buffer goes at once
  // there), otherwise in the room behind it too. A buffer filled past its end is then passed on
  // (otherwise one that becomes exactly full waits), as the statements one by one would do.
  const bool fits = DosTextRules ? at + total < TextBufferSize : total <= LineOverflowRoom;
  if (pendingFailure == 0 && file.mode == FileMode::Writing && !file.immediate && fits) {
    uint8_t* to = file.buffer + at;
    CopyBytes(to, head.data, head.length);
    to += head.length;
    CopyBytes(to, middle.data, middle.length);
    to += middle.length;
    CopyBytes(to, tail.data, tail.length);
    to += tail.length;
    to[0] = CarriageReturn;
    to[1] = LineFeed;
    file.bufferPos = static_cast<Counter>(at + total);
    if (!DosTextRules && at + total > TextBufferSize) PassFullBuffers(file);
    return;
  }
  WriteLineInSteps(file, head, middle, tail);
}
inline void WriteLine(TextFile& file, TextView text) { WriteLine(file, text, TextView{text.data, 0}, TextView{text.data, 0}); }
// Ends a statement without a line end: an immediate stream passes what it holds to the system.
void EndPrompt(TextFile& file);
void CloseFile(TextFile& file);

}  // namespace kond
