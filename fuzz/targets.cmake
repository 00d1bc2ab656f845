# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
#
# The fuzz targets of fuzz/targets.txt, for the fuzz build (fuzz/CMakeLists.txt) and for the tests that
# run each (tests/tests.cmake): kond_fuzz_targets(OUT_VAR) sets OUT_VAR to a list of NAME:VARIANT, one
# per program fuzz_NAME_VARIANT. A target is built in the variants of cmake/core.cmake for each profile
# it lists, the whole run in every way of scanning lines too.
function(kond_fuzz_targets out_var)
  file(STRINGS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/targets.txt" lines REGEX "^[a-z]")
  set(targets)
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" words "${line}")
    list(POP_FRONT words name)
    foreach(profile IN LISTS words)
      if(name STREQUAL "whole_run")
        kond_core_variants(variants ${profile})
      else()
        set(variants p${profile})
      endif()
      foreach(variant IN LISTS variants)
        list(APPEND targets ${name}:${variant})
      endforeach()
    endforeach()
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()
