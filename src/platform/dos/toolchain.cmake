# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# KOND-DOS: the host g++ generating 16-bit real-mode code (gcc -m16 keeps 32-bit int and pointers through
# operand- and address-size prefixes, so the program needs a 386 or later). Linked with our own start-up
# and linker script into a flat tiny-model .COM image; no C run-time at all.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# Nothing to link while CMake probes the compiler: there is no run-time to link against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(KOND_DOS_CODE_FLAGS
  "-m16 -march=i386 -Os -ffreestanding -fno-pic -fno-pie -fno-stack-protector -fcf-protection=none \
-fno-asynchronous-unwind-tables -fno-unwind-tables -ffunction-sections -fdata-sections \
-mpreferred-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT
  "${KOND_DOS_CODE_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -no-pie -static -Wl,--gc-sections -Wl,--build-id=none")
