// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The two places the start-up (start.S) enters the program; the program supplies both.
#pragma once

extern "C" {
// After the start-up has set up the segment: runs the program.
[[noreturn]] void kond_dos_main();
// On Ctrl-C or Ctrl-Break (int 0x23).
[[noreturn]] void kond_dos_break();
}
