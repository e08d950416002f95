# Writes build_info.cc with the build's UTC time stamp and the revision that
# revision.cmake wrote to REVISION_FILE. Runs whenever the revision or any of
# the library's other objects has changed (see zeph/CMakeLists.txt); OUT and
# REVISION_FILE are passed in.
string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S.%f +00:00" UTC)
file(READ "${REVISION_FILE}" revision)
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
