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

namespace {

// pkcheck's statuses for a refusal it could explain.
constexpr int kPkcheckNotAuthorized = 1;
constexpr int kPkcheckNoAgent = 2;
constexpr int kPkcheckDismissed = 3;

PolkitAuthorizer::Refusal classify(const TaskOutcome& outcome) {
  using Refusal = PolkitAuthorizer::Refusal;
  if (outcome.status < 0) return Refusal::PkcheckMissing;
  // Errors come as messages whatever the status: polkit's client library
  // says "Error getting authority" when it cannot reach polkitd, and polkitd
  // says an action "is not registered" when no policy file declares it.
  if (outcome.err.find("Error getting authority") != std::string::npos) return Refusal::NoAuthority;
  if (outcome.err.find("is not registered") != std::string::npos) return Refusal::ActionNotInstalled;
  switch (outcome.status) {
    case kPkcheckNotAuthorized: return Refusal::NotAuthorized;
    case kPkcheckNoAgent: return Refusal::NoAgent;
    case kPkcheckDismissed: return Refusal::Dismissed;
    default: return Refusal::Other;
  }
}

}  // namespace

bool PolkitAuthorizer::obtain(std::string_view right, uint32_t flags) {
  const TaskOutcome outcome = tasks_.run(pkcheck_, pkcheckArguments(right, flags, static_cast<long>(getpid())));
  if (outcome.status == 0) {
    lastRefusal_.clear();
    lastRefusalKind_ = Refusal::None;
    return true;
  }
  lastRefusal_ = outcome.err.empty() ? "pkcheck exited with status " + std::to_string(outcome.status) : outcome.err;
  lastRefusalKind_ = classify(outcome);
  return false;
}

}  // namespace platform
