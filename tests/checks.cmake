# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# Checks of the finished programs beyond what they do: KOND.EXE hardened as current Windows programs
# are (and still the same program when moved), and the manual's examples compiled with the compiler
# their output is for.

# KOND.EXE may be loaded at any address (with its relocations), keeps its data not executable and
# carries its application manifest; read back from its PE headers.
add_test(NAME windows_hardening
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/pe_hardening.py check ${KOND_WINDOWS_BUILD}/KOND.EXE)
set_tests_properties(windows_hardening PROPERTIES LABELS build)
# Its relocations are complete: a copy moved 256 MB up through them, as a loader moves it when the
# preferred address is taken (Wine itself never moves it), passes the conformance table.
set(KOND_WINDOWS_REBASED ${CMAKE_BINARY_DIR}/windows-rebased)
add_test(NAME windows_rebase
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/pe_hardening.py rebase ${KOND_WINDOWS_BUILD}/KOND.EXE
          ${KOND_WINDOWS_REBASED}/KOND.EXE --delta 0x10000000
          --beside ${KOND_WINDOWS_BUILD}/kond_launcher.exe ${KOND_WINDOWS_BUILD}/kond_echo_command_line.exe)
add_test(NAME conformance_windows_rebased
  COMMAND ${Python3_EXECUTABLE} ${KOND_RUNNER} --build windows --program ${KOND_WINDOWS_REBASED}/KOND.EXE ${KOND_CASES})
set_tests_properties(windows_rebase PROPERTIES LABELS build FIXTURES_SETUP kond_windows_rebased)
set_tests_properties(conformance_windows_rebased PROPERTIES LABELS conformance FIXTURES_REQUIRED kond_windows_rebased)

# The manual's commands on the bundled example, each file they write compiled with Free Pascal and
# run. fpc comes with scripts/install-deps all; without it this test fails.
find_program(KOND_FPC fpc)
if(NOT KOND_FPC)
  set(KOND_FPC fpc)
endif()
add_test(NAME manual_workflow
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/manual_workflow.py --kond $<TARGET_FILE:kond>
          --example ${CMAKE_SOURCE_DIR}/examples/report.src --manual ${CMAKE_SOURCE_DIR}/doc/kond.1
          --fpc ${KOND_FPC} --work ${CMAKE_BINARY_DIR}/manual-workflow)
set_tests_properties(manual_workflow PROPERTIES LABELS conformance)
