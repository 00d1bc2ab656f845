// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "textio/text_file.h"

#include "platform/platform.h"
#include "textio/line_scan.h"

namespace kond {

TextFile StandardInput;
TextFile StandardOutput;
uint16_t pendingFailure;

namespace {


// bufferEnd of a reading stream that met the end of its data, or a refused read. Such a stream does
// not ask the system again: a terminal would otherwise wait for a second end-of-input key.
constexpr Counter NoMoreBytes = -1;

void Record(uint16_t failure) {
  if (pendingFailure == 0) pendingFailure = failure;
}

void Prepare(TextFile& file, Handle handle, FileMode mode, bool standard) {
  file.handle = handle;
  file.mode = mode;
  file.standard = standard;
  file.device = platform::IsCharacterDevice(handle);
  file.immediate = mode == FileMode::Writing && file.device;
  file.bufferPos = 0;
  file.bufferEnd = 0;
}

// The first place in buffer[from .. limit) that holds a byte ending a line's text, or limit; with Copy,
// the bytes before that place are copied to `to` (and some behind it, up to limit).
template <bool Copy>
[[gnu::always_inline]] inline int32_t ScanLineText(const uint8_t* buffer, int32_t from, int32_t limit, char* to) {
  return FindLineTextEnd<Copy>(buffer, from, limit, to, CarriageReturn, OtherLineTextEnd);
}

int Refill(TextFile& file);

// -1 once the stream has no more bytes; otherwise the next unread byte, refilling the buffer first.
inline int Peek(TextFile& file) {
  if (file.bufferPos < file.bufferEnd) return file.buffer[file.bufferPos];
  return Refill(file);
}

int Refill(TextFile& file) {
  if (file.bufferEnd == NoMoreBytes) return -1;
  Counter got = 0;
  uint16_t failure = platform::Read(file.handle, file.buffer, TextBufferSize, &got);
  file.bufferPos = 0;
  if (failure != 0 || got <= 0) {
    Record(failure);
    file.bufferEnd = NoMoreBytes;
    return -1;
  }
  file.bufferEnd = got;
  if constexpr (MarksLineEnds) {
    MarkLineTextEnds(file.buffer, got, file.lineEnds, LineEndWords, CarriageReturn, OtherLineTextEnd);
  }
  return file.buffer[0];
}

// Whether the stream may be used in the wanted mode. A stream in the other mode records `misuse`; a
// closed one records 103, except by the DOS rules, which record `misuse` for it too.
bool Ready(TextFile& file, FileMode wanted, uint16_t misuse) {
  if (pendingFailure != 0) return false;
  if (file.mode == wanted) return true;
  Record(DosTextRules || file.mode != FileMode::Closed ? misuse : FailureNotOpen);
  return false;
}

bool ReadyToRead(TextFile& file) { return Ready(file, FileMode::Reading, FailureNotOpenForReading); }
bool ReadyToWrite(TextFile& file) { return Ready(file, FileMode::Writing, FailureNotOpenForWriting); }

// Passes the first `count` bytes of the buffer to the system (Transfer, below).
void TransferBytes(TextFile& file, Counter count) {
  Counter written = 0;
  uint16_t failure = platform::Write(file.handle, file.buffer, count, &written);
  if (DosTextRules) {
    // A refused call reports the system's number; only a disk file that takes fewer bytes than given
    // (a full disk) gives 101. A device that takes fewer bytes is no failure.
    if (failure != 0) {
      Record(failure);
    } else if (written < count && !file.device) {
      Record(FailureWriteIncomplete);
    }
  } else if (failure != 0 || written < count) {
    Record(FailureWriteIncomplete);
  }
}

// Passes what the buffer holds to the system and empties it.
void Transfer(TextFile& file) {
  if (file.bufferPos == 0) return;
  TransferBytes(file, file.bufferPos);
  file.bufferPos = 0;
}

// Copies the bytes into the buffer in runs as long as the room allows.
void PutBytes(TextFile& file, const char* data, Counter length) {
  int32_t done = 0;
  while (done < length) {
    if (file.bufferPos == TextBufferSize) {
      // A full buffer waits for the next byte before it is passed on.
      Transfer(file);
      if (pendingFailure != 0) return;
    }
    const int32_t at = file.bufferPos;
    const int32_t room = TextBufferSize - at;
    const int32_t run = length - done < room ? length - done : room;
    __builtin_memcpy(file.buffer + at, data + done, static_cast<size_t>(run));
    file.bufferPos = static_cast<Counter>(at + run);
    done += run;
    if (DosTextRules && file.bufferPos == TextBufferSize) {
      Transfer(file);
      if (pendingFailure != 0) return;
    }
  }
}

}  // namespace

void StartTextFiles() {
  pendingFailure = 0;
  Prepare(StandardInput, platform::StandardInputHandle(), FileMode::Reading, true);
  Prepare(StandardOutput, platform::StandardOutputHandle(), FileMode::Writing, true);
  // Messages and prompts reach the screen before an answer is awaited; by the DOS rules only when
  // standard output is a device, otherwise it is written in whole blocks like a file.
  StandardOutput.immediate = DosTextRules ? StandardOutput.device : true;
}

namespace {

// Opens the named file through the platform; a failure leaves the stream closed. No file can have an
// empty name.
void Open(TextFile& file, const FileName& name, FileMode mode) {
  file.mode = FileMode::Closed;
  Handle handle = 0;
  uint16_t failure = FailureFileNotFound;
  if (name.length > 0) {
    failure = mode == FileMode::Reading ? platform::OpenRead(name.data, name.length, &handle)
                                        : platform::Create(name.data, name.length, &handle);
  }
  if (failure != 0) {
    Record(failure);
    return;
  }
  Prepare(file, handle, mode, false);
}

}  // namespace

void OpenForReading(TextFile& file, const FileName& name) { Open(file, name, FileMode::Reading); }

void CreateForWriting(TextFile& file, const FileName& name) { Open(file, name, FileMode::Writing); }

uint16_t TakeFailure() {
  uint16_t failure = pendingFailure;
  pendingFailure = 0;
  return failure;
}

namespace {

// ReadLine from the point where n bytes of the line are in text already: takes the rest of its text up
// to capacity, then drops the rest of the line and takes its end.
int32_t ReadLineOn(TextFile& file, char* text, Counter capacity, int32_t n, Counter* length) {
  // The buffered bytes are scanned and copied in runs; the buffer is refilled only when the next byte
  // is needed and none is left, as a byte-by-byte reader would. NUL and (outside the DOS rules) 0x1A
  // are ordinary bytes. The usual line, whose end is buffered, takes one scan and no refill.
  for (;;) {
    if (Peek(file) < 0) break;
    const int32_t end = file.bufferEnd;
    const int32_t room = capacity - n;
    const int32_t from = file.bufferPos;
    const int32_t at = ScanLineText<true>(file.buffer, from, end - from < room ? end : from + room, text + n);
    n += at - from;
    file.bufferPos = static_cast<Counter>(at);
    // A line end, or a full line with bytes still buffered; otherwise the buffer is used up.
    if (at < end) break;
  }
  *length = static_cast<Counter>(n);
  // Drop the rest of the line up to its line end, then take the end: CR LF, or one end byte. By the DOS
  // rules 0x1A stays, to end the input.
  int32_t dropped = 0;
  for (;;) {
    if (Peek(file) < 0) return dropped;
    int32_t at = file.bufferPos;
    if (!EndsLineText(file.buffer[at])) at = ScanLineText<false>(file.buffer, at, file.bufferEnd, nullptr);
    dropped += at - file.bufferPos;
    file.bufferPos = static_cast<Counter>(at);
    if (at < file.bufferEnd) break;
  }
  const uint8_t c = file.buffer[file.bufferPos];
  if (DosTextRules && c == EndOfText) return dropped;
  ++file.bufferPos;
  if (c == CarriageReturn && Peek(file) == LineFeed) ++file.bufferPos;
  return dropped;
}

}  // namespace

int32_t ReadLine(TextFile& file, char* text, Counter capacity, Counter* length) {
  *length = 0;
  if (!ReadyToRead(file)) return 0;
  return ReadLineOn(file, text, capacity, 0, length);
}

LineRead ReadLineCopied(TextFile& file, LineBuffer& store) {
  Counter length = 0;
  if (pendingFailure == 0 && file.mode == FileMode::Reading) {
    if (file.bufferPos == file.bufferEnd) {
      // The buffer is used up at the line's start: the next block is read, as ReadLine would, and the
      // line is then most often in it whole.
      if (Refill(file) >= 0) return ReadLineView(file, store);
    } else if (file.bufferPos < file.bufferEnd && file.bufferEnd - file.bufferPos < LineLength) {
      // The line that crosses the buffer's end: its first part is the rest of the buffer (no line end
      // in it, or the view would have taken it; perhaps a CR as its last byte). That part is copied,
      // the next block read, and the line goes on in it as ReadLine goes on.
      const int32_t from = file.bufferPos;
      const int32_t end = file.bufferEnd;
      if (!EndsLineText(file.buffer[end - 1])) {
        int32_t n = end - from;
        CopyBytes(reinterpret_cast<uint8_t*>(store.data), reinterpret_cast<const char*>(file.buffer) + from, n);
        file.bufferPos = static_cast<Counter>(end);
        if (Refill(file) < 0) {
          // No more bytes: the line is what was copied.
          store.length = static_cast<uint8_t>(n);
          return LineRead{store.View(), 0};
        }
        // The line's text up to its end in this block, as far as a line keeps, by the block's marks.
        const int32_t got = file.bufferEnd;
        const int32_t room = LineBuffer::capacity - n;
        const int32_t at = NextLineTextEnd(file, 0, got < room ? got : room);
        CopyBytes(reinterpret_cast<uint8_t*>(store.data + n), reinterpret_cast<const char*>(file.buffer), at);
        n += at;
        file.bufferPos = static_cast<Counter>(at);
        // The usual end: one that the block holds, with the LF behind a CR (or its lack) there too.
        // Anything else (a line too long, no end in the block, a CR as its last byte) goes on as
        // ReadLine goes on.
        if (at < got && EndsLineText(file.buffer[at]) && (file.buffer[at] != CarriageReturn || at + 1 < got)) {
          const uint8_t c = file.buffer[at];
          int32_t next = at + 1;
          if (DosTextRules && c == EndOfText) next = at;  // stays, to end the input
          if (c == CarriageReturn && file.buffer[next] == LineFeed) ++next;
          file.bufferPos = static_cast<Counter>(next);
          store.length = static_cast<uint8_t>(n);
          return LineRead{store.View(), 0};
        }
        const int32_t dropped = ReadLineOn(file, store.data, LineBuffer::capacity, n, &length);
        store.length = static_cast<uint8_t>(length);
        return LineRead{store.View(), dropped};
      }
    }
  }
  const int32_t dropped = ReadLine(file, store.data, LineBuffer::capacity, &length);
  store.length = static_cast<uint8_t>(length);
  return LineRead{store.View(), dropped};
}

bool AtEndOfInputAfterRefill(TextFile& file) {
  if (!ReadyToRead(file)) return true;
  int c = Peek(file);
  return c < 0 || c == EndOfText;
}

void WriteText(TextFile& file, TextView text) {
  if (!ReadyToWrite(file)) return;
  PutBytes(file, text.data, text.length);
}

void WriteText(TextFile& file, const char* text) { WriteText(file, Literal(text)); }

void WriteText(TextFile& file, int32_t number) {
  char digits[12];
  int n = sizeof digits;
  uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
  do {
    digits[--n] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) digits[--n] = '-';
  WriteText(file, TextView{digits + n, static_cast<Counter>(sizeof digits - n)});
}

void EndLine(TextFile& file) {
  if (!ReadyToWrite(file)) return;
  if (file.bufferPos <= TextBufferSize - 2) {
    // Room for both bytes: what PutBytes would do, without its loop.
    file.buffer[file.bufferPos] = CarriageReturn;
    file.buffer[file.bufferPos + 1] = LineFeed;
    file.bufferPos = static_cast<Counter>(file.bufferPos + 2);
    if (DosTextRules && file.bufferPos == TextBufferSize) Transfer(file);
  } else {
    PutBytes(file, "\r\n", 2);
  }
  if (file.immediate && pendingFailure == 0) Transfer(file);
}

void PassFullBuffers(TextFile& file) {
  // As PutBytes would: a full buffer is passed on when a byte follows it, and a failure stops the rest.
  while (file.bufferPos > TextBufferSize) {
    TransferBytes(file, TextBufferSize);
    if (pendingFailure != 0) {
      file.bufferPos = 0;
      return;
    }
    const int32_t rest = file.bufferPos - TextBufferSize;
    __builtin_memmove(file.buffer, file.buffer + TextBufferSize, static_cast<size_t>(rest));
    file.bufferPos = static_cast<Counter>(rest);
  }
}

void WriteLineInSteps(TextFile& file, TextView head, TextView middle, TextView tail) {
  WriteText(file, head);
  WriteText(file, middle);
  WriteText(file, tail);
  EndLine(file);
}

void EndPrompt(TextFile& file) {
  if (!ReadyToWrite(file)) return;
  if (file.immediate) Transfer(file);
}

void CloseFile(TextFile& file) {
  if (file.mode == FileMode::Closed) {
    Record(FailureNotOpen);
    return;
  }
  if (file.mode == FileMode::Writing && pendingFailure == 0) Transfer(file);
  if (!file.standard) {
    // A refused release is recorded too: for a written file it can mean that data did not arrive.
    Record(platform::Close(file.handle));
  }
  file.mode = FileMode::Closed;
  file.bufferPos = 0;
  file.bufferEnd = 0;
}

}  // namespace kond
