#include "wordloom/src/singles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "wordloom/src/record_reader.h"
#include "wordloom/src/utf8.h"
#include "wordloom/src/wordlist_record.h"

namespace wordloom {
namespace {

constexpr std::size_t kReadBuffer = 8192;

// Owns a file descriptor for the length of a read.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(ScopedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Error open_error(const std::string& path, int err) {
  return Error{"cannot open " + path + ": " + std::strerror(err)};
}

Error not_regular(const std::string& path) {
  return Error{"cannot open " + path + ": not a regular file"};
}

// Opens a regular file (links followed) for reading. Anything else is
// refused without waiting: a FIFO would hold the open until a writer comes,
// and a device such as /dev/zero never ends. The stat keeps devices from
// being opened at all (opening one may have effects of its own); the open
// itself does not wait, and the fstat of what was opened refuses whatever
// took the path's place in between. Reads on the descriptor block as usual.
Result<ScopedFd> open_regular_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return open_error(path, errno);
  if (!S_ISREG(st.st_mode)) return not_regular(path);
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return open_error(path, errno);
  if (::fstat(fd.get(), &st) != 0) return open_error(path, errno);
  if (!S_ISREG(st.st_mode)) return not_regular(path);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return open_error(path, errno);
  return fd;
}

// Where the first line ends in `s`: its first line feed or carriage return,
// or npos. A plain loop over the bytes: find_first_of would search the set of
// two for every byte.
std::size_t line_end(std::string_view s) {
  const auto it = std::find_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; });
  return it == s.end() ? std::string_view::npos : static_cast<std::size_t>(it - s.begin());
}

// read(2) that retries on EINTR only; every other failure is returned.
ssize_t read_some(int fd, char* buf, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, buf, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// One Single record: language index, title, description, word list, enabled.
Single read_single(RecordReader& in) {
  Single single;
  single.lang = static_cast<std::uint8_t>(in.variant("single language", kLanguageCount));
  single.title = in.text("single title");
  single.description = in.text("single description");
  single.wordlist = read_wordlist<WpCustom>(in, "single word count");
  single.enabled = in.boolean("single enabled");
  return single;
}

}  // namespace

Result<Single> Single::from_textfile(const std::string& path, std::uint8_t lang,
                                     std::string_view title, std::string_view description) {
  Result<ScopedFd> fd = open_regular_file(path);
  if (!fd.ok()) return Error{fd.error()};

  Single single;
  single.lang = lang;
  single.title = std::string(title);
  single.description = std::string(description);
  single.enabled = true;

  // Words are collected and sorted once at the end: the same list as adding
  // each in turn, without shifting the list for every word of an unsorted
  // file.
  std::vector<Word<WpCustom>> words;
  // A line that is not UTF-8 is skipped, and so is one that holds a NUL
  // byte: the word would reach a caller's C string cut at the NUL.
  const auto add_line = [&words](std::string_view line) {
    if (line.find('\0') == std::string_view::npos && utf8::valid(line)) {
      words.push_back({Stringx::from(line), 0});
    }
  };

  // A line ends at a line feed, a carriage return, or the two together; the
  // line feed of a pair may arrive with the next buffer.
  std::array<char, kReadBuffer> buf;
  std::string line;       // a line that runs across buffer refills
  bool after_cr = false;  // the buffer before ended with a carriage return
  for (;;) {
    const ssize_t got = read_some(fd->get(), buf.data(), buf.size());
    if (got < 0) {
      // A failing device would fail the same way again: give up on the whole
      // single rather than hand out a list cut at an arbitrary word.
      return Error{"cannot read " + path + ": " + std::strerror(errno)};
    }
    if (got == 0) break;
    std::string_view chunk(buf.data(), static_cast<std::size_t>(got));
    if (after_cr && chunk.front() == '\n') chunk.remove_prefix(1);
    after_cr = false;
    for (std::size_t end; (end = line_end(chunk)) != std::string_view::npos;) {
      std::string_view piece = chunk.substr(0, end);
      const bool cr = chunk[end] == '\r';
      chunk.remove_prefix(end + 1);
      if (cr) {
        if (chunk.empty()) {
          after_cr = true;
        } else if (chunk.front() == '\n') {
          chunk.remove_prefix(1);
        }
      }
      if (!line.empty()) {
        line.append(piece);
        piece = line;
      }
      add_line(piece);
      line.clear();
    }
    line.append(chunk);
  }
  add_line(line);  // a last line without a line end
  single.wordlist.add_all(std::move(words));
  return single;
}

// Catalogue file layout: a vector of Single records and nothing else (no
// version, no header):
//   u64 count, then per single:
//     u32 language index (0 to 5), text title, text description,
//     vector of Word (byte string, u8 rank) in stored order, bool enabled
// Bytes after the vector are ignored.
Result<Catalogue> Catalogue::from_bytes(std::span<const std::uint8_t> bytes) {
  RecordReader in(bytes);
  // Smallest single: language index, two empty texts, an empty word list and
  // the flag.
  const std::uint64_t n = in.count("single count", 4 + 8 + 8 + 8 + 1);
  Catalogue catalogue;
  catalogue.singles_.reserve(RecordReader::reserve_for(n, sizeof(Single)));
  for (std::uint64_t i = 0; i < n && in.ok(); ++i) catalogue.singles_.push_back(read_single(in));
  if (!in.ok()) return Error{"catalogue: " + in.error()};
  return catalogue;
}

Result<Catalogue> Catalogue::from_file(const std::string& path) {
  Result<ScopedFd> fd = open_regular_file(path);
  if (!fd.ok()) return Error{fd.error()};
  std::vector<std::uint8_t> bytes;
  std::array<char, kReadBuffer> buf;
  for (;;) {
    const ssize_t got = read_some(fd->get(), buf.data(), buf.size());
    // A read error ends the reading; what was read before it is parsed.
    if (got <= 0) break;
    bytes.insert(bytes.end(), buf.data(), buf.data() + got);
  }
  return from_bytes(bytes);
}

}  // namespace wordloom
