# The Debian package (cpack -G DEB in the build folder): these install rules
# are its one list of contents. The writable folder /var/lib/permitra is made
# by the postinst, never shipped, so removing or purging leaves the records.
include(GNUInstallDirs)
set(prm_pkg ${CMAKE_SOURCE_DIR}/packaging)
set(prm_pkg_out ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS PRM2 RaDezuv prm2-tool prm2-tool-charts prm2-status RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${prm_pkg}/packaged DESTINATION ${CMAKE_INSTALL_DATADIR}/permitra)
install(FILES ${prm_pkg}/permitra.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${prm_pkg}/permitra.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
install(FILES ${prm_pkg}/permitra-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME permitra.xml)
install(FILES ${prm_pkg}/permitra-backup@.service ${prm_pkg}/permitra-backup@.timer ${prm_pkg}/permitra-status.service
        DESTINATION lib/systemd/system)
install(FILES ${prm_pkg}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/permitra)

# The man page and the changelog are written while installing, so that only
# packaging needs help2man; Debian wants both compressed reproducibly.
configure_file(${prm_pkg}/changelog.in ${prm_pkg_out}/changelog @ONLY)
install(CODE "
  file(MAKE_DIRECTORY \"${prm_pkg_out}\")
  foreach(page \"prm2-tool;the administrator command line of Permitra 3;$<TARGET_FILE:prm2-tool>\"
               \"prm2-status;the citizens' status page of Permitra 3;$<TARGET_FILE:prm2-status>\")
    list(GET page 0 name)
    list(GET page 1 summary)
    list(GET page 2 program)
    execute_process(COMMAND help2man --no-info --version-string=${PROJECT_VERSION} \"--name=\${summary}\"
                            --output=${prm_pkg_out}/\${name}.1 \${program}
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"help2man failed (\${rc}): install it with scripts/install-deps test\")
    endif()
    execute_process(COMMAND gzip -9nf ${prm_pkg_out}/\${name}.1)
  endforeach()
  execute_process(COMMAND gzip -9nkf ${prm_pkg_out}/changelog)
")
install(FILES ${prm_pkg_out}/prm2-tool.1.gz ${prm_pkg_out}/prm2-status.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${prm_pkg_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/permitra RENAME changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME permitra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(PRM_PACKAGE_MAINTAINER "Permitra 3 <permitra@example.org>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${PRM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "records program of a town hall's urbanism office")
set(CPACK_PACKAGE_DESCRIPTION "Requests for urbanism certificates and for building and demolition permits,
their documents, fees, reports, change log and backups, on dBASE tables
that several workstations share. PRM2 is the program, RaDezuv its updater,
prm2-tool the administrator's command line and prm2-status the citizens'
page that shows how far a request is.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpq5: loaded at the first connection to a server, so no binary names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "passwd, libpq5")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-writer, libreoffice-calc, pkexec")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${prm_pkg}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
