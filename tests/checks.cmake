# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# Checks of the finished programs beyond what they do: KOND.EXE hardened as current Windows programs
# are.

# KOND.EXE may be loaded at any address (with its relocations), keeps its data not executable and
# carries its application manifest; read back from its PE headers.
add_test(NAME windows_hardening
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/pe_hardening.py ${KOND_WINDOWS_BUILD}/KOND.EXE)
set_tests_properties(windows_hardening PROPERTIES LABELS build)

