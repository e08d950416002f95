# Installs zeph.pc for the prefix that `cmake --install` installs into, which
# is known only then (--prefix may differ from the configured one). Run from
# the install script (see zeph/CMakeLists.txt) with ZEPH_PC_IN, ZEPH_LIBDIR,
# ZEPH_INCLUDEDIR and ZEPH_VERSION set.
#
# The file is written straight to its place under DESTDIR and the prefix:
# nothing is written into the build tree, which the installing user may only
# be able to read (a package build, another account).
#
# Only the shared library is installed and it records the libraries it needs
# itself, so the file names no further libraries, not even for static use.

# pkg-config splits its values at white space and cuts a line at "#"; a
# backslash keeps the next character. Written so, a path with a space or a
# "#" comes back whole, from `pkg-config --cflags` as from CMake's
# pkg_check_modules.
function(pc_escape var path)
  string(REPLACE "\\" "\\\\" path "${path}")
  string(REPLACE " " "\\ " path "${path}")
  string(REPLACE "#" "\\#" path "${path}")
  set(${var} "${path}" PARENT_SCOPE)
endfunction()

# The install scripts strip the prefix's trailing "/", so "--prefix /" is
# the empty text here; a relative prefix is taken from the working folder,
# as the install itself takes it. pkg-config needs it absolute.
set(prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "")
  set(prefix "/")
endif()
cmake_path(ABSOLUTE_PATH prefix BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
pc_escape(pc_prefix "${prefix}")

# The folders below the prefix, through ${prefix} so that the file can be
# moved with it; an absolute one (a build configured with
# CMAKE_INSTALL_LIBDIR=/usr/lib64) as it stands. Under "/" the prefix is
# written out, since "${prefix}/lib" would give "//lib".
foreach(dir LIBDIR INCLUDEDIR)
  string(TOLOWER ${dir} name)
  if(IS_ABSOLUTE "${ZEPH_${dir}}")
    pc_escape(pc_${name} "${ZEPH_${dir}}")
  elseif(prefix STREQUAL "/")
    pc_escape(pc_${name} "/${ZEPH_${dir}}")
  else()
    set(pc_${name} "\${prefix}/${ZEPH_${dir}}")
  endif()
endforeach()

# The file's place, as the install rules place theirs: DESTDIR put in front
# of the absolute folder, and a relative result taken from the working
# folder.
if(IS_ABSOLUTE "${ZEPH_LIBDIR}")
  set(pc_file "$ENV{DESTDIR}${ZEPH_LIBDIR}/pkgconfig/zeph.pc")
else()
  set(pc_file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZEPH_LIBDIR}/pkgconfig/zeph.pc")
endif()
cmake_path(ABSOLUTE_PATH pc_file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")

file(READ "${ZEPH_PC_IN}" pc_text)
string(CONFIGURE "${pc_text}" pc_text @ONLY)
message(STATUS "Installing: ${pc_file}")
file(WRITE "${pc_file}" "${pc_text}")
file(CHMOD "${pc_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${pc_file}")
