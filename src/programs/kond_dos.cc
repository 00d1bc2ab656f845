// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// KOND-DOS.COM: the entries that the start-up calls.
#include "driver/run.h"
#include "platform/dos/entry.h"
#include "platform/limits.h"
#include "platform/platform.h"
#include "textio/run_end.h"

namespace {
bool breaking;
}

void kond_dos_main() { kond::RunProgram(); }

// Ctrl-C or Ctrl-Break: end the run with BreakStatus, closing the standard streams on the way. A
// second break while they are being closed ends the process at once.
void kond_dos_break() {
  if (breaking) kond::platform::Exit(kond::BreakStatus);
  breaking = true;
  kond::EndRun(kond::BreakStatus);
}
