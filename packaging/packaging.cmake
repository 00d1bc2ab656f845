# Install rules and the release metadata of the native build. The version comes from project() alone;
# the manual page (with the installed paths), the Debian changelog and the DOS package's LSM are
# configured from it here.
include(GNUInstallDirs)

# The release date: SOURCE_DATE_EPOCH when it is set, otherwise the date of the changelog's latest
# entry, so that a build from a source export gives the same files as one from a clone, and never
# the clock's.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP KOND_RELEASE_DATE "%Y-%m-%d" UTC)
else()
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in KOND_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
  if(NOT KOND_CHANGELOG_TRAILER MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "packaging/debian/changelog.in: no date in its latest entry")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1")
  if(month LESS 10)
    set(month 0${month})
  endif()
  if(day MATCHES "^[0-9]$")
    set(day 0${day})
  endif()
  set(KOND_RELEASE_DATE ${year}-${month}-${day})
endif()
set(KOND_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(KOND_DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})

set(KOND_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/doc/kond.1 ${KOND_PACKAGING_OUT}/kond.1 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${KOND_PACKAGING_OUT}/debian/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/control ${KOND_PACKAGING_OUT}/debian/control COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/KOND.LSM.in ${KOND_PACKAGING_OUT}/KOND.LSM @ONLY)

add_custom_command(OUTPUT ${KOND_PACKAGING_OUT}/kond.1.gz
  COMMAND gzip -9nkf ${KOND_PACKAGING_OUT}/kond.1
  DEPENDS ${KOND_PACKAGING_OUT}/kond.1
  COMMENT "Compressing the manual page")
add_custom_target(kond_manual ALL DEPENDS ${KOND_PACKAGING_OUT}/kond.1.gz)

install(TARGETS kond RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KOND_PACKAGING_OUT}/kond.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/report.src DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
