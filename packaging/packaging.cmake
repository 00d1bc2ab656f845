# Install rules and the release metadata of the native build. The version comes from project() alone;
# the manual page, the Debian changelog and the DOS package's LSM are configured from it here.
include(GNUInstallDirs)

# The release date: SOURCE_DATE_EPOCH when set (packaging/dist sets it from the last commit).
string(TIMESTAMP KOND_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP KOND_RELEASE_STAMP "%a, %d %b %Y %H:%M:%S +0000" UTC)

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
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${CMAKE_SOURCE_DIR}/examples/report.src DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
