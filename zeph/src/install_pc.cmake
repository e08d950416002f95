# Writes zeph.pc for the prefix that `cmake --install` installs into, which
# is known only then (--prefix may differ from the configured one). Run from
# the install script (see zeph/CMakeLists.txt) with ZEPH_PC_IN, ZEPH_PC_OUT,
# ZEPH_LIBDIR, ZEPH_INCLUDEDIR and ZEPH_VERSION set.
#
# Only the shared library is installed and it records the libraries it needs
# itself, so the file names no further libraries, not even for static use.
foreach(dir LIBDIR INCLUDEDIR)
  string(TOLOWER ${dir} name)
  if(IS_ABSOLUTE "${ZEPH_${dir}}")
    set(pc_${name} "${ZEPH_${dir}}")
  else()
    set(pc_${name} "\${prefix}/${ZEPH_${dir}}")
  endif()
endforeach()
# A relative --prefix is taken from the working directory, as the install
# itself takes it; pkg-config needs it absolute.
set(pc_prefix "${CMAKE_INSTALL_PREFIX}")
cmake_path(ABSOLUTE_PATH pc_prefix BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
configure_file("${ZEPH_PC_IN}" "${ZEPH_PC_OUT}" @ONLY)
