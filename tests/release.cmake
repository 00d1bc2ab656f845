# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# What a distributor does with the release files of make dist (KOND_DIST_DIR): checks the checksums,
# builds and runs the unit tests from the source release alone, makes the release twice under other
# umasks, time zones and folders and compares, installs and uninstalls the program alone, builds the
# Debian source package and the RPM from the source release with the distributions' own tools, and
# checks that every release file tells the newest release as NEWS does.
set(KOND_RELEASE_CHECK ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/release_check.py)
foreach(part IN ITEMS sums debsrc rpm news)
  add_test(NAME dist_${part}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dist/dist_${part}.py --dist ${KOND_DIST_DIR}
            --native $<TARGET_FILE:kond> --version ${PROJECT_VERSION} --work ${CMAKE_BINARY_DIR}/dist-check/${part})
endforeach()
# The package's autopkgtests (debian/tests/control) against make dist's packages, unpacked and laid over
# /usr in a mount namespace of the test's own: nothing is installed.
add_test(NAME dist_autopkgtest
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dist/dist_autopkgtest.py --dist ${KOND_DIST_DIR}
          --version ${PROJECT_VERSION} --work ${CMAKE_BINARY_DIR}/dist-check/autopkgtest)
add_test(NAME dist_source
  COMMAND ${KOND_RELEASE_CHECK} source --dist ${KOND_DIST_DIR} --version ${PROJECT_VERSION}
          --native $<TARGET_FILE:kond> --work ${CMAKE_BINARY_DIR}/release-check/source)
add_test(NAME dist_reproducible
  COMMAND ${KOND_RELEASE_CHECK} reproducible --windows-build ${KOND_WINDOWS_BUILD}
          --dos-build ${KOND_DOS_BUILD} --web-build ${KOND_WEB_BUILD} --lsp-build ${KOND_LSP_BUILD}
          --work ${CMAKE_BINARY_DIR}/release-check/reproducible)
add_test(NAME install_uninstall
  COMMAND ${KOND_RELEASE_CHECK} install --dist ${KOND_DIST_DIR} --native $<TARGET_FILE:kond>
          --work ${CMAKE_BINARY_DIR}/release-check/install)
set_tests_properties(dist_sums dist_debsrc dist_rpm dist_news dist_source dist_reproducible install_uninstall
                     dist_autopkgtest PROPERTIES LABELS dist)
set_tests_properties(dist_debsrc dist_rpm dist_source dist_reproducible install_uninstall PROPERTIES TIMEOUT 1200)

# Every file of the tree says under which licence it stands (reuse lint, on the tree as released).
add_test(NAME notices_reuse
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/reuse_check.py --work ${CMAKE_BINARY_DIR}/reuse-check)
set_tests_properties(notices_reuse PROPERTIES LABELS build)
