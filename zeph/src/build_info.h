// Values fixed by the build (generated build_info.cc).
#ifndef ZEPH_SRC_BUILD_INFO_H_
#define ZEPH_SRC_BUILD_INFO_H_

namespace zeph::build_info {

// UTC time of the build, "YYYY-MM-DD HH:MM:SS.ffffff +00:00" (33 characters).
extern const char kBuildStamp[];
// `git describe --tags --long --always --dirty` of the built tree, or
// "unknown" outside a checkout.
extern const char kRevision[];

}  // namespace zeph::build_info

#endif  // ZEPH_SRC_BUILD_INFO_H_
