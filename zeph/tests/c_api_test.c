/* Compiled as C: checks that zeph.h is plain C and that libzeph.so exports
 * what it declares. Exits non-zero on the first failed check. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "zeph.h"

/* The record layouts, as C sees them. */
_Static_assert(sizeof(ZephSinglesEntry) == 32, "ZephSinglesEntry size");
/* The asserts stop compilation whenever zeph.h changes a size or offset that callers of the shared
   library rely on. */
_Static_assert(offsetof(ZephSinglesEntry, title) == 8, "title offset");
_Static_assert(offsetof(ZephSinglesEntry, description) == 16, "description offset");
_Static_assert(offsetof(ZephSinglesEntry, enabled) == 24, "enabled offset");
/* The 512 bytes between offset 8 and the end of the list fit exactly 16 entries of 32 bytes. */
_Static_assert(sizeof(ZephSinglesList) == 520, "ZephSinglesList size");
_Static_assert(offsetof(ZephSinglesList, singles) == 8, "singles offset");
/* Variant first and filter second, each taking 4 bytes; the brace initializer `{1, 0}` below
   relies on this order. */
_Static_assert(sizeof(ZephLookupOptions) == 8, "ZephLookupOptions size");
_Static_assert(offsetof(ZephLookupOptions, variant) == 0, "variant offset");
_Static_assert(offsetof(ZephLookupOptions, filter) == 4, "filter offset");

/* ---- Prediction records ---- */
_Static_assert(sizeof(ZephPredictOptions) == 24, "ZephPredictOptions size");
/* Byte 0 of the predict options holds a one-byte field that is not checked here. */
_Static_assert(offsetof(ZephPredictOptions, autocorrect) == 1, "autocorrect offset");
_Static_assert(offsetof(ZephPredictOptions, reserved2) == 2, "reserved2 offset");
_Static_assert(offsetof(ZephPredictOptions, variant) == 4, "variant offset");
_Static_assert(offsetof(ZephPredictOptions, filter) == 8, "filter offset");
_Static_assert(offsetof(ZephPredictOptions, max_candidates) == 16, "max_candidates offset");
_Static_assert(sizeof(ZephCandidate) == 32, "ZephCandidate size");
_Static_assert(offsetof(ZephCandidate, replace_len) == 8, "replace_len offset");
_Static_assert(offsetof(ZephCandidate, unknown) == 12, "unknown offset");
_Static_assert(offsetof(ZephCandidate, autocorrect) == 13, "candidate autocorrect offset");
_Static_assert(offsetof(ZephCandidate, userword) == 14, "userword offset");
_Static_assert(offsetof(ZephCandidate, differs) == 15, "differs offset");
_Static_assert(offsetof(ZephCandidate, rank) == 16, "rank offset");
_Static_assert(offsetof(ZephCandidate, note) == 24, "note offset");
/* The 320 bytes from the candidates at offset 8 up to the count at 328 fit exactly 10 candidates
   of 32 bytes. */
_Static_assert(sizeof(ZephPredictResult) == 336, "ZephPredictResult size");
_Static_assert(offsetof(ZephPredictResult, candidates) == 8, "candidates offset");
_Static_assert(offsetof(ZephPredictResult, count) == 328, "count offset");
_Static_assert(sizeof(ZephPredictRes2) == 192, "ZephPredictRes2 size");
_Static_assert(offsetof(ZephPredictRes2, ranks) == 88, "ranks offset");
_Static_assert(offsetof(ZephPredictRes2, count) == 176, "res2 count offset");
_Static_assert(offsetof(ZephPredictRes2, typed_known) == 184, "typed_known offset");

/* CHECK does not stop at a failure: it prints the failing condition and counts it here, and main
   turns any count above zero into exit status 1. */
static int failures = 0;

#define CHECK(cond)                                                  \
  do {                                                               \
    if (!(cond)) {                                                   \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                    \
    }                                                                \
  } while (0)

/* The calls run in sequence on one engine, so earlier steps (the model loaded at the dictionary
   block) shape what later ones see. */
int main(void) {
  Zeph* z = zeph_new();
  CHECK(z != NULL);
  const char* v = zeph_version(z);
  CHECK(v != NULL && strncmp(v, "Built: ", 7) == 0);
  CHECK(v != NULL && v[strlen(v) - 1] == ')');
  /* A NULL engine gives NULL or -1 throughout instead of a crash. */
  CHECK(zeph_version(NULL) == NULL);

  CHECK(zeph_add_userword(z, "hello") == 0);
  /* 0xC3 begins a two-byte UTF-8 sequence and nothing follows it, so the word is not valid UTF-8
     and is refused. */
  CHECK(zeph_add_userword(z, "\xC3") == -1);
  CHECK(zeph_add_userword(NULL, "hello") == -1);
  CHECK(zeph_clear_userwords(z) == 0);
  CHECK(zeph_usermagnets_add(z, "brb", "be right back") == 0);
  CHECK(zeph_usermagnets_add(z, "brb", NULL) == -1);
  CHECK(zeph_usermagnets_clear(z) == 0);

  /* Missing files fail with -1. The singles list stays empty, so enabling index 0 fails, while
     clearing an empty list succeeds. */
  CHECK(zeph_singles_load_textfile(z, "/nonexistent/words.txt", 1, "t", "d") == -1);
  CHECK(zeph_singles_load(z, "/nonexistent/catalogue") == -1);
  ZephSinglesList* list = zeph_singles_list(z);
  CHECK(list != NULL && list->count == 0);
  zeph_singles_free_list(list);
  CHECK(zeph_singles_enable(z, 0, 1) == -1);
  CHECK(zeph_singles_clear(z) == 0);
  zeph_singles_free_single(NULL);

  /* The smallest format-8 model: header without label or date, empty lists,
   * maps and texts. It loads, but without a date no language counts. */
  {
    /* All 65 bytes are zero except version 8. The engine reports language 0 both before and after
       this load succeeds. */
    uint8_t model[65];
    memset(model, 0, sizeof model);
    model[0] = 8;
    CHECK(zeph_language(z) == 0);
    CHECK(zeph_load_language_from_buf(z, model, sizeof model) == 0);
    CHECK(zeph_language(z) == 0);
    CHECK(zeph_load_language_from_buf(z, model, 0) == -1);
    CHECK(zeph_load_language_from_buf(z, NULL, 1) == -1);
    CHECK(zeph_load_language_from_buf(NULL, model, sizeof model) == -1);
    CHECK(zeph_language(NULL) == 0);
  }

  /* Unknown words need a dictionary; that model has none. The same model
   * with a dictionary of the one word "cat" answers. */
  {
    /* Variant 1 and filter 0, in layout order. With no dictionary loaded, every call returns NULL. */
    ZephLookupOptions options = {1, 0};
    CHECK(zeph_unknown_words(z, "zorp", options) == NULL);
    CHECK(zeph_unknown_words(NULL, "zorp", options) == NULL);
    CHECK(zeph_unknown_words(z, NULL, options) == NULL);

    static const char blob[] =
        "<WORDLIST>\n<STRINGLIST COMPRESSED>\n1\nstrcmp_simple\n0\n"
        "\0cat\0\x80"; /* one entry: header 0, "cat", terminator; end marker */
    /* The -1 drops the NUL that the string literal adds, so the explicit last byte of the literal
       ends the blob. */
    const size_t blob_len = sizeof blob - 1;
    /* Room for the fixed fields plus length, blob and count; the steps below use all of it. */
    uint8_t model[64 + 8 + sizeof blob + 8];
    size_t n = 0;
    memset(model, 0, sizeof model);
    /* The cursor walks the fields: 24 bytes of header and lists, the flag at 24, then the u64
       length, the blob, the u64 count and 40 more bytes. This makes n = 81 + blob_len, which
       equals sizeof model because sizeof blob is blob_len + 1. */
    model[n] = 8;    /* version; no label, no date, language 0, flag 0 */
    n += 24;         /* ... and two empty word lists */
    model[n++] = 1;  /* a dictionary follows: u64 length, blob, u64 count */
    /* Only the first byte of the zeroed u64 is written. That yields the right little-endian value
       only while blob_len stays below 256; the count of 1 is stored the same way. */
    model[n] = (uint8_t)blob_len;
    n += 8;
    memcpy(model + n, blob, blob_len);
    n += blob_len;
    model[n] = 1;
    n += 8;
    n += 40;         /* empty n-grams, id map, confusables, abbreviations */
    CHECK(n <= sizeof model);
    CHECK(zeph_load_language_from_buf(z, model, n) == 0);
    /* Variant 1 admits only entries marked for it, and "cat" is not. */
    char* unknown = zeph_unknown_words(z, "The cat zorps. Cat", options);
    CHECK(unknown != NULL && strcmp(unknown, "The\ncat\nzorps\nCat") == 0);
    zeph_free_string(unknown);
    options.variant = 0;
    unknown = zeph_unknown_words(z, "The cat zorps. Cat", options);
    /* With variant 0, "cat" is known and so is "Cat", while "The" and "zorps" are still listed. */
    CHECK(unknown != NULL && strcmp(unknown, "The\nzorps") == 0);
    zeph_free_string(unknown);
  }

  /* ---- Prediction: without a language, or without arguments ---- */
  {
    /* memset zeroes the reserved fields and the autocorrect flag before the two settings are
       filled in. */
    ZephPredictOptions options;
    memset(&options, 0, sizeof options);
    options.variant = 1;
    options.max_candidates = 5;
    ZephPredictResult* r = zeph_predict(z, &options, "hello");
    /* This engine's model has no date and so no language, which gives an empty result rather than
       NULL. NULL options do the same, whereas a NULL engine makes predict2 return NULL. */
    CHECK(r != NULL && r->count == 0);
    zeph_predict_result_free(r);
    r = zeph_predict(z, NULL, "hello");
    CHECK(r != NULL && r->count == 0);
    zeph_predict_result_free(r);
    ZephPredictRes2* r2 = zeph_predict2(z, 5, 0, "hello");
    CHECK(r2 != NULL && r2->count == 0 && r2->typed_known == 0);
    zeph_predictres2_free(r2);
    CHECK(zeph_predict2(NULL, 5, 0, "hello") == NULL);
    zeph_predict_result_free(NULL);
    zeph_predictres2_free(NULL);
    /* Autocorrect returns NULL without a language, and also for a NULL engine or NULL text. */
    CHECK(zeph_autocorrect(z, 0, "hello") == NULL);
    CHECK(zeph_autocorrect(NULL, 0, "hello") == NULL);
    CHECK(zeph_autocorrect(z, 0, NULL) == NULL);
  }

  /* The free functions accept NULL, and the engine is freed last, after every result taken from
     it. */
  zeph_free_string(NULL);
  zeph_free(z);
  zeph_free(NULL);

  /* The exit status reports only whether any check failed. */
  if (failures == 0) printf("c_api_test: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
