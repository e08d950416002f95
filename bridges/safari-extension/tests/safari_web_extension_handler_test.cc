// The handler through the real layers: the suite file on disk in a temporary
// XDG_CONFIG_HOME, the notification observed on a private session bus.
#include "bridges/safari-extension/safari_web_extension_handler.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "bridges/key_texts.h"
#include "bridges/scrambler/message_scrambler.h"
#include "platform/testing/private_bus.h"

namespace bridges::safari {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::ExtensionItem;
using platform::ForeignItem;
using platform::InputItem;
using platform::ItemUserInfo;
using platform::RequestContext;
using platform::testing::BusProbe;
using platform::testing::PrivateSessionBusTest;

// Derives the key from the same key text as the handler, so expected scrambled values can be
// compared byte for byte with what lands on disk.
std::string safariKey() { return MessageScrambler::keyFromText(safariKeyText); }

// Builds a request of one extension item whose user info maps "message" to `message`, which may be
// any JSON value, so the tests can send text and non-text alike.
std::vector<InputItem> messageRequest(nlohmann::json message) {
  return {ExtensionItem{ItemUserInfo{{"message", std::move(message)}}}};
}

// Each test gets its own temporary XDG_CONFIG_HOME, so the suite file starts absent, and a probe
// that records every signal on the private bus.
class SafariHandlerTest : public PrivateSessionBusTest {
 protected:
  void SetUp() override {
    PrivateSessionBusTest::SetUp();
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable string whose buffer
    // is passed.
    std::string pattern = (fs::temp_directory_path() / "safari-handler-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    probe_ = std::make_unique<BusProbe>(busAddress());
    probe_->watchAll();
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(root_, ec);
  }

  // The tests expect the suite named by kSuiteName to be stored as
  // <XDG_CONFIG_HOME>/user-defaults/<suite name>.json.
  fs::path suiteFile() const { return root_ / "user-defaults" / "group.com.tolvane.Quillora.json"; }
  std::optional<nlohmann::json> suiteOnDisk() const {
    std::ifstream in(suiteFile());
    if (!in) return std::nullopt;
    // With exceptions off, a partly written or malformed file parses to a discarded value instead
    // of throwing, so the concurrency test can count it rather than abort.
    return nlohmann::json::parse(in, nullptr, false);
  }
  // Runs one request and checks it was completed once with one empty item.
  void handle(std::vector<InputItem> items) {
    RequestContext context(std::move(items));
    SafariWebExtensionHandler().beginRequestWithExtensionContext(context);
    EXPECT_EQ(context.completions(), 1);
    ASSERT_EQ(context.returnedItems().size(), 1u);
    EXPECT_FALSE(context.returnedItems()[0].userInfo.has_value());
  }
  // Expects the next signal to be the handler's notification.
  void expectNotification() {
    // Nothing in the test syncs the bus, so the wait is long enough to cover slow delivery.
    auto seen = probe_->next(5s);
    ASSERT_TRUE(seen.has_value()) << "no notification";
    EXPECT_EQ(seen->name, kNotificationName);
    EXPECT_EQ(seen->signature, "sa{sv}");
    EXPECT_EQ(seen->entries, 0u);  // no user info
  }
  // Absence is only checked for 200 ms, so a much later stray signal would go unseen.
  void expectNoNotification() { EXPECT_FALSE(probe_->next(200ms).has_value()); }

  fs::path root_;
  std::unique_ptr<BusProbe> probe_;
};

TEST_F(SafariHandlerTest, StoresTheScrambledMessageThenNotifies) {
  const std::string message = R"({"text":"héllo ✓ 😀"})";
  handle(messageRequest(message));
  const std::string stored = (*suiteOnDisk())["ExtensionMessage"].get<std::string>();
  // Base64 of the XORed UTF-8 bytes: as many bytes as the message's UTF-8 form.
  EXPECT_EQ(stored, MessageScrambler::scramble(message, safariKey()));
  EXPECT_EQ(base64Decode(stored)->size(), message.size());
  EXPECT_EQ(MessageScrambler::descramble(stored, safariKey()), message);
  expectNotification();
  expectNoNotification();
}

TEST_F(SafariHandlerTest, TwoMessagesLeaveTheSecondAndPostTwice) {
  handle(messageRequest("first"));
  handle(messageRequest("second"));
  // The second store replaces the first, and the file holds that one key only.
  EXPECT_EQ(*suiteOnDisk(),
            (nlohmann::json{{"ExtensionMessage", MessageScrambler::scramble("second", safariKey())}}));
  expectNotification();
  expectNotification();
  expectNoNotification();
}

TEST_F(SafariHandlerTest, EmptyTextIsStoredAndAnnounced) {
  handle(messageRequest("earlier"));
  expectNotification();
  // Empty text is still text: it overwrites the earlier value and is announced like any other.
  handle(messageRequest(""));
  EXPECT_EQ(*suiteOnDisk(), (nlohmann::json{{"ExtensionMessage", ""}}));
  expectNotification();
}

TEST_F(SafariHandlerTest, RequestsWithoutTextMessageStoreAndPostNothing) {
  struct Case {
    const char* label;
    std::vector<InputItem> items;
  };
  std::vector<Case> cases;
  cases.push_back({"no input items", {}});
  // A valid message in the second item is ignored, since only the first item is read.
  cases.push_back({"first item of another kind", {ForeignItem{}, messageRequest("x")[0]}});
  cases.push_back({"first item without user info", {ExtensionItem{}, messageRequest("x")[0]}});
  cases.push_back({"user info without the message key",
                   {ExtensionItem{ItemUserInfo{{"other", "x"}}}}});
  cases.push_back({"message is a number", messageRequest(42)});
  cases.push_back({"message is a dictionary", messageRequest({{"text", "x"}})});
  cases.push_back({"message is a list", messageRequest({"x"})});
  cases.push_back({"message is null", messageRequest(nullptr)});
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    handle(std::move(c.items));
    // No case stores anything, so the file stays absent across the whole loop.
    EXPECT_FALSE(fs::exists(suiteFile()));
    expectNoNotification();
  }
}

TEST_F(SafariHandlerTest, UnavailableSuiteStillPostsTheNotification) {
  std::ofstream(root_ / "plain-file") << "x";
  ::setenv("XDG_CONFIG_HOME", (root_ / "plain-file").c_str(), 1);  // no folder can be made
  handle(messageRequest("lost"));
  expectNotification();
}

TEST_F(SafariHandlerTest, ConcurrentRequestsNeverLeaveATornSuiteFile) {
  constexpr int kThreads = 4;
  constexpr int kRequests = 25;
  handle(messageRequest("seed"));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      auto onDisk = suiteOnDisk();
      // Any read that is absent, unparsable or lacks a string value counts as torn.
      if (!onDisk || !onDisk->is_object() || !(*onDisk)["ExtensionMessage"].is_string()) ++torn;
    }
  });
  std::set<std::string> sent;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kRequests; ++i) {
      // Each message is unique (2000 copies of one letter per thread, plus the index) and long
      // enough to give a partial write a chance to be seen.
      sent.insert(MessageScrambler::scramble(std::string(2000, 'a' + t) + std::to_string(i),
                                             safariKey()));
    }
    threads.emplace_back([t] {
      for (int i = 0; i < kRequests; ++i) {
        RequestContext context(messageRequest(std::string(2000, 'a' + t) + std::to_string(i)));
        SafariWebExtensionHandler().beginRequestWithExtensionContext(context);
      }
    });
  }
  for (auto& t : threads) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  // The last write wins, so the file must hold exactly one of the messages sent.
  EXPECT_EQ(sent.count((*suiteOnDisk())["ExtensionMessage"].get<std::string>()), 1u);
  // One notification per store: the seed plus 4 × 25 = 101.
  for (int i = 0; i < 1 + kThreads * kRequests; ++i) expectNotification();  // one per store
  expectNoNotification();
}

}  // namespace
}  // namespace bridges::safari
