// The view model of a preference pane: what the pane's interface shows and
// what the host program draws. Buttons, labels, the main view with its
// effective appearance (observable by key path), the window and the lock.
// Everything here lives on the host's main thread.
#ifndef PLATFORM_PANE_VIEW_H_
#define PLATFORM_PANE_VIEW_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/authorization.h"
#include "platform/bundle_resources.h"

namespace platform {

// Named system colours of label text.
inline constexpr std::string_view kControlTextColor = "controlTextColor";
inline constexpr std::string_view kDisabledControlTextColor = "disabledControlTextColor";

// Appearance names.
inline constexpr std::string_view kAppearanceNameAqua = "NSAppearanceNameAqua";
inline constexpr std::string_view kAppearanceNameDarkAqua = "NSAppearanceNameDarkAqua";
inline constexpr std::string_view kAppearanceNameAccessibilityHighContrastAqua =
    "NSAppearanceNameAccessibilityHighContrastAqua";
inline constexpr std::string_view kAppearanceNameAccessibilityHighContrastDarkAqua =
    "NSAppearanceNameAccessibilityHighContrastDarkAqua";

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Window {
  std::string title;
};

// Anything that can send an action.
struct Control {
  virtual ~Control() = default;
  int tag = 0;
};

enum class ButtonType { MomentaryPush, Switch };

struct Button : Control {
  std::string title;
  bool enabled = true;
  std::optional<Image> image;
  ButtonType type = ButtonType::MomentaryPush;
  bool state = false;  // on/off of a switch (checkbox)
  Rect frame;
  double fontSize = 13;  // the system font's size
};

struct TextField : Control {
  std::string text;
  std::string textColor = std::string(kControlTextColor);
};

class KeyValueObserver {
 public:
  virtual ~KeyValueObserver() = default;
  // `change` holds "new" with the new value when the observer asked for it.
  virtual void observeValueForKeyPath(std::string_view keyPath, const void* object,
                                      const std::map<std::string, std::string>& change, void* context) = 0;
};

inline constexpr uint32_t kKeyValueObservingOptionNew = 1;

// The main view. Only "effectiveAppearance" is observable.
class View {
 public:
  Window* window = nullptr;

  const std::string& effectiveAppearanceName() const { return appearance_; }
  // Changes the appearance and tells the observers of "effectiveAppearance".
  void setEffectiveAppearance(std::string name);

  void addObserver(KeyValueObserver* observer, std::string_view keyPath, uint32_t options, void* context);
  void removeObserver(KeyValueObserver* observer, std::string_view keyPath);
  size_t observerCount() const { return observers_.size(); }

 private:
  struct Registration {
    KeyValueObserver* observer;
    std::string keyPath;
    uint32_t options;
    void* context;
  };
  std::string appearance_ = std::string(kAppearanceNameAqua);
  std::vector<Registration> observers_;
};

class AuthorizationView;

class AuthorizationViewDelegate {
 public:
  virtual ~AuthorizationViewDelegate() = default;
  virtual void authorizationViewDidAuthorize(AuthorizationView& view) = 0;
  virtual void authorizationViewDidDeauthorize(AuthorizationView& view) = 0;
};

// The lock. Opening it obtains the right from the authorizer (which may ask
// for an administrator's credentials); closing it drops it.
class AuthorizationView {
 public:
  explicit AuthorizationView(Authorizer& authorizer) : authorizer_(authorizer) {}

  void setString(std::string right) { right_ = std::move(right); }
  const std::string& rightString() const { return right_; }
  void setFlags(uint32_t flags) { flags_ = flags; }
  uint32_t flags() const { return flags_; }
  void setDelegate(AuthorizationViewDelegate* delegate) { delegate_ = delegate; }
  AuthorizationViewDelegate* delegate() const { return delegate_; }
  void setAppearance(std::string name) { appearance_ = std::move(name); }
  const std::string& appearance() const { return appearance_; }

  bool isAuthorized() const { return authorized_; }
  // A click on the closed lock: true when the right was obtained.
  bool authorize();
  // A click on the open lock, or a call by the owner; `sender` is informative.
  void deauthorize(const void* sender);

 private:
  Authorizer& authorizer_;
  std::string right_;
  uint32_t flags_ = 0;
  AuthorizationViewDelegate* delegate_ = nullptr;
  std::string appearance_;
  bool authorized_ = false;
};

}  // namespace platform

#endif  // PLATFORM_PANE_VIEW_H_
