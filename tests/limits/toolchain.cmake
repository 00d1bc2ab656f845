# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# The limits test build of the native program and its unit tests (cmake/sub-builds.txt: limits): this
# machine's compiler, the limits of tests/limits/limits.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/limits.cmake)
