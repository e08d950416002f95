/*
 * Sends named notifications as D-Bus signals on the user's session bus through sd-bus. Posting
 * builds a signal whose body is the name followed by a string-to-variant dictionary, then flushes
 * it on its own connection, reopening that connection when it has closed. Observing uses a second
 * connection: each observer gets a match rule on the name, and runUntil processes incoming
 * messages, whose callback parses the body and calls the observer. The destructor releases the
 * match slots before closing both connections.
 */
#include "platform/notification_center.h"

#include <errno.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <climits>
#include <exception>
#include <utility>

namespace platform {
namespace {

// Frees an sd-bus message when it goes out of scope.
struct MessageRef {
  // sd_bus_message_unref accepts null, so a reference that was never filled needs no check.
  sd_bus_message* m = nullptr;
  ~MessageRef() { sd_bus_message_unref(m); }
};

sd_bus* openUserBus() {
  sd_bus* bus = nullptr;
  // Failure gives null instead of an error code, and callers treat null as no bus.
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  return bus;
}

// Wraps each supported kind in a variant with its D-Bus type letter: string s, bool b, 64-bit
// integer x, double d. The bool is passed as an int because sd-bus reads a 'b' argument as int.
// Any other alternative gives -EINVAL, which makes the post fail.
int appendValue(sd_bus_message* m, const NotificationValue& value) {
  return std::visit(
      [m](const auto& v) -> int {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return sd_bus_message_append(m, "v", "s", v.c_str());
        } else if constexpr (std::is_same_v<T, bool>) {
          return sd_bus_message_append(m, "v", "b", static_cast<int>(v));
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return sd_bus_message_append(m, "v", "x", v);
        } else if constexpr (std::is_same_v<T, double>) {
          return sd_bus_message_append(m, "v", "d", v);
        } else {
          return -EINVAL;  // "some other kind" cannot be posted
        }
      },
      value);
}

// Reads one variant of the user info. The message is positioned at the
// variant; afterwards it is past it, whatever its type.
int readValue(sd_bus_message* m, NotificationValue& out) {
  char type = 0;
  const char* contents = nullptr;
  int r = sd_bus_message_peek_type(m, &type, &contents);
  // At the end of the container peek returns 0; that case becomes -EBADMSG, like a non-variant
  // type, so the caller sees an error rather than an empty value.
  if (r <= 0 || type != SD_BUS_TYPE_VARIANT || contents == nullptr) return r < 0 ? r : -EBADMSG;
  std::string signature = contents;
  r = sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, signature.c_str());
  if (r < 0) return r;
  // The value starts empty, so when a compound or unsupported type is skipped, the key still maps
  // to an empty value and the cursor still moves past the variant.
  out = std::monostate{};
  if (signature.size() != 1) {
    r = sd_bus_message_skip(m, signature.c_str());
  } else {
    switch (signature[0]) {
      case 's': {
        const char* s = nullptr;
        r = sd_bus_message_read_basic(m, 's', &s);
        if (r > 0) out = std::string(s);
        break;
      }
      case 'b': {
        int b = 0;
        r = sd_bus_message_read_basic(m, 'b', &b);
        if (r > 0) out = b != 0;
        break;
      }
      case 'd': {
        double d = 0;
        r = sd_bus_message_read_basic(m, 'd', &d);
        if (r > 0) out = d;
        break;
      }
// Each D-Bus integer type is read into a C type of its exact width, which
// sd_bus_message_read_basic requires, and then widened to int64.
#define QL_READ_INTEGER(code, ctype)                 \
  case code: {                                       \
    ctype v = 0;                                     \
    r = sd_bus_message_read_basic(m, code, &v);      \
    if (r > 0) out = static_cast<std::int64_t>(v);   \
    break;                                           \
  }
        QL_READ_INTEGER('y', std::uint8_t)
        QL_READ_INTEGER('n', std::int16_t)
        QL_READ_INTEGER('q', std::uint16_t)
        QL_READ_INTEGER('i', std::int32_t)
        QL_READ_INTEGER('u', std::uint32_t)
        QL_READ_INTEGER('x', std::int64_t)
        QL_READ_INTEGER('t', std::uint64_t)
#undef QL_READ_INTEGER
      default:
        r = sd_bus_message_skip(m, signature.c_str());
        break;
    }
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

// Parses the body "sa{sv}" of a notification signal.
bool parseNotification(sd_bus_message* m, Notification& out) {
  // Checking the whole signature first rejects a signal with a different body before anything is
  // read into `out`.
  if (sd_bus_message_has_signature(m, kNotificationSignature) <= 0) return false;
  const char* name = nullptr;
  if (sd_bus_message_read_basic(m, 's', &name) <= 0) return false;
  out.name = name;
  if (sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}") <= 0) return false;
  for (;;) {
    // A return of 0 means the array has no more entries.
    int r = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv");
    if (r < 0) return false;
    if (r == 0) break;
    const char* key = nullptr;
    if (sd_bus_message_read_basic(m, 's', &key) <= 0) return false;
    NotificationValue value;
    if (readValue(m, value) < 0) return false;
    // When a key repeats, the last value wins.
    out.userInfo.insert_or_assign(std::string(key), std::move(value));
    if (sd_bus_message_exit_container(m) < 0) return false;
  }
  return sd_bus_message_exit_container(m) >= 0;
}

// Turns sd-bus's absolute deadline, in CLOCK_MONOTONIC microseconds, into a relative poll timeout
// in whole milliseconds, rounded up so poll does not wake early. For example, 1500 µs ahead gives
// (1500+999)/1000 = 2 ms. UINT64_MAX means no deadline and becomes -1, which waits without limit.
int pollTimeoutMs(sd_bus* bus) {
  std::uint64_t until = 0;
  if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                        static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
  if (until <= nowUs) return 0;
  std::uint64_t ms = (until - nowUs + 999) / 1000;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace

std::string notificationMatchRule(std::string_view name) {
  std::string rule = std::string("type='signal',path='") + kNotificationObjectPath +
                     "',interface='" + kNotificationInterface + "',member='" +
                     kNotificationMember + "'";
  // A name containing a single quote cannot go inside the quoted arg0 match. The rule then matches
  // every notification, and dispatchSignal's name comparison does the filtering.
  if (name.find('\'') == std::string_view::npos) {
    rule += ",arg0='";
    rule += name;
    rule += "'";
  }
  return rule;
}

DistributedNotificationCenter::DistributedNotificationCenter(sd_bus* posting) : posting_(posting) {}

// The slots are released before the receiving connection closes, because each slot's userdata
// points at its Subscription.
DistributedNotificationCenter::~DistributedNotificationCenter() {
  for (Subscription& s : subscriptions_) sd_bus_slot_unref(s.slot);
  sd_bus_flush_close_unref(receiving_);
  sd_bus_flush_close_unref(posting_);
}

// Only the posting connection opens here. The receiving one opens on the first addObserver, so a
// center that only posts never holds it.
std::unique_ptr<DistributedNotificationCenter> DistributedNotificationCenter::openSessionBus() {
  sd_bus* posting = openUserBus();
  if (posting == nullptr) return nullptr;
  return std::unique_ptr<DistributedNotificationCenter>(new DistributedNotificationCenter(posting));
}

// When opening fails, the center stays null and the next call tries again.
DistributedNotificationCenter* DistributedNotificationCenter::defaultCenter() {
  static std::mutex mutex;
  static std::unique_ptr<DistributedNotificationCenter> center;
  std::lock_guard lock(mutex);
  if (!center) center = openSessionBus();
  return center.get();
}

bool DistributedNotificationCenter::post(std::string_view name, const UserInfo& userInfo) {
  std::lock_guard lock(postMutex_);
  // A connection that was never opened, or that has dropped, is replaced before the message is
  // built. postMutex_ keeps concurrent posts from racing on this replacement.
  if (posting_ == nullptr || sd_bus_is_open(posting_) <= 0) {
    posting_ = sd_bus_flush_close_unref(posting_);
    posting_ = openUserBus();
    if (posting_ == nullptr) return false;
  }
  MessageRef m;
  const std::string nameText(name);
  int r = sd_bus_message_new_signal(posting_, &m.m, kNotificationObjectPath,
                                    kNotificationInterface, kNotificationMember);
  if (r >= 0) r = sd_bus_message_append(m.m, "s", nameText.c_str());
  if (r >= 0) r = sd_bus_message_open_container(m.m, SD_BUS_TYPE_ARRAY, "{sv}");
  // Each step runs only while r is non-negative, so the error kept is the first failing call's.
  // Empty values are left out of the dictionary entirely.
  for (const auto& [key, value] : userInfo) {
    if (r < 0) break;
    if (std::holds_alternative<std::monostate>(value)) continue;
    r = sd_bus_message_open_container(m.m, SD_BUS_TYPE_DICT_ENTRY, "sv");
    if (r >= 0) r = sd_bus_message_append(m.m, "s", key.c_str());
    if (r >= 0) r = appendValue(m.m, value);
    if (r >= 0) r = sd_bus_message_close_container(m.m);
  }
  if (r >= 0) r = sd_bus_message_close_container(m.m);
  if (r >= 0) r = sd_bus_send(posting_, m.m, nullptr);
  // Immediate delivery: the signal leaves this process before post returns.
  if (r >= 0) r = sd_bus_flush(posting_);
  // After a failure, a connection found closed is dropped so that the next post reopens it; a
  // connection still open is kept.
  if (r < 0 && sd_bus_is_open(posting_) <= 0) posting_ = sd_bus_flush_close_unref(posting_);
  return r >= 0;
}

namespace {

int dispatchSignal(sd_bus_message* message, void* userdata, sd_bus_error*) {
  auto* s = static_cast<DistributedNotificationCenter::Subscription*>(userdata);
  Notification notification;
  // Only signals whose body parses and whose name equals this subscription's are passed on; this
  // check does the filtering when the rule has no arg0. Returning 0 lets other matches see the
  // same message.
  if (!parseNotification(message, notification) || notification.name != s->name) return 0;
  try {
    s->observer(notification);
  } catch (const std::exception&) {
    // An observer's failure must not stop the delivery of later notifications.
  }
  return 0;
}

}  // namespace

bool DistributedNotificationCenter::addObserver(std::string_view name, Observer observer) {
  if (receiving_ == nullptr) {
    receiving_ = openUserBus();
    if (receiving_ == nullptr) return false;
  }
  const std::string rule = notificationMatchRule(name);
  // The entry's address becomes the callback's userdata, so the entry must stay where it is for as
  // long as its slot is registered.
  Subscription& s = subscriptions_.emplace_back();
  s.name = std::string(name);
  s.observer = std::move(observer);
  // Synchronous: AddMatch has been answered by the bus when this returns.
  if (sd_bus_add_match(receiving_, &s.slot, rule.c_str(), &dispatchSignal, &s) < 0) {
    // When the match cannot be added, the new entry is removed and nothing stays registered.
    subscriptions_.pop_back();
    return false;
  }
  return true;
}


// Each round drains the messages already received, then polls stopFd together with the bus.
// Without a receiving connection it waits on stopFd alone. Any bus or poll error returns false.
bool DistributedNotificationCenter::runUntil(int stopFd) {
  for (;;) {
    if (receiving_ != nullptr) {
      int r;
      // sd_bus_process returns a positive value while it did work, so everything already queued is
      // handled before poll sleeps.
      while ((r = sd_bus_process(receiving_, nullptr)) > 0) {
      }
      if (r < 0) return false;
    }
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {-1, 0, 0}};
    int timeout = -1;
    if (receiving_ != nullptr) {
      fds[1].fd = sd_bus_get_fd(receiving_);
      int events = sd_bus_get_events(receiving_);
      if (fds[1].fd < 0 || events < 0) return false;
      fds[1].events = static_cast<short>(events);
      timeout = pollTimeoutMs(receiving_);
    }
    int n = ::poll(fds, receiving_ != nullptr ? 2 : 1, timeout);
    // An interrupted poll just loops back and processes again.
    if (n < 0 && errno != EINTR) return false;
    // Any event on stopFd, including hangup or error, stops the loop; bus messages that arrived in
    // the same wake-up are left unprocessed.
    if (fds[0].revents != 0) return true;
  }
}

}  // namespace platform
