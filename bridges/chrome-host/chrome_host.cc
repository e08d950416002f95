#include "bridges/chrome-host/chrome_host.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "bridges/key_texts.h"
#include "bridges/scrambler/message_scrambler.h"

namespace bridges::chrome {
namespace {

// Reads up to `size` bytes into `out` (appended), waiting for more until the
// input ends or `quitFd` becomes readable. Returns the number of bytes read;
// fewer than `size` means the input ended or the host is quitting. Large
// sizes are read in kReadChunkBytes pieces, and `out` grows only by what
// actually arrived.
std::size_t readUpTo(int inFd, int quitFd, std::size_t size, std::string& out) {
  std::size_t got = 0;
  while (got < size) {
    pollfd fds[2] = {{inFd, POLLIN, 0}, {quitFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return got;
    }
    if (fds[1].revents != 0) return got;
    if (fds[0].revents == 0) continue;
    const std::size_t want = std::min(size - got, kReadChunkBytes);
    const std::size_t old = out.size();
    out.resize(old + want);
    const ssize_t n = ::read(inFd, out.data() + old, want);
    if (n <= 0) {
      out.resize(old);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return got;  // end of input, or an error that ends it
    }
    out.resize(old + static_cast<std::size_t>(n));
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Writes all of `bytes`, resuming after partial writes and interruptions.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A non-blocking output that Chrome has not drained yet: wait until
        // it takes more. A closed pipe wakes the poll and fails the write.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
        continue;
      }
      return false;  // EPIPE: Chrome closed its end
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Ends the host: wakes the run loop and the reader. Level-triggered, so
// raising it twice is harmless.
class QuitSignal {
 public:
  QuitSignal() : fd_(::eventfd(0, EFD_CLOEXEC)) {}
  QuitSignal(const QuitSignal&) = delete;
  QuitSignal& operator=(const QuitSignal&) = delete;
  ~QuitSignal() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void raise() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
  }

 private:
  int fd_;
};

// Writes "QLChromeNativeMsg: <cause>" as one line to standard error. Chrome
// shows a host's standard error in its log, and this is the only place where
// the host can say why it ended with status 1; standard output carries frames
// only.
void reportExitCause(std::string_view cause) {
  std::string line = "QLChromeNativeMsg: ";
  line += cause;
  line += '\n';
  writeAll(STDERR_FILENO, line);
}

// Where the session bus was looked for, for the exit message.
std::string sessionBusLocation() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    return std::string("DBUS_SESSION_BUS_ADDRESS=") + address;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    return std::string(runtime) + "/bus";
  }
  return "DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR are unset";
}

}  // namespace

bool isAcceptedOrigin(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return false;
  std::string accepted(kOriginScheme);
  accepted += kExtensionId;
  accepted += '/';
  return std::string_view(argv[1]) == accepted;
}

void readChromeMessages(int inFd, int quitFd, platform::NotificationPoster& center) {
  std::string header;
  std::string payload;
  for (;;) {
    header.clear();
    if (readUpTo(inFd, quitFd, 4, header) < 4) return;  // input ended
    std::uint32_t length = 0;
    std::memcpy(&length, header.data(), 4);  // native byte order, as Chrome writes it
    payload.clear();
    if (readUpTo(inFd, quitFd, length, payload) < length) return;  // cut short: dropped
    if (payload.empty() || !isValidUtf8(payload)) continue;
    // The key is derived anew for every message; no key material is kept.
    const std::string scrambled =
        MessageScrambler::scramble(payload, MessageScrambler::keyFromText(chromeKeyText));
    center.post(kChromeMessageName, {{std::string(kMessageKey), scrambled}});
    payload.clear();
    payload.shrink_to_fit();  // nothing is kept after it has been passed on
  }
}

WriteOutcome writeChromeMessage(int outFd, const nlohmann::json& dictionary) {
  std::string json;
  try {
    // Compact; nlohmann never escapes "/", and ensure_ascii=false keeps
    // non-ASCII characters as raw UTF-8. Invalid UTF-8 throws.
    json = dictionary.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    json.clear();
  }
  if (json.empty() || json.size() > UINT32_MAX) {
    // Standard error, never standard output: an unframed line would break
    // Chrome's stream.
    writeAll(STDERR_FILENO, kSerializationError);
    return WriteOutcome::kNotSerialized;
  }
  const auto length = static_cast<std::uint32_t>(json.size());
  char header[4];
  std::memcpy(header, &length, 4);
  if (!writeAll(outFd, std::string_view(header, 4)) || !writeAll(outFd, json)) {
    return WriteOutcome::kOutputClosed;
  }
  return WriteOutcome::kWritten;
}

WriteOutcome onApplicationMessage(const platform::Notification& notification, int outFd) {
  auto it = notification.userInfo.find(kMessageKey);
  if (it == notification.userInfo.end()) return WriteOutcome::kWritten;  // nothing to do
  const auto* scrambled = std::get_if<std::string>(&it->second);
  if (scrambled == nullptr) return WriteOutcome::kWritten;
  // A value that does not descramble gives the empty text, which is written.
  std::string text =
      MessageScrambler::descramble(*scrambled, MessageScrambler::keyFromText(chromeKeyText));
  return writeChromeMessage(outFd, nlohmann::json{{std::string(kDataMember), std::move(text)}});
}

int runHost(int argc, const char* const* argv) {
  // Anything but the accepted origin ends the host before it reads or writes.
  if (!isAcceptedOrigin(argc, argv)) return 0;

  platform::DistributedNotificationCenter* center =
      platform::DistributedNotificationCenter::defaultCenter();
  if (center == nullptr) {  // no session bus: nothing can be relayed
    reportExitCause("cannot connect to the D-Bus session bus (" + sessionBusLocation() + ")");
    return 1;
  }
  QuitSignal quit;
  if (!quit.ok()) {
    reportExitCause(std::string("cannot create an event descriptor: ") + std::strerror(errno));
    return 1;
  }

  // Runs on this (the main) thread, inside runUntil.
  const bool observing =
      center->addObserver(kApplicationMessageName, [&quit](const platform::Notification& n) {
        if (onApplicationMessage(n, STDOUT_FILENO) == WriteOutcome::kOutputClosed) quit.raise();
      });
  if (!observing) {
    reportExitCause("cannot subscribe to notifications on the D-Bus session bus");
    return 1;
  }

  std::atomic<bool> readerFailed{false};
  std::thread reader([&] {
    try {
      readChromeMessages(STDIN_FILENO, quit.fd(), *center);
    } catch (const std::exception& e) {
      reportExitCause(std::string("reading from Chrome failed: ") + e.what());
      readerFailed = true;
    }
    quit.raise();  // end of input (or failure) ends the host
  });
  const bool loopOk = center->runUntil(quit.fd());
  if (!loopOk) reportExitCause("lost the connection to the D-Bus session bus");
  quit.raise();
  reader.join();
  return loopOk && !readerFailed ? 0 : 1;
}

}  // namespace bridges::chrome
