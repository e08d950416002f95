// The Chrome host's frame reader on an arbitrary input stream. Every payload
// it posts must be a non-empty, valid UTF-8 piece of the stream that
// descrambles back to itself with the Chrome key; a false length must cost
// no more memory than the bytes that arrived.
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridges/chrome-host/chrome_host.h"
#include "bridges/key_texts.h"
#include "bridges/scrambler/message_scrambler.h"

namespace {

class CheckingPoster final : public platform::NotificationPoster {
 public:
  explicit CheckingPoster(std::string_view input) : input_(input) {}
  bool post(std::string_view name, const platform::UserInfo& userInfo) override {
    if (name != bridges::chrome::kChromeMessageName || userInfo.size() != 1) std::abort();
    const auto* scrambled = std::get_if<std::string>(&userInfo.at("message"));
    if (scrambled == nullptr) std::abort();
    const std::string payload = bridges::MessageScrambler::descramble(
        *scrambled, bridges::MessageScrambler::keyFromText(bridges::chromeKeyText));
    // Non-empty, valid UTF-8 and taken from the stream.
    if (payload.empty() || !bridges::isValidUtf8(payload) ||
        input_.find(payload) == std::string_view::npos) {
      std::abort();
    }
    return true;
  }

 private:
  std::string_view input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The stream comes from a memory file: a regular file always polls
  // readable and reads to its end, like a pipe that Chrome closed.
  const int in = ::memfd_create("chrome-frames", MFD_CLOEXEC);
  const int quit = ::eventfd(0, EFD_CLOEXEC);
  if (in < 0 || quit < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(in, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::lseek(in, 0, SEEK_SET);

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckingPoster poster(input);
  bridges::chrome::readChromeMessages(in, quit, poster);
  ::close(in);
  ::close(quit);
  return 0;
}
