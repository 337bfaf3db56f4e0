# Install-time steps that cannot be plain file copies, run by cmake --install (and by CPack
# while it stages the package). Expects TRIVESTA_SOURCE, TRIVESTA_APPDIR, TRIVESTA_DATADIR.
set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(_appdir "${CMAKE_INSTALL_PREFIX}/${TRIVESTA_APPDIR}")  # as seen once installed

# The desktop entry starts the program in the application folder, where content/ is.
# Exec takes a quoted argument: \ " ` $ escaped inside the quotes, every backslash doubled
# again by the entry's own string escapes, and % doubled.
set(_exec "${_appdir}/trivesta")
string(REPLACE "\\" "\\\\\\\\" _exec "${_exec}")
foreach(_c "\"" "`" "$")
  string(REPLACE "${_c}" "\\\\${_c}" _exec "${_exec}")
endforeach()
string(REPLACE "%" "%%" _exec "${_exec}")
# Path is a plain string: only its own escapes.
set(_path "${_appdir}")
string(REPLACE "\\" "\\\\" _path "${_path}")
if(_appdir MATCHES "[\n\r\t]")
  message(FATAL_ERROR "the install prefix must not hold a tab or a line break: ${_appdir}")
endif()

file(READ "${TRIVESTA_SOURCE}/packaging/trivesta.desktop.in" _entry)
string(REPLACE "@EXEC@" "\"${_exec}\"" _entry "${_entry}")
string(REPLACE "@APPDIR@" "${_path}" _entry "${_entry}")
set(_file "${_root}/${TRIVESTA_DATADIR}/applications/trivesta.desktop")
message(STATUS "Installing: ${_file}")
file(WRITE "${_file}" "${_entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_file}")

# A plain cmake --install makes the database beside the program unless one is there (a
# link counts, even a broken one). A package leaves that to its post-install script: the
# file must not be in the package, or an upgrade would overwrite the learners' marks. The
# database is not in the install manifest either, so removing the listed files keeps it.
if("$ENV{TRIVESTA_PACKAGING}" STREQUAL "1")
  return()
endif()
set(_db "${_root}/${TRIVESTA_APPDIR}/base.MDB")
if(EXISTS "${_db}" OR IS_SYMLINK "${_db}")
  message(STATUS "Kept the existing ${_db}")
  return()
endif()
set(_tools "${_root}/${TRIVESTA_APPDIR}/tools")
execute_process(COMMAND "${_tools}/mkbase" --schema "${_tools}/schema.sql"
                        --seed "${_tools}/seed" --out "${_db}" --if-missing
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "mkbase could not make ${_db}")
endif()
