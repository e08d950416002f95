# Installs zeph.pc for the prefix that `cmake --install` installs into, which
# is known only then (--prefix may differ from the configured one). Run from
# the install script (see zeph/CMakeLists.txt) after pc_prefix.cmake, which
# set ZEPH_PC_PREFIX, with ZEPH_PC_IN, ZEPH_LIBDIR, ZEPH_INCLUDEDIR and
# ZEPH_VERSION set.
#
# The file is made in a scratch folder of its own and installed by
# file(INSTALL), as the library and the header are: it goes where they go
# whatever DESTDIR and the prefix are, and is listed in install_manifest.txt
# as they are. Nothing is written into the build tree, which the installing
# user may only be able to read (a package build, another account).
#
# Only the shared library is installed and it records the libraries it needs
# itself, so the file names no further libraries, not even for static use.

# pkg-config splits its values at white space (a space, a tab, a vertical
# tab or a form feed) and at quotes, cuts a line at "#", and keeps the
# character after a backslash. Written so, a path holding any of them comes
# back whole, from `pkg-config --cflags` read by a shell's eval as from
# CMake's pkg_check_modules.
string(ASCII 11 zeph_pc_vt)
string(ASCII 12 zeph_pc_ff)
function(pc_escape var path)
  string(REPLACE "\\" "\\\\" path "${path}")
  foreach(c " " "\t" "${zeph_pc_vt}" "${zeph_pc_ff}" "#" "'" "\"")
    string(REPLACE "${c}" "\\${c}" path "${path}")
  endforeach()
  set(${var} "${path}" PARENT_SCOPE)
endfunction()

pc_escape(pc_prefix "${ZEPH_PC_PREFIX}")

# The folders below the prefix, through ${prefix} so that the file can be
# moved with it; an absolute one (a build configured with
# CMAKE_INSTALL_LIBDIR=/usr/lib64) as it stands. Under "/" the prefix is
# written out, since "${prefix}/lib" would give "//lib".
foreach(dir LIBDIR INCLUDEDIR)
  string(TOLOWER ${dir} name)
  if(IS_ABSOLUTE "${ZEPH_${dir}}")
    pc_escape(pc_${name} "${ZEPH_${dir}}")
  elseif(ZEPH_PC_PREFIX STREQUAL "/")
    pc_escape(pc_${name} "/${ZEPH_${dir}}")
  else()
    set(pc_${name} "\${prefix}/${ZEPH_${dir}}")
  endif()
endforeach()

# The destination as the library's own rule gives it, so that file(INSTALL)
# puts DESTDIR in front and takes a relative prefix from the working folder
# exactly as it does for the library.
if(IS_ABSOLUTE "${ZEPH_LIBDIR}")
  set(pc_destination "${ZEPH_LIBDIR}/pkgconfig")
else()
  set(pc_destination "${CMAKE_INSTALL_PREFIX}/${ZEPH_LIBDIR}/pkgconfig")
endif()

file(READ "${ZEPH_PC_IN}" pc_text)
string(CONFIGURE "${pc_text}" pc_text @ONLY)
execute_process(COMMAND mktemp -d RESULT_VARIABLE rc OUTPUT_VARIABLE pc_scratch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Could not make a scratch folder for zeph.pc (mktemp -d: ${rc})")
endif()
file(WRITE "${pc_scratch}/zeph.pc" "${pc_text}")
# file(INSTALL) leaves a file alone that has the source's time to the second;
# a zeph.pc for another prefix made within the same second must still land.
set(pc_always "$ENV{CMAKE_INSTALL_ALWAYS}")
set(ENV{CMAKE_INSTALL_ALWAYS} 1)
file(INSTALL DESTINATION "${pc_destination}" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     FILES "${pc_scratch}/zeph.pc")
set(ENV{CMAKE_INSTALL_ALWAYS} "${pc_always}")
file(REMOVE_RECURSE "${pc_scratch}")
