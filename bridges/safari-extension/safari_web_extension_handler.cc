#include "bridges/safari-extension/safari_web_extension_handler.h"

#include <memory>
#include <string>

#include "bridges/key_texts.h"
#include "bridges/scrambler/message_scrambler.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"

namespace bridges::safari {

void SafariWebExtensionHandler::beginRequestWithExtensionContext(
    platform::ExtensionContext& context) {
  // The message is the first item's user-info value under the message key,
  // when that item is an extension item with a user info.
  const nlohmann::json* message = nullptr;
  const std::vector<platform::InputItem>& items = context.inputItems();
  if (!items.empty()) {
    if (const auto* item = std::get_if<platform::ExtensionItem>(&items.front());
        item != nullptr && item->userInfo) {
      auto it = item->userInfo->find(platform::kSFExtensionMessageKey);
      if (it != item->userInfo->end()) message = &it->second;
    }
  }

  std::vector<platform::ExtensionItem> reply(1);  // one item with no content

  // Only text is stored and announced; anything else is dropped silently.
  if (message != nullptr && message->is_string()) {
    storeAndNotify(message->get_ref<const std::string&>());
  }

  context.completeRequest(std::move(reply));
}

void SafariWebExtensionHandler::storeAndNotify(std::string_view message) {
  // The key is derived anew for every message; no key material is kept.
  const std::string scrambled =
      MessageScrambler::scramble(message, MessageScrambler::keyFromText(safariKeyText));

  if (std::unique_ptr<platform::UserDefaults> suite = platform::UserDefaults::suite(kSuiteName)) {
    suite->set(kMessageKey, scrambled);
    // The value must be on disk before the application hears about it.
    suite->synchronize();
  }

  if (platform::DistributedNotificationCenter* center =
          platform::DistributedNotificationCenter::defaultCenter()) {
    center->post(kNotificationName, {});
  }
}

}  // namespace bridges::safari
