// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The POSIX platform layer's own entry: hands it the process's arguments and makes its standard
// streams safe to use.
#pragma once

namespace kond::platform::posix {

// What the process does before the run: guards the standard descriptors, makes a reader that went away
// or a file-size limit reached fail the write (so that the run reports it) instead of killing the
// process, and takes the arguments. False when the descriptors could not be guarded.
bool StartProcess(int argc, char** argv);

void SetArguments(int argc, char** argv);

// A standard descriptor (0, 1 or 2) that the process was started without is taken by one end of a
// pipe that refuses the stream's use: standard input by a write end (reading it fails with 6),
// standard output and error by a read end (writing fails). So no file the run opens gets its number,
// and a closed stream behaves as a refused one. Returns false when that could not be done.
bool GuardStandardDescriptors();

}  // namespace kond::platform::posix
