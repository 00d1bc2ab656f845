# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# The playground: the core over the in-memory folder of the page, as two WebAssembly modules, one per
# build profile, both reporting every line to the line view (KOND_OBSERVE). Then the page itself:
# build/web/index.html with both modules and its scripts inlined.
set(KOND_WASM_DIR ${CMAKE_CURRENT_LIST_DIR})

set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/memory.cc PROPERTIES COMPILE_OPTIONS "-fno-builtin")

# kond_wasm_p32_observing (kond.wasm, the native rules) and kond_wasm_p16_observing (kond-dos.wasm, the
# DOS profile): the observing core of the variant, then the platform layer and the entry, linked in
# that order. Both with simd128, which every current browser and node run: the line scan takes sixteen
# bytes at a time.
foreach(variant IN ITEMS p32_observing p16_observing)
  kond_core_library(${variant} OBJECT OPTIONS -msimd128 -mbulk-memory)
  add_library(kond_wasm_platform_${variant} OBJECT ${KOND_WASM_DIR}/wasm_platform.cc
    ${CMAKE_SOURCE_DIR}/src/programs/kond_wasm.cc ${CMAKE_SOURCE_DIR}/src/platform/memory.cc)
  target_link_libraries(kond_wasm_platform_${variant} PRIVATE kond_core_${variant})
  target_compile_options(kond_wasm_platform_${variant} PRIVATE ${KOND_CORE_FLAGS} -msimd128 -mbulk-memory)
  set(module kond_wasm_${variant})
  add_executable(${module} $<TARGET_OBJECTS:kond_core_${variant}> $<TARGET_OBJECTS:kond_wasm_platform_${variant}>)
  # No entry: the page calls kond_run on a fresh instance for every run.
  target_link_options(${module} PRIVATE -Wl,--no-entry -Wl,--stack-first -Wl,-z,stack-size=65536
    -Wl,--strip-all)
  set_target_properties(${module} PROPERTIES SUFFIX .wasm)
endforeach()
set_target_properties(kond_wasm_p32_observing PROPERTIES OUTPUT_NAME kond)
set_target_properties(kond_wasm_p16_observing PROPERTIES OUTPUT_NAME kond-dos)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KOND_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
# The page's analysis bundles the language server's runs and facts too.
file(GLOB KOND_WEB_SOURCES CONFIGURE_DEPENDS ${KOND_WEB_DIR}/*.html ${KOND_WEB_DIR}/*.css ${KOND_WEB_DIR}/*.js
  ${KOND_WEB_DIR}/*.svg ${KOND_WEB_DIR}/page/*.js ${CMAKE_SOURCE_DIR}/lsp/server/*.js ${CMAKE_SOURCE_DIR}/lsp/notices.js
  ${KOND_WEB_DIR}/examples/*.json ${KOND_WEB_DIR}/examples/*/*)
set(KOND_PAGE ${CMAKE_BINARY_DIR}/index.html)
# Beside it, what makes the page installable when its folder is served.
add_custom_command(OUTPUT ${KOND_PAGE} ${CMAKE_BINARY_DIR}/manifest.webmanifest ${CMAKE_BINARY_DIR}/service-worker.js
                          ${CMAKE_BINARY_DIR}/icon.svg
  COMMAND ${Python3_EXECUTABLE} ${KOND_WEB_DIR}/build_page.py --native $<TARGET_FILE:kond_wasm_p32_observing>
          --dos $<TARGET_FILE:kond_wasm_p16_observing> --example ${CMAKE_SOURCE_DIR}/examples/report.src
          --version ${PROJECT_VERSION} --out ${KOND_PAGE}
  DEPENDS kond_wasm_p32_observing kond_wasm_p16_observing ${KOND_WEB_SOURCES} ${KOND_WEB_DIR}/build_page.py
          ${KOND_WEB_DIR}/package-lock.json ${CMAKE_SOURCE_DIR}/examples/report.src
          ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Writing the playground page"
  VERBATIM)
add_custom_target(kond_page ALL DEPENDS ${KOND_PAGE})
