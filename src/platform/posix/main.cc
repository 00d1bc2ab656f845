// The native program's entry.
#include <signal.h>

#include "driver/run.h"
#include "platform/posix/posix_platform.h"
#include "textio/text_file.h"

int main(int argc, char** argv) {
  // A reader that went away makes the write fail (and the run report it) instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
  kond::platform::posix::SetArguments(argc, argv);
  kond::StartTextFiles();
  kond::RunKond();
}
