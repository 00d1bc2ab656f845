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

# memcpy and friends: built so that their loops are not recognised as calls of themselves.
add_library(kond_win32_support STATIC ${CMAKE_SOURCE_DIR}/src/platform/memory.cc)
target_compile_options(kond_win32_support PRIVATE ${KOND_CORE_FLAGS} -fno-builtin
  -fno-tree-loop-distribute-patterns)

# The resources (windres): the application manifest, and product name, version and licence in the
# file's properties.
enable_language(RC)
set(KOND_WIN32_MANIFEST ${CMAKE_BINARY_DIR}/kond.manifest)
configure_file(${KOND_WIN32_DIR}/kond.manifest.in ${KOND_WIN32_MANIFEST} @ONLY)
configure_file(${KOND_WIN32_DIR}/version.rc.in ${CMAKE_BINARY_DIR}/version.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/version.rc PROPERTIES OBJECT_DEPENDS ${KOND_WIN32_MANIFEST})

add_executable(kond_windows
  ${KOND_CORE_SOURCES}
  ${CMAKE_SOURCE_DIR}/src/programs/kond_win32.cc
  ${KOND_WIN32_DIR}/startup.cc
  ${KOND_WIN32_DIR}/win32_platform.cc
  ${CMAKE_BINARY_DIR}/version.rc)
target_include_directories(kond_windows PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(kond_windows PRIVATE ${KOND_CORE_FLAGS} -fno-asynchronous-unwind-tables)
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
