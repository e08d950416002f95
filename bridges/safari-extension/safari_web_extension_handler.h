// Quillora Safari: the handler of every native message that the product's
// Safari web extension sends. It stores the scrambled message in the suite it
// shares with the main application, then posts a notification that tells the
// application to fetch it. The extension's script always gets an empty reply.
#ifndef BRIDGES_SAFARI_EXTENSION_SAFARI_WEB_EXTENSION_HANDLER_H_
#define BRIDGES_SAFARI_EXTENSION_SAFARI_WEB_EXTENSION_HANDLER_H_

#include <string_view>

#include "platform/extension_context.h"

namespace bridges::safari {

// The user-defaults suite shared with the main application (its application
// group) and the key of the one message it holds.
inline constexpr std::string_view kSuiteName = "group.com.tolvane.Quillora";
inline constexpr std::string_view kMessageKey = "ExtensionMessage";
// Posted after every store, with no user info.
inline constexpr std::string_view kNotificationName = "com.pennlark.quillora-message-safari";

// Stateless: the extension host may call it on any thread, one call per
// request; concurrent requests race only on the suite's one value (the last
// write wins), and every store is followed by its own notification.
class SafariWebExtensionHandler {
 public:
  // Reads the message of the first input item, stores and notifies when it
  // is text, and completes the request with one empty reply item.
  void beginRequestWithExtensionContext(platform::ExtensionContext& context);

  // Scrambles `message` with the Safari key, stores it in the suite under
  // kMessageKey and synchronizes, then posts kNotificationName. The
  // notification goes out even when the suite cannot be opened.
  void storeAndNotify(std::string_view message);
};

}  // namespace bridges::safari

#endif  // BRIDGES_SAFARI_EXTENSION_SAFARI_WEB_EXTENSION_HANDLER_H_
