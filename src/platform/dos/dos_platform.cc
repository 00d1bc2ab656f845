// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The platform interface over the DOS services of int 0x21, for KOND-DOS.COM.
#include <stddef.h>
#include <stdint.h>

#include "platform/dos/device_error.h"
#include "platform/limits.h"
#include "platform/platform.h"

extern "C" {
// Set by the int 0x24 handler of the start-up: the device error index of the call that just failed.
volatile uint16_t kond_dos_device_error;
volatile uint8_t kond_dos_device_error_seen;
// The command tail of the program segment prefix (placed by the linker script).
extern const char kond_dos_tail[];
extern const uint8_t kond_dos_tail_count;
}

namespace kond::platform {
namespace {

// Room for a DOS path with its NUL, and for what TRUENAME writes.
constexpr int PathRoom = 128;
// Files this run holds open for reading, by their fully resolved names.
constexpr int MaxHeld = 4;

struct Registers {
  uint16_t ax, bx, cx, dx, si, di;
};

struct HeldFile {
  bool used;
  Handle handle;
  char truename[PathRoom];
};

char nameBuffer[PathRoom];
char createTruename[PathRoom];
HeldFile held[MaxHeld];

uint16_t Near(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

// One int 0x21 call; returns 0, or the failure number when DOS set carry.
uint16_t Dos(Registers& r) {
  kond_dos_device_error_seen = 0;
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
               :
               : "memory");
  if (!carry) return 0;
  if (kond_dos_device_error_seen) return dos::FailureOfDeviceError(kond_dos_device_error);
  return MapSystemError(r.ax);
}

// Copies a (pointer, length) name into nameBuffer with a NUL; a NUL inside the name cannot be given to DOS.
uint16_t TakeName(const char* name, Counter length) {
  if (length < 0 || length >= PathRoom) return FailurePathNotFound;
  for (Counter i = 0; i < length; ++i) {
    if (name[i] == 0) return FailureFileNotFound;
    nameBuffer[i] = name[i];
  }
  nameBuffer[length] = 0;
  return 0;
}

// The name as DOS resolves it: drive, full path, letter case folded, parts cut to 8.3.
bool Truename(const char* name, char* out) {
  Registers r{0x6000, 0, 0, 0, Near(name), Near(out)};
  return Dos(r) == 0;
}

char Folded(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(const char* a, const char* b) {
  for (int i = 0; i < PathRoom; ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

void Hold(Handle handle) {
  for (HeldFile& file : held) {
    if (file.used) continue;
    if (Truename(nameBuffer, file.truename)) {
      file.used = true;
      file.handle = handle;
    }
    return;
  }
}

void Release(Handle handle) {
  for (HeldFile& file : held) {
    if (file.used && file.handle == handle) file.used = false;
  }
}

bool IsHeld(const char* truename) {
  for (const HeldFile& file : held) {
    if (file.used && SameName(file.truename, truename)) return true;
  }
  return false;
}

}  // namespace

uint16_t OpenRead(const char* name, Counter length, Handle* handle) {
  uint16_t failure = TakeName(name, length);
  if (failure != 0) return failure;
  Registers r{0x3D00, 0, 0, Near(nameBuffer), 0, 0};
  failure = Dos(r);
  if (failure != 0) return failure;
  *handle = r.ax;
  // Creating over a device destroys nothing: only files are held.
  if (!IsCharacterDevice(r.ax)) Hold(r.ax);
  return 0;
}

uint16_t Create(const char* name, Counter length, Handle* handle) {
  uint16_t failure = TakeName(name, length);
  if (failure != 0) return failure;
  if (Truename(nameBuffer, createTruename) && IsHeld(createTruename)) return FailureAccessDenied;
  Registers r{0x3C00, 0, 0, Near(nameBuffer), 0, 0};
  failure = Dos(r);
  if (failure != 0) return failure;
  *handle = r.ax;
  return 0;
}

uint16_t Read(Handle handle, uint8_t* buffer, Counter size, Counter* got) {
  *got = 0;
  if (size <= 0) return 0;
  Registers r{0x3F00, handle, static_cast<uint16_t>(size), Near(buffer), 0, 0};
  uint16_t failure = Dos(r);
  if (failure != 0) return failure;
  *got = static_cast<Counter>(r.ax);
  return 0;
}

uint16_t Write(Handle handle, const uint8_t* buffer, Counter size, Counter* written) {
  *written = 0;
  // A write of zero bytes would cut the file at its position: never pass one on.
  if (size <= 0) return 0;
  Registers r{0x4000, handle, static_cast<uint16_t>(size), Near(buffer), 0, 0};
  uint16_t failure = Dos(r);
  if (failure != 0) return failure;
  *written = static_cast<Counter>(r.ax);
  return 0;
}

uint16_t Close(Handle handle) {
  Release(handle);
  Registers r{0x3E00, handle, 0, 0, 0, 0};
  return Dos(r);
}

bool IsCharacterDevice(Handle handle) {
  Registers r{0x4400, handle, 0, 0, 0, 0};
  if (Dos(r) != 0) return false;
  return (r.dx & 0x80) != 0;
}

Handle StandardInputHandle() { return 0; }
Handle StandardOutputHandle() { return 1; }

void ConsoleChar(char c) {
  Registers r{0x0200, 0, 0, static_cast<uint8_t>(c), 0, 0};
  Dos(r);
}

void Exit(int status) {
  Registers r{static_cast<uint16_t>(0x4C00 | (status & 0xFF)), 0, 0, 0, 0, 0};
  Dos(r);
  while (true) {
  }
}

CommandLine GetCommandLine() {
  CommandLine line{};
  line.kind = CommandLine::DosTail;
  line.text = kond_dos_tail;
  line.tailCount = kond_dos_tail_count;
  return line;
}

uint16_t MapSystemError(int32_t error) { return static_cast<uint16_t>(error); }

}  // namespace kond::platform
