// Owning handles for what the C interface hands out, so that a test frees
// each engine, result and text with its own free function however it ends.
#ifndef ZEPH_TESTS_HANDLES_H_
#define ZEPH_TESTS_HANDLES_H_

#include <memory>

#include "zeph/include/zeph.h"

namespace zeph_test {

struct EngineDeleter {
  void operator()(Zeph* z) const { zeph_free(z); }
};
struct ResultDeleter {
  void operator()(ZephPredictResult* r) const { zeph_predict_result_free(r); }
};
struct Res2Deleter {
  void operator()(ZephPredictRes2* r) const { zeph_predictres2_free(r); }
};
struct ListDeleter {
  void operator()(ZephSinglesList* l) const { zeph_singles_free_list(l); }
};
struct StringDeleter {
  void operator()(char* s) const { zeph_free_string(s); }
};

using Engine = std::unique_ptr<Zeph, EngineDeleter>;
using Result = std::unique_ptr<ZephPredictResult, ResultDeleter>;
using Res2 = std::unique_ptr<ZephPredictRes2, Res2Deleter>;
using List = std::unique_ptr<ZephSinglesList, ListDeleter>;
using Text = std::unique_ptr<char, StringDeleter>;

}  // namespace zeph_test

#endif  // ZEPH_TESTS_HANDLES_H_
