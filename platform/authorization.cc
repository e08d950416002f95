#include "platform/authorization.h"

#include <unistd.h>

namespace platform {

std::string polkitActionId(std::string_view right) {
  std::string id(right);
  for (char& c : id) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return id;
}

std::vector<std::string> PolkitAuthorizer::pkcheckArguments(std::string_view right, uint32_t flags, long pid) {
  std::vector<std::string> args = {"--action-id", polkitActionId(right), "--process", std::to_string(pid)};
  if ((flags & kAuthorizationFlagInteractionAllowed) != 0) args.emplace_back("--allow-user-interaction");
  return args;
}

bool PolkitAuthorizer::obtain(std::string_view right, uint32_t flags) {
  const TaskOutcome outcome = tasks_.run(pkcheck_, pkcheckArguments(right, flags, static_cast<long>(getpid())));
  if (outcome.status == 0) {
    lastRefusal_.clear();
    return true;
  }
  lastRefusal_ = outcome.err.empty() ? "pkcheck exited with status " + std::to_string(outcome.status) : outcome.err;
  return false;
}

}  // namespace platform
