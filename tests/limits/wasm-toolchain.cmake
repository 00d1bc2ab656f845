# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# The limits test build of the playground's modules (cmake/sub-builds.txt: limits-web): the WebAssembly
# build, with the limits of tests/limits/limits.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/../../src/platform/wasm/toolchain.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/limits.cmake)
