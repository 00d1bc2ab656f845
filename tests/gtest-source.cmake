# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# For a cross build: GoogleTest compiled for the target from Debian's sources of it (package googletest,
# /usr/src/googletest), so that find_package(GTest) in tests.cmake finds these targets instead of a
# host library. Read at the end of project() (CMAKE_PROJECT_kond_INCLUDE), before the project's own
# warning flags.
set(KOND_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
if(NOT EXISTS ${KOND_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are not in ${KOND_GTEST_SOURCE} (scripts/install-deps cross)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
include(FetchContent)
# The sources are there already: FetchContent takes them as they are, without a build of its own to
# fetch them.
set(FETCHCONTENT_SOURCE_DIR_GTEST ${KOND_GTEST_SOURCE} CACHE PATH "GoogleTest's sources, used as they are")
FetchContent_Declare(GTest SOURCE_DIR ${KOND_GTEST_SOURCE} OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(GTest)
