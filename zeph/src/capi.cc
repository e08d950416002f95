// The exported functions of the engine's lifecycle, user words and magnets.
#include "zeph/src/capi.h"

#include <cstdlib>
#include <new>

using zeph::capi::guard;
using zeph::capi::guard_void;
using zeph::capi::kFailed;
using zeph::capi::kOk;
using zeph::capi::text_arg;

extern "C" {

Zeph* zeph_new(void) {
  return guard<Zeph*>(nullptr, [] { return new (std::nothrow) Zeph(); });
}

void zeph_free(Zeph* engine) {
  guard_void([engine] { delete engine; });
}

const char* zeph_version(const Zeph* engine) {
  return guard<const char*>(nullptr, [engine]() -> const char* {
    return engine == nullptr ? nullptr : engine->engine.version().c_str();
  });
}

int32_t zeph_add_userword(Zeph* engine, const char* word) {
  return guard(kFailed, [&] {
    const auto text = text_arg(word);
    if (engine == nullptr || !text) return kFailed;
    engine->engine.add_userword(*text);
    return kOk;
  });
}

int32_t zeph_clear_userwords(Zeph* engine) {
  return guard(kFailed, [&] {
    if (engine == nullptr) return kFailed;
    engine->engine.clear_userwords();
    return kOk;
  });
}

int32_t zeph_usermagnets_add(Zeph* engine, const char* from, const char* to) {
  return guard(kFailed, [&] {
    const auto key = text_arg(from);
    const auto target = text_arg(to);
    if (engine == nullptr || !key || !target) return kFailed;
    engine->engine.add_usermagnet(*key, *target);
    return kOk;
  });
}

int32_t zeph_usermagnets_clear(Zeph* engine) {
  return guard(kFailed, [&] {
    if (engine == nullptr) return kFailed;
    engine->engine.clear_usermagnets();
    return kOk;
  });
}

void zeph_free_string(char* text) { std::free(text); }

}  // extern "C"
