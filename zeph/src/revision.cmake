# Writes the build tree's revision (`git describe --tags --long --always
# --dirty`, or "unknown" outside a checkout) to OUT, and only when it differs
# from what OUT holds, so that the build time stamp (build_info.cmake) and the
# library are made again only when the revision or the code has changed. Runs
# at every build (see zeph/CMakeLists.txt); OUT and SOURCE_DIR are passed in.
#
# The revision is taken only from a work tree whose top level is SOURCE_DIR
# itself: a copy of the sources without .git (an unpacked tarball) that lies
# inside some other work tree is "unknown", not that tree's revision.
#
# git's own variables for a repository (GIT_DIR, GIT_WORK_TREE,
# GIT_INDEX_FILE and the rest that `git rev-parse --local-env-vars` names) are
# removed first: left in the environment by a git hook or a wrapper script,
# they would point the lookup at another repository than SOURCE_DIR's. The
# five named below are removed even when git cannot list them.
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND git rev-parse --local-env-vars
  OUTPUT_VARIABLE git_vars
  ERROR_QUIET)
string(REGEX MATCHALL "[A-Za-z0-9_]+" git_vars "${git_vars}")
foreach(var GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_COMMON_DIR GIT_OBJECT_DIRECTORY ${git_vars})
  unset(ENV{${var}})
endforeach()
set(revision "unknown")
execute_process(
  COMMAND git rev-parse --show-toplevel
  WORKING_DIRECTORY "${SOURCE_DIR}"
  OUTPUT_VARIABLE top
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE git_status
  ERROR_QUIET)
if(git_status EQUAL 0 AND NOT top STREQUAL "")
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(top STREQUAL source)
    execute_process(
      COMMAND git describe --tags --long --always --dirty
      WORKING_DIRECTORY "${SOURCE_DIR}"
      OUTPUT_VARIABLE described
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE git_status
      ERROR_QUIET)
    if(git_status EQUAL 0 AND NOT described STREQUAL "")
      set(revision "${described}")
    endif()
  endif()
endif()
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL revision)
  file(WRITE "${OUT}.tmp" "${revision}")
  file(RENAME "${OUT}.tmp" "${OUT}")
endif()
