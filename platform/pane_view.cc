/*
 * Implements observation of the main view's effective appearance and the lock's open and close
 * transitions. setEffectiveAppearance stores the new name before it notifies, so observers that
 * read effectiveAppearanceName() see the new value. Only registrations for "effectiveAppearance"
 * are called. The lock asks the authorizer only while it is closed, and tells the delegate after
 * each change of state.
 */
#include "platform/pane_view.h"

#include <algorithm>

namespace platform {

namespace {
constexpr std::string_view kEffectiveAppearance = "effectiveAppearance";
}

void View::setEffectiveAppearance(std::string name) {
  appearance_ = std::move(name);
  // Copied: an observer may remove itself while being told.
  const std::vector<Registration> current = observers_;
  for (const Registration& r : current) {
    if (r.keyPath != kEffectiveAppearance) continue;
    std::map<std::string, std::string> change;
    // Only registrations that asked for kKeyValueObservingOptionNew get a "new" entry; the others
    // receive an empty change map.
    if ((r.options & kKeyValueObservingOptionNew) != 0) change["new"] = appearance_;
    r.observer->observeValueForKeyPath(r.keyPath, this, change, r.context);
  }
}

void View::addObserver(KeyValueObserver* observer, std::string_view keyPath, uint32_t options, void* context) {
  observers_.push_back(Registration{observer, std::string(keyPath), options, context});
}

void View::removeObserver(KeyValueObserver* observer, std::string_view keyPath) {
  std::erase_if(observers_, [&](const Registration& r) { return r.observer == observer && r.keyPath == keyPath; });
}

bool AuthorizationView::authorize() {
  // An open lock returns true without asking the authorizer again and without telling the
  // delegate.
  if (authorized_) return true;
  if (!authorizer_.obtain(right_, flags_)) return false;
  authorized_ = true;
  if (delegate_ != nullptr) delegate_->authorizationViewDidAuthorize(*this);
  return true;
}

void AuthorizationView::deauthorize(const void* /*sender*/) {
  authorized_ = false;
  if (delegate_ != nullptr) delegate_->authorizationViewDidDeauthorize(*this);
}

}  // namespace platform
