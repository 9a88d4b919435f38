# Run by `cmake --install`: the manual pages from man/*.in into
# QORVEL_MAN_BUILD_DIR, naming the directories QORVEL_X11_DIR,
# QORVEL_DATA_DIR and QORVEL_LIBEXEC_DIR below the prefix of this install
# (CMAKE_INSTALL_PREFIX as --prefix gives it; DESTDIR is only where the
# files are put, never where they are used). A long prefix makes names
# longer than a line: each may break after a slash (groff's \: marks
# where, and shows nothing).
foreach(var QORVEL_X11_DIR QORVEL_DATA_DIR QORVEL_LIBEXEC_DIR)
  if(NOT IS_ABSOLUTE "${${var}}")
    set(${var} "${CMAKE_INSTALL_PREFIX}/${${var}}")
  endif()
  string(REPLACE "/" "/\\:" ${var} "${${var}}")
endforeach()
foreach(page qorvel.1 qorvel-ascii.1)
  configure_file("${QORVEL_MAN_SOURCE_DIR}/${page}.in" "${QORVEL_MAN_BUILD_DIR}/${page}" @ONLY)
endforeach()
