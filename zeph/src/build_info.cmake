# Writes build_info.cc with the build's UTC time stamp and revision. Runs at
# every build (see zeph/CMakeLists.txt); OUT and SOURCE_DIR are passed in.
string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S.%f +00:00" UTC)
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
string(REPLACE "\\" "\\\\" revision "${revision}")
string(REPLACE "\"" "\\\"" revision "${revision}")
file(WRITE "${OUT}.tmp"
"// Generated at build time; do not edit.
#include \"zeph/src/build_info.h\"

namespace zeph::build_info {
const char kBuildStamp[] = \"${stamp}\";
const char kRevision[] = \"${revision}\";
}  // namespace zeph::build_info
")
file(RENAME "${OUT}.tmp" "${OUT}")
