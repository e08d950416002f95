// The scrambler's descramble (and strict Base64) on arbitrary text with each
// key a bridge can hold, and the Chrome host's answer path that descrambles
// a notification and writes it as a frame.
//
// Input: one byte that picks the key (0 the Chrome key, 1 the Safari key,
// 2 the empty key, 3 the key held by the first line of the text, which is
// then taken off), then the text.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridges/chrome-host/chrome_host.h"
#include "bridges/key_texts.h"
#include "bridges/scrambler/message_scrambler.h"

using bridges::MessageScrambler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string key;
  switch (data[0] & 3) {
    case 0: key = MessageScrambler::keyFromText(bridges::chromeKeyText); break;
    case 1: key = MessageScrambler::keyFromText(bridges::safariKeyText); break;
    case 2: break;
    default: {
      const std::size_t eol = text.find('\n');
      key = MessageScrambler::keyFromText(text.substr(0, eol));
      text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    }
  }

  // Strict Base64 has one spelling per byte string.
  const std::optional<std::string> decoded = bridges::base64Decode(text);
  if (decoded && bridges::base64Encode(*decoded) != text) std::abort();

  const std::string message = MessageScrambler::descramble(text, key);
  if (!decoded && !message.empty()) std::abort();
  if (key.empty()) {
    if (message != (decoded ? std::string(text) : std::string())) std::abort();
  } else {
    if (!bridges::isValidUtf8(message)) std::abort();
    if (MessageScrambler::descramble(MessageScrambler::scramble(message, key), key) != message) {
      std::abort();
    }
  }

  if ((data[0] & 3) == 0) {
    static const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    platform::Notification n{std::string(bridges::chrome::kApplicationMessageName),
                             {{"message", std::string(text)}}};
    (void)bridges::chrome::onApplicationMessage(n, sink);
  }
  return 0;
}
