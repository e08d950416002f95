// What the pane does with user defaults: remove whole persistent domains and
// synchronize the standard user defaults.
#ifndef PREFPANE_PREFERENCE_DOMAINS_H_
#define PREFPANE_PREFERENCE_DOMAINS_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace prefpane {

// Main thread only.
class PreferenceDomains {
 public:
  virtual ~PreferenceDomains() = default;
  virtual void removePersistentDomain(std::string_view name) = 0;
  virtual void synchronize() = 0;
};

// The shared user-defaults layer (platform/user_defaults.h): a domain is a
// file of the user-defaults folder, and removing it deletes that file.
class StandardUserDefaults final : public PreferenceDomains {
 public:
  // The domains are files of `folder`, the user-defaults folder of the home
  // the pane acts on (absolute; with a relative one nothing is removed).
  explicit StandardUserDefaults(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void removePersistentDomain(std::string_view name) override;
  void synchronize() override;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// Test double: records "remove <name>" and "synchronize".
class RecordingDomains final : public PreferenceDomains {
 public:
  std::vector<std::string> calls;
  void removePersistentDomain(std::string_view name) override { calls.push_back("remove " + std::string(name)); }
  void synchronize() override { calls.push_back("synchronize"); }
};

}  // namespace prefpane

#endif  // PREFPANE_PREFERENCE_DOMAINS_H_
