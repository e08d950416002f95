// Shared pieces of the exported functions: the engine handle and the guard
// that keeps every failure inside a call.
#ifndef ZEPH_SRC_CAPI_H_
#define ZEPH_SRC_CAPI_H_

#include <cstring>
#include <optional>
#include <string_view>

#include "wordloom/src/utf8.h"
#include "zeph/include/zeph.h"
#include "zeph/src/lib.h"

// The opaque handle of the C interface owns one engine.
struct Zeph {
  zeph::Zeph engine;
};

namespace zeph::capi {

// Runs `body` and returns its result, or `on_failure` when anything is
// thrown, so no exception ever reaches the caller.
template <typename R, typename F>
R guard(R on_failure, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return on_failure;
  }
}

template <typename F>
void guard_void(F&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// A text argument: nullopt when NULL or not well-formed UTF-8.
inline std::optional<std::string_view> text_arg(const char* text) {
  if (text == nullptr) return std::nullopt;
  const std::string_view view(text, std::strlen(text));
  if (!wordloom::utf8::valid(view)) return std::nullopt;
  return view;
}

// A text argument where NULL or ill-formed UTF-8 counts as the empty text.
inline std::string_view text_or_empty(const char* text) {
  return text_arg(text).value_or(std::string_view());
}

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = -1;

}  // namespace zeph::capi

#endif  // ZEPH_SRC_CAPI_H_
