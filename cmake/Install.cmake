# Installation: one self-contained application folder (<prefix>/lib/trivesta) with the
# program, its web engine module, content/ and base.MDB, plus a desktop entry, an icon and
# AppStream metainfo. The database is made at install time only when none is there; it is
# never replaced.
include(GNUInstallDirs)
# Not CMAKE_INSTALL_LIBDIR: under /usr that is lib/<triplet> on Debian, and the package's
# scripts and the README name /usr/lib/trivesta.
set(TRIVESTA_APPDIR lib/trivesta)

install(TARGETS trivesta trivesta-passwd trivesta-bank RUNTIME DESTINATION ${TRIVESTA_APPDIR})
# The viewer loads the module from the program's own folder.
install(TARGETS trivesta-webview LIBRARY DESTINATION ${TRIVESTA_APPDIR})
# So do the chart views their charts module.
install(TARGETS trivesta-charts LIBRARY DESTINATION ${TRIVESTA_APPDIR})
# The command on PATH: a launcher that starts the program in its folder.
install(PROGRAMS packaging/trivesta.sh DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME trivesta)
install(TARGETS mkbase trivesta-migrate RUNTIME DESTINATION ${TRIVESTA_APPDIR}/tools)
install(DIRECTORY content/ DESTINATION ${TRIVESTA_APPDIR}/content)
# The search index: data nobody writes once installed.
install(FILES ${TRIVESTA_SEARCH_INDEX} DESTINATION ${TRIVESTA_APPDIR}/content
        PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
install(FILES data/schema.sql data/schema-postgresql.sql DESTINATION ${TRIVESTA_APPDIR}/tools)
install(DIRECTORY data/seed/ DESTINATION ${TRIVESTA_APPDIR}/tools/seed)
install(FILES packaging/trivesta.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/io.github.trivesta.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The desktop entry and the database: see the script.
install(CODE "set(TRIVESTA_SOURCE \"${CMAKE_CURRENT_SOURCE_DIR}\")
  set(TRIVESTA_APPDIR \"${TRIVESTA_APPDIR}\")
  set(TRIVESTA_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT packaging/install-steps.cmake)

# A .deb that installs under /usr: the application folder /usr/lib/trivesta, whose
# base.MDB is a link to /var/lib/trivesta/base.MDB made by the post-install script.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trivesta)
set(CPACK_PACKAGE_VENDOR "Тривеста")
set(CPACK_PACKAGE_CONTACT "Тривеста <trivesta@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Interactive self-study course of the Linux operating system")
# The long description, under the summary line that CPack puts first.
set(CPACK_PACKAGE_DESCRIPTION
    "A learner signs in, watches an introductory video, reads an eight-chapter textbook
whose chapters open one by one, takes a test after each chapter and a final exam,
and practises typing Linux commands against a countdown. An administrator edits the
question bank, looks through the learners and their marks, and exports the marks to
a spreadsheet. The interface is in Russian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The skin's font, with Arial's metrics: in a wider fallback the labels and buttons clip.
# (dpkg-shlibdeps adds the libraries to this.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation")
# The marks export opens the workbook in the desktop's spreadsheet application.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-calc | gnumeric")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postinst ${CMAKE_CURRENT_SOURCE_DIR}/packaging/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Tells the install step, while CPack stages the package, not to make a database.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CPackEnv.cmake)
include(CPack)
