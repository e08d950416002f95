// Distributed notifications on Linux: broadcast signals on the D-Bus session
// bus, the contract the main application speaks.
//
// A notification (a name and a user info, a dictionary from text to values,
// possibly empty) travels as one signal:
//
//   object path  /com/pennlark/DistributedNotificationCenter
//   interface    com.pennlark.DistributedNotificationCenter
//   member       Notification
//   body         sa{sv}: the name, then the user info (texts as D-Bus
//                strings; no user info is an empty dictionary)
//
// The signal has no destination: every connection whose match rule selects it
// receives it. An observer of the name N subscribes with the rule
//   type='signal',path=<path>,interface=<interface>,member='Notification',arg0='N'
// so the bus delivers only the notifications of that name (a name holding an
// apostrophe is matched without arg0 and filtered on arrival).
//
// The center holds two connections. Posting has one of its own, behind a
// mutex, so that any thread may post while another thread waits for incoming
// notifications in runUntil() on the receiving connection.
#ifndef PLATFORM_NOTIFICATION_CENTER_H_
#define PLATFORM_NOTIFICATION_CENTER_H_

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

struct sd_bus;
struct sd_bus_slot;

namespace platform {

inline constexpr const char* kNotificationObjectPath = "/com/pennlark/DistributedNotificationCenter";
inline constexpr const char* kNotificationInterface = "com.pennlark.DistributedNotificationCenter";
inline constexpr const char* kNotificationMember = "Notification";
inline constexpr const char* kNotificationSignature = "sa{sv}";

// A user-info value. Received values of a D-Bus type other than text,
// boolean, integer or double arrive as std::monostate ("some other kind").
using NotificationValue = std::variant<std::monostate, std::string, bool, std::int64_t, double>;
using UserInfo = std::map<std::string, NotificationValue, std::less<>>;

struct Notification {
  std::string name;
  UserInfo userInfo;  // empty when the poster gave none
};

// What a component needs to post notifications.
class NotificationPoster {
 public:
  virtual ~NotificationPoster() = default;
  // Posts `name` with `userInfo` for immediate delivery. False when the
  // notification could not be handed to the bus.
  virtual bool post(std::string_view name, const UserInfo& userInfo) = 0;
};

class DistributedNotificationCenter final : public NotificationPoster {
 public:
  using Observer = std::function<void(const Notification&)>;

  // A center on the user's session bus (DBUS_SESSION_BUS_ADDRESS, else
  // $XDG_RUNTIME_DIR/bus). Null when the bus cannot be reached.
  static std::unique_ptr<DistributedNotificationCenter> openSessionBus();

  // The process-wide center, opened on first use; null while the session bus
  // cannot be reached (the next call tries again). Lives until the process
  // ends.
  static DistributedNotificationCenter* defaultCenter();

  DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
  DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;
  ~DistributedNotificationCenter() override;

  // Thread-safe. The signal is flushed to the bus before returning. A failed
  // connection is reopened on the next post.
  bool post(std::string_view name, const UserInfo& userInfo) override;

  // Calls `observer` for every notification named `name`, on the thread that
  // runs runUntil(). The subscription is active on the bus when this returns
  // true. Call from the thread that runs runUntil(), or before it runs.
  bool addObserver(std::string_view name, Observer observer);

  // Receives notifications and calls their observers until `stopFd` becomes
  // readable (true) or the connection to the bus fails (false).
  bool runUntil(int stopFd);

  // One observer; the bus callback's data (internal).
  struct Subscription {
    std::string name;
    Observer observer;
    sd_bus_slot* slot = nullptr;
  };

 private:

  explicit DistributedNotificationCenter(sd_bus* posting);

  std::mutex postMutex_;
  sd_bus* posting_;               // guarded by postMutex_
  sd_bus* receiving_ = nullptr;   // opened by the first addObserver
  std::list<Subscription> subscriptions_;  // stable addresses for the callbacks
};

// The match rule that selects the notifications named `name`. A name with an
// apostrophe cannot be quoted in a rule that both sd-bus and the bus daemon
// accept; its rule leaves out arg0 and the center filters by name itself.
std::string notificationMatchRule(std::string_view name);

}  // namespace platform

#endif  // PLATFORM_NOTIFICATION_CENTER_H_
