# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
#
# The fuzz build (fuzz/CMakeLists.txt): Debian's clang, with its libFuzzer and sanitizer run-times.
set(CMAKE_CXX_COMPILER clang++)
