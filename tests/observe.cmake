# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
#
# The core as the playground builds it (KOND_OBSERVE), once per profile, with the tests of what its runs
# tell: src/*/observe_test.cc, which the plain unit tests leave out.
file(GLOB KOND_OBSERVE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*/observe_test.cc)
foreach(profile IN ITEMS 32 16)
  set(suffix observing_p${profile})
  add_library(kond_core_${suffix} STATIC ${KOND_CORE_SOURCES})
  target_include_directories(kond_core_${suffix} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(kond_core_${suffix} PRIVATE ${KOND_CORE_FLAGS})
  target_compile_definitions(kond_core_${suffix} PUBLIC KOND_OBSERVE)
  if(profile STREQUAL "16")
    target_compile_definitions(kond_core_${suffix} PUBLIC KOND_PROFILE_DOS)
  endif()
  add_library(kond_fake_${suffix} STATIC ${CMAKE_SOURCE_DIR}/src/platform/fake/fake_platform.cc)
  target_link_libraries(kond_fake_${suffix} PUBLIC kond_core_${suffix})
  add_executable(unit_tests_${suffix} ${KOND_OBSERVE_TESTS})
  # The test defines the observer's functions that the core calls.
  target_link_libraries(unit_tests_${suffix} PRIVATE kond_fake_${suffix} kond_core_${suffix} GTest::gtest_main)
  add_test(NAME unit_observing_profile${profile} COMMAND unit_tests_${suffix})
  set_tests_properties(unit_observing_profile${profile} PROPERTIES LABELS unit)
endforeach()
