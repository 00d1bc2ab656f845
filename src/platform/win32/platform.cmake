# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# KOND.EXE: the core over kernel32, a 32-bit console program with no C run-time. The system enters at
# KondStart; the only DLL it imports is kernel32. Hardened as current Windows programs are: the system
# may load it at any address (DYNAMIC_BASE, with the base relocation table that ld leaves out of an
# i686 executable unless told), its data is not executable (NX_COMPAT), and its manifest runs it as
# the invoker (tests/pe_hardening.py checks all three). The failure report's places are numbers of
# their own, not code addresses, so they are the same at any load address. No link time is stamped.
set(KOND_WIN32_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KOND_WIN32_LINK_OPTIONS
  -nostdlib -static
  -Wl,--subsystem,console
  -Wl,--dynamicbase
  -Wl,--enable-reloc-section
  -Wl,--nxcompat
  -Wl,--no-insert-timestamp)
set(KOND_WIN32_LIBRARIES kernel32 gcc)
# The compiler is handed its include folders on the command line, not in a response file: CMake writes
# a folder with a $ in its name into the response file escaped for make, which the compiler reads as it
# stands.
set(CMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES OFF)

# memcpy and friends: built so that their loops are not recognised as calls of themselves.
add_library(kond_win32_support STATIC ${CMAKE_SOURCE_DIR}/src/platform/memory.cc)
target_compile_options(kond_win32_support PRIVATE ${KOND_CORE_FLAGS} -fno-builtin
  -fno-tree-loop-distribute-patterns)

# The resources: the application manifest, and product name, version and licence in the file's
# properties, compiled by windres into an object linked last. windres is run in this build's folder on
# names relative to it: it hands its preprocessor the input's path through a shell, unquoted, so that
# a folder whose name holds a blank or a shell-special character would break it.
set(KOND_WIN32_MANIFEST ${CMAKE_BINARY_DIR}/kond.manifest)
configure_file(${KOND_WIN32_DIR}/kond.manifest.in ${KOND_WIN32_MANIFEST} @ONLY)
configure_file(${KOND_WIN32_DIR}/version.rc.in ${CMAKE_BINARY_DIR}/version.rc @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/version.rc.res
  COMMAND ${CMAKE_RC_COMPILER} -O coff version.rc version.rc.res
  DEPENDS ${CMAKE_BINARY_DIR}/version.rc ${KOND_WIN32_MANIFEST}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Compiling the resources"
  VERBATIM)
set_source_files_properties(${CMAKE_BINARY_DIR}/version.rc.res PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)

# The core, the entry and the platform layer, linked in that order, then the resources.
kond_core_library(p32 OBJECT OPTIONS -fno-asynchronous-unwind-tables)
add_library(kond_win32_platform_p32 OBJECT ${CMAKE_SOURCE_DIR}/src/programs/kond_win32.cc ${KOND_WIN32_DIR}/startup.cc
  ${KOND_WIN32_DIR}/win32_platform.cc)
target_link_libraries(kond_win32_platform_p32 PRIVATE kond_core_p32)
target_compile_options(kond_win32_platform_p32 PRIVATE ${KOND_CORE_FLAGS} -fno-asynchronous-unwind-tables)
add_executable(kond_windows $<TARGET_OBJECTS:kond_core_p32> $<TARGET_OBJECTS:kond_win32_platform_p32>
  ${CMAKE_BINARY_DIR}/version.rc.res)
target_link_options(kond_windows PRIVATE ${KOND_WIN32_LINK_OPTIONS} -Wl,-e,_KondStart)
target_link_libraries(kond_windows PRIVATE kond_win32_support ${KOND_WIN32_LIBRARIES})
set_target_properties(kond_windows PROPERTIES OUTPUT_NAME KOND SUFFIX .EXE
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Test helpers for running the program under Wine: the launcher hands command lines over verbatim,
# the echo program shows what arrived.
foreach(helper IN ITEMS launcher echo_command_line)
  if(helper STREQUAL "launcher")
    set(entry _LauncherStart)
  else()
    set(entry _EchoStart)
  endif()
  add_executable(kond_${helper} ${KOND_WIN32_DIR}/${helper}.cc)
  target_include_directories(kond_${helper} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(kond_${helper} PRIVATE ${KOND_CORE_FLAGS} -fno-asynchronous-unwind-tables)
  target_link_options(kond_${helper} PRIVATE ${KOND_WIN32_LINK_OPTIONS} -Wl,-e,${entry})
  target_link_libraries(kond_${helper} PRIVATE kond_win32_support ${KOND_WIN32_LIBRARIES})
  set_target_properties(kond_${helper} PROPERTIES SUFFIX .exe RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endforeach()
