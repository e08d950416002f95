/* libzeph: word prediction with phonetic matching.
 *
 * examples/predict.c shows the usual calling sequence in a small C program:
 * an engine, a language loaded from a file, user words and magnets,
 * predictions, corrections and unknown words, and the release of each result.
 *
 * Conventions of every function below:
 * - Texts are NUL-terminated UTF-8. A NULL engine, a NULL text and a text that
 *   is not valid UTF-8 make a call fail, unless its comment says otherwise
 *   (zeph_predict and zeph_unknown_words read a text that is not valid UTF-8
 *   as the empty text).
 * - Status results are 0 for success and -1 for failure; pointer results are
 *   NULL on failure, except zeph_predict, which gives a record with count 0.
 *   A failed call leaves the engine unchanged.
 * - No call ends or aborts the host process, whatever its arguments.
 * - The engine holds no lock: serialise the calls on one engine. Separate
 *   engines may be used from separate threads.
 * - A child of fork() may go on calling the library, on new engines or on
 *   ones that no other thread was using at the fork. It has none of the
 *   parent's worker threads, so its searches run on the calling thread, with
 *   the same results.
 * - What the library hands out belongs to the caller until it is passed to the
 *   matching free function; it does not point into the engine.
 */
#ifndef ZEPH_ZEPH_H_
#define ZEPH_ZEPH_H_

#include <stddef.h>
#include <stdint.h>

#if defined(ZEPH_BUILDING_LIBRARY)
#define ZEPH_EXPORT __attribute__((visibility("default")))
#else
#define ZEPH_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An engine: language data, user words, user magnets and singles. */
typedef struct Zeph Zeph;

/* A new empty engine (no language, no user words, singles or magnets), or NULL
 * when it cannot be made. Release it with zeph_free. */
ZEPH_EXPORT Zeph* zeph_new(void);

/* Releases the engine and everything it owns. NULL is ignored. */
ZEPH_EXPORT void zeph_free(Zeph* engine);

/* "Built: <UTC build time>, Git: (<revision>)": the revision is what git
 * describes for the project's own checkout, "unknown" for sources built
 * outside one. Owned by the engine, valid until zeph_free; do not release
 * it. NULL for a NULL engine. */
ZEPH_EXPORT const char* zeph_version(const Zeph* engine);

/* Adds a user word at its sorted place. A word already present (same bytes),
 * an empty word and a word outside ISO-8859-1 are ignored and still give 0. */
ZEPH_EXPORT int32_t zeph_add_userword(Zeph* engine, const char* word);

/* Removes all user words. */
ZEPH_EXPORT int32_t zeph_clear_userwords(Zeph* engine);

/* Stores the user magnet `from` -> `to` (keys compare byte for byte); a key
 * already present gets the new target. Empty texts are stored like others. */
ZEPH_EXPORT int32_t zeph_usermagnets_add(Zeph* engine, const char* from, const char* to);

/* Removes all user magnets. */
ZEPH_EXPORT int32_t zeph_usermagnets_clear(Zeph* engine);

/* Reads language data of `len` bytes at `buf` (plain or enciphered, format
 * versions 6 to 8) and makes it the engine's language, replacing the one
 * loaded before; user words, magnets and singles stay. The buffer is only read
 * during the call. -1 when the engine or buffer is NULL or the data cannot be
 * read (empty, unsupported version, damaged); the previous language stays. */
ZEPH_EXPORT int32_t zeph_load_language_from_buf(Zeph* engine, const uint8_t* buf, size_t len);

/* The code (1 to 6) of the loaded language; 2 is English and 3 German. 0 when
 * no language is loaded (also after loading data without a date) and for a
 * NULL engine. */
ZEPH_EXPORT int32_t zeph_language(const Zeph* engine);

/* ---- Prediction: ranked candidates for the word being typed ---- */

/* What zeph_predict is asked for (24 bytes). Only read. */
typedef struct ZephPredictOptions {
  uint8_t reserved0;       /* not read */
  uint8_t autocorrect;     /* non-zero: choose an automatic correction */
  uint8_t reserved2;       /* not read */
  uint32_t variant;        /* spelling variant 1 or 2; in English it also picks the
                              variant of the confusable-word notes */
  uint32_t filter;         /* extra dictionary lookup bits: bits 0-1 the highest word
                              level (0 any), 0x20/0x40 required variant bits,
                              0x2000/0x4000/0x8000 excluded bits */
  uint64_t max_candidates; /* candidates wanted; above 10 counts as 10, 0 gives none */
} ZephPredictOptions;

/* One candidate of a ZephPredictResult (32 bytes). */
typedef struct ZephCandidate {
  char* word;           /* the word offered */
  uint32_t replace_len; /* characters before the caret that the word replaces */
  uint8_t unknown;      /* 1 when the word is in no word list */
  uint8_t autocorrect;  /* 1 for the automatic correction */
  uint8_t userword;     /* 1 when the word comes from the user: one of the user
                           words, or the target of a user magnet that the
                           dictionary does not hold */
  uint8_t differs;      /* 1 when the word does not begin with the typed text */
  uint64_t rank;        /* lower is better; 0 is exact */
  char* note;           /* confusable-word note, or NULL: one or more lines, each
                           ending with a line feed, the last one included */
} ZephCandidate;

#define ZEPH_PREDICT_MAX 10

/* Up to 10 candidates, best first (336 bytes); entries past `count` are all
 * zero. */
typedef struct ZephPredictResult {
  uint32_t reserved; /* always 0 */
  ZephCandidate candidates[ZEPH_PREDICT_MAX];
  uint32_t count;
} ZephPredictResult;

/* The short form of zeph_predict2 (192 bytes): words and ranks of up to 10
 * candidates, best first; entries from `count` on, and always entry 10, are
 * NULL and 0. */
typedef struct ZephPredictRes2 {
  char* words[ZEPH_PREDICT_MAX + 1];
  uint64_t ranks[ZEPH_PREDICT_MAX + 1];
  uint64_t count;
  uint64_t typed_known; /* 1 when the typed word is in a word list */
} ZephPredictRes2;

/* The candidates for the word being typed at the end of `text` (the text
 * before the caret), at most options->max_candidates of them. Never NULL
 * (unless memory is exhausted): a NULL engine, options or text gives a record
 * with count 0, and a text that is not valid UTF-8 is taken as the empty
 * text. No language loaded: count 0. A word that holds a NUL byte (a
 * catalogue file or language data may hold one) is never offered. Release it
 * with zeph_predict_result_free; it stays valid after zeph_free. */
ZEPH_EXPORT ZephPredictResult* zeph_predict(Zeph* engine, const ZephPredictOptions* options,
                                            const char* text);

/* Predicts with the automatic correction on, spelling variant 2 when
 * `variant_flag` is non-zero and 1 otherwise, and max (0 counts as 1, above 10
 * as 10) candidates wanted; up to two phonetic matches beyond `max` may be
 * listed too. NULL for a NULL engine or text or a text that is not valid
 * UTF-8. Release it with zeph_predictres2_free. */
ZEPH_EXPORT ZephPredictRes2* zeph_predict2(Zeph* engine, uint32_t max, int32_t variant_flag,
                                           const char* text);

/* Release a record and its texts. NULL is ignored. */
ZEPH_EXPORT void zeph_predict_result_free(ZephPredictResult* result);
ZEPH_EXPORT void zeph_predictres2_free(ZephPredictRes2* result);

/* The automatic correction of the word being typed at the end of `text`: a
 * prediction with the correction on, spelling variant 2 when `variant_flag`
 * is non-zero and 1 otherwise, and two candidates wanted. The corrected word
 * as a new text to release with zeph_free_string, or NULL when there is no
 * correction (also without a language), for a NULL engine or text, and for a
 * text that is not valid UTF-8. */
ZEPH_EXPORT char* zeph_autocorrect(Zeph* engine, int32_t variant_flag, const char* text);

/* Releases a text handed out by the library. NULL is ignored. */
ZEPH_EXPORT void zeph_free_string(char* text);

/* ---- Singles: named word lists beside the language model ---- */

/* One single as listed by zeph_singles_list (32 bytes). */
typedef struct ZephSinglesEntry {
  uint32_t language;   /* exported language code 1 to 6 */
  char* title;         /* NUL-terminated UTF-8; NULL when it holds a NUL */
  char* description;   /* likewise */
  uint32_t enabled;    /* 1 when the single takes part in predictions */
} ZephSinglesEntry;

#define ZEPH_SINGLES_LIST_MAX 16

/* The first 16 singles in catalogue order (520 bytes); entries past `count`
 * are all zero. */
typedef struct ZephSinglesList {
  uint32_t count;
  ZephSinglesEntry singles[ZEPH_SINGLES_LIST_MAX];
} ZephSinglesList;

/* Replaces every single with the singles of a catalogue file. -1 when the
 * file cannot be opened or is not a catalogue, and at once when the path is
 * not a regular file (a folder, FIFO, socket or device); the singles are
 * then unchanged. */
ZEPH_EXPORT int32_t zeph_singles_load(Zeph* engine, const char* path);

/* Appends one enabled single read from a text file of one word per line; a
 * line ends at LF, CR or CRLF. A line that is not valid UTF-8, holds a NUL
 * byte or a character that ISO-8859-1 lacks adds no word. A language code
 * outside 1 to 6 is taken as 1.
 * -1 when the file cannot be opened or read, and at once when the path is not
 * a regular file (a folder, FIFO, socket or device); the singles are then
 * unchanged. */
ZEPH_EXPORT int32_t zeph_singles_load_textfile(Zeph* engine, const char* path,
                                               uint32_t language, const char* title,
                                               const char* description);

/* Removes every single. */
ZEPH_EXPORT int32_t zeph_singles_clear(Zeph* engine);

/* Switches the single at `index` (0-based, load order) on (on != 0) or off.
 * -1 for an index that is negative or past the last single. */
ZEPH_EXPORT int32_t zeph_singles_enable(Zeph* engine, int32_t index, int32_t on);

/* A copy of the first 16 singles, or NULL for a NULL engine. Release it with
 * zeph_singles_free_list; it stays valid after the engine is freed. */
ZEPH_EXPORT ZephSinglesList* zeph_singles_list(Zeph* engine);

/* Releases a list from zeph_singles_list and its texts. NULL is ignored. */
ZEPH_EXPORT void zeph_singles_free_list(ZephSinglesList* list);

/* Releases one entry block (not the texts it points to). NULL is ignored. */
ZEPH_EXPORT void zeph_singles_free_single(ZephSinglesEntry* entry);

/* ---- Unknown words ---- */

/* Options of the word lookups (8 bytes, passed by value). */
typedef struct ZephLookupOptions {
  uint32_t variant; /* spelling variant: 1 or 2 admit only that variant's words */
  uint32_t filter;  /* not read; kept for the layout */
} ZephLookupOptions;

/* The words of `text` that neither the loaded dictionary nor the user words
 * (in any case) know, in text order and repeated as often as they occur,
 * joined by line feeds with none at the end; the empty text when there are
 * none. Words, e-mail addresses and URLs are checked. Never listed: numbers
 * (digits alone, with an optional sign in front and single "." or ","
 * between digits: 42, -5, 1,000.50, 12.5.2024), initials (one capital letter
 * A-Z with a full stop: "J.", so "J. R. R." lists nothing), one small letter
 * a-z with a full stop, the language's abbreviations, punctuation, and
 * anything without a letter (2024-01-05). Anything else that holds a letter
 * is a word: "1st" and "2nd" are listed when unknown, and so is "J.R.R" of
 * "J.R.R." (its last full stop is punctuation). A word ending with "-" is
 * looked up without it. A run of 101 bytes or more without white space is skipped. A text that
 * is not valid UTF-8 is read as the empty text. NULL for a NULL engine or
 * text, or when no dictionary is loaded. Release the result with
 * zeph_free_string. */
ZEPH_EXPORT char* zeph_unknown_words(Zeph* engine, const char* text, ZephLookupOptions options);

#ifdef __cplusplus
}
#endif

#endif /* ZEPH_ZEPH_H_ */
