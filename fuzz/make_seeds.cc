// Writes the seed corpus of every fuzz target: make_fuzz_seeds <folder>
// creates <folder>/<target>/<name> files, all made by the test-data writers,
// so no binary seed is kept in the source tree.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bridges/key_texts.h"
#include "bridges/scrambler/message_scrambler.h"
#include "fuzz/sample_album.h"
#include "testsupport/langdata.h"

namespace {

using testsupport::Bytes;

// The output folder, set by main before any writer runs; put builds every path under it.
std::filesystem::path root;
// Set by any failed write and turned into exit status 1, so one unwritable seed does not stop the
// rest from being written.
bool failed = false;

// Creates the target's folder on every call, so the writers below need no setup and can run in any
// order.
void put(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::filesystem::path dir = root / target;
  std::filesystem::create_directories(dir);
  if (!testsupport::write_file((dir / name).string(), bytes)) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", (dir / name).c_str());
    failed = true;
  }
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Puts the target's mode or flag byte first; for example, with_prefix(1, plain) makes the
// language_data target seal the plain bytes itself.
Bytes with_prefix(std::uint8_t first, const Bytes& rest) {
  Bytes out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// A frame is the payload length as a 4-byte integer in host byte order, copied by memcpy, then the
// payload; "x" on a little-endian host gives 01 00 00 00 followed by 'x'.
Bytes frame(std::string_view payload) {
  const auto n = static_cast<std::uint32_t>(payload.size());
  Bytes out(4);
  std::memcpy(out.data(), &n, 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void language_data() {
  // Each version gets three seeds: plain data with mode 0, data sealed here with mode 0, and plain
  // data with mode 1 so that the target seals it.
  for (std::uint8_t version : {6, 7, 8}) {
    const Bytes plain = testsupport::album_bytes(fuzzing::sample_album(version));
    const std::string v = std::to_string(version);
    put("language_data", "plain-v" + v, with_prefix(0, plain));
    put("language_data", "sealed-v" + v, with_prefix(0, testsupport::seal(plain)));
    put("language_data", "to-seal-v" + v, with_prefix(1, plain));
  }
  put("language_data", "smallest-v8", with_prefix(0, testsupport::album_bytes({})));
}

void singles() {
  testsupport::SingleSpec a{
      1, "Colours", "words of colour",
      testsupport::words_of({"blue", "green", "r\xc3\xb6" "d", "the red one"}, 2)};
  // A single with no words and an empty description, next to two that have words.
  testsupport::SingleSpec b{5, "Empty", "", {}, 0};
  testsupport::SingleSpec c{
      2, "Phrases", "two and three words",
      testsupport::words_of({"on the mat", "on the map", "cat sat", "matt"}, 1)};
  put("singles_catalogue", "three", testsupport::catalogue_bytes({a, b, c}));
  put("singles_catalogue", "none", testsupport::catalogue_bytes({}));

  // CRLF line ends with an empty line and repeated words, one differing only in case.
  put("singles_textfile", "crlf", text("b\r\na\r\n\r\nB\r\nb\r\n"));
  put("singles_textfile", "latin",
      text("caf\xc3\xa9\nna\xc3\xafve\n \xce\xb1\xce\xb2\n\xff\xfe bad\nlast"));
  std::string long_lines;
  for (int i = 0; i < 40; ++i) {
    long_lines += "word";
    long_lines += std::to_string(i);
    long_lines.append(static_cast<std::size_t>(i) * 13, 'x');
    long_lines += '\n';
  }
  // The last line ends in a bare carriage return with no line feed.
  long_lines += std::string(9000, 'y') + "\r\nend\r";
  put("singles_textfile", "across-the-buffer", text(long_lines));
}

void tokenizer() {
  const char* texts[] = {
      "I think that it is",
      "on the  mat",
      "Hi. How",
      "Yes! No",
      "e.g. the U.S. army",
      "mail a.b@example.com or see https://example.org/a?b=c, then 12.5 or 1,000.50",
      "(hello), and/or a+b=c... A. a. \xc2\xa7 \xc3\x97 a\xc3\x97\x62",  // a×b
      "Helllo caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d don\xe2\x80\x99t 31 32 07 0 1 -5",
      "www.example.co.uk m.fl f.eks. .com ....",
  };
  int i = 0;
  for (const char* t : texts) put("tokenizer", "text" + std::to_string(i++), with_prefix(0, text(t)));
  // Flag 1: the target takes the first line as one more abbreviation and tokenizes the rest.
  put("tokenizer", "abbreviation", with_prefix(1, text("z.B.\nsiehe z.B. das")));
  put("tokenizer", "abbreviation-behind-marks",
      with_prefix(1, text("z.B.\n(z.B. \xE2\x80\x9Ez.B.) \xE2\x80\x94 Wait\xE2\x80\xA6 \xF0\x9F\x98\x80")));
  put("tokenizer", "long", with_prefix(0, text(std::string(150, 'a') + " b")));
  put("tokenizer", "ill-formed", with_prefix(0, text("ab\xff\xc3 c\xe2\x80 \xed\xa0\x80")));
}

void text_functions() {
  const char* texts[] = {"", "the c", "The cat sat on the m", "teh", "Their", "e-mail me",
                         "caf\xc3\xa9 na\xc3\xaf",
                         "He said \xe2\x80\x9chel", "It was\xe2\x80\x94somethi",
                         "the teachers\xe2\x80\x99 'room' \"Arkiv\"-menyn"};
  int i = 0;
  // No leading byte, since the text_functions target reads its input through FuzzedDataProvider.
  for (const char* t : texts) put("text_functions", "text" + std::to_string(i++), text(t));
}

void bridges_seeds() {
  put("chrome_frames", "one", frame("{\"text\":\"hello\"}"));
  put("chrome_frames", "several",
      concat({frame("{\"a\":1}"), frame(""), frame("\xff\xfe"), frame("caf\xc3\xa9"), frame("x")}));
  // The second frame claims 0x40 = 64 payload bytes on a little-endian host, but only one byte
  // follows, so the reader meets a cut frame.
  put("chrome_frames", "cut", concat({frame("{\"a\":1}"), Bytes{0x40, 0, 0, 0, '{'}}));

  const std::string chrome = bridges::MessageScrambler::keyFromText(bridges::chromeKeyText);
  const std::string safari = bridges::MessageScrambler::keyFromText(bridges::safariKeyText);
  using bridges::MessageScrambler;
  put("descramble", "chrome", with_prefix(0, text(MessageScrambler::scramble("{\"text\":\"hej\"}", chrome))));
  put("descramble", "safari", with_prefix(1, text(MessageScrambler::scramble("caf\xc3\xa9", safari))));
  // Mode 2, the empty key: the target requires descramble to return this strict Base64 text
  // unchanged.
  put("descramble", "empty-key", with_prefix(2, text("YWJj")));
  // Mode 3 puts a key text on the first line; the target builds its key from that line, here the
  // same key that scrambled the message.
  put("descramble", "own-key",
      with_prefix(3, text(std::string(bridges::chromeKeyText) + "\n" +
                          MessageScrambler::scramble("a longer message than the key", chrome))));
  // Not strict Base64, so the target requires descramble to give an empty result.
  put("descramble", "not-base64", with_prefix(0, text("YW Jj\n!")));

  put("safari_request", "a", text("\x02\x01\x01message\x01\"hello\""));
  put("safari_request", "b", text("{\"message\":[1,{\"a\":null}],\"x\":\"\\u00e9\"}\x03\x02\x02"));

  // Damaged suite files: a truncated object, an array, an empty file, a leading byte-order mark
  // and an ill-formed byte inside a string.
  const char* files[] = {
      "{\"ExtensionMessage\":\"abc\",\"n\":1}\n",
      "{\"a\":[1,2,{\"b\":null}],\"c\":true,\"d\":1.5e3,\"e\":\"\\ud83d\\ude00\"}",
      "{\"ExtensionMessage\":\"ab",
      "[1,2]",
      "",
      "\xef\xbb\xbf{\"k\":\"v\"}",
      "{\"k\":\"\xff\"}",
  };
  int i = 0;
  for (const char* f : files) put("user_defaults", "file" + std::to_string(i++), text(f));
}

}  // namespace

int main(int argc, char** argv) {
  // Only an absolute folder is accepted; usage errors exit with 2, write failures with 1.
  if (argc != 2 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: make_fuzz_seeds <absolute folder>\n");
    return 2;
  }
  root = argv[1];
  language_data();
  singles();
  tokenizer();
  text_functions();
  bridges_seeds();
  return failed ? 1 : 0;
}
