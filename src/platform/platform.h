// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The narrow interface to the operating system. Exactly one implementation is linked into each program
// (posix/, win32/, dos/, and wasm/ for the playground's modules), and a scripted fake into the unit tests. Every operation that can fail returns
// a failure number in the program's own numbering (0 = success); each implementation maps its system's
// errors itself.
#pragma once

#include <stdint.h>

#include "platform/profile.h"

namespace kond::platform {

// Opens an existing file for reading only. The run holds it so that Create of any name that reaches the
// same file fails with 5 while it stays open.
uint16_t OpenRead(const char* name, Counter length, Handle* handle);
// Creates a file for writing only, or empties an existing one; fails with 5 when the name reaches a file
// this run holds open for reading.
uint16_t Create(const char* name, Counter length, Handle* handle);
// Reads up to size bytes; *got = 0 with success means the stream has no more bytes.
uint16_t Read(Handle handle, uint8_t* buffer, Counter size, Counter* got);
// Passes size bytes to the system. A refused call returns its failure number; an accepted call returns 0
// and tells in *written how many bytes the system took.
uint16_t Write(Handle handle, const uint8_t* buffer, Counter size, Counter* written);
uint16_t Close(Handle handle);
bool IsCharacterDevice(Handle handle);

Handle StandardInputHandle();
Handle StandardOutputHandle();

// Writes one byte through the system's console output (used for the DOS failure report).
void ConsoleChar(char c);

[[noreturn]] void Exit(int status);

// How the command line arrives: already split (argv), as one Windows command-line text that the
// program splits itself, or as the raw DOS command tail.
struct CommandLine {
  enum Kind : uint8_t { Split, WindowsText, DosTail };
  Kind kind;
  int32_t argc;              // Split: number of entries in argv, argv[0] being the program
  const char* const* argv;   // Split
  const char* text;          // WindowsText: NUL-ended text; DosTail: the characters after the count byte
  uint8_t tailCount;         // DosTail: the count byte
};
CommandLine GetCommandLine();

// Maps one of the system's error codes to the program's failure number.
uint16_t MapSystemError(int32_t error);

}  // namespace kond::platform
