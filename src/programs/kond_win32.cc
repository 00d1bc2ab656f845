// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// KOND.EXE: the entry point. No C run-time is linked: the system calls KondStart directly.
#include "driver/run.h"
#include "platform/win32/startup.h"

// The system enters with a stack aligned to 4 bytes only.
extern "C" __attribute__((force_align_arg_pointer, noreturn)) void KondStart() {
  kond::platform::win32::RunStaticConstructors();
  kond::RunProgram();
}
