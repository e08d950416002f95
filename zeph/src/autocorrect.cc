#include "zeph/src/autocorrect.h"

namespace zeph {

void apply_autocorrection(Candvec& list, bool enabled) {
  (void)list;
  (void)enabled;
}

}  // namespace zeph
