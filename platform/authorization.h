// Authorization rights. On Linux a right is a polkit action whose id is the
// right's name in lower case; the lock obtains it by asking polkit about this
// process with pkcheck. Without polkit (no pkcheck, no system bus, no
// installed action) nothing is obtained.
#ifndef PLATFORM_AUTHORIZATION_H_
#define PLATFORM_AUTHORIZATION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell_task.h"

namespace platform {

inline constexpr uint32_t kAuthorizationFlagInteractionAllowed = 1;
inline constexpr uint32_t kAuthorizationFlagExtendRights = 2;

// Used on the main thread.
class Authorizer {
 public:
  virtual ~Authorizer() = default;
  // True when this process holds `right` now (possibly after the user
  // authenticated, when `flags` allow interaction).
  virtual bool obtain(std::string_view right, uint32_t flags) = 0;
};

// The polkit action id of a right: its name in lower case.
std::string polkitActionId(std::string_view right);

class PolkitAuthorizer final : public Authorizer {
 public:
  explicit PolkitAuthorizer(TaskRunner& tasks, std::string pkcheck = "/usr/bin/pkcheck")
      : tasks_(tasks), pkcheck_(std::move(pkcheck)) {}

  // The arguments of pkcheck for `right` and this process.
  static std::vector<std::string> pkcheckArguments(std::string_view right, uint32_t flags, long pid);

  // Why the right was refused, as far as pkcheck's status and message tell.
  enum class Refusal {
    None,                // the last request succeeded (or none was made)
    PkcheckMissing,      // pkcheck could not be started
    NoAuthority,         // no polkit authority answers (no system bus or daemon)
    ActionNotInstalled,  // polkit does not know the right's action
    NoAgent,             // authentication is needed but no agent can ask (status 2)
    Dismissed,           // the user dismissed the authentication (status 3)
    NotAuthorized,       // polkit refused this user (status 1)
    Other,               // any other failure
  };

  bool obtain(std::string_view right, uint32_t flags) override;
  // What pkcheck said the last time it refused (empty after success).
  const std::string& lastRefusal() const { return lastRefusal_; }
  Refusal lastRefusalKind() const { return lastRefusalKind_; }
  const std::string& program() const { return pkcheck_; }

 private:
  TaskRunner& tasks_;
  std::string pkcheck_;
  std::string lastRefusal_;
  Refusal lastRefusalKind_ = Refusal::None;
};

// Test double: grants or refuses as told and records the requests.
class FakeAuthorizer final : public Authorizer {
 public:
  bool grant = false;
  std::vector<std::pair<std::string, uint32_t>> requests;
  bool obtain(std::string_view right, uint32_t flags) override {
    requests.emplace_back(std::string(right), flags);
    return grant;
  }
};

}  // namespace platform

#endif  // PLATFORM_AUTHORIZATION_H_
