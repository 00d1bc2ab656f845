# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
#
# The core as the playground builds it, in its observing variants (cmake/core.cmake), with the tests of
# what its runs tell: src/*/observe_test.cc, which the plain unit tests leave out (unit_p32_observing,
# unit_p16_observing).
file(GLOB KOND_OBSERVE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*/observe_test.cc)
foreach(variant IN ITEMS p32_observing p16_observing)
  kond_fake_platform(${variant})
  add_executable(unit_${variant} ${KOND_OBSERVE_TESTS})
  # The test defines the observer's functions that the core calls.
  target_link_libraries(unit_${variant} PRIVATE kond_fake_${variant} kond_core_${variant} GTest::gtest_main)
  add_test(NAME unit_${variant} COMMAND unit_${variant})
  set_tests_properties(unit_${variant} PROPERTIES LABELS unit)
endforeach()
