# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# The native program: the core over the POSIX platform layer.
kond_core_library(p32)

add_library(kond_posix STATIC ${CMAKE_CURRENT_LIST_DIR}/posix_platform.cc)
target_include_directories(kond_posix PUBLIC ${CMAKE_SOURCE_DIR}/src)

add_executable(kond ${CMAKE_SOURCE_DIR}/src/programs/kond_posix.cc)
target_link_libraries(kond PRIVATE kond_core_p32 kond_posix)
