// Test helpers for code that speaks on the D-Bus session bus: a private bus
// daemon that the test starts and ends itself, and a raw sd-bus client that
// watches and emits notification signals without going through our own
// notification center, so that tests pin the wire contract.
#ifndef PLATFORM_TESTING_PRIVATE_BUS_H_
#define PLATFORM_TESTING_PRIVATE_BUS_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

struct sd_bus;

namespace platform::testing {

// A dbus-daemon with the session configuration, listening on a fresh
// address, ended when the object goes away.
class PrivateBus {
 public:
  // Starts the daemon and waits for its address. Null when it cannot start.
  static std::unique_ptr<PrivateBus> start();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus();
  const std::string& address() const { return address_; }

 private:
  PrivateBus(pid_t pid, std::string address) : pid_(pid), address_(std::move(address)) {}
  pid_t pid_;
  std::string address_;
};

// A value the probe can put into a user info: text, a 32-bit integer, or an
// array of texts (a kind the bridges do not read).
using ProbeValue = std::variant<std::string, std::int32_t, std::vector<std::string>>;

// One signal seen on the bus.
struct SeenSignal {
  std::string path;
  std::string interface;
  std::string member;
  std::string signature;
  std::string name;                          // first argument, when a string
  std::map<std::string, std::string> texts;  // user-info entries holding text
  std::size_t entries = 0;                   // all user-info entries
};

class BusProbe {
 public:
  // Connects to the bus at `address`; aborts the test process on failure.
  explicit BusProbe(const std::string& address);
  BusProbe(const BusProbe&) = delete;
  BusProbe& operator=(const BusProbe&) = delete;
  ~BusProbe();

  // Watches every signal on the notification interface, whatever its name.
  void watchAll();
  // The next watched signal, or nothing after `timeout`.
  std::optional<SeenSignal> next(std::chrono::milliseconds timeout);
  // Emits a notification signal with the contract's path, interface, member
  // and body "sa{sv}".
  void emit(std::string_view name, const std::vector<std::pair<std::string, ProbeValue>>& info);

 private:
  friend struct ProbeAccess;
  sd_bus* bus_ = nullptr;
  std::deque<SeenSignal> seen_;
};

// Base of test fixtures that need a session bus: one private bus for the
// test suite, exported as DBUS_SESSION_BUS_ADDRESS so that the code under
// test and the programs it starts find it.
class PrivateSessionBusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static const std::string& busAddress();
  void SetUp() override;
};

}  // namespace platform::testing

#endif  // PLATFORM_TESTING_PRIVATE_BUS_H_
