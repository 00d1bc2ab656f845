// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The program's numbers, each named once: the limits of its tables and texts, and the failure numbers
// it reports, the same in every build. The core and the platform layers read them here; the
// playground's host and page read them through the module (kond_vocabulary), never as their own; the
// build fills them into the manual page, and the tests take them from here (the conformance table as
// {MaxDefines} and the like).
//
// What depends on them is computed from them: the name index's entry type and hash table follow
// MaxDefines (engine/name_index.h, with a static_assert where a type must hold), the texts' buffers
// their lengths. A length is held in a byte (textio/fixed_string.h asserts it), so NameLength,
// ValueLength, LineLength and FileNameLength stay at most 255. KOND-DOS.COM keeps its code, its tables
// and its stack in one 64 KB segment: its link fails (platform/dos/link.ld) when a limit makes them
// outgrow it.
#pragma once

#include <stdint.h>

#include "platform/profile.h"

namespace kond {

inline constexpr Counter MaxDefines = 200;       // definitions a run records; one more ends the run
inline constexpr Counter NameLength = 40;        // a definition's name keeps its first 40 characters
inline constexpr Counter ValueLength = 70;       // a definition's value keeps its first 70 characters
inline constexpr Counter LineLength = 255;       // a line keeps its first 255 bytes, the rest is dropped
inline constexpr Counter FileNameLength = 40;    // a file name keeps its first 40 characters
inline constexpr Counter ExtensionLength = 3;    // the longest value -E takes; a longer one shows the usage
inline constexpr Counter ExtensionRoom = 4;      // room kept for the output extension
inline constexpr Counter DosTailLength = 127;    // characters the DOS command tail holds; more are not read
inline constexpr int32_t CommandLineRoom = 65536;  // bytes of command line the playground's module takes
inline constexpr int BreakStatus = 255;           // the exit status after Ctrl-C or Ctrl-Break (DOS build)
// These are the program's own limits; the limits test build (tests/limits/) writes false here.
inline constexpr bool ReleaseLimits = true;

// Failure numbers: the system's numbers for the common file errors, and the streams' own.
inline constexpr uint16_t FailureFileNotFound = 2;        // file not found (also an empty name)
inline constexpr uint16_t FailurePathNotFound = 3;        // path not found
inline constexpr uint16_t FailureTooManyOpenFiles = 4;    // too many open files
inline constexpr uint16_t FailureAccessDenied = 5;        // access denied, or a file in use
inline constexpr uint16_t FailureInvalidHandle = 6;       // invalid handle
inline constexpr uint16_t FailureWriteIncomplete = 101;   // a write the system did not complete
inline constexpr uint16_t FailureNotOpen = 103;           // the stream is not open
inline constexpr uint16_t FailureNotOpenForReading = 104; // reading a stream not open for reading
inline constexpr uint16_t FailureNotOpenForWriting = 105; // writing a stream not open for writing
inline constexpr uint16_t FailureDeviceFirst = 150;       // the first device error: write-protected medium
inline constexpr uint16_t FailureDeviceUnknownUnit = 151; // the device error "unknown unit"
inline constexpr uint16_t FailureDeviceLast = 162;        // the last device error: general failure
inline constexpr uint16_t FailureNameTooLong = 206;       // a name (or command line) longer than taken

}  // namespace kond
