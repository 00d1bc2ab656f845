// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// kond: the native program's entry.
#include "driver/run.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  if (!kond::platform::posix::StartProcess(argc, argv)) return 4;
  kond::RunProgram();
}
