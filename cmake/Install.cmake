# Installation: one self-contained application folder (<prefix>/lib/trivesta) with the
# program, content/ and base.MDB, plus a desktop entry, an icon and AppStream metainfo.
# The database is made at install time only when none is there; it is never replaced.
include(GNUInstallDirs)
set(TRIVESTA_APPDIR ${CMAKE_INSTALL_LIBDIR}/trivesta)

install(TARGETS trivesta trivesta-passwd RUNTIME DESTINATION ${TRIVESTA_APPDIR})
install(TARGETS mkbase RUNTIME DESTINATION ${TRIVESTA_APPDIR}/tools)
install(DIRECTORY content/ DESTINATION ${TRIVESTA_APPDIR}/content)
install(FILES data/schema.sql DESTINATION ${TRIVESTA_APPDIR}/tools)
install(DIRECTORY data/seed/ DESTINATION ${TRIVESTA_APPDIR}/tools/seed)
install(FILES packaging/trivesta.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/io.github.trivesta.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The desktop entry names the application folder as its working folder, where content/ is.
install(CODE "
  set(_prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(_appdir \"\${CMAKE_INSTALL_PREFIX}/${TRIVESTA_APPDIR}\")
  file(READ \"${CMAKE_CURRENT_SOURCE_DIR}/packaging/trivesta.desktop.in\" _d)
  string(REPLACE \"@APPDIR@\" \"\${_appdir}\" _d \"\${_d}\")
  file(MAKE_DIRECTORY \"\${_prefix}/${CMAKE_INSTALL_DATADIR}/applications\")
  file(WRITE \"\${_prefix}/${CMAKE_INSTALL_DATADIR}/applications/trivesta.desktop\" \"\${_d}\")
  # A plain cmake --install makes the database beside the program, unless one is there.
  # A package leaves that to its post-install script (the file must not be in the package).
  if(NOT \"\$ENV{TRIVESTA_PACKAGING}\" STREQUAL \"1\")
    set(_db \"\${_prefix}/${TRIVESTA_APPDIR}/base.MDB\")
    if(NOT EXISTS \"\${_db}\")
      execute_process(COMMAND \"\${_prefix}/${TRIVESTA_APPDIR}/tools/mkbase\"
        --schema \"\${_prefix}/${TRIVESTA_APPDIR}/tools/schema.sql\"
        --seed \"\${_prefix}/${TRIVESTA_APPDIR}/tools/seed\" --out \"\${_db}\" --if-missing
        RESULT_VARIABLE _rc)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR \"could not make \${_db}\")
      endif()
    else()
      message(STATUS \"Kept the existing \${_db}\")
    endif()
  endif()
")

# A .deb that installs under /usr: the application folder /usr/lib/trivesta, whose
# base.MDB is a link to /var/lib/trivesta/base.MDB made by the post-install script.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trivesta)
set(CPACK_PACKAGE_VENDOR "Тривеста")
set(CPACK_PACKAGE_CONTACT "Тривеста <trivesta@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Interactive self-study course of the Linux operating system")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postinst ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CPackEnv.cmake)
include(CPack)
