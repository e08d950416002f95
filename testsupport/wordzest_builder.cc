/*
 * Builds compressed dictionary blobs in memory for tests. The entries are encoded to single-byte
 * text and stably sorted with zestcompare, then written after a five-line text header as
 * prefix-compressed records, followed by a final 0x80 byte. Each record is a flag byte holding the
 * shared-prefix length, optional varints for the attribute and the magnet, and the unshared suffix
 * ended by a NUL. build_wordzest hands the blob to a Wordzest and aborts if its init rejects it.
 */
#include "testsupport/wordzest_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "wordloom/src/encoder.h"

namespace testsupport {
namespace {

// Writes v as base-128 groups, most significant first, with 0x80 set on every group but the last;
// 300 gives 0x82 0x2C.
void put_varint(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "build_wordzest_blob: %s\n", why.c_str());
  std::abort();
}

}  // namespace

std::vector<std::uint8_t> build_wordzest_blob(std::vector<ZestEntry> entries) {
  struct Encoded {
    std::string bytes;
    const ZestEntry* entry;
  };
  std::vector<Encoded> sorted;
  sorted.reserve(entries.size());
  for (const ZestEntry& e : entries) {
    std::optional<std::string> bytes = wordloom::Encoder::try_encode(e.text);
    if (!bytes) fail("not ISO-8859-1: " + e.text);
    // Each record's text is ended by a 0 byte, so a NUL inside it would cut the text short.
    if (bytes->find('\0') != std::string::npos) fail("NUL byte in an entry");
    sorted.push_back(Encoded{std::move(*bytes), &e});
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const Encoded& a, const Encoded& b) {
    return wordloom::zestcompare(a.bytes, b.bytes) < 0;
  });

  const std::string header = "<WORDLIST>\n<STRINGLIST COMPRESSED>\n" +
                             std::to_string(sorted.size()) + "\nstrcmp_simple\n0\n";
  std::vector<std::uint8_t> out(header.begin(), header.end());
  std::string_view previous;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const std::string& text = sorted[i].bytes;
    const ZestEntry& e = *sorted[i].entry;
    std::uint32_t magnet = e.magnet;
    if (!e.magnet_to.empty()) {
      // Matches on the original UTF-8 text and takes the first hit in sorted order; the 1-based
      // position replaces any explicit magnet.
      const auto target = std::find_if(sorted.begin(), sorted.end(), [&](const Encoded& x) {
        return x.entry->text == e.magnet_to;
      });
      if (target == sorted.end()) fail("no magnet target " + e.magnet_to);
      magnet = static_cast<std::uint32_t>(target - sorted.begin()) + 1;
    }
    std::size_t shared = 0;
    // Every 32nd record (i = 0, 32, 64, ...) shares nothing and stores its full text; the limit of
    // 31 keeps the length within the flag byte's low five bits, below the 0x20 and 0x40 flags.
    if (i % 32 != 0) {
      const std::size_t limit = std::min<std::size_t>({previous.size(), text.size(), 31});
      while (shared < limit && previous[shared] == text[shared]) ++shared;
    }
    out.push_back(static_cast<std::uint8_t>(shared | (e.attr != 0 ? 0x20 : 0) |
                                            (magnet != 0 ? 0x40 : 0)));
    if (e.attr != 0) put_varint(out, e.attr);
    if (magnet != 0) put_varint(out, magnet);
    out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(shared), text.end());
    out.push_back(0);
    // previous views into sorted, which does not change after the sort, so the view stays valid
    // for the next record.
    previous = text;
  }
  out.push_back(0x80);
  return out;
}

std::vector<std::uint8_t> build_wordzest_blob(const std::vector<std::string>& words) {
  std::vector<ZestEntry> entries;
  entries.reserve(words.size());
  for (const std::string& w : words) entries.push_back(ZestEntry{w});
  return build_wordzest_blob(std::move(entries));
}

wordloom::Wordzest build_wordzest(std::vector<ZestEntry> entries) {
  wordloom::Wordzest dict(build_wordzest_blob(std::move(entries)));
  const wordloom::Status s = dict.init();
  if (!s.ok()) fail("init rejected the blob: " + s.error());
  return dict;
}

}  // namespace testsupport
