// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// A test helper (not part of KOND.EXE): writes the command-line text exactly as the system hands it
// over to standard output, so a test can see that it arrives unchanged.
#include "platform/win32/kernel32.h"

extern "C" __attribute__((force_align_arg_pointer, noreturn)) void EchoStart() {
  using namespace win32;
  const char* text = GetCommandLineA();
  DWORD n = 0;
  while (text[n] != 0) ++n;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, n, &written, nullptr);
  ExitProcess(0);
}
