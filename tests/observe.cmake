# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
#
# The core as the playground builds it, in its observing variants (cmake/core.cmake), with the tests of
# what its runs tell: src/*/observe_test.cc, which the plain unit tests leave out (unit_p32_observing,
# unit_p16_observing).
file(GLOB KOND_OBSERVE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*/observe_test.cc)
# The test defines the observer's functions that the core calls.
foreach(variant IN ITEMS p32_observing p16_observing)
  kond_unit_tests(${variant} ${KOND_OBSERVE_TESTS})
endforeach()
