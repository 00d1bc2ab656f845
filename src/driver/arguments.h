// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The program's arguments, whichever way the platform hands over its command line.
#pragma once

#include "platform/profile.h"
#include "textio/fixed_string.h"

namespace kond {

// Takes the command line from the platform; called once before the walk.
void StartArguments();
// The number of arguments after the program's name.
Counter ArgumentCount();
// Argument n, counting from 1; empty past the last.
TextView Argument(Counter n);

}  // namespace kond
