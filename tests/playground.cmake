# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# The playground page as a release file (make dist): kond-<version>-playground.html is the page of
# make web, kond-<version>-playground.zip the folder to serve (the page with its manifest, icon and
# service worker), and a rebuild of the page gives the same bytes.
add_test(NAME dist_playground
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/web/page_release_check.py --dist ${KOND_DIST_DIR}
          --web ${KOND_WEB_BUILD} --version ${PROJECT_VERSION} --example ${CMAKE_SOURCE_DIR}/examples/report.src)
set_tests_properties(dist_playground PROPERTIES LABELS "dist;web")
