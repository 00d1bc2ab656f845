# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# Install rules and the release metadata of the native build. The version comes from project() alone,
# the releases' notes from NEWS (packaging/news checks that the two agree); the manual page (with the
# installed paths), the Debian changelog and the DOS package's LSM are made from them here.
include(GNUInstallDirs)

# The release date: SOURCE_DATE_EPOCH when it is set, otherwise noon UTC of the date of NEWS's newest
# entry (packaging/release-epoch), so that a build from a source export gives the same files as one
# from a clone, and never the clock's.
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/release-epoch OUTPUT_VARIABLE KOND_RELEASE_EPOCH
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(kond_epoch_before "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${KOND_RELEASE_EPOCH})
string(TIMESTAMP KOND_RELEASE_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${kond_epoch_before}")
set(KOND_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(KOND_DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})

# The program's limits as src/platform/limits.h names them (KOND_LIMITS_HEADER: the limits test build's
# own), for the manual page: @KOND_LIMIT_MaxDefines@ and so on, so that the page says what the program does.
file(READ ${KOND_LIMITS_HEADER} kond_limits_header)
string(REGEX MATCHALL "inline constexpr [A-Za-z0-9_]+ [A-Za-z]+ = [0-9]+" kond_limits "${kond_limits_header}")
foreach(kond_limit IN LISTS kond_limits)
  string(REGEX REPLACE "^inline constexpr [A-Za-z0-9_]+ ([A-Za-z]+) = ([0-9]+)$" "KOND_LIMIT_\\1=\\2" kond_limit "${kond_limit}")
  string(REGEX MATCH "^[^=]+" kond_limit_name "${kond_limit}")
  string(REGEX MATCH "[0-9]+$" kond_limit_value "${kond_limit}")
  set(${kond_limit_name} ${kond_limit_value})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/limits.h)

set(KOND_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/doc/kond.1 ${KOND_PACKAGING_OUT}/kond.1 @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/NEWS)
file(MAKE_DIRECTORY ${KOND_PACKAGING_OUT}/debian)
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/news debian
  OUTPUT_FILE ${KOND_PACKAGING_OUT}/debian/changelog.new COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${KOND_PACKAGING_OUT}/debian/changelog.new ${KOND_PACKAGING_OUT}/debian/changelog ONLY_IF_DIFFERENT)
file(REMOVE ${KOND_PACKAGING_OUT}/debian/changelog.new)
configure_file(${CMAKE_SOURCE_DIR}/debian/control ${KOND_PACKAGING_OUT}/debian/control COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/KOND.LSM.in ${KOND_PACKAGING_OUT}/KOND.LSM @ONLY)

add_custom_command(OUTPUT ${KOND_PACKAGING_OUT}/kond.1.gz
  COMMAND gzip -9nkf ${KOND_PACKAGING_OUT}/kond.1
  DEPENDS ${KOND_PACKAGING_OUT}/kond.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_command(OUTPUT ${KOND_PACKAGING_OUT}/debian/changelog.gz
  COMMAND gzip -9nkf ${KOND_PACKAGING_OUT}/debian/changelog
  DEPENDS ${KOND_PACKAGING_OUT}/debian/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(kond_manual ALL DEPENDS ${KOND_PACKAGING_OUT}/kond.1.gz ${KOND_PACKAGING_OUT}/debian/changelog.gz)

install(TARGETS kond RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KOND_PACKAGING_OUT}/kond.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The documents of any install: the README and the licence. A distribution's package puts its own
# notices in their place (Debian's copyright and changelog.gz, the RPM's licence folder and changelog).
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/report.src DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
