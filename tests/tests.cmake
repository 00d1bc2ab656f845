# Unit tests (GoogleTest) of the core in both profiles over the fake platform, the POSIX layer's own
# tests, the pure mappings of the other layers, the conformance cases run against all three programs
# and a short run of each fuzz target.
enable_testing()
find_package(GTest REQUIRED)

file(GLOB KOND_CORE_TESTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/engine/*_test.cc
  ${CMAKE_SOURCE_DIR}/src/textio/*_test.cc
  ${CMAKE_SOURCE_DIR}/src/driver/*_test.cc)
# What an observing run tells is tested on a core built to observe (observe.cmake).
list(FILTER KOND_CORE_TESTS EXCLUDE REGEX "/observe_test\\.cc$")

# The core once per profile (32-bit counters with 256-byte buffers, and the DOS profile) and per way of
# scanning lines: the build's own, and the word and byte scans that other machines' programs use.
include(${CMAKE_SOURCE_DIR}/cmake/line_scan_ways.cmake)
foreach(profile IN ITEMS 32 16)
  foreach(scan IN LISTS KOND_LINE_SCAN_WAYS)
    if(scan STREQUAL "build")
      set(suffix p${profile})
    else()
      set(suffix p${profile}_${scan})
    endif()
    add_library(kond_core_${suffix} STATIC ${KOND_CORE_SOURCES})
    target_include_directories(kond_core_${suffix} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(kond_core_${suffix} PRIVATE ${KOND_CORE_FLAGS})
    if(profile STREQUAL "16")
      target_compile_definitions(kond_core_${suffix} PUBLIC KOND_PROFILE_DOS)
    endif()
    kond_line_scan_way(kond_core_${suffix} ${scan})
    # The scripted platform the tests run the core on (hosted C++).
    add_library(kond_fake_${suffix} STATIC ${CMAKE_SOURCE_DIR}/src/platform/fake/fake_platform.cc)
    target_link_libraries(kond_fake_${suffix} PUBLIC kond_core_${suffix})
    add_executable(unit_tests_${suffix} ${KOND_CORE_TESTS})
    target_link_libraries(unit_tests_${suffix} PRIVATE kond_fake_${suffix} kond_core_${suffix} GTest::gtest_main)
    string(REPLACE "p${profile}" "profile${profile}" test_name "unit_${suffix}")
    add_test(NAME ${test_name} COMMAND unit_tests_${suffix})
    set_tests_properties(${test_name} PROPERTIES LABELS unit)
  endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/observe.cmake)

file(GLOB KOND_POSIX_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/posix/*_test.cc)
if(KOND_POSIX_TESTS)
  add_executable(posix_tests ${KOND_POSIX_TESTS})
  target_link_libraries(posix_tests PRIVATE kond_posix GTest::gtest_main)
  add_test(NAME unit_posix COMMAND posix_tests)
  set_tests_properties(unit_posix PROPERTIES LABELS unit)
endif()

# The pure mappings of the Windows and DOS layers, which the host can check.
file(GLOB KOND_MAP_TESTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/win32/*_test.cc ${CMAKE_SOURCE_DIR}/src/platform/dos/*_test.cc)
add_executable(platform_map_tests ${KOND_MAP_TESTS})
target_include_directories(platform_map_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(platform_map_tests PRIVATE GTest::gtest_main)
add_test(NAME unit_platform_maps COMMAND platform_map_tests)
set_tests_properties(unit_platform_maps PROPERTIES LABELS unit)

# A tree built with the sanitizers, or without the other builds, runs the unit tests alone.
option(KOND_SUB_BUILDS "build the Windows, DOS, playground and fuzz programs and the release files too" ON)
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
set_tests_properties(conformance_native conformance_windows conformance_dos PROPERTIES LABELS conformance)

# A few seconds of each fuzz target, so that none rots; the whole run also
# with the word and the byte scan of lines.
file(STRINGS ${CMAKE_SOURCE_DIR}/fuzz/targets.txt KOND_FUZZ_LINES REGEX "^[a-z]")
foreach(line IN LISTS KOND_FUZZ_LINES)
  string(REPLACE " " ";" words "${line}")
  list(POP_FRONT words name)
  set(names ${name})
  if(name STREQUAL "whole_run")
    list(APPEND names whole_run_words whole_run_bytes)
  endif()
  foreach(profile IN LISTS words)
    foreach(fuzzer IN LISTS names)
      add_test(NAME fuzz_${fuzzer}_p${profile}
        COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run --fresh 5 ${KOND_FUZZ_BUILD}/fuzz_${fuzzer}_p${profile})
      set_tests_properties(fuzz_${fuzzer}_p${profile} PROPERTIES LABELS fuzz)
    endforeach()
  endforeach()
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
foreach(core IN ITEMS kond_core kond_core_p16)
  add_test(NAME freestanding_${core}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/core_symbols.py ${CMAKE_SOURCE_DIR}/src
            $<TARGET_FILE:${core}>)
  set_tests_properties(freestanding_${core} PROPERTIES LABELS build)
endforeach()
# That check and the one below shown failing on the faults they name, on small libraries built for it.
add_test(NAME symbol_checks_faults
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/symbol_checks_test.py ${CMAKE_CXX_COMPILER})
set_tests_properties(symbol_checks_faults PROPERTIES LABELS build)

# The console programs hold no trace of the playground's line view, optimised or not: no name that
# the observation seam's header declares.
find_program(KOND_MINGW_NM i686-w64-mingw32-nm)
if(NOT KOND_MINGW_NM)
  set(KOND_MINGW_NM i686-w64-mingw32-nm)
endif()
set(KOND_OBSERVE_H ${CMAKE_SOURCE_DIR}/src/driver/observe.h)
add_test(NAME no_observer_native COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/no_observer.py nm $<TARGET_FILE:kond>
  ${KOND_OBSERVE_H})
add_test(NAME no_observer_windows
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/no_observer.py ${KOND_MINGW_NM} ${KOND_WINDOWS_BUILD}/KOND.EXE
          ${KOND_OBSERVE_H})
add_test(NAME no_observer_dos
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/no_observer.py nm ${KOND_DOS_BUILD}/KOND-DOS.elf
          ${KOND_OBSERVE_H})
set_tests_properties(no_observer_native no_observer_windows no_observer_dos PROPERTIES LABELS build)

# KOND.EXE's hardening and the manual's examples through the Pascal compiler.
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)

# The release files (KOND_DIST_DIR): the .deb, the Windows zip under Wine and the DOS package under
# DOSBox, each compared with this native program.
foreach(part IN ITEMS deb win32 dos)
  add_test(NAME dist_${part}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dist_check.py ${part}
            --dist ${KOND_DIST_DIR} --native $<TARGET_FILE:kond>
            --version ${PROJECT_VERSION} --work ${CMAKE_BINARY_DIR}/dist-check/${part}
            --windows-build ${KOND_WINDOWS_BUILD})
  set_tests_properties(dist_${part} PROPERTIES LABELS dist)
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

# The playground: the conformance cases through both WebAssembly modules in node, the host
# script's line view, and the page itself in the installed chromium.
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
add_test(NAME web_browser
  COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/tests/web/browser_test.js --page ${KOND_WEB_BUILD}/index.html
          --program $<TARGET_FILE:kond> --example ${CMAKE_SOURCE_DIR}/examples/report.src
          --screenshot ${KOND_WEB_BUILD}/playground.png)
set_tests_properties(web_line_view web_events web_browser PROPERTIES LABELS web)
set_tests_properties(web_browser PROPERTIES TIMEOUT 300)
include(${CMAKE_SOURCE_DIR}/tests/playground.cmake)

# The native program and its unit tests built for the other architectures, run under emulation.
include(${CMAKE_SOURCE_DIR}/tests/cross.cmake)

# The language server and its editor packages.
include(${CMAKE_SOURCE_DIR}/tests/lsp.cmake)
