# The playground: the core over the in-memory folder of the page, as two WebAssembly modules, one per
# build profile, both reporting every line to the line view (KOND_OBSERVE). Then the page itself:
# build/web/index.html with both modules and its scripts inlined.
set(KOND_WASM_DIR ${CMAKE_CURRENT_LIST_DIR})

set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/memory.cc PROPERTIES COMPILE_OPTIONS "-fno-builtin")

foreach(profile IN ITEMS native dos)
  if(profile STREQUAL "native")
    set(module kond)
  else()
    set(module kond-dos)
  endif()
  add_executable(${module} ${KOND_CORE_SOURCES} ${KOND_WASM_DIR}/wasm_platform.cc ${CMAKE_SOURCE_DIR}/src/programs/kond_wasm.cc
    ${CMAKE_SOURCE_DIR}/src/platform/memory.cc)
  target_include_directories(${module} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${module} PRIVATE KOND_OBSERVE)
  if(profile STREQUAL "dos")
    target_compile_definitions(${module} PRIVATE KOND_PROFILE_DOS)
  endif()
  target_compile_options(${module} PRIVATE ${KOND_CORE_FLAGS})
  # No entry: the page calls kond_run on a fresh instance for every run.
  target_link_options(${module} PRIVATE -Wl,--no-entry -Wl,--stack-first -Wl,-z,stack-size=65536
    -Wl,--strip-all)
  set_target_properties(${module} PROPERTIES SUFFIX .wasm)
endforeach()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KOND_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
file(GLOB KOND_WEB_SOURCES CONFIGURE_DEPENDS ${KOND_WEB_DIR}/*.html ${KOND_WEB_DIR}/*.css ${KOND_WEB_DIR}/*.js
  ${KOND_WEB_DIR}/page/*.js)
set(KOND_PAGE ${CMAKE_BINARY_DIR}/index.html)
add_custom_command(OUTPUT ${KOND_PAGE}
  COMMAND ${Python3_EXECUTABLE} ${KOND_WEB_DIR}/build_page.py --native $<TARGET_FILE:kond>
          --dos $<TARGET_FILE:kond-dos> --example ${CMAKE_SOURCE_DIR}/examples/report.src --out ${KOND_PAGE}
  DEPENDS kond kond-dos ${KOND_WEB_SOURCES} ${KOND_WEB_DIR}/build_page.py ${CMAKE_SOURCE_DIR}/examples/report.src
  COMMENT "Writing the playground page")
add_custom_target(kond_page ALL DEPENDS ${KOND_PAGE})
