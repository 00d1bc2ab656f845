// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Splitting of the DOS command tail: the count byte and the characters that follow it in the program
// segment prefix. The tail is only read, never copied or changed, and every request scans it afresh.
#pragma once

#include <stdint.h>

#include "platform/profile.h"
#include "textio/fixed_string.h"

namespace kond {

// The most characters the tail field can hold (DosTailLength); a larger count byte is limited to it.
inline constexpr uint8_t CommandTailCapacity = DosTailLength;

// Number of arguments: runs of bytes above 0x20, separated by bytes of 0x20 or less.
Counter TailArgumentCount(const char* tail, uint8_t count);

// Argument n (from 1), pointing into the tail; an empty view when there are fewer than n arguments.
TextView TailArgument(const char* tail, uint8_t count, Counter n);

}  // namespace kond
