// The native program's entry.
#include <signal.h>

#include "driver/run.h"
#include "platform/posix/posix_platform.h"
#include "textio/text_file.h"

int main(int argc, char** argv) {
  // A closed standard stream stays a refused one: no file the run opens may take its number.
  if (!kond::platform::posix::GuardStandardDescriptors()) return 4;
  // A reader that went away, or a file-size limit reached, makes the write fail (and the run report
  // it) instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  kond::platform::posix::SetArguments(argc, argv);
  kond::StartTextFiles();
  kond::RunKond();
}
