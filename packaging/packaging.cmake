# Install rules and the release metadata of the native build. The version comes from project() alone;
# the manual page (with the installed paths), the Debian changelog and the DOS package's LSM are
# configured from it here.
include(GNUInstallDirs)

# The release date: SOURCE_DATE_EPOCH when it is set, otherwise the date of the changelog's latest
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

set(KOND_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/doc/kond.1 ${KOND_PACKAGING_OUT}/kond.1 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${KOND_PACKAGING_OUT}/debian/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/control ${KOND_PACKAGING_OUT}/debian/control COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/KOND.LSM.in ${KOND_PACKAGING_OUT}/KOND.LSM @ONLY)

add_custom_command(OUTPUT ${KOND_PACKAGING_OUT}/kond.1.gz
  COMMAND gzip -9nkf ${KOND_PACKAGING_OUT}/kond.1
  DEPENDS ${KOND_PACKAGING_OUT}/kond.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(kond_manual ALL DEPENDS ${KOND_PACKAGING_OUT}/kond.1.gz)

install(TARGETS kond RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KOND_PACKAGING_OUT}/kond.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/report.src DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
