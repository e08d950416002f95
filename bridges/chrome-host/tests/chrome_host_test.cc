// QLChromeNativeMsg driven as Chrome drives it: the program is started with
// the origin argument and pipes for standard input and output, gets framed
// messages, and its notifications are watched on a private session bus that
// the test starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridges/chrome-host/chrome_host.h"
#include "bridges/key_texts.h"
#include "bridges/scrambler/message_scrambler.h"
#include "platform/testing/private_bus.h"
#include "testsupport/sanitizer.h"

namespace bridges::chrome {
namespace {

using namespace std::chrono_literals;
using platform::testing::BusProbe;
using platform::testing::PrivateSessionBusTest;
using platform::testing::SeenSignal;

std::string frame(std::string_view payload) {
  const auto length = static_cast<std::uint32_t>(payload.size());
  std::string out(4, '\0');
  std::memcpy(out.data(), &length, 4);
  out += payload;
  return out;
}

std::string chromeKey() { return MessageScrambler::keyFromText(chromeKeyText); }

std::string acceptedOrigin() {
  return std::string(kOriginScheme) + std::string(kExtensionId) + "/";
}

struct HostOptions {
  // Caps the child's address space, so that a reader that trusted the
  // announced length and allocated it up front would fail.
  bool capMemory = false;
  // When set, the child's DBUS_SESSION_BUS_ADDRESS.
  std::optional<std::string> busAddress;
};

// One run of the host program with its standard input and output on pipes.
class HostProcess {
 public:
  explicit HostProcess(const std::vector<std::string>& args, HostOptions options = {}) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
      std::abort();
    }
    std::vector<std::string> argvStore = {QL_CHROME_HOST_PATH};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's environment, made before fork: only exec runs in the child.
    std::vector<std::string> envStore;
    for (char** e = environ; *e != nullptr; ++e) {
      if (!options.busAddress || std::strncmp(*e, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0) {
        envStore.emplace_back(*e);
      }
    }
    if (options.busAddress) {
      envStore.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=").append(*options.busAddress));
    }
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      // The test ignores SIGPIPE, and exec would pass that on; the host must
      // set it up itself.
      ::signal(SIGPIPE, SIG_DFL);
      if (options.capMemory) {
        rlimit limit{512u << 20, 512u << 20};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;
  ~HostProcess() {
    closeInput();
    closeOutput();
    if (err_ >= 0) ::close(err_);
    if (!exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Writes bytes to the host's standard input; a host that has already ended
  // (EPIPE) is not an error here.
  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(in_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void writeFrame(std::string_view payload) { write(frame(payload)); }
  void closeInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }
  void closeOutput() {
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

  // The next frame on the host's standard output: its length field and its
  // payload. Nothing when no complete frame arrives within `timeout`.
  std::optional<std::pair<std::uint32_t, std::string>> readFrame(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string header = readBytes(out_, 4, deadline);
    if (header.size() < 4) return std::nullopt;
    std::uint32_t length;
    std::memcpy(&length, header.data(), 4);
    std::string payload = readBytes(out_, length, deadline);
    if (payload.size() < length) return std::nullopt;
    return std::make_pair(length, payload);
  }

  // Everything the host writes until it closes its output (or `timeout`).
  std::string readToEnd(std::chrono::milliseconds timeout) {
    return readBytes(out_, SIZE_MAX, std::chrono::steady_clock::now() + timeout);
  }
  // Everything the host writes to standard error until it ends (or `timeout`).
  std::string readErrorToEnd(std::chrono::milliseconds timeout) {
    return readBytes(err_, SIZE_MAX, std::chrono::steady_clock::now() + timeout);
  }

  // The exit status (128 + signal when killed), or nothing after `timeout`.
  std::optional<int> waitExit(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(5ms);
    }
  }

 private:
  std::string readBytes(int fd, std::size_t count, std::chrono::steady_clock::time_point deadline) {
    std::string out;
    char buffer[4096];
    while (out.size() < count) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - out.size()));
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool exited_ = false;
};

class ChromeHostTest : public PrivateSessionBusTest {
 protected:
  static void SetUpTestSuite() {
    PrivateSessionBusTest::SetUpTestSuite();
    ::signal(SIGPIPE, SIG_IGN);
  }

  // Starts the host with the accepted origin and waits until it relays a
  // first frame, which proves its observer is registered (registration is
  // complete before the reader starts).
  std::unique_ptr<HostProcess> startReadyHost(BusProbe& probe) {
    auto host = std::make_unique<HostProcess>(std::vector<std::string>{acceptedOrigin()});
    host->writeFrame("ready");
    auto seen = probe.next(10s);
    EXPECT_TRUE(seen.has_value()) << "the host did not start";
    if (seen) {
      EXPECT_EQ(MessageScrambler::descramble(seen->texts["message"], chromeKey()), "ready");
    }
    return host;
  }
};

TEST_F(ChromeHostTest, OtherOriginsEndTheHostAtOnceWithNothingWritten) {
  BusProbe probe(busAddress());
  probe.watchAll();
  const std::vector<std::vector<std::string>> cases = {
      {},                                                         // no argument
      {"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"},   // another extension
      {"chrome-extension://hbmcjpaenldkgfoibhmpcjekanfldgoc"},    // no trailing "/"
      {"chrome-extension://hbmcjpaenldkgfoibhmpcjekanfldgoc//"},  // something appended
      {"chrome-extension://hbmcjpaenldkgfoibhmpcjekanfldgoc/x"},
      {"CHROME-EXTENSION://HBMCJPAENLDKGFOIBHMPCJEKANFLDGOC/"},   // case
      {" chrome-extension://hbmcjpaenldkgfoibhmpcjekanfldgoc/"},
      {""},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "(no argument)" : "'" + args[0] + "'");
    HostProcess host(args);
    host.writeFrame("{\"text\":\"ignored\"}");
    EXPECT_EQ(host.waitExit(10s), 0);
    EXPECT_EQ(host.readToEnd(2s), "");
    EXPECT_EQ(host.readErrorToEnd(2s), "");
  }
  EXPECT_FALSE(probe.next(300ms).has_value()) << "a rejected host posted";
}

TEST_F(ChromeHostTest, RelaysChromeFramesInOrderScrambled) {
  BusProbe probe(busAddress());
  probe.watchAll();
  HostProcess host({acceptedOrigin()});
  const std::string json = R"({"text":"a/b","n":1})";
  const std::string nonAscii = R"({"text":"héllo ✓ 😀"})";
  host.writeFrame(json);
  host.writeFrame("");                 // length 0: skipped
  host.writeFrame("\xff\xfe{}");       // not UTF-8: dropped
  host.writeFrame("hello");            // not JSON: relayed as it is
  host.writeFrame(nonAscii);

  for (const std::string& expected : {json, std::string("hello"), nonAscii}) {
    SCOPED_TRACE(expected);
    std::optional<SeenSignal> seen = probe.next(10s);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->path, "/com/pennlark/DistributedNotificationCenter");
    EXPECT_EQ(seen->interface, "com.pennlark.DistributedNotificationCenter");
    EXPECT_EQ(seen->member, "Notification");
    EXPECT_EQ(seen->signature, "sa{sv}");
    EXPECT_EQ(seen->name, kChromeMessageName);
    EXPECT_EQ(seen->entries, 1u);
    EXPECT_EQ(seen->texts["message"], MessageScrambler::scramble(expected, chromeKey()));
    EXPECT_EQ(MessageScrambler::descramble(seen->texts["message"], chromeKey()), expected);
  }
  EXPECT_FALSE(probe.next(300ms).has_value());
  host.closeInput();
  EXPECT_EQ(host.waitExit(10s), 0);
}

TEST_F(ChromeHostTest, WritesApplicationMessagesAsFramedJson) {
  BusProbe probe(busAddress());
  probe.watchAll();
  auto host = startReadyHost(probe);
  ASSERT_NE(host, nullptr);
  const std::string name(kApplicationMessageName);
  const std::string text = "héllo / \"wörld\" ✓\n";
  const std::string valid = MessageScrambler::scramble(text, chromeKey());

  // Ignored: no user info, no "message", a value that is not text, another
  // notification name. Signals from one sender arrive in order, so the first
  // frame read must be the one of the valid message.
  probe.emit(name, {});
  probe.emit(name, {{"other", valid}});
  probe.emit(name, {{"message", std::int32_t{5}}});
  probe.emit(name, {{"message", std::vector<std::string>{valid}}});
  probe.emit(std::string(kChromeMessageName), {{"message", valid}});
  probe.emit(name, {{"message", valid}});
  probe.emit(name, {{"message", std::string("not Base64!")}});

  auto first = host->readFrame(10s);
  ASSERT_TRUE(first.has_value());
  // Compact JSON, "/" unescaped, raw UTF-8, the length in bytes.
  EXPECT_EQ(first->second, "{\"data\":\"héllo / \\\"wörld\\\" ✓\\n\"}");
  EXPECT_EQ(first->first, first->second.size());
  EXPECT_GT(first->first, 31u);  // more bytes than characters

  auto second = host->readFrame(10s);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->second, R"({"data":""})");
  EXPECT_EQ(second->first, 11u);

  EXPECT_FALSE(host->readFrame(300ms).has_value());
  host->closeInput();
  EXPECT_EQ(host->waitExit(10s), 0);
}

TEST_F(ChromeHostTest, EndOfInputEndsTheHostWithStatusZeroAndDropsCutFrames) {
  BusProbe probe(busAddress());
  probe.watchAll();
  struct Case {
    const char* label;
    std::string input;
  };
  std::string cutPayload = frame(std::string(100, 'x')).substr(0, 4 + 10);
  std::string falseLength = "\xff\xff\xff\xff" + std::string(1000, 'y');  // announces 4 GiB
  const Case cases[] = {
      {"nothing at all", ""},
      {"part of a length", std::string("\x05\x00", 2)},
      {"payload cut short", cutPayload},
      {"false 4 GiB length on a short stream", falseLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HostOptions options;
#ifndef TESTSUPPORT_ADDRESS_SANITIZER
    options.capMemory = true;  // the sanitizers need a large address space
#endif
    HostProcess host({acceptedOrigin()}, options);
    host.write(c.input);
    host.closeInput();
    EXPECT_EQ(host.waitExit(10s), 0);
    EXPECT_EQ(host.readToEnd(2s), "");
    EXPECT_FALSE(probe.next(200ms).has_value()) << "a cut frame was posted";
  }
}

TEST_F(ChromeHostTest, UnreachableSessionBusIsNamedOnStandardError) {
  // Chromium starts hosts with this address when it has no session bus.
  for (const char* address : {"disabled:", "unix:path=/nonexistent/quillora-test-bus"}) {
    SCOPED_TRACE(address);
    HostOptions options;
    options.busAddress = address;
    HostProcess host({acceptedOrigin()}, options);
    host.writeFrame("{\"text\":\"lost\"}");
    EXPECT_EQ(host.waitExit(10s), 1);
    EXPECT_EQ(host.readToEnd(2s), "");  // no frame, no stray text for Chrome
    const std::string err = host.readErrorToEnd(2s);
    EXPECT_EQ(err, std::string("QLChromeNativeMsg: cannot connect to the D-Bus session bus "
                               "(DBUS_SESSION_BUS_ADDRESS=") + address + ")\n");
  }
}

TEST_F(ChromeHostTest, ClosedOutputEndsTheHostQuietly) {
  BusProbe probe(busAddress());
  probe.watchAll();
  auto host = startReadyHost(probe);
  ASSERT_NE(host, nullptr);
  host->closeOutput();  // Chrome went away
  probe.emit(std::string(kApplicationMessageName),
             {{"message", MessageScrambler::scramble("late", chromeKey())}});
  EXPECT_EQ(host->waitExit(10s), 0);  // not 128 + SIGPIPE
}

TEST(ChromeMessageWriter, SerializationFailureGoesToStandardErrorOnly) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::testing::internal::CaptureStderr();
  WriteOutcome outcome = writeChromeMessage(fds[1], nlohmann::json{{"data", "bad \xff"}});
  std::string err = ::testing::internal::GetCapturedStderr();
  ::close(fds[1]);
  char c;
  EXPECT_EQ(::read(fds[0], &c, 1), 0) << "something reached standard output";
  ::close(fds[0]);
  EXPECT_EQ(outcome, WriteOutcome::kNotSerialized);
  EXPECT_EQ(err, "Error: Failed to serialize message to JSON.\n");
}

// Standard output may be a non-blocking pipe that Chrome reads slowly: a full
// pipe is waited out, not taken for a closed one.
TEST(ChromeMessageWriter, WaitsForANonBlockingOutputToDrain) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  const std::string text(300 * 1024, 'x');  // several times a pipe's buffer
  std::string received;
  std::thread chrome([&] {
    std::this_thread::sleep_for(100ms);  // the writer meets a full pipe first
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
  });
  const WriteOutcome outcome = writeChromeMessage(fds[1], nlohmann::json{{"data", text}});
  ::close(fds[1]);
  chrome.join();
  ::close(fds[0]);
  EXPECT_EQ(outcome, WriteOutcome::kWritten);
  const std::string expected = frame("{\"data\":\"" + text + "\"}");
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

TEST(ChromeHost, AcceptsOnlyTheExactOrigin) {
  const std::string origin = acceptedOrigin();
  const char* ok[] = {"host", origin.c_str()};
  const char* extra[] = {"host", origin.c_str(), "--parent-window=0"};
  const char* none[] = {"host"};
  EXPECT_TRUE(isAcceptedOrigin(2, ok));
  EXPECT_TRUE(isAcceptedOrigin(3, extra));
  EXPECT_FALSE(isAcceptedOrigin(1, none));
}

}  // namespace
}  // namespace bridges::chrome
