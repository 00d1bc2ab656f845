// The program's entry point. No C run-time is linked: the system calls KondStart directly, the
// static constructors (if any) run, the standard streams are set up and the run begins.
#include "driver/run.h"
#include "textio/text_file.h"

// Placed by the linker around the .ctors section: a -1 marker, the constructors, then a 0.
extern "C" void (*__CTOR_LIST__[])();

namespace {

void RunStaticConstructors() {
  int n = 1;
  while (__CTOR_LIST__[n] != nullptr) ++n;
  // The linker collects them in reverse order of initialisation.
  for (int i = n - 1; i >= 1; --i) __CTOR_LIST__[i]();
}

}  // namespace

// The system enters with a stack aligned to 4 bytes only.
extern "C" __attribute__((force_align_arg_pointer, noreturn)) void KondStart() {
  RunStaticConstructors();
  kond::StartTextFiles();
  kond::RunKond();
}
