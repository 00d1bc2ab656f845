// The POSIX platform layer's own entry: hands it the process's arguments and makes its standard
// streams safe to use.
#pragma once

namespace kond::platform::posix {

void SetArguments(int argc, char** argv);

// A standard descriptor (0, 1 or 2) that the process was started without is taken by one end of a
// pipe that refuses the stream's use: standard input by a write end (reading it fails with 6),
// standard output and error by a read end (writing fails). So no file the run opens gets its number,
// and a closed stream behaves as a refused one. Returns false when that could not be done.
bool GuardStandardDescriptors();

}  // namespace kond::platform::posix
