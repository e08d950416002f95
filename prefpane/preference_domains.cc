#include "prefpane/preference_domains.h"

#include "platform/user_defaults.h"

namespace prefpane {

void StandardUserDefaults::removePersistentDomain(std::string_view name) {
  // A domain that cannot be removed stays; the action goes on, as with a
  // failed command.
  (void)platform::UserDefaults::removePersistentDomain(name, folder_);
}

void StandardUserDefaults::synchronize() {
  if (std::unique_ptr<platform::UserDefaults> standard = platform::UserDefaults::standard(folder_)) {
    (void)standard->synchronize();
  }
}

}  // namespace prefpane
