/*
 * Test support for the notification center. A private dbus-daemon is started per test suite, and
 * DBUS_SESSION_BUS_ADDRESS is pointed at it. A probe connection sees every signal on the
 * notification interface and can emit raw notification signals. The probe's match callback decodes
 * each signal into a SeenSignal and queues it, and next() pumps the connection until one is queued
 * or the timeout passes. Probe failures abort the process instead of returning.
 */
#include "platform/testing/private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/notification_center.h"

extern char** environ;

namespace platform::testing {
namespace {

// Prints the sd-bus error code and aborts, because the probe's methods have no way to report a
// failure to the test.
[[noreturn]] void fail(const char* what, int r) {
  std::fprintf(stderr, "bus probe: %s failed (%d)\n", what, r);
  std::abort();
}

}  // namespace

std::unique_ptr<PrivateBus> PrivateBus::start() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);  // dup2 clears close-on-exec
  // --print-address=3 makes the daemon write its address, then a newline, to descriptor 3, the
  // pipe's write end.
  const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=3", nullptr};
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return nullptr;
  }
  // Reads one byte at a time up to the first newline. It stops when ten seconds pass with nothing
  // readable or when the pipe closes; an empty address gets the daemon killed and reaped.
  std::string address;
  char c;
  pollfd p{fds[0], POLLIN, 0};
  while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') address += c;
  ::close(fds[0]);
  if (address.empty()) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return nullptr;
  }
  return std::unique_ptr<PrivateBus>(new PrivateBus(pid, address));
}

PrivateBus::~PrivateBus() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

// Lets the file-local callback append to the probe's private queue of seen signals.
struct ProbeAccess {
  static void push(BusProbe* probe, SeenSignal s) { probe->seen_.push_back(std::move(s)); }
};

namespace {

int onProbeSignal(sd_bus_message* m, void* userdata, sd_bus_error*) {
  SeenSignal s;
  auto text = [](const char* t) { return std::string(t ? t : ""); };
  s.path = text(sd_bus_message_get_path(m));
  s.interface = text(sd_bus_message_get_interface(m));
  s.member = text(sd_bus_message_get_member(m));
  s.signature = text(sd_bus_message_get_signature(m, 1));
  // Only bodies with the notification signature are decoded; any other signal is queued with just
  // its header fields.
  if (s.signature == "sa{sv}") {
    const char* name = nullptr;
    sd_bus_message_read(m, "s", &name);
    s.name = text(name);
    sd_bus_message_enter_container(m, 'a', "{sv}");
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(m, "s", &key);
      // entries counts every user-info pair, but only string-valued variants land in texts; other
      // variants are skipped so that the next entry can be read.
      ++s.entries;
      char type;
      const char* contents = nullptr;
      sd_bus_message_peek_type(m, &type, &contents);
      if (contents != nullptr && std::string(contents) == "s") {
        const char* value = nullptr;
        sd_bus_message_read(m, "v", "s", &value);
        s.texts[text(key)] = text(value);
      } else {
        sd_bus_message_skip(m, "v");
      }
      sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
  }
  ProbeAccess::push(static_cast<BusProbe*>(userdata), std::move(s));
  return 0;
}

}  // namespace

BusProbe::BusProbe(const std::string& address) {
  int r = sd_bus_new(&bus_);
  if (r >= 0) r = sd_bus_set_address(bus_, address.c_str());
  if (r >= 0) r = sd_bus_set_bus_client(bus_, 1);
  if (r >= 0) r = sd_bus_start(bus_);
  if (r < 0) fail("connecting", r);
}

BusProbe::~BusProbe() { sd_bus_flush_close_unref(bus_); }

void BusProbe::watchAll() {
  // Matches on the interface alone, so the probe also sees signals whose path or member differ
  // from the contract's.
  std::string rule = std::string("type='signal',interface='") + kNotificationInterface + "'";
  int r = sd_bus_add_match(bus_, nullptr, rule.c_str(), &onProbeSignal, this);
  if (r < 0) fail("AddMatch", r);
}


std::optional<SeenSignal> BusProbe::next(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (seen_.empty()) {
    int r = sd_bus_process(bus_, nullptr);
    if (r < 0) fail("processing", r);
    // A positive result means a message was handled, so it processes again before waiting, since
    // more may already be queued.
    if (r > 0) continue;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Waits no longer than the time left until the deadline; a wake-up without a message just
    // loops back to processing.
    sd_bus_wait(bus_, static_cast<std::uint64_t>(left.count()));
  }
  SeenSignal s = std::move(seen_.front());
  seen_.pop_front();
  return s;
}

void BusProbe::emit(std::string_view name,
                    const std::vector<std::pair<std::string, ProbeValue>>& info) {
  sd_bus_message* m = nullptr;
  std::string nameText(name);
  int r = sd_bus_message_new_signal(bus_, &m, kNotificationObjectPath, kNotificationInterface,
                                    kNotificationMember);
  if (r >= 0) r = sd_bus_message_append(m, "s", nameText.c_str());
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
  // Each step runs only while r is non-negative, so the first failure skips the rest and reaches
  // fail after the unref.
  for (const auto& [key, value] : info) {
    if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", key.c_str());
    // Each value is wrapped in a variant: text as s, an int32 as i, and a string list as as.
    if (const auto* s = std::get_if<std::string>(&value)) {
      if (r >= 0) r = sd_bus_message_append(m, "v", "s", s->c_str());
    } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
      if (r >= 0) r = sd_bus_message_append(m, "v", "i", *i);
    } else {
      const auto& list = std::get<std::vector<std::string>>(value);
      if (r >= 0) r = sd_bus_message_open_container(m, 'v', "as");
      if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
      for (const std::string& item : list) {
        if (r >= 0) r = sd_bus_message_append(m, "s", item.c_str());
      }
      if (r >= 0) r = sd_bus_message_close_container(m);
      if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_send(bus_, m, nullptr);
  if (r >= 0) r = sd_bus_flush(bus_);
  sd_bus_message_unref(m);
  if (r < 0) fail("emitting", r);
}

namespace {
std::unique_ptr<PrivateBus> suiteBus;
}  // namespace

void PrivateSessionBusTest::SetUpTestSuite() {
  suiteBus = PrivateBus::start();
  // Connections opened through the session bus address during the suite reach this private daemon.
  if (suiteBus) ::setenv("DBUS_SESSION_BUS_ADDRESS", suiteBus->address().c_str(), 1);
}

void PrivateSessionBusTest::TearDownTestSuite() { suiteBus.reset(); }

const std::string& PrivateSessionBusTest::busAddress() { return suiteBus->address(); }

void PrivateSessionBusTest::SetUp() {
  // Each test fails at once when the daemon did not start, before busAddress could dereference the
  // null bus.
  ASSERT_NE(suiteBus, nullptr) << "could not start dbus-daemon";
}

}  // namespace platform::testing
