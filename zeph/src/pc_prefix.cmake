# Works out the prefix that zeph.pc will name, before anything is installed,
# and stops the install when pkg-config could not give that folder back
# whole. Run from the install script (see zeph/CMakeLists.txt) with
# ZEPH_LIBDIR and ZEPH_INCLUDEDIR set; sets ZEPH_PC_PREFIX for
# install_pc.cmake, which runs after the library and the header are in place.
#
# The prefix is the folder where the install really puts the files:
# - "--prefix /" reaches the install scripts as the empty text;
# - a relative prefix is taken from the working folder, as file(INSTALL)
#   takes it;
# - "." and empty components go, and ".." goes to the parent of the folder
#   before it as the file system sees it: after a symbolic link that is the
#   parent of the link's target, as it is for the files themselves. Links
#   that no ".." follows keep their names, so a prefix that is itself a link
#   is named as given.
# Under DESTDIR the links are those of the staged tree, and the result is
# the folder as the installed system will know it.

# zeph_pc_resolve(<out> <absolute path> <stage>): <path> with "." and ".."
# worked out as described above, <stage> being DESTDIR made absolute, or
# empty. Components are taken by a pattern, not as a list, so that "[" or
# "]" in a folder name cannot join two of them.
function(zeph_pc_resolve out path stage)
  set(cur "")
  if(NOT stage STREQUAL "")
    file(REAL_PATH "${stage}" stage_real)
  endif()
  set(rest "${path}")
  while(rest MATCHES "^/*([^/]+)(.*)$")
    set(part "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    if(part STREQUAL ".")
      continue()
    elseif(NOT part STREQUAL "..")
      string(APPEND cur "/${part}")
      continue()
    endif()
    if(NOT cur STREQUAL "" AND IS_SYMLINK "${stage}${cur}")
      file(REAL_PATH "${stage}${cur}" cur)
      if(NOT stage STREQUAL "")
        string(LENGTH "${stage_real}" n)
        string(SUBSTRING "${cur}/" 0 ${n} head)
        string(SUBSTRING "${cur}/" ${n} 1 sep)
        # A link out of the stage leads where it leads on this machine.
        if(head STREQUAL stage_real AND sep STREQUAL "/")
          string(SUBSTRING "${cur}" ${n} -1 cur)
        endif()
      endif()
    endif()
    string(REGEX REPLACE "/[^/]*$" "" cur "${cur}")
  endwhile()
  if(cur STREQUAL "")
    set(cur "/")
  endif()
  set(${out} "${cur}" PARENT_SCOPE)
endfunction()

# zeph_pc_check(<what> <text>): stops the install when <text> holds a
# character that pkg-config does not give back whole to a shell's eval or to
# CMake's pkg_check_modules: it reads a value only to the end of its line,
# expands "${...}" itself and prints "$", "(" and ")" unescaped, where a
# shell acts on them; CMake splits its lists at ";".
function(zeph_pc_check what text)
  if(NOT text MATCHES "[\n\r$();]")
    return()
  endif()
  if(CMAKE_MATCH_0 STREQUAL "\n")
    set(bad "a line feed")
  elseif(CMAKE_MATCH_0 STREQUAL "\r")
    set(bad "a carriage return")
  else()
    set(bad "\"${CMAKE_MATCH_0}\"")
  endif()
  # A line break is shown as "\n" or "\r", so that the message names the
  # folder on one line.
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  message(FATAL_ERROR "Not installing: the ${what} \"${text}\" holds ${bad}, which zeph.pc "
                      "cannot carry (pkg-config would not give the folder back whole). "
                      "Nothing was installed; choose a folder without it.")
endfunction()

set(ZEPH_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
if(ZEPH_PC_PREFIX STREQUAL "")
  set(ZEPH_PC_PREFIX "/")
endif()
# The prefix as given first, so that the message names it as the user wrote
# it; the absolute folder is checked again below.
zeph_pc_check("prefix" "${ZEPH_PC_PREFIX}")
if(NOT IS_ABSOLUTE "${ZEPH_PC_PREFIX}")
  set(ZEPH_PC_PREFIX "${CMAKE_CURRENT_BINARY_DIR}/${ZEPH_PC_PREFIX}")
endif()
set(zeph_pc_stage "$ENV{DESTDIR}")
if(NOT zeph_pc_stage STREQUAL "")
  cmake_path(ABSOLUTE_PATH zeph_pc_stage BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endif()
zeph_pc_resolve(ZEPH_PC_PREFIX "${ZEPH_PC_PREFIX}" "${zeph_pc_stage}")
# The working folder or a link's target may bring what the prefix did not.
zeph_pc_check("prefix" "${ZEPH_PC_PREFIX}")
zeph_pc_check("library folder" "${ZEPH_LIBDIR}")
zeph_pc_check("header folder" "${ZEPH_INCLUDEDIR}")
