// The engine: everything one prediction needs.
//
// Externally synchronised: the caller serialises calls on one engine. The
// engine owns all its fields and keeps no pointer into caller memory.
#ifndef ZEPH_SRC_LIB_H_
#define ZEPH_SRC_LIB_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "wordloom/src/album.h"
#include "wordloom/src/markers.h"
#include "wordloom/src/result.h"
#include "wordloom/src/singles.h"
#include "wordloom/src/unicase.h"
#include "wordloom/src/wordlist.h"
#include "zeph/include/zeph.h"
#include "zeph/src/candvec.h"

namespace zeph {

class Zeph {
 public:
  // A new engine with an empty album, no user words, singles or magnets.
  Zeph();
  Zeph(const Zeph&) = delete;
  Zeph& operator=(const Zeph&) = delete;

  const std::string& version() const { return version_; }

  void add_userword(std::string_view utf8) { userwords_.add(utf8); }
  void clear_userwords() { userwords_.clear(); }
  const wordloom::Wordlist<wordloom::WpUser>& userwords() const { return userwords_; }

  void add_usermagnet(std::string_view from, std::string_view to) {
    usermagnets_.insert_or_assign(std::string(from), std::string(to));
  }
  void clear_usermagnets() { usermagnets_.clear(); }
  // The target of the magnet whose key is exactly `typed`, or nullptr.
  const std::string* usermagnet(std::string_view typed) const;

  // Reads language data (plain or enciphered, format 6, 7 or 8) and makes it
  // the engine's album; on failure the previous album stays and the error
  // tells why. User words, magnets and singles are not touched.
  wordloom::Status load_language(std::span<const std::uint8_t> bytes);

  // A language is loaded when the album's header holds a date.
  bool language_loaded() const { return album_.has_date(); }
  // The exported code of the loaded language, or 0 when none is loaded.
  std::int32_t language() const;

  const wordloom::Album& album() const { return album_; }
  const wordloom::Catalogue& catalogue() const { return catalogue_; }
  wordloom::Catalogue& catalogue() { return catalogue_; }

  // Appends an enabled single read from a text file of one word per line,
  // with the internal language code `language`. Fails, changing nothing,
  // when the file cannot be opened or read or is not a regular file.
  wordloom::Status load_catalogue(const std::string& path, std::uint8_t language,
                                  std::string_view title, std::string_view description);

  // The ranked candidates for the word being typed at the end of `text` (the
  // text before the caret, UTF-8, possibly empty): the typed word, a user or
  // dictionary magnet, phrase completions from the enabled singles, n-gram
  // predictions, phonetic matches in the user words, the singles and the
  // dictionary, the automatic correction and a two-word join, each with its
  // confusable-word note. Empty without a language or for max_candidates 0.
  // The list's token borrows `text`. Defined in predict.cc.
  Candvec predict(const ZephPredictOptions& options, std::string_view text) const;

 private:
  wordloom::Album album_;
  wordloom::Wordlist<wordloom::WpUser> userwords_;
  wordloom::Catalogue catalogue_;
  std::string version_;
  std::unordered_map<std::string, std::string, wordloom::TextHash, wordloom::TextEq> usermagnets_;
};

// The language codes of the exported interface (1 to 6, 0 for none) and the
// internal codes 0 to 5 of the language data.
std::int32_t exported_language_code(std::uint8_t internal);
// Any exported code outside 1 to 6 gives internal code 0.
std::uint8_t internal_language_code(std::uint32_t exported);

// "Built: <stamp>, Git: (<revision>)", or the empty text when either holds a
// NUL byte.
std::string format_version(std::string_view build_stamp, std::string_view revision);

}  // namespace zeph

#endif  // ZEPH_SRC_LIB_H_
