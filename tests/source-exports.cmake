# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
#
# Any export of the tree packs (tests/release_check.py export): git archive of this tree, with neither
# .git nor MANIFEST, packs this tree's programs into the same release files as KOND_DIST_DIR
# (dist_export); and in a folder named with blanks and shell-special characters, make dist builds
# every program itself and packs the same release files again (dist_other_place).
add_test(NAME dist_export
  COMMAND ${KOND_RELEASE_CHECK} export --dist ${KOND_DIST_DIR} --windows-build ${KOND_WINDOWS_BUILD}
          --dos-build ${KOND_DOS_BUILD} --web-build ${KOND_WEB_BUILD} --work ${CMAKE_BINARY_DIR}/release-check/export)
add_test(NAME dist_other_place
  COMMAND ${KOND_RELEASE_CHECK} export --make --dist ${KOND_DIST_DIR}
          --work ${CMAKE_BINARY_DIR}/release-check/other-place)
set_tests_properties(dist_export dist_other_place PROPERTIES LABELS dist TIMEOUT 1200)
