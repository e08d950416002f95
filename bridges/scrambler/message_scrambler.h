// The message scrambler shared by both browser bridges and the main
// application: a repeating-key XOR over a message's UTF-8 bytes, followed by
// standard Base64 ("=" padding, no line breaks). The byte-level rules are a
// wire format: the main application reverses them with the same key.
//
// All operations are pure, keep no state and accept any input.
#ifndef BRIDGES_SCRAMBLER_MESSAGE_SCRAMBLER_H_
#define BRIDGES_SCRAMBLER_MESSAGE_SCRAMBLER_H_

#include <optional>
#include <string>
#include <string_view>

namespace bridges {

class MessageScrambler {
 public:
  // The key held by a key text: its strict Base64 decoding read as UTF-8.
  // The empty text when the key text is not strict Base64 or its decoding is
  // not valid UTF-8.
  static std::string keyFromText(std::string_view keyText);

  // Base64 of message[i] XOR key[i mod n], n being the key's length in bytes
  // (the key restarts at its first byte with every message). With an empty
  // key the message is returned unchanged, not encoded.
  static std::string scramble(std::string_view message, std::string_view key);

  // The reverse of scramble. The empty text when `text` is not strict Base64
  // or the unscrambled bytes are not valid UTF-8; `text` itself when it is
  // valid Base64 and the key is empty.
  static std::string descramble(std::string_view text, std::string_view key);
};

// Strict standard Base64: alphabet A-Z a-z 0-9 + /, "=" padding to a multiple
// of four characters, no character skipped (spaces and line breaks make the
// text invalid), unused bits of the last character zero. Nothing when invalid.
std::optional<std::string> base64Decode(std::string_view text);
// Standard Base64 with padding and without line breaks.
std::string base64Encode(std::string_view bytes);

// True when `bytes` are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

}  // namespace bridges

#endif  // BRIDGES_SCRAMBLER_MESSAGE_SCRAMBLER_H_
