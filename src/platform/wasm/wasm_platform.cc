// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The platform interface for the playground: the core compiled to WebAssembly, over an in-memory folder
// that the page's JavaScript owns (web/kond.js). Every call goes out through an import of the module
// "kond"; data crosses only as (pointer, length) pairs handed to those imports, never by reading the
// core's variables from outside. The host returns a failure as a negative number.
#include <stdint.h>

#include "platform/limits.h"
#include "platform/platform.h"
#include "platform/profile.h"

// The modules are built for simd128 (platform.cmake), so the text streams scan sixteen bytes at a time.
static_assert(kond::LineScanWayOfBuild == kond::LineScanWay::Vectors, "the WebAssembly build wants -msimd128");

#define KOND_IMPORT(name) __attribute__((import_module("kond"), import_name(#name)))

extern "C" {
// The name's bytes; create = 1 to create (or empty) the file. A handle, or -failure.
KOND_IMPORT(open) int32_t kond_host_open(const char* name, int32_t length, int32_t create);
// Bytes moved (0 at the end of the data), or -failure.
KOND_IMPORT(read) int32_t kond_host_read(int32_t handle, uint8_t* buffer, int32_t size);
KOND_IMPORT(write) int32_t kond_host_write(int32_t handle, const uint8_t* buffer, int32_t size);
KOND_IMPORT(close) int32_t kond_host_close(int32_t handle);
KOND_IMPORT(is_device) int32_t kond_host_is_device(int32_t handle);
KOND_IMPORT(console_char) void kond_host_console_char(int32_t c);
// Does not return: the host unwinds the module.
[[noreturn]] KOND_IMPORT(exit) void kond_host_exit(int32_t status);
// How the command line arrives (a platform::CommandLine kind), and its bytes copied into the buffer:
// the arguments each followed by a NUL (Split), the NUL-ended text with the program's name in front
// (WindowsText), or the tail's characters (DosTail). Returns the number of bytes, or -1 when they do
// not fit.
KOND_IMPORT(command_line_kind) int32_t kond_host_command_line_kind();
KOND_IMPORT(command_line) int32_t kond_host_command_line(char* buffer, int32_t capacity);
}

namespace kond::platform {
namespace {

// The longest command line the host may hand over (CommandLineRoom), and the most arguments it can
// hold.
constexpr int32_t MaxArguments = CommandLineRoom / 2 + 1;
char commandBytes[CommandLineRoom];
const char* argv[MaxArguments];

uint16_t FailureOf(int32_t result) { return result < 0 ? static_cast<uint16_t>(-result) : 0; }

}  // namespace

uint16_t OpenRead(const char* name, Counter length, Handle* handle) {
  int32_t result = kond_host_open(name, length, 0);
  if (result < 0) return FailureOf(result);
  *handle = static_cast<Handle>(result);
  return 0;
}

uint16_t Create(const char* name, Counter length, Handle* handle) {
  int32_t result = kond_host_open(name, length, 1);
  if (result < 0) return FailureOf(result);
  *handle = static_cast<Handle>(result);
  return 0;
}

uint16_t Read(Handle handle, uint8_t* buffer, Counter size, Counter* got) {
  *got = 0;
  if (size <= 0) return 0;
  int32_t result = kond_host_read(static_cast<int32_t>(handle), buffer, size);
  if (result < 0) return FailureOf(result);
  *got = static_cast<Counter>(result);
  return 0;
}

uint16_t Write(Handle handle, const uint8_t* buffer, Counter size, Counter* written) {
  *written = 0;
  if (size <= 0) return 0;
  int32_t result = kond_host_write(static_cast<int32_t>(handle), buffer, size);
  if (result < 0) return FailureOf(result);
  *written = static_cast<Counter>(result);
  return 0;
}

uint16_t Close(Handle handle) { return FailureOf(kond_host_close(static_cast<int32_t>(handle))); }

bool IsCharacterDevice(Handle handle) { return kond_host_is_device(static_cast<int32_t>(handle)) != 0; }

Handle StandardInputHandle() { return 0; }
Handle StandardOutputHandle() { return 1; }

void ConsoleChar(char c) { kond_host_console_char(static_cast<unsigned char>(c)); }

void Exit(int status) { kond_host_exit(status); }

CommandLine GetCommandLine() {
  CommandLine line{};
  line.kind = static_cast<CommandLine::Kind>(kond_host_command_line_kind());
  int32_t size = kond_host_command_line(commandBytes, CommandLineRoom);
  // A command line that does not fit (the host refuses such a request before).
  if (size < 0 || size >= CommandLineRoom) Exit(FailureNameTooLong);
  commandBytes[size] = 0;
  switch (line.kind) {
    case CommandLine::Split: {
      // The program's name first, as argv has it; then each argument up to its NUL.
      argv[0] = "KOND";
      int32_t argc = 1;
      for (int32_t at = 0; at < size && argc < MaxArguments; ++argc) {
        argv[argc] = commandBytes + at;
        while (commandBytes[at] != 0) ++at;
        ++at;
      }
      line.argc = argc;
      line.argv = argv;
      break;
    }
    case CommandLine::WindowsText:
      line.text = commandBytes;
      break;
    case CommandLine::DosTail:
      line.text = commandBytes;
      line.tailCount = static_cast<uint8_t>(size > 255 ? 255 : size);
      break;
  }
  return line;
}

uint16_t MapSystemError(int32_t error) { return static_cast<uint16_t>(error); }

}  // namespace kond::platform
