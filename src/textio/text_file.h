// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Buffered text streams over files and the two standard streams, the run's pending failure number, the
// failure report and the end of the run.
#pragma once

#include <stdint.h>

#include "platform/limits.h"
#include "platform/profile.h"
#include "textio/fixed_string.h"

namespace kond {

enum class FileMode : uint8_t { Closed, Reading, Writing };

struct TextFile {
  Handle handle;
  FileMode mode;
  bool immediate;  // every write statement reaches the system the moment it is complete
  bool standard;   // a standard stream: closing never releases its handle
  bool device;     // the handle is a character device
  Counter bufferPos;
  Counter bufferEnd;
  uint8_t buffer[TextBufferSize];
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
// Reads one line of at most LineLength bytes as ReadLine does, with the same reads at the same moments,
// and gives it as a view: into the stream's buffer when the line and its line end stand there whole, so
// that nothing is copied; into `store`, where it is copied, when the line crosses the buffer's end or
// its end needs another read. The view holds until the stream is next read or tested. Returns how many
// bytes the line lost behind LineLength.
int32_t ReadLineView(TextFile& file, LineBuffer& store, TextView* line);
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
// A whole line in one step: the three texts one after the other and the line end, with the same
// transfers as WriteText of each and EndLine.
void WriteLine(TextFile& file, TextView head, TextView middle, TextView tail);
inline void WriteLine(TextFile& file, TextView text) { WriteLine(file, text, TextView{text.data, 0}, TextView{text.data, 0}); }
// Ends a statement without a line end: an immediate stream passes what it holds to the system.
void EndPrompt(TextFile& file);
void CloseFile(TextFile& file);

}  // namespace kond
