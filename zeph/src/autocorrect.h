// The automatic correction: picks at most one candidate of a finished list as
// the word that may replace the typed text without asking, moves it to index
// 1 (right behind the typed word) and sets its `autocorrect` flag.
#ifndef ZEPH_SRC_AUTOCORRECT_H_
#define ZEPH_SRC_AUTOCORRECT_H_

#include "zeph/src/candvec.h"

namespace zeph {

// Chooses and promotes the correction when `enabled`; otherwise, and when no
// candidate qualifies, the list is left as it is.
void apply_autocorrection(Candvec& list, bool enabled);

}  // namespace zeph

#endif  // ZEPH_SRC_AUTOCORRECT_H_
