// The exported functions: lifecycle, user words and magnets, language loading,
// singles and unknown words (prediction is in capi_predict.cc).
#include "zeph/src/capi.h"
#include "zeph/src/results.h"
#include "zeph/src/unknown_words.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <span>

using zeph::capi::guard;
using zeph::capi::guard_void;
using zeph::capi::kFailed;
using zeph::capi::kOk;
using zeph::capi::text_arg;

extern "C" {

// The handle comes from a non-throwing new, so exhausted memory and a throwing engine constructor
// both give NULL. A handle made here is released with zeph_free.
Zeph* zeph_new(void) {
  return guard<Zeph*>(nullptr, [] { return new (std::nothrow) Zeph(); });
}

// Deleting NULL does nothing, and anything the engine's destructor throws is swallowed by the
// guard.
void zeph_free(Zeph* engine) {
  guard_void([engine] { delete engine; });
}

const char* zeph_version(const Zeph* engine) {
  return guard<const char*>(nullptr, [engine]() -> const char* {
    return engine == nullptr ? nullptr : engine->engine.version().c_str();
  });
}

// A NULL word and a word that is not well-formed UTF-8 are both refused by text_arg before the
// engine is used, so either one fails with -1 and leaves the user words as they were.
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

// Both the key and the target must pass text_arg; when either fails, no magnet is added and the
// call returns -1.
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

// A NULL buffer fails the call even when `len` is 0. The engine's status converts to true only on
// success.
int32_t zeph_load_language_from_buf(Zeph* engine, const uint8_t* buf, size_t len) {
  return guard(kFailed, [&] {
    if (engine == nullptr || buf == nullptr) return kFailed;
    const wordloom::Status loaded = engine->engine.load_language(std::span(buf, len));
    return loaded ? kOk : kFailed;
  });
}

// Zero is returned both for a NULL handle and when the engine throws.
int32_t zeph_language(const Zeph* engine) {
  return guard<int32_t>(0, [&] { return engine == nullptr ? 0 : engine->engine.language(); });
}

// Text is released with std::free, so this accepts only memory from the C allocator; freeing NULL
// does nothing.
void zeph_free_string(char* text) { std::free(text); }

}  // extern "C"

// The record layouts are part of the interface (x86-64: 8-byte pointers,
// natural alignment).
static_assert(sizeof(ZephSinglesEntry) == 32);
// Each entry is laid out as a 4-byte language, 4 bytes of padding, two 8-byte pointers and a
// 4-byte flag padded to 8, which makes 32 bytes.
static_assert(offsetof(ZephSinglesEntry, language) == 0);
static_assert(offsetof(ZephSinglesEntry, title) == 8);
static_assert(offsetof(ZephSinglesEntry, description) == 16);
static_assert(offsetof(ZephSinglesEntry, enabled) == 24);
// The array starts at 8 because the 4-byte count is padded to 8 bytes. The remaining 512 bytes
// hold 16 entries of 32 bytes each.
static_assert(sizeof(ZephSinglesList) == 520);
static_assert(offsetof(ZephSinglesList, count) == 0);
static_assert(offsetof(ZephSinglesList, singles) == 8);

using zeph::c_copy_or_null;

extern "C" {

int32_t zeph_singles_load(Zeph* engine, const char* path) {
  return guard(kFailed, [&] {
    const auto p = text_arg(path);
    if (engine == nullptr || !p) return kFailed;
    // The catalogue is replaced only after the file has loaded, so a failed load keeps the singles
    // that were there before.
    wordloom::Result<wordloom::Catalogue> catalogue = wordloom::Catalogue::from_file(std::string(*p));
    if (!catalogue.ok()) return kFailed;
    engine->engine.catalogue() = std::move(catalogue).value();
    return kOk;
  });
}

int32_t zeph_singles_load_textfile(Zeph* engine, const char* path, uint32_t language,
                                   const char* title, const char* description) {
  return guard(kFailed, [&] {
    const auto p = text_arg(path);
    const auto t = text_arg(title);
    const auto d = text_arg(description);
    if (engine == nullptr || !p || !t || !d) return kFailed;
    // The exported language number is turned into the internal code before the catalogue is
    // loaded.
    const std::uint8_t internal = zeph::internal_language_code(language);
    // A file that cannot be opened or read fails the call; the library
    // writes nothing to the host's output.
    return engine->engine.load_catalogue(std::string(*p), internal, *t, *d).ok() ? kOk : kFailed;
  });
}

int32_t zeph_singles_clear(Zeph* engine) {
  return guard(kFailed, [&] {
    if (engine == nullptr) return kFailed;
    engine->engine.catalogue().clear();
    return kOk;
  });
}

int32_t zeph_singles_enable(Zeph* engine, int32_t index, int32_t on) {
  return guard(kFailed, [&] {
    // A negative index is refused here, because the size_t cast below would turn it into a huge
    // value.
    if (engine == nullptr || index < 0) return kFailed;
    wordloom::Catalogue& catalogue = engine->engine.catalogue();
    if (static_cast<std::size_t>(index) >= catalogue.size()) return kFailed;
    catalogue[static_cast<std::size_t>(index)].enabled = on != 0;
    return kOk;
  });
}

ZephSinglesList* zeph_singles_list(Zeph* engine) {
  return guard<ZephSinglesList*>(nullptr, [&]() -> ZephSinglesList* {
    if (engine == nullptr) return nullptr;
    // calloc zeroes every slot, so the entries past `count` hold NULL pointers, and
    // zeph_singles_free_list can free all slots without reading `count`.
    auto* list = static_cast<ZephSinglesList*>(std::calloc(1, sizeof(ZephSinglesList)));
    if (list == nullptr) return nullptr;
    const wordloom::Catalogue& catalogue = engine->engine.catalogue();
    // A catalogue longer than ZEPH_SINGLES_LIST_MAX is cut off, and its later singles are not
    // listed.
    const std::size_t count = std::min<std::size_t>(catalogue.size(), ZEPH_SINGLES_LIST_MAX);
    for (std::size_t i = 0; i < count; ++i) {
      const wordloom::Single& single = catalogue[i];
      ZephSinglesEntry& entry = list->singles[i];
      entry.language = static_cast<uint32_t>(zeph::exported_language_code(single.lang));
      entry.title = c_copy_or_null(single.title);
      entry.description = c_copy_or_null(single.description);
      entry.enabled = single.enabled ? 1 : 0;
    }
    list->count = static_cast<uint32_t>(count);
    return list;
  });
}

void zeph_singles_free_list(ZephSinglesList* list) {
  if (list == nullptr) return;
  // The loop frees every slot, not just the first `count`; this works because unused slots are
  // NULL after calloc.
  for (ZephSinglesEntry& entry : list->singles) {
    std::free(entry.title);
    std::free(entry.description);
  }
  std::free(list);
}

// Only the record itself is freed; its title and description strings are not freed.
void zeph_singles_free_single(ZephSinglesEntry* entry) { std::free(entry); }

}  // extern "C"

// ---- Unknown words ----

static_assert(sizeof(ZephLookupOptions) == 8);
// The options record is two 4-byte fields. Only `variant` is read below; `filter` is not passed
// on.
static_assert(offsetof(ZephLookupOptions, variant) == 0);
static_assert(offsetof(ZephLookupOptions, filter) == 4);

extern "C" {

char* zeph_unknown_words(Zeph* engine, const char* text, ZephLookupOptions options) {
  return guard<char*>(nullptr, [&]() -> char* {
    if (engine == nullptr || text == nullptr) return nullptr;
    // Ill-formed UTF-8 is read as the empty text, which holds no word.
    const std::optional<std::string> words =
        zeph::unknown_words(engine->engine, zeph::capi::text_or_empty(text), options.variant);
    // A nullopt from unknown_words gives NULL, just as a NULL handle or a NULL text does.
    if (!words) return nullptr;
    return c_copy_or_null(*words);
  });
}

}  // extern "C"
