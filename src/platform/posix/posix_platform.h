// The POSIX platform layer's own entry: hands it the process's arguments.
#pragma once

namespace kond::platform::posix {

void SetArguments(int argc, char** argv);

}  // namespace kond::platform::posix
