// The prediction records handed out through the C interface, made from the
// engine's candidate list. Every text in a record is a malloc'ed copy that
// belongs to the record; nothing points into the engine, so a record may be
// read and released on any thread, also after the engine is gone.
#ifndef ZEPH_SRC_RESULTS_H_
#define ZEPH_SRC_RESULTS_H_

#include <string>

#include "zeph/include/zeph.h"
#include "zeph/src/candvec.h"

namespace zeph {

// A malloc'ed NUL-terminated copy of the text, for the caller to release with
// free(); nullptr when the text holds a NUL (it could not be read back whole)
// or memory is exhausted.
char* c_copy_or_null(const std::string& text);

// One entry: the word (the empty text when it holds a NUL), the low 32 bits of
// the replace length, the flags and the rank; the note is NULL when empty.
// Does not throw; only exhausted memory leaves a text NULL.
ZephCandidate candidate_from(const CandidateConcrete& c);

// The first min(limit, size) candidates of the list in order; every other
// byte 0.
ZephPredictResult predict_result_from(const Candvec& list);

// The words and ranks of the first min(size, 10) candidates, past the limit
// too (NULL for a word that holds a NUL), and whether the typed word (the
// first candidate) is in a word list.
ZephPredictRes2 predict_res2_from(const Candvec& list);

// Release the texts of a record, not the record itself.
void release_texts(ZephPredictResult& result);
void release_texts(ZephPredictRes2& result);

}  // namespace zeph

#endif  // ZEPH_SRC_RESULTS_H_
