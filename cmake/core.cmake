# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
#
# The portable core (engine, text streams, driver) as a library of one variant: a build profile and a
# way of scanning lines. The builds make their core libraries here, and every target built on one
# carries the variant's name, p<profile>[_<scan>], at its end:
#   profile 32: 32-bit counters and 256-byte buffers; profile 16: the DOS profile;
#   scan: none for the build's own way (vectors where the machine has SSE2); words and bytes for the
#   word and the byte scan that the programs of other machines take, and vectors for the 16-byte scan
#   as the WebAssembly build (simd128) takes it, without SSE2's mask instruction, so that the host
#   tests them too;
#   observing: the line loop tells what became of every line (KOND_OBSERVE), as in the playground.
# So kond_core_p32, kond_core_p16_words, the unit tests unit_p32_bytes and unit_p16_observing, the
# fuzz target fuzz_whole_run_p16_words, the playground's module kond_wasm_p16_observing and the objects
# of its platform layer kond_wasm_platform_p16_observing. Every build takes its core from here: the native program and the unit
# tests, KOND.EXE and KOND-DOS.COM, the playground's modules and the fuzz targets.
set(KOND_SRC "${CMAKE_CURRENT_LIST_DIR}/../src")
cmake_path(NORMAL_PATH KOND_SRC)
file(GLOB KOND_CORE_SOURCES CONFIGURE_DEPENDS
  "${KOND_SRC}/engine/*.cc" "${KOND_SRC}/textio/*.cc" "${KOND_SRC}/driver/*.cc")
list(FILTER KOND_CORE_SOURCES EXCLUDE REGEX "_test\\.cc$")
# Freestanding: no heap, no exceptions, no RTTI.
set(KOND_CORE_FLAGS -ffreestanding -fno-exceptions -fno-rtti)

# The program's limits: src/platform/limits.h, or in the limits test build (KOND_LIMITS, NAME=VALUE for
# every limit: tests/limits/) a limits.h of the build's own, written from it with those numbers, which
# every file of the build includes in its place. KOND_LIMITS_HEADER names the one the build uses.
set(KOND_LIMITS_HEADER "${KOND_SRC}/platform/limits.h")
if(KOND_LIMITS)
  file(READ "${KOND_LIMITS_HEADER}" kond_limits_text)
  string(REGEX MATCHALL "inline constexpr Counter [A-Za-z]+ = " kond_counter_limits "${kond_limits_text}")
  foreach(limit IN LISTS kond_counter_limits)
    string(REGEX REPLACE "^inline constexpr Counter ([A-Za-z]+) = $" "\\1" limit "${limit}")
    if(NOT "${KOND_LIMITS}" MATCHES "(^|;)${limit}=")
      message(FATAL_ERROR "KOND_LIMITS changes no number of ${limit}, a limit of limits.h")
    endif()
  endforeach()
  foreach(limit IN LISTS KOND_LIMITS)
    string(REGEX MATCH "^([A-Za-z]+)=([0-9]+)$" matched "${limit}")
    if(NOT matched)
      message(FATAL_ERROR "KOND_LIMITS: ${limit} is no NAME=NUMBER")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(value ${CMAKE_MATCH_2})
    string(REGEX MATCH "(inline constexpr [A-Za-z0-9_]+ ${name} = )([0-9]+);[^\n]*" matched "${kond_limits_text}")
    if(NOT matched)
      message(FATAL_ERROR "KOND_LIMITS: limits.h names no limit ${name}")
    elseif(CMAKE_MATCH_2 EQUAL value)
      message(FATAL_ERROR "KOND_LIMITS: ${name} keeps its number, ${value}")
    endif()
    string(REPLACE "${matched}" "${CMAKE_MATCH_1}${value};  // the limits test build's (tests/limits/limits.cmake)"
           kond_limits_text "${kond_limits_text}")
  endforeach()
  string(REPLACE "inline constexpr bool ReleaseLimits = true;" "inline constexpr bool ReleaseLimits = false;"
         kond_limits_text "${kond_limits_text}")
  set(KOND_LIMITS_HEADER "${CMAKE_BINARY_DIR}/limits/platform/limits.h")
  file(CONFIGURE OUTPUT "${KOND_LIMITS_HEADER}" CONTENT "${kond_limits_text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KOND_SRC}/platform/limits.h")
  include_directories(BEFORE "${CMAKE_BINARY_DIR}/limits")
endif()

set(KOND_PROFILES 32 16)
set(KOND_LINE_SCAN_WAYS build words bytes vectors)

# kond_core_variants(OUT_VAR [PROFILE...]): the variants of the profiles given (of every profile when
# none is), each in every way of scanning lines: p32 p32_words p32_bytes p16 ...
function(kond_core_variants out_var)
  set(profiles ${ARGN})
  if(NOT profiles)
    set(profiles ${KOND_PROFILES})
  endif()
  set(variants)
  foreach(profile IN LISTS profiles)
    foreach(scan IN LISTS KOND_LINE_SCAN_WAYS)
      if(scan STREQUAL "build")
        list(APPEND variants p${profile})
      else()
        list(APPEND variants p${profile}_${scan})
      endif()
    endforeach()
  endforeach()
  set(${out_var} ${variants} PARENT_SCOPE)
endfunction()

# kond_core_library(VARIANT [OBJECT] [OPTIONS option...]): the library kond_core_VARIANT (static, or
# with OBJECT an object library), whose users get the variant's definitions and the src/ folder.
# OPTIONS are compile options of the build's own, after the core's.
function(kond_core_library variant)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OBJECT" "" "OPTIONS")
  if(NOT variant MATCHES "^p(32|16)(_(words|bytes|vectors))?(_observing)?$")
    message(FATAL_ERROR "kond_core_library: '${variant}' is no variant (p32, p16_words, p32_observing, ...)")
  endif()
  set(profile ${CMAKE_MATCH_1})
  set(scan "${CMAKE_MATCH_3}")
  set(observing "${CMAKE_MATCH_4}")
  set(core kond_core_${variant})
  if(arg_OBJECT)
    add_library(${core} OBJECT ${KOND_CORE_SOURCES})
  else()
    add_library(${core} STATIC ${KOND_CORE_SOURCES})
  endif()
  target_include_directories(${core} PUBLIC "${KOND_SRC}")
  target_compile_options(${core} PRIVATE ${KOND_CORE_FLAGS} ${arg_OPTIONS})
  if(profile STREQUAL "16")
    target_compile_definitions(${core} PUBLIC KOND_PROFILE_DOS)
  endif()
  if(scan STREQUAL "words")
    target_compile_definitions(${core} PUBLIC KOND_LINE_SCAN=1)
  elseif(scan STREQUAL "bytes")
    target_compile_definitions(${core} PUBLIC KOND_LINE_SCAN=0)
  elseif(scan STREQUAL "vectors")
    target_compile_definitions(${core} PUBLIC KOND_LINE_SCAN=2 KOND_PORTABLE_LANES)
  endif()
  if(observing)
    target_compile_definitions(${core} PUBLIC KOND_OBSERVE)
  endif()
endfunction()

# kond_fake_platform(VARIANT): kond_fake_VARIANT, the scripted platform that the unit tests and the fuzz
# targets run the core on (hosted C++), over kond_core_VARIANT (made here unless a build made it).
function(kond_fake_platform variant)
  if(NOT TARGET kond_core_${variant})
    kond_core_library(${variant})
  endif()
  add_library(kond_fake_${variant} STATIC "${KOND_SRC}/platform/fake/fake_platform.cc")
  target_link_libraries(kond_fake_${variant} PUBLIC kond_core_${variant})
endfunction()
