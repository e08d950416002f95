// The extension request of an app extension: what the extension host hands
// to a principal class for one request, and how the request is completed.
//
// A context carries input items. Each is an extension item (with an optional
// user-info dictionary whose values may be of any JSON kind, so a message
// that is not text can be represented) or an object of another kind. The
// handler completes the request once, returning its reply items.
#ifndef PLATFORM_EXTENSION_CONTEXT_H_
#define PLATFORM_EXTENSION_CONTEXT_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// Key of the web extension's message in an input item's user info.
inline constexpr std::string_view kSFExtensionMessageKey = "message";

using ItemUserInfo = std::map<std::string, nlohmann::json, std::less<>>;

struct ExtensionItem {
  std::optional<ItemUserInfo> userInfo;  // nothing: an item without user info
};

// An input item that is not an extension item.
struct ForeignItem {};

using InputItem = std::variant<ExtensionItem, ForeignItem>;

class ExtensionContext {
 public:
  virtual ~ExtensionContext() = default;
  virtual const std::vector<InputItem>& inputItems() const = 0;
  // Completes the request with `items` as the reply; no completion handler.
  virtual void completeRequest(std::vector<ExtensionItem> items) = 0;
};

// A context over given input items that keeps what the handler returned.
// Not thread-safe: one request is handled on one thread.
class RequestContext final : public ExtensionContext {
 public:
  explicit RequestContext(std::vector<InputItem> items) : items_(std::move(items)) {}
  const std::vector<InputItem>& inputItems() const override { return items_; }
  void completeRequest(std::vector<ExtensionItem> items) override {
    ++completions_;
    returned_ = std::move(items);
  }
  int completions() const { return completions_; }
  const std::vector<ExtensionItem>& returnedItems() const { return returned_; }

 private:
  std::vector<InputItem> items_;
  std::vector<ExtensionItem> returned_;
  int completions_ = 0;
};

}  // namespace platform

#endif  // PLATFORM_EXTENSION_CONTEXT_H_
