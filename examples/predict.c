/* predict: the whole calling sequence of libzeph in one small C program.
 *
 *   predict [OPTIONS] MODEL [TEXT ...]
 *
 * Loads the language model in the regular file MODEL, adds the user words and
 * user magnets given as options, then takes each TEXT (or else each line of
 * standard input) as the text before the caret and prints the candidates for
 * the word being typed, its automatic correction and the words of the text
 * that no word list knows. The build writes a sample English model:
 *
 *   build/examples/predict build/sample/en.album "We will recieve"
 *
 * The calls, in the order a program makes them, are numbered 1 to 7 below.
 * A text that is not valid UTF-8, which the library would take as the empty
 * text, is named on standard error and skipped, and so is a line that holds
 * a NUL byte, which the library would take as cut there. A MODEL that is
 * not a regular file (a device, FIFO or folder, also behind a symbolic
 * link) is refused before a byte is read. Exit status: 0, 1 when the model
 * cannot be loaded or a call fails, 2 for a wrong command line, 3 when a
 * text was skipped. Built on its own against an installed libzeph (cmake
 * --install build --prefix DIR, with PKG_CONFIG_PATH=DIR/lib/pkgconfig
 * unless DIR is /usr or /usr/local), from any folder:
 *
 *   cc -std=c11 predict.c $(pkg-config --cflags --libs zeph) \
 *      -Wl,-rpath,"$(pkg-config --variable=libdir zeph)" -o predict
 *
 * or against the project's build tree, Q being the project's absolute folder
 * (the absolute run path lets the program run from any folder):
 *
 *   cc -std=c11 -I"$Q/zeph/include" "$Q/examples/predict.c" -L"$Q/build/zeph" \
 *      -lzeph -Wl,-rpath,"$Q/build/zeph" -o predict
 */
#define _POSIX_C_SOURCE 200809L /* getline */
#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zeph.h"

static const char usage_text[] =
    "usage: predict [OPTIONS] MODEL [TEXT ...]\n"
    "Predicts the word being typed at the end of each TEXT, or else of each line\n"
    "of standard input, with the language model in the file MODEL (a regular\n"
    "file, not a device, FIFO or folder).\n"
    "Options come before MODEL; every argument after MODEL is a TEXT.\n"
    "  --word WORD       add a user word (repeatable)\n"
    "  --magnet FROM=TO  add a user magnet: typing FROM offers TO (repeatable)\n"
    "  --variant N       spelling variant, 1 or 2 (default 2)\n"
    "  --max N           candidates wanted, 1 to 10 (default 5)\n"
    "  --help            show this help and exit\n"
    "A TEXT or line that is not valid UTF-8, or a line that holds a NUL byte,\n"
    "is named on standard error and skipped. Exit status: 0; 1 when MODEL\n"
    "cannot be loaded or a call fails; 2 for a wrong command line; 3 when a\n"
    "text was skipped.\n";

/* Exit status when every text was shown but some were skipped: not valid
 * UTF-8, or a line holding a NUL byte. */
enum { kSkippedText = 3 };

static int usage_error(const char *message, const char *arg) {
  fprintf(stderr, "predict: %s%s\n%s", message, arg, usage_text);
  return 2;
}

/* A whole number from `low` to `high`, nothing else. */
static int parse_number(const char *text, unsigned long low, unsigned long high,
                        unsigned long *out) {
  char *end = NULL;
  if (text[0] < '0' || text[0] > '9') return 0;
  errno = 0;
  *out = strtoul(text, &end, 10);
  return errno == 0 && *end == '\0' && *out >= low && *out <= high;
}

/* The whole regular file in a buffer from malloc, or NULL: errno tells why,
 * unless *not_regular is set because `path` names a device, FIFO, folder or
 * the like. Such a file is refused before it is opened, so that a device is
 * never opened; and checked again once open, without blocking (a FIFO put
 * in its place meanwhile is not waited for), so that what is read is what
 * was checked. */
static unsigned char *read_file(const char *path, size_t *len, int *not_regular) {
  struct stat st;
  *not_regular = 0;
  if (stat(path, &st) != 0) return NULL;
  if (!S_ISREG(st.st_mode)) {
    *not_regular = 1;
    return NULL;
  }
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return NULL;
  FILE *file = NULL;
  if (fstat(fd, &st) == 0) {
    if (S_ISREG(st.st_mode)) file = fdopen(fd, "rb");
    else *not_regular = 1;
  }
  if (file == NULL) {
    int failed = errno;
    close(fd);
    errno = failed;
    return NULL;
  }
  unsigned char *data = NULL;
  size_t capacity = 0;
  int failed = 0;
  *len = 0;
  for (;;) {
    if (*len == capacity) {
      capacity = capacity == 0 ? 1 << 20 : 2 * capacity;
      unsigned char *bigger = realloc(data, capacity);
      if (bigger == NULL) {
        failed = ENOMEM;
        break;
      }
      data = bigger;
    }
    size_t got = fread(data + *len, 1, capacity - *len, file);
    *len += got;
    if (got == 0) {
      if (ferror(file)) failed = errno;
      break;
    }
  }
  fclose(file);
  if (failed) {
    free(data);
    errno = failed;
    return NULL;
  }
  return data;
}

/* Whether the text is well-formed UTF-8: no stray continuation byte, no
 * overlong form, no surrogate, nothing above U+10FFFF. */
static int valid_utf8(const char *text) {
  const unsigned char *p = (const unsigned char *)text;
  while (*p != 0) {
    unsigned char c = *p++;
    int more;
    unsigned char low = 0x80, high = 0xBF; /* range of the second byte */
    if (c < 0x80) continue;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return 0;
    }
    if (*p < low || *p > high) return 0;
    for (++p; --more > 0; ++p) {
      if (*p < 0x80 || *p > 0xBF) return 0;
    }
  }
  return 1;
}

/* Prints lines joined by line feeds (as the library hands them out) on one
 * line, with `separator` between them. */
static void print_joined(const char *lines, const char *separator) {
  for (const char *p = lines; *p != '\0'; ++p) {
    if (*p != '\n') putchar(*p);
    else if (p[1] != '\0') fputs(separator, stdout);
  }
}

/* Everything the library says about one text before the caret. */
static int show(Zeph *engine, const ZephPredictOptions *options, const char *text) {
  printf("text: \"%s\"\n", text);

  /* 4. The candidates for the word being typed, best first. */
  ZephPredictResult *result = zeph_predict(engine, options, text);
  if (result == NULL) {
    fputs("predict: zeph_predict failed\n", stderr);
    return 1;
  }
  for (uint32_t i = 0; i < result->count; ++i) {
    const ZephCandidate *c = &result->candidates[i];
    printf("  %2" PRIu32 ". %s (rank %" PRIu64, i + 1, c->word, c->rank);
    if (c->autocorrect) fputs(", autocorrect", stdout);
    if (c->differs) fputs(", differs", stdout);
    if (c->unknown) fputs(", unknown", stdout);
    if (c->userword) fputs(", userword", stdout);
    fputs(")\n", stdout);
    if (c->note != NULL) {
      fputs("      note: ", stdout);
      print_joined(c->note, "; ");
      putchar('\n');
    }
  }
  zeph_predict_result_free(result); /* the record and all its texts */

  /* 5. The automatic correction alone: NULL when there is none. */
  char *correction = zeph_autocorrect(engine, options->variant == 2, text);
  printf("  autocorrect: %s\n", correction != NULL ? correction : "(none)");
  zeph_free_string(correction);

  /* 6. The words of the whole text that no word list knows. */
  ZephLookupOptions lookup = {options->variant, 0};
  char *unknown = zeph_unknown_words(engine, text, lookup);
  if (unknown == NULL) {
    fputs("predict: zeph_unknown_words failed\n", stderr);
    return 1;
  }
  fputs("  unknown words: ", stdout);
  print_joined(unknown[0] != '\0' ? unknown : "(none)", ", ");
  putchar('\n');
  zeph_free_string(unknown);
  return 0;
}

static int takes_value(const char *option) {
  return strcmp(option, "--word") == 0 || strcmp(option, "--magnet") == 0 ||
         strcmp(option, "--variant") == 0 || strcmp(option, "--max") == 0;
}

/* Options, then the model, then the texts; `engine` is empty on entry. */
static int run(Zeph *engine, int argc, char **argv) {
  ZephPredictOptions options = {0};
  options.autocorrect = 1;
  options.variant = 2;
  options.max_candidates = 5;

  /* 2. User words and magnets from the options, straight into the engine,
   * which keeps them when a language is loaded. Options come before MODEL;
   * each takes a value (except --help). */
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; i += 2) {
    const char *option = argv[i];
    if (strcmp(option, "--help") == 0) {
      fputs(usage_text, stdout);
      return 0;
    }
    if (!takes_value(option)) return usage_error("unknown option ", option);
    if (i + 1 >= argc) return usage_error("missing value after ", option);
    const char *value = argv[i + 1];
    unsigned long number = 0;
    if (strcmp(option, "--word") == 0) {
      if (zeph_add_userword(engine, value) != 0) return usage_error("not UTF-8 text: ", value);
    } else if (strcmp(option, "--magnet") == 0) {
      const char *equals = strchr(value, '=');
      if (equals == NULL || equals == value) return usage_error("--magnet is FROM=TO, not ", value);
      size_t from_len = (size_t)(equals - value);
      char *from = malloc(from_len + 1);
      if (from == NULL) {
        fputs("predict: out of memory\n", stderr);
        return 1;
      }
      memcpy(from, value, from_len);
      from[from_len] = '\0';
      int added = zeph_usermagnets_add(engine, from, equals + 1);
      free(from);
      if (added != 0) return usage_error("not UTF-8 text: ", value);
    } else if (strcmp(option, "--variant") == 0) {
      if (!parse_number(value, 1, 2, &number)) return usage_error("--variant is 1 or 2, not ", value);
      options.variant = (uint32_t)number;
    } else {
      if (!parse_number(value, 1, ZEPH_PREDICT_MAX, &number))
        return usage_error("--max is a whole number from 1 to 10, not ", value);
      options.max_candidates = number;
    }
  }
  if (i >= argc) return usage_error("no MODEL given", "");

  /* 3. The language: the model file's bytes, read during the call only. */
  const char *model = argv[i];
  size_t len = 0;
  int not_regular = 0;
  unsigned char *data = read_file(model, &len, &not_regular);
  if (data == NULL && not_regular) {
    fprintf(stderr, "predict: MODEL %s is not a regular file\n", model);
    return 1;
  }
  if (data == NULL) {
    fprintf(stderr, "predict: cannot read %s: %s\n", model, strerror(errno));
    return 1;
  }
  int loaded = zeph_load_language_from_buf(engine, data, len);
  free(data);
  if (loaded != 0) {
    fprintf(stderr, "predict: %s is not a language model this library reads\n", model);
    return 1;
  }

  /* Each text argument, or else each line of standard input. */
  int skipped = 0;
  if (i + 1 < argc) {
    for (int t = i + 1; t < argc; ++t) {
      if (!valid_utf8(argv[t])) {
        fflush(stdout); /* in order with the texts shown, when both go to one file */
        fprintf(stderr, "predict: TEXT %d is not valid UTF-8; skipped\n", t - i);
        skipped = 1;
      } else if (show(engine, &options, argv[t]) != 0) {
        return 1;
      }
    }
    return skipped ? kSkippedText : 0;
  }
  char *line = NULL;
  size_t capacity = 0;
  ssize_t n;
  unsigned long number = 0;
  int status = 0;
  while (status == 0 && (n = getline(&line, &capacity, stdin)) != -1) {
    ++number;
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
    /* getline counts every byte read; the library would stop at the first
     * NUL and take the text before it for the whole line. */
    if (strlen(line) != (size_t)n) {
      fflush(stdout);
      fprintf(stderr, "predict: line %lu of standard input holds a NUL byte; skipped\n", number);
      skipped = 1;
      continue;
    }
    if (!valid_utf8(line)) {
      fflush(stdout);
      fprintf(stderr, "predict: line %lu of standard input is not valid UTF-8; skipped\n", number);
      skipped = 1;
      continue;
    }
    status = show(engine, &options, line);
  }
  free(line);
  if (status == 0 && ferror(stdin)) {
    fputs("predict: cannot read standard input\n", stderr);
    status = 1;
  }
  if (status == 0 && skipped) status = kSkippedText;
  return status;
}

int main(int argc, char **argv) {
  /* 1. An engine: no language, no user words or magnets yet. */
  Zeph *engine = zeph_new();
  if (engine == NULL) {
    fputs("predict: cannot make an engine\n", stderr);
    return 1;
  }
  int status = run(engine, argc, argv);
  zeph_free(engine); /* 7. the engine and everything it owns */
  return status;
}
