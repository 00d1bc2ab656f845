# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# Unit tests (GoogleTest) of the core in both profiles over the fake platform, the POSIX layer's own
# tests and the pure mappings of the other layers; with KOND_SUB_BUILDS also the other builds and
# everything that tests them: the conformance cases run against every program, a short run of each
# fuzz target, the house checks, the release files, the playground and the cross builds.
enable_testing()
find_package(GTest REQUIRED)

file(GLOB KOND_CORE_TESTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/engine/*_test.cc
  ${CMAKE_SOURCE_DIR}/src/textio/*_test.cc
  ${CMAKE_SOURCE_DIR}/src/driver/*_test.cc)
# What an observing run tells is tested on a core built to observe (observe.cmake).
list(FILTER KOND_CORE_TESTS EXCLUDE REGEX "/observe_test\\.cc$")

# The core in every variant (cmake/core.cmake: both profiles, each in every way of scanning lines) on
# the scripted fake platform: unit_p32, unit_p32_words, ..., unit_p16_bytes.
# kond_unit_tests(VARIANT SOURCE...): unit_VARIANT, the tests of SOURCE... on the core of VARIANT over
# the fake platform, as the ctest test of that name.
function(kond_unit_tests variant)
  kond_fake_platform(${variant})
  add_executable(unit_${variant} ${ARGN})
  target_link_libraries(unit_${variant} PRIVATE kond_fake_${variant} kond_core_${variant} GTest::gtest_main)
  add_test(NAME unit_${variant} COMMAND unit_${variant})
  set_tests_properties(unit_${variant} PROPERTIES LABELS unit)
endfunction()
kond_core_variants(KOND_CORE_VARIANTS)
foreach(variant IN LISTS KOND_CORE_VARIANTS)
  kond_unit_tests(${variant} ${KOND_CORE_TESTS})
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/observe.cmake)

file(GLOB KOND_POSIX_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/posix/*_test.cc)
if(KOND_POSIX_TESTS)
  add_executable(unit_posix ${KOND_POSIX_TESTS})
  target_link_libraries(unit_posix PRIVATE kond_posix GTest::gtest_main)
  add_test(NAME unit_posix COMMAND unit_posix)
  set_tests_properties(unit_posix PROPERTIES LABELS unit)
endif()

# The pure mappings of the Windows and DOS layers, which the host can check.
file(GLOB KOND_MAP_TESTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/win32/*_test.cc ${CMAKE_SOURCE_DIR}/src/platform/dos/*_test.cc)
add_executable(unit_platform_maps ${KOND_MAP_TESTS})
target_include_directories(unit_platform_maps PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(unit_platform_maps PRIVATE GTest::gtest_main)
add_test(NAME unit_platform_maps COMMAND unit_platform_maps)
set_tests_properties(unit_platform_maps PROPERTIES LABELS unit)

# A tree built with the sanitizers, or without the other builds (KOND_SUB_BUILDS, CMakeLists.txt),
# runs the unit tests alone.
if(KOND_SANITIZE OR NOT KOND_SUB_BUILDS)
  return()
endif()

# The other builds and the release files; tests name their programs through KOND_WINDOWS_BUILD,
# KOND_DOS_BUILD, KOND_WEB_BUILD, KOND_FUZZ_BUILD and KOND_DIST_DIR, never by a path of their own.
include(${CMAKE_CURRENT_LIST_DIR}/builds.cmake)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KOND_RUNNER ${CMAKE_SOURCE_DIR}/tests/conformance/run.py)
set(KOND_CASES ${CMAKE_SOURCE_DIR}/tests/conformance/cases.txt)
add_test(NAME conformance_native
  COMMAND ${Python3_EXECUTABLE} ${KOND_RUNNER} --build native --program $<TARGET_FILE:kond> ${KOND_CASES})
add_test(NAME conformance_windows
  COMMAND ${Python3_EXECUTABLE} ${KOND_RUNNER} --build windows
          --program ${KOND_WINDOWS_BUILD}/KOND.EXE ${KOND_CASES})
add_test(NAME conformance_dos
  COMMAND ${Python3_EXECUTABLE} ${KOND_RUNNER} --build dos
          --program ${KOND_DOS_BUILD}/KOND-DOS.COM ${KOND_CASES})
# Under a library preloaded into every process that keeps a file open (libfaketime, as reprotest's
# time variation runs the package's build): the cases whose closed stream it takes say they are
# skipped and why, and every other case passes.
add_test(NAME conformance_native_faketime
  COMMAND faketime +400days ${Python3_EXECUTABLE} ${KOND_RUNNER} --build native --program $<TARGET_FILE:kond>
          ${KOND_CASES})
set_tests_properties(conformance_native_faketime PROPERTIES PASS_REGULAR_EXPRESSION
                     "skip  closed-stdin-answer-is-refused .*: standard input is not closed when the program starts: .*faketime.*, 0 failed")
set_tests_properties(conformance_native conformance_windows conformance_dos conformance_native_faketime PROPERTIES LABELS conformance)
# A sparse file past 4 GiB opened and read by each build (tests/large_file.py; the 32-bit cross builds
# in tests/cross.cmake).
set(KOND_LARGE_FILE ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/large_file.py)
add_test(NAME large_file_native
  COMMAND ${KOND_LARGE_FILE} --build native --program $<TARGET_FILE:kond> --work ${CMAKE_BINARY_DIR}/large-file/native)
add_test(NAME large_file_windows
  COMMAND ${KOND_LARGE_FILE} --build windows --program ${KOND_WINDOWS_BUILD}/KOND.EXE
          --work ${CMAKE_BINARY_DIR}/large-file/windows)
add_test(NAME large_file_dos
  COMMAND ${KOND_LARGE_FILE} --build dos --program ${KOND_DOS_BUILD}/KOND-DOS.COM
          --work ${CMAKE_BINARY_DIR}/large-file/dos)
set_tests_properties(large_file_native large_file_windows large_file_dos PROPERTIES LABELS conformance TIMEOUT 300)

# A few seconds of each fuzz target (fuzz/targets.cmake), so that none rots.
include(${CMAKE_SOURCE_DIR}/fuzz/targets.cmake)
kond_fuzz_targets(KOND_FUZZ_TARGETS)
foreach(target IN LISTS KOND_FUZZ_TARGETS)
  string(REPLACE ":" "_" fuzzer fuzz_${target})
  add_test(NAME ${fuzzer} COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run --fresh 5 ${KOND_FUZZ_BUILD}/${fuzzer})
  set_tests_properties(${fuzzer} PROPERTIES LABELS fuzz)
endforeach()

# The shape of src/: includes point down the floors, each floor includes only what it may (the engine
# no I/O, no platform layer another's), the core no hosted header, no include circles; and the check
# itself shown failing on each of those faults in a copy of src/.
add_test(NAME house COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/house_check.py ${CMAKE_SOURCE_DIR}/src)
add_test(NAME house_faults
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/house_check_test.py ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(house house_faults PROPERTIES LABELS build)

# The core must stay freestanding: it may reach only the memory helpers and, floor by floor, the
# platform functions that floor is for (the engine none).
foreach(core IN ITEMS kond_core_p32 kond_core_p16)
  add_test(NAME freestanding_${core}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/core_symbols.py ${CMAKE_SOURCE_DIR}/src
            $<TARGET_FILE:${core}>)
  set_tests_properties(freestanding_${core} PROPERTIES LABELS build)
endforeach()
# That check and the one below shown failing on the faults they name, on small libraries built for it.
add_test(NAME symbol_checks_faults
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/symbol_checks_test.py ${CMAKE_CXX_COMPILER})
set_tests_properties(symbol_checks_faults PROPERTIES LABELS build)

# The console programs hold no trace of the playground's line view, optimised or not: no function that
# the core built to observe calls and the plain core does not (the observer, wherever it is declared),
# no name that the observation seam's header declares.
find_program(KOND_MINGW_NM i686-w64-mingw32-nm)
if(NOT KOND_MINGW_NM)
  set(KOND_MINGW_NM i686-w64-mingw32-nm)
endif()
set(KOND_NO_OBSERVER ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/no_observer.py)
set(KOND_OBSERVER_NAMES ${CMAKE_SOURCE_DIR}/src/driver/observe.h
  $<TARGET_FILE:kond_core_p32_observing> $<TARGET_FILE:kond_core_p32>)
add_test(NAME no_observer_native COMMAND ${KOND_NO_OBSERVER} nm $<TARGET_FILE:kond> ${KOND_OBSERVER_NAMES})
add_test(NAME no_observer_windows
  COMMAND ${KOND_NO_OBSERVER} ${KOND_MINGW_NM} ${KOND_WINDOWS_BUILD}/KOND.EXE ${KOND_OBSERVER_NAMES})
add_test(NAME no_observer_dos COMMAND ${KOND_NO_OBSERVER} nm ${KOND_DOS_BUILD}/KOND-DOS.elf ${KOND_OBSERVER_NAMES})
set_tests_properties(no_observer_native no_observer_windows no_observer_dos PROPERTIES LABELS build)

# KOND.EXE's hardening and the manual's examples through the Pascal compiler.
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)

# The manual's LIMITS section: doc/kond.1 names each limit, and the page made from it (also as the
# zips' README) says the numbers of src/platform/limits.h.
add_test(NAME manual_limits
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/manual_limits.py --source ${CMAKE_SOURCE_DIR}/doc/kond.1
          --page ${KOND_PACKAGING_OUT}/kond.1 --limits ${KOND_LIMITS_HEADER})
set_tests_properties(manual_limits PROPERTIES LABELS build)

# The release files (KOND_DIST_DIR): the .deb, the Windows zip under Wine and the DOS package under
# DOSBox, each compared with this native program.
foreach(part IN ITEMS deb win32 dos)
  set(extra)
  if(part STREQUAL "win32")
    set(extra --windows-build ${KOND_WINDOWS_BUILD})
  endif()
  add_test(NAME dist_${part}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dist/dist_${part}.py
            --dist ${KOND_DIST_DIR} --native $<TARGET_FILE:kond>
            --version ${PROJECT_VERSION} --work ${CMAKE_BINARY_DIR}/dist-check/${part} ${extra})
  set_tests_properties(dist_${part} PROPERTIES LABELS dist)
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/source-exports.cmake)

# The playground: the conformance cases through both WebAssembly modules in node, the host
# script's line view and its edges (the worker's side too), the words the page and the server share,
# the page's modules (their imports), and the page itself in the installed chromium.
# node comes with scripts/install-deps all; without it these tests fail, and nothing else needs it.
find_program(KOND_NODE node)
if(NOT KOND_NODE)
  set(KOND_NODE node)
endif()
add_test(NAME conformance_wasm
  COMMAND ${Python3_EXECUTABLE} ${KOND_RUNNER} --build wasm --program ${KOND_WEB_BUILD}/kond.wasm ${KOND_CASES})
add_test(NAME conformance_wasm_dos
  COMMAND ${Python3_EXECUTABLE} ${KOND_RUNNER} --build wasm-dos --program ${KOND_WEB_BUILD}/kond-dos.wasm ${KOND_CASES})
set_tests_properties(conformance_wasm conformance_wasm_dos PROPERTIES LABELS conformance)
add_test(NAME web_line_view COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/tests/web/line_view_test.js ${KOND_WEB_BUILD})
add_test(NAME web_events COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/tests/web/events_test.js ${KOND_WEB_BUILD})
add_test(NAME web_words COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/tests/web/words_test.js ${KOND_WEB_BUILD})
add_test(NAME web_host COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/tests/web/host_test.js ${KOND_WEB_BUILD})
add_test(NAME web_modules COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/tests/web/modules_test.js)
add_test(NAME web_card COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/tests/web/card_test.mjs)
add_test(NAME web_link COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/tests/web/link_test.mjs)
add_test(NAME web_browser
  COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/tests/web/browser_test.js --page ${KOND_WEB_BUILD}/index.html
          --program $<TARGET_FILE:kond> --example ${CMAKE_SOURCE_DIR}/examples/report.src
          --screenshot ${KOND_WEB_BUILD}/playground.png)
add_test(NAME web_page COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/tests/web/page_test.js --page ${KOND_WEB_BUILD}/index.html)
set_tests_properties(web_line_view web_events web_words web_host web_modules web_card web_link web_browser web_page PROPERTIES LABELS web)
set_tests_properties(web_browser PROPERTIES TIMEOUT 300)
# web_page runs a file of 1.2 GB: half a minute, but many minutes on a machine loaded many times
# over; a test ended by its time limit would leave its GB behind.
set_tests_properties(web_page PROPERTIES TIMEOUT 1800)
include(${CMAKE_SOURCE_DIR}/tests/playground.cmake)

# The native program and its unit tests built for the other architectures, run under emulation.
include(${CMAKE_SOURCE_DIR}/tests/cross.cmake)

# The language server and its editor packages.
include(${CMAKE_SOURCE_DIR}/tests/lsp.cmake)

# The limits test build: every limit changed at once, its unit, conformance and node tests.
include(${CMAKE_SOURCE_DIR}/tests/limits.cmake)
