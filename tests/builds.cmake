# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# The other builds, made by this configure so that every test names a program this tree built: the
# Windows and DOS programs, the playground and the fuzz targets, each a CMake build of its own in a
# folder of this tree (rebuilt whenever this tree is built), and the release files packed from them.
include(ExternalProject)

set(KOND_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows)
set(KOND_DOS_BUILD ${CMAKE_BINARY_DIR}/dos)
set(KOND_WEB_BUILD ${CMAKE_BINARY_DIR}/web)
set(KOND_FUZZ_BUILD ${CMAKE_BINARY_DIR}/fuzz)
set(KOND_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(KOND_LSP_BUILD ${CMAKE_BINARY_DIR}/lsp)  # the language server (tests/lsp.cmake)
set(KOND_LIMITS_BUILD ${CMAKE_BINARY_DIR}/limits)  # the limits test build (tests/limits.cmake)
set(KOND_LIMITS_WEB_BUILD ${CMAKE_BINARY_DIR}/limits-web)

# kond_build_NAME: each build of cmake/sub-builds.txt in ${CMAKE_BINARY_DIR}/NAME, with this tree's
# KOND_WERROR.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/sub-builds.txt kond_sub_builds REGEX "^[a-z]")
foreach(row IN LISTS kond_sub_builds)
  string(REGEX REPLACE " +" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 source)
  list(GET row 2 toolchain)
  list(GET row 3 target)
  set(args -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/${toolchain} -DKOND_WERROR=${KOND_WERROR})
  if(NOT target STREQUAL "-")
    list(PREPEND args -DKOND_TARGET=${target})
  endif()
  if(source STREQUAL ".")
    set(source ${CMAKE_SOURCE_DIR})
  else()
    set(source ${CMAKE_SOURCE_DIR}/${source})
  endif()
  ExternalProject_Add(kond_build_${name}
    SOURCE_DIR ${source}
    BINARY_DIR ${CMAKE_BINARY_DIR}/${name}
    PREFIX ${CMAKE_BINARY_DIR}/sub-builds/${name}
    CMAKE_ARGS ${args}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE OFF)
endforeach()

# The release files, packed from the programs above into ${KOND_DIST_DIR}.
add_custom_target(kond_dist ALL
  COMMAND ${CMAKE_COMMAND} -E env KOND_WINDOWS_BUILD=${KOND_WINDOWS_BUILD} KOND_DOS_BUILD=${KOND_DOS_BUILD}
          KOND_WEB_BUILD=${KOND_WEB_BUILD} KOND_DIST_DIR=${KOND_DIST_DIR} KOND_DIST_WORK=${CMAKE_BINARY_DIR}/dist-work
          ${CMAKE_SOURCE_DIR}/packaging/dist
  DEPENDS kond_build_windows kond_build_dos kond_build_web
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Packing the release files"
  VERBATIM)
