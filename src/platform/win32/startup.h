// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// What the C run-time would do before the program's code, for a program linked without it.
#pragma once

namespace kond::platform::win32 {

// Runs the static constructors (if any) in their order of initialisation.
void RunStaticConstructors();

}  // namespace kond::platform::win32
