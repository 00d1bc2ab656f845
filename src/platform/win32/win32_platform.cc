// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The platform interface over kernel32.
#include "platform/limits.h"
#include "platform/platform.h"
#include "platform/win32/error_map.h"
#include "platform/win32/kernel32.h"

namespace kond::platform {

namespace {

using namespace win32;

// Room for any name the program can hand over (file names are cut to 40 characters before).
constexpr Counter MaxName = 260;

HANDLE AsSystem(Handle handle) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle)); }
Handle FromSystem(HANDLE handle) { return static_cast<Handle>(reinterpret_cast<uintptr_t>(handle)); }

// Copies the name with a NUL behind it, turning '/' into '\'. A name holding a NUL byte cannot name a
// file; it is refused as not found.
uint16_t SystemName(const char* name, Counter length, char* out) {
  if (length >= MaxName) return FailureNameTooLong;
  for (Counter i = 0; i < length; ++i) {
    char c = name[i];
    if (c == 0) return FailureFileNotFound;
    out[i] = c == '/' ? '\\' : c;
  }
  out[length] = 0;
  return 0;
}

uint16_t Open(const char* name, Counter length, Handle* handle, DWORD access, DWORD disposition) {
  char systemName[MaxName];
  uint16_t failure = SystemName(name, length, systemName);
  if (failure != 0) return failure;
  HANDLE h = CreateFileA(systemName, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return MapSystemError(static_cast<int32_t>(GetLastError()));
  *handle = FromSystem(h);
  return 0;
}

}  // namespace

uint16_t OpenRead(const char* name, Counter length, Handle* handle) {
  return Open(name, length, handle, GENERIC_READ, OPEN_EXISTING);
}

uint16_t Create(const char* name, Counter length, Handle* handle) {
  return Open(name, length, handle, GENERIC_WRITE, CREATE_ALWAYS);
}

uint16_t Read(Handle handle, uint8_t* buffer, Counter size, Counter* got) {
  DWORD n = 0;
  *got = 0;
  if (!ReadFile(AsSystem(handle), buffer, static_cast<DWORD>(size), &n, nullptr)) {
    DWORD error = GetLastError();
    // A pipe whose writer has gone is how a script ends its answers: the end of standard input.
    if (error == ERROR_BROKEN_PIPE && handle == StandardInputHandle()) return 0;
    return MapSystemError(static_cast<int32_t>(error));
  }
  *got = static_cast<Counter>(n);
  return 0;
}

uint16_t Write(Handle handle, const uint8_t* buffer, Counter size, Counter* written) {
  DWORD n = 0;
  *written = 0;
  if (!WriteFile(AsSystem(handle), buffer, static_cast<DWORD>(size), &n, nullptr)) {
    return MapSystemError(static_cast<int32_t>(GetLastError()));
  }
  *written = static_cast<Counter>(n);
  return 0;
}

uint16_t Close(Handle handle) {
  if (!CloseHandle(AsSystem(handle))) return MapSystemError(static_cast<int32_t>(GetLastError()));
  return 0;
}

bool IsCharacterDevice(Handle handle) { return GetFileType(AsSystem(handle)) == FILE_TYPE_CHAR; }

Handle StandardInputHandle() { return FromSystem(GetStdHandle(STD_INPUT_HANDLE)); }
Handle StandardOutputHandle() { return FromSystem(GetStdHandle(STD_OUTPUT_HANDLE)); }

void ConsoleChar(char c) {
  DWORD n = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &c, 1, &n, nullptr);
}

void Exit(int status) { ExitProcess(static_cast<unsigned>(status)); }

CommandLine GetCommandLine() {
  CommandLine line{};
  line.kind = CommandLine::WindowsText;
  line.text = GetCommandLineA();
  return line;
}

uint16_t MapSystemError(int32_t error) { return windows::FailureOfSystemError(error); }

}  // namespace kond::platform
