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
};

extern TextFile StandardInput;
extern TextFile StandardOutput;
extern uint16_t pendingFailure;

// Identifies a checking step in the failure report: a fixed code per call site, the same in every run.
typedef uint32_t Place;

// Sets up the standard streams and clears the pending failure; called once before the program's code.
void StartTextFiles();

void OpenForReading(TextFile& file, const FileName& name);
void CreateForWriting(TextFile& file, const FileName& name);
uint16_t TakeFailure();

// Reads one line without its line end; a longer line loses its excess up to and including its line end.
void ReadLine(TextFile& file, char* text, Counter capacity, Counter* length);
template <int N>
void ReadLine(TextFile& file, FixedString<N>& text) {
  Counter length = 0;
  ReadLine(file, text.data, static_cast<Counter>(N), &length);
  text.length = static_cast<uint8_t>(length);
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
// Ends a statement without a line end: an immediate stream passes what it holds to the system.
void EndPrompt(TextFile& file);
void CloseFile(TextFile& file);

// Enclosing steps, for the report's further lines: the caller's place is pushed around a call that
// itself checks for failures. At most MaxSteps are kept.
inline constexpr int MaxSteps = 8;
void EnterStep(Place place);
void LeaveStep();

// Returns only when no failure is pending; otherwise reports it with the given place and ends the run.
[[noreturn]] void ReportPendingFailure(Place place);
inline void CheckFailure(Place place) {
  if (pendingFailure != 0) ReportPendingFailure(place);
}
[[noreturn]] void ReportRunFailure(uint16_t number, Place place);
[[noreturn]] void EndRun(int status);

// How a run ends, for the build that observes its runs (the playground's): normally after the last
// argument, at the usage line, at an empty answer (or the end of standard input) to the prompt for an
// input or an output name, at the 201st definition, at an output name equal to its input, or at a
// failure with its number and place.
enum class RunEnd : uint8_t { Normal, Usage, InputNameRefused, OutputNameRefused, TooManyDefines, SameName, Failure };
inline constexpr const char* RunEndNames[] = {
    "normal", "usage", "input-name-refused", "output-name-refused", "too-many-defines", "same-name", "failure",
};
static_assert(sizeof RunEndNames / sizeof RunEndNames[0] == static_cast<int>(RunEnd::Failure) + 1);
// Defined by the observing program alone, and called only where ObserveLines holds, just before the
// run ends; failure and place are 0 but for a failure.
void ObserveEnd(RunEnd end, int status, uint16_t failure, Place place);
// Where runs are observed: how many bytes the last ReadLine dropped behind its line's capacity (the
// line as read was that much longer). Nothing else refers to it.
inline int32_t lineExcess;

}  // namespace kond
