// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// A test helper (not part of KOND.EXE): runs a list of programs one after another, each with a
// command-line text handed to the system exactly as given, in a given folder, with standard input
// read from one file and standard output written to another, and reports each exit status.
//
// The list comes on standard input as records of six fields, each written as its length in decimal,
// a colon and the bytes: program path, command-line text, folder, input file, output file (Windows
// paths), and the time limit in milliseconds. An input file written with a "|" in front is handed
// over through a pipe instead: its bytes are written into the pipe and the writing end is closed
// before the program starts, as when the writer of a script's answers has gone away. For each record
// one line goes to standard output: the exit status in decimal, "T" when the program did not end
// within the time limit, or "E" and the system's error number when it could not be started.
#include <stddef.h>
#include <stdint.h>

#include "platform/win32/kernel32.h"

namespace {

using namespace win32;

constexpr size_t MaxList = 8u << 20;
constexpr size_t MaxField = 40000;

uint8_t list[MaxList];
size_t listLength = 0;
size_t listPos = 0;

char fields[6][MaxField];

// What goes through a pipe must fit into it before the program starts reading.
constexpr DWORD MaxPiped = 4096;
uint8_t piped[MaxPiped];

HANDLE out;

void Put(const char* text, size_t n) {
  DWORD written = 0;
  WriteFile(out, text, static_cast<DWORD>(n), &written, nullptr);
}

void PutNumber(char lead, uint32_t value) {
  char digits[16];
  int n = 15;
  digits[n] = '\n';
  do {
    digits[--n] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (lead != 0) digits[--n] = lead;
  Put(digits + n, static_cast<size_t>(16 - n));
}

bool ReadField(char* to) {
  size_t length = 0;
  bool any = false;
  while (listPos < listLength && list[listPos] != ':') {
    uint8_t c = list[listPos++];
    if (c < '0' || c > '9') return false;
    length = length * 10 + (c - '0');
    any = true;
  }
  if (!any || listPos >= listLength || length >= MaxField || listLength - listPos - 1 < length) {
    return false;
  }
  ++listPos;
  for (size_t i = 0; i < length; ++i) to[i] = static_cast<char>(list[listPos + i]);
  to[length] = 0;
  listPos += length;
  return true;
}

DWORD Number(const char* text) {
  DWORD value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<DWORD>(*text - '0');
  return value;
}

// The reading end of a pipe that holds the file's bytes and whose writing end is closed already.
HANDLE PipeHolding(const char* name, SECURITY_ATTRIBUTES* inherit) {
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  DWORD got = 0;
  BOOL read = ReadFile(file, piped, MaxPiped, &got, nullptr);
  CloseHandle(file);
  HANDLE readEnd = INVALID_HANDLE_VALUE;
  HANDLE writeEnd = INVALID_HANDLE_VALUE;
  if (!read || got == MaxPiped || !CreatePipe(&readEnd, &writeEnd, inherit, 2 * MaxPiped)) {
    return INVALID_HANDLE_VALUE;
  }
  DWORD written = 0;
  BOOL wrote = got == 0 || WriteFile(writeEnd, piped, got, &written, nullptr);
  CloseHandle(writeEnd);
  if (!wrote || written != got) {
    CloseHandle(readEnd);
    return INVALID_HANDLE_VALUE;
  }
  return readEnd;
}

void RunOne() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, 1};
  HANDLE in = fields[3][0] == '|' ? PipeHolding(fields[3] + 1, &inherit)
                                  : CreateFileA(fields[3], GENERIC_READ, FILE_SHARE_READ, &inherit,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    PutNumber('E', GetLastError());
    return;
  }
  HANDLE result = CreateFileA(fields[4], GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (result == INVALID_HANDLE_VALUE) {
    PutNumber('E', GetLastError());
    CloseHandle(in);
    return;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = result;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(fields[0], fields[1], nullptr, nullptr, 1, 0, nullptr, fields[2], &startup,
                      &info)) {
    PutNumber('E', GetLastError());
  } else {
    if (WaitForSingleObject(info.hProcess, Number(fields[5])) != WAIT_OBJECT_0) {
      TerminateProcess(info.hProcess, 1);
      WaitForSingleObject(info.hProcess, INFINITE);
      Put("T\n", 2);
    } else {
      DWORD status = 0;
      GetExitCodeProcess(info.hProcess, &status);
      PutNumber(0, status);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  CloseHandle(in);
  CloseHandle(result);
}

}  // namespace

extern "C" __attribute__((force_align_arg_pointer, noreturn)) void LauncherStart() {
  out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    DWORD got = 0;
    if (listLength == MaxList) ExitProcess(2);
    if (!ReadFile(in, list + listLength, static_cast<DWORD>(MaxList - listLength), &got, nullptr) ||
        got == 0) {
      break;
    }
    listLength += got;
  }
  while (listPos < listLength) {
    for (char* field : fields) {
      if (!ReadField(field)) ExitProcess(2);
    }
    RunOne();
  }
  ExitProcess(0);
}
