# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# The native program for another of Debian's architectures, built with Debian's cross compiler:
#   cmake -DCMAKE_TOOLCHAIN_FILE=.../cross-toolchain.cmake -DKOND_CROSS_ARCH=arm64 ...
# KOND_CROSS_ARCH is a Debian architecture name (packaging/architectures lists them). The target's libraries
# are those the cross compiler brings under /usr/<triplet>; programs built here run under
# qemu-<cpu>-static with that folder as their library root (CMAKE_CROSSCOMPILING_EMULATOR).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOND_CROSS_ARCH)
include(${CMAKE_CURRENT_LIST_DIR}/cross-arches.cmake)
kond_cross_target("${KOND_CROSS_ARCH}" kond_triplet kond_cpu)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${kond_cpu})
set(CMAKE_C_COMPILER ${kond_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${kond_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${kond_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
kond_cross_emulator(${KOND_CROSS_ARCH} CMAKE_CROSSCOMPILING_EMULATOR)
