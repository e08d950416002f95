// What the pane does with user defaults: remove whole persistent domains of
// the standard user defaults and synchronize them.
//
// On Linux a domain N is the file N.json in the user-defaults folder
// ($XDG_CONFIG_HOME/user-defaults, or ~/.config/user-defaults), the layout
// the main application and the browser bridges share; removing a domain
// deletes its file.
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

// The domain files in `folder`.
class DomainFiles final : public PreferenceDomains {
 public:
  explicit DomainFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The user-defaults folder of this user's environment.
  static std::filesystem::path userFolder(const std::filesystem::path& home);

  void removePersistentDomain(std::string_view name) override;
  // The pane keeps no values of its own, so nothing is pending.
  void synchronize() override {}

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
