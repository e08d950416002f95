# Writes the build tree's revision (`git describe --tags --long --always
# --dirty`, or "unknown" outside a checkout) to OUT, and only when it differs
# from what OUT holds, so that the build time stamp (build_info.cmake) and the
# library are made again only when the revision or the code has changed. Runs
# at every build (see zeph/CMakeLists.txt); OUT and SOURCE_DIR are passed in.
execute_process(
  COMMAND git describe --tags --long --always --dirty
  WORKING_DIRECTORY "${SOURCE_DIR}"
  OUTPUT_VARIABLE revision
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE git_status
  ERROR_QUIET)
if(NOT git_status EQUAL 0 OR revision STREQUAL "")
  set(revision "unknown")
endif()
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL revision)
  file(WRITE "${OUT}.tmp" "${revision}")
  file(RENAME "${OUT}.tmp" "${OUT}")
endif()
