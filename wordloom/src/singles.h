// Singles: named word lists that the caller adds beside the language model.
//
// A Single is made from a catalogue file (many singles, binary records) or
// from a text file of one word per line. A Catalogue keeps the singles in the
// order they were read or appended; a single's position is its index at the
// exported interface. Neither type is thread-safe; the engine's caller
// serialises calls on one engine. The parallel searches only read a single's
// word list.
#ifndef WORDLOOM_SRC_SINGLES_H_
#define WORDLOOM_SRC_SINGLES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wordloom/src/markers.h"
#include "wordloom/src/result.h"
#include "wordloom/src/wordlist.h"

namespace wordloom {

struct Single {
  std::uint8_t lang = 0;  // internal language code 0..5
  std::string title;
  std::string description;
  Wordlist<WpCustom> wordlist;
  bool enabled = false;

  // Reads one word per line through a single 8192-byte buffer. A line ends at
  // a line feed, a carriage return, or a carriage return and a line feed,
  // and the line end is dropped: no word keeps a carriage return. A last line
  // without a line end is taken whole. Lines that are not valid UTF-8 or
  // hold a NUL byte are skipped; the rest go through Wordlist::add (sorted,
  // no identical bytes, no empty words, nothing outside ISO-8859-1). The
  // single is enabled.
  // Fails with the open error when the file cannot be opened, at once when
  // the path (links followed) is not a regular file (a folder, FIFO, socket
  // or device), and as a whole on a read error in the middle of the file.
  static Result<Single> from_textfile(const std::string& path, std::uint8_t lang,
                                      std::string_view title, std::string_view description);
};

class Catalogue {
 public:
  Catalogue() = default;

  // Reads the whole file, then parses it with from_bytes. A read error ends
  // the reading and the bytes read so far are parsed. Fails at once, without
  // reading, when the path (links followed) is not a regular file.
  static Result<Catalogue> from_file(const std::string& path);
  // One catalogue record (a vector of singles) from the first byte; bytes
  // after it are ignored.
  static Result<Catalogue> from_bytes(std::span<const std::uint8_t> bytes);

  // Appends a single; the catalogue takes it over.
  void load(Single single) { singles_.push_back(std::move(single)); }
  void clear() { singles_.clear(); }

  std::size_t size() const { return singles_.size(); }
  bool empty() const { return singles_.empty(); }
  Single& operator[](std::size_t i) { return singles_[i]; }
  const Single& operator[](std::size_t i) const { return singles_[i]; }
  const std::vector<Single>& singles() const { return singles_; }

 private:
  std::vector<Single> singles_;
};

}  // namespace wordloom

#endif  // WORDLOOM_SRC_SINGLES_H_
