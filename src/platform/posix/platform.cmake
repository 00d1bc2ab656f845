# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# The native program: the core over the POSIX platform layer.
kond_core_library(p32)

add_library(kond_posix STATIC ${CMAKE_CURRENT_LIST_DIR}/posix_platform.cc)
target_include_directories(kond_posix PUBLIC ${CMAKE_SOURCE_DIR}/src)

add_executable(kond ${CMAKE_SOURCE_DIR}/src/programs/kond_posix.cc)

# Link-time optimisation where the compiler is GCC and the toolchain has it: the program links the core
# compiled for it (kond_core_p32_lto), so that the line loop's calls into the streams and the engine are
# inlined; the unit tests and the symbol checks keep the plain library. GCC gives the same output on every
# build of the same sources, so the release stays reproducible.
set(kond_lto OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT KOND_SANITIZE)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT kond_lto LANGUAGES CXX)
endif()
if(kond_lto)
  kond_core_library(p32_lto)
  target_compile_options(kond PRIVATE -flto=auto)
  target_link_options(kond PRIVATE -flto=auto)
  target_link_libraries(kond PRIVATE kond_core_p32_lto kond_posix)
else()
  target_link_libraries(kond PRIVATE kond_core_p32 kond_posix)
endif()
