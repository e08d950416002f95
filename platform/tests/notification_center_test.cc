/*
 * Tests the distributed notification center against a private session bus that the fixture starts.
 * A raw probe checks that posts carry the expected path, interface, member and "sa{sv}" body. It
 * also emits signals that observers must filter by name and convert by value kind. RunLoopThread
 * runs the center's receive loop on a second thread, and Collector hands what observers see on
 * that thread to the test thread. A stress case posts from two threads while the loop waits, and a
 * last case pins the text of the match rule.
 */
#include "platform/notification_center.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/testing/private_bus.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::BusProbe;
using testing::PrivateSessionBusTest;

// Runs a center's receiving loop on a thread of its own and collects what
// the observers see.
class RunLoopThread {
 public:
  // The members start in declaration order, so the eventfd in stop_ exists before the thread
  // starts runUntil on it.
  explicit RunLoopThread(DistributedNotificationCenter& center)
      : stop_(::eventfd(0, EFD_CLOEXEC)),
        thread_([this, &center] { finished_ok_ = center.runUntil(stop_); }) {}
  ~RunLoopThread() {
    std::uint64_t one = 1;
    // Writing 1 makes the eventfd readable, which is what ends runUntil. The thread is joined
    // before the descriptor is closed, so the loop never waits on a closed descriptor.
    [[maybe_unused]] auto n = ::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(stop_);
  }

 private:
  int stop_;
  std::atomic<bool> finished_ok_{false};
  std::thread thread_;
};

// Observer callbacks run on the loop thread while the test reads on its own thread, so every
// access goes through the mutex, and add wakes any waiter.
class Collector {
 public:
  void add(const Notification& n) {
    std::lock_guard lock(mutex_);
    seen_.push_back(n);
    changed_.notify_all();
  }
  // Waits until `count` notifications arrived; returns them all.
  std::vector<Notification> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Gives up after 5 s and returns whatever arrived, possibly fewer than `count`, so callers
    // check the size themselves.
    changed_.wait_for(lock, 5s, [&] { return seen_.size() >= count; });
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Notification> seen_;
};

class NotificationCenterTest : public PrivateSessionBusTest {};

TEST_F(NotificationCenterTest, PostedNotificationFollowsTheBusContract) {
  BusProbe probe(busAddress());
  // The probe subscribes before anything is posted, so the first signal cannot go out before the
  // match is in place.
  probe.watchAll();
  auto center = DistributedNotificationCenter::openSessionBus();
  ASSERT_NE(center, nullptr);

  ASSERT_TRUE(center->post("com.example.first",
                           {{"message", std::string("hé/llo")},
                            {"flag", true},
                            {"count", std::int64_t{7}},
                            {"ratio", 0.5}}));
  ASSERT_TRUE(center->post("com.example.second", {}));

  auto first = probe.next(5s);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->path, "/com/pennlark/DistributedNotificationCenter");
  EXPECT_EQ(first->interface, "com.pennlark.DistributedNotificationCenter");
  EXPECT_EQ(first->member, "Notification");
  EXPECT_EQ(first->signature, "sa{sv}");
  EXPECT_EQ(first->name, "com.example.first");
  // All four entries are counted, but texts holds only the string one; the bool, 64-bit integer
  // and double are left out of it.
  EXPECT_EQ(first->entries, 4u);
  EXPECT_EQ(first->texts, (std::map<std::string, std::string>{{"message", "hé/llo"}}));

  auto second = probe.next(5s);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->name, "com.example.second");
  EXPECT_EQ(second->signature, "sa{sv}");  // no user info: an empty dictionary
  EXPECT_EQ(second->entries, 0u);
}

TEST_F(NotificationCenterTest, ObserverGetsOnlyItsNameWithEveryValueKind) {
  auto center = DistributedNotificationCenter::openSessionBus();
  Collector seen;
  ASSERT_TRUE(center->addObserver("com.example.wanted", [&](const Notification& n) { seen.add(n); }));
  // A name with an apostrophe is filtered by the center, not by the bus.
  ASSERT_TRUE(center->addObserver("it's", [&](const Notification& n) { seen.add(n); }));
  // The loop starts only after both observers are registered.
  RunLoopThread loop(*center);

  BusProbe probe(busAddress());
  // Sent first: if the center let it through, got would hold three notifications and the size
  // check would fail.
  probe.emit("com.example.other", {{"message", std::string("not for us")}});
  probe.emit("com.example.wanted", {{"message", std::string("for us")},
                                    {"number", std::int32_t{-3}},
                                    {"list", std::vector<std::string>{"a", "b"}}});
  probe.emit("it's", {});

  auto got = seen.waitFor(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "com.example.wanted");
  // The probe sent a 32-bit -3, which arrives as a 64-bit integer; the array of texts, a kind that
  // is not read, arrives as monostate.
  EXPECT_EQ(got[0].userInfo,
            (UserInfo{{"message", std::string("for us")},
                      {"number", std::int64_t{-3}},
                      {"list", std::monostate{}}}));
  EXPECT_EQ(got[1].name, "it's");
  EXPECT_TRUE(got[1].userInfo.empty());
}

// The Chrome host's pattern: one thread waits in the run loop while another
// posts through the same center.
TEST_F(NotificationCenterTest, PostingFromAnotherThreadWhileTheRunLoopWaits) {
  auto center = DistributedNotificationCenter::openSessionBus();
  Collector seen;
  ASSERT_TRUE(center->addObserver("com.example.echo", [&](const Notification& n) { seen.add(n); }));
  constexpr int kCount = 200;
  {
    RunLoopThread loop(*center);
    std::vector<std::thread> posters;
    // Two posters send 100 notifications each, every message tagged "thread:index".
    for (int t = 0; t < 2; ++t) {
      posters.emplace_back([&center, t] {
        for (int i = 0; i < kCount / 2; ++i) {
          EXPECT_TRUE(center->post("com.example.echo",
                                   {{"message", std::to_string(t) + ":" + std::to_string(i)}}));
        }
      });
    }
    for (auto& p : posters) p.join();
    // Waits while the loop still runs; the loop is stopped at the end of this scope.
    EXPECT_EQ(seen.waitFor(kCount).size(), static_cast<std::size_t>(kCount));
  }
  // Each poster's notifications arrive in the order they were posted.
  int next[2] = {0, 0};
  // All kCount have arrived by now, so this returns at once.
  for (const Notification& n : seen.waitFor(kCount)) {
    const std::string& text = std::get<std::string>(n.userInfo.at("message"));
    // For "1:37", t is 1 and substr(2) is "37", which must equal the next index expected from
    // poster 1.
    int t = text[0] - '0';
    EXPECT_EQ(text.substr(2), std::to_string(next[t]++));
  }
}

TEST(NotificationCenter, MatchRuleSelectsTheNameByArg0) {
  EXPECT_EQ(notificationMatchRule("com.example.n"),
            "type='signal',path='/com/pennlark/DistributedNotificationCenter',"
            "interface='com.pennlark.DistributedNotificationCenter',member='Notification',"
            "arg0='com.example.n'");
  // A name with an apostrophe gets no arg0 clause, so the bus delivers every notification and the
  // center must filter.
  EXPECT_EQ(notificationMatchRule("it's").find("arg0"), std::string::npos);
}

}  // namespace
}  // namespace platform
