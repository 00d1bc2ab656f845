// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "platform/win32/startup.h"

// Placed by the linker around the .ctors section: a -1 marker, the constructors, then a 0.
extern "C" void (*__CTOR_LIST__[])();

namespace kond::platform::win32 {

void RunStaticConstructors() {
  int n = 1;
  while (__CTOR_LIST__[n] != nullptr) ++n;
  // The linker collects them in reverse order of initialisation.
  for (int i = n - 1; i >= 1; --i) __CTOR_LIST__[i]();
}

}  // namespace kond::platform::win32
