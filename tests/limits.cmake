# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
#
# The limits test build (tests/limits/, cmake/sub-builds.txt: limits and limits-web): the program, its
# unit tests and the playground's modules built with every limit of src/platform/limits.h changed at
# once, so that a test or a file that spells a limit instead of taking it from limits.h (or from the
# module's vocabulary) fails here. Its unit tests; the conformance table against its program, the
# table's {MaxDefines} and the like filled in from its limits.h; and the node tests of the page's host
# and of the language server on its modules.
set(KOND_LIMITS_HEADER_OF_BUILD ${KOND_LIMITS_BUILD}/limits/platform/limits.h)
add_test(NAME limits_unit
  COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${KOND_LIMITS_BUILD} --output-on-failure -L unit)
add_test(NAME limits_conformance
  COMMAND ${Python3_EXECUTABLE} ${KOND_RUNNER} --build native --program ${KOND_LIMITS_BUILD}/kond
          --limits ${KOND_LIMITS_HEADER_OF_BUILD} ${KOND_CASES})
foreach(test IN ITEMS line_view events words host)
  add_test(NAME limits_web_${test}
    COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/tests/web/${test}_test.js ${KOND_LIMITS_WEB_BUILD})
endforeach()
add_test(NAME limits_lsp
  COMMAND ${CMAKE_COMMAND} -E env KOND_WEB_BUILD=${KOND_LIMITS_WEB_BUILD}
          ${KOND_NODE} --test --test-concurrency=4 ${CMAKE_SOURCE_DIR}/lsp/test/protocol_test.js
          ${CMAKE_SOURCE_DIR}/lsp/test/cancel_test.js ${CMAKE_SOURCE_DIR}/lsp/test/runs_test.js
          ${CMAKE_SOURCE_DIR}/lsp/test/facts_test.js ${CMAKE_SOURCE_DIR}/lsp/test/positions_test.js)
set_tests_properties(limits_unit limits_conformance limits_web_line_view limits_web_events limits_web_words
                     limits_web_host limits_lsp PROPERTIES LABELS limits)
set_tests_properties(limits_lsp PROPERTIES TIMEOUT 300)
