# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# The native program and its unit tests for Debian's other architectures (packaging/architectures;
# make cross, the target kond_cross; part of this tree's build like the other builds): each built by
# this configure as an external project with Debian's cross compiler in KOND_CROSS_BUILD/<arch>, and
# run here under qemu-<cpu>-static with the target's library folder, called explicitly (binfmt need
# not be set up): the unit tests of both profiles and of the POSIX layer, and the conformance cases of
# the native build; and the package make dist writes for each. A program that was not built fails its
# tests.
if(CMAKE_CROSSCOMPILING OR KOND_SANITIZE)
  return()
endif()
include(ExternalProject)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
include(${CMAKE_SOURCE_DIR}/src/platform/posix/cross-arches.cmake)
set(KOND_CROSS_BUILD ${CMAKE_BINARY_DIR}/cross)

# What each cross build makes: the program and the unit tests of the way of scanning it ships with (the
# host's own tests run the other ways).
set(kond_cross_suites unit_p32 unit_p16 unit_posix)
if(CMAKE_GENERATOR MATCHES "Make")
  set(kond_cross_build_command $(MAKE) kond ${kond_cross_suites})  # shares this build's job slots
else()
  set(kond_cross_build_command ${CMAKE_COMMAND} --build <BINARY_DIR> --target kond ${kond_cross_suites})
endif()

set(kond_cross_projects)
# The architectures of the list whose programs are 32-bit.
set(kond_cross_32bit armhf i386)
foreach(arch IN LISTS KOND_CROSS_ARCHES)
  set(dir ${KOND_CROSS_BUILD}/${arch})
  # Every program of the build lands in its bin/, wherever its target is defined.
  set(bin ${dir}/bin)
  ExternalProject_Add(kond_cross_${arch}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${dir}
    PREFIX ${CMAKE_BINARY_DIR}/sub-builds/cross-${arch}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/src/platform/posix/cross-toolchain.cmake
               -DKOND_CROSS_ARCH=${arch} -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O2
               -DCMAKE_PROJECT_kond_INCLUDE=${CMAKE_SOURCE_DIR}/tests/gtest-source.cmake
               -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${bin} -DKOND_SUB_BUILDS=OFF -DKOND_WERROR=${KOND_WERROR}
    BUILD_COMMAND ${kond_cross_build_command}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)
  list(APPEND kond_cross_projects kond_cross_${arch})

  kond_cross_emulator(${arch} emulator)
  string(JOIN " " wrapper ${emulator})
  foreach(suite IN LISTS kond_cross_suites)
    add_test(NAME cross_${arch}_${suite} COMMAND ${emulator} ${bin}/${suite})
  endforeach()
  add_test(NAME conformance_${arch}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/conformance/run.py --build native
            --wrapper "${wrapper}" --program ${bin}/kond ${CMAKE_SOURCE_DIR}/tests/conformance/cases.txt)
  # Its package in KOND_DIST_DIR, checked as this machine's is, its program run through the emulator.
  add_test(NAME dist_deb_${arch}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dist/dist_deb.py --arch ${arch}
            --emulator "${wrapper}" --dist ${KOND_DIST_DIR} --native $<TARGET_FILE:kond>
            --version ${PROJECT_VERSION} --work ${CMAKE_BINARY_DIR}/dist-check/deb-${arch})
  set_tests_properties(dist_deb_${arch} PROPERTIES LABELS dist)
  list(TRANSFORM kond_cross_suites PREPEND cross_${arch}_ OUTPUT_VARIABLE suite_tests)
  set_tests_properties(${suite_tests} conformance_${arch} PROPERTIES LABELS cross TIMEOUT 300)
  # The 32-bit ones read a file past 4 GiB (tests/large_file.py): their system calls take 64-bit file
  # offsets only when the program asks for them.
  if(arch IN_LIST kond_cross_32bit)
    add_test(NAME large_file_${arch}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/large_file.py --build native
              --wrapper "${wrapper}" --program ${bin}/kond --work ${CMAKE_BINARY_DIR}/large-file/${arch})
    set_tests_properties(large_file_${arch} PROPERTIES LABELS cross TIMEOUT 300)
  endif()
endforeach()
add_custom_target(kond_cross DEPENDS ${kond_cross_projects})
