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

# kond_build_NAME: the build of one platform in ${CMAKE_BINARY_DIR}/NAME.
function(kond_sub_build name binary_dir source_dir)
  ExternalProject_Add(kond_build_${name}
    SOURCE_DIR ${source_dir}
    BINARY_DIR ${binary_dir}
    PREFIX ${CMAKE_BINARY_DIR}/sub-builds/${name}
    CMAKE_ARGS ${ARGN}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE OFF)
endfunction()

kond_sub_build(windows ${KOND_WINDOWS_BUILD} ${CMAKE_SOURCE_DIR} -DKOND_TARGET=windows
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/src/platform/win32/toolchain.cmake)
kond_sub_build(dos ${KOND_DOS_BUILD} ${CMAKE_SOURCE_DIR} -DKOND_TARGET=dos
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/src/platform/dos/toolchain.cmake)
kond_sub_build(web ${KOND_WEB_BUILD} ${CMAKE_SOURCE_DIR} -DKOND_TARGET=wasm
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/src/platform/wasm/toolchain.cmake)
kond_sub_build(fuzz ${KOND_FUZZ_BUILD} ${CMAKE_SOURCE_DIR}/fuzz -DCMAKE_CXX_COMPILER=clang++)

# The release files, packed from the programs above into ${KOND_DIST_DIR}.
add_custom_target(kond_dist ALL
  COMMAND ${CMAKE_COMMAND} -E env KOND_WINDOWS_BUILD=${KOND_WINDOWS_BUILD} KOND_DOS_BUILD=${KOND_DOS_BUILD}
          KOND_WEB_BUILD=${KOND_WEB_BUILD} KOND_DIST_DIR=${KOND_DIST_DIR} KOND_DIST_WORK=${CMAKE_BINARY_DIR}/dist-work
          ${CMAKE_SOURCE_DIR}/packaging/dist
  DEPENDS kond_build_windows kond_build_dos kond_build_web
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Packing the release files"
  VERBATIM)
