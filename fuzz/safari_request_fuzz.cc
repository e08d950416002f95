// The Safari handler on arbitrary request items: foreign items, extension
// items with and without a user info, messages of every JSON kind (and text
// that is not UTF-8). The request must be completed once with one empty
// reply item, and a text message must be stored so that the main
// application descrambles it back.
//
// The suite lives in a private folder (XDG_CONFIG_HOME) and no session bus
// is reachable, so nothing is posted.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bridges/key_texts.h"
#include "bridges/safari-extension/safari_web_extension_handler.h"
#include "bridges/scrambler/message_scrambler.h"
#include "fuzz/fuzz_folder.h"
#include "platform/user_defaults.h"

namespace {

nlohmann::json fuzzed_value(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: return in.ConsumeRandomLengthString(64);  // any bytes
    case 1: {
      // Whatever JSON the bytes hold: objects, arrays, numbers, null, text.
      nlohmann::json v = nlohmann::json::parse(in.ConsumeRandomLengthString(128), nullptr,
                                               /*allow_exceptions=*/false);
      return v.is_discarded() ? nlohmann::json() : v;
    }
    default: return in.ConsumeBool();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("XDG_CONFIG_HOME", fuzzing::fuzz_folder().c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<platform::InputItem> items;
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0: items.emplace_back(platform::ForeignItem{}); break;
      case 1: items.emplace_back(platform::ExtensionItem{}); break;
      default: {
        platform::ItemUserInfo info;
        for (int m = in.ConsumeIntegralInRange(0, 3); m > 0; --m) {
          std::string key = in.ConsumeBool() ? std::string(platform::kSFExtensionMessageKey)
                                             : in.ConsumeRandomLengthString(16);
          info.insert_or_assign(std::move(key), fuzzed_value(in));
        }
        items.emplace_back(platform::ExtensionItem{std::move(info)});
      }
    }
  }

  platform::RequestContext context(items);
  bridges::safari::SafariWebExtensionHandler().beginRequestWithExtensionContext(context);
  if (context.completions() != 1 || context.returnedItems().size() != 1 ||
      context.returnedItems()[0].userInfo) {
    std::abort();
  }

  // A text message of the first item is in the suite, scrambled.
  const nlohmann::json* message = nullptr;
  if (!items.empty()) {
    const auto* item = std::get_if<platform::ExtensionItem>(&items[0]);
    if (item != nullptr && item->userInfo) {
      auto it = item->userInfo->find(platform::kSFExtensionMessageKey);
      if (it != item->userInfo->end()) message = &it->second;
    }
  }
  if (message != nullptr && message->is_string() &&
      bridges::isValidUtf8(message->get_ref<const std::string&>())) {
    std::unique_ptr<platform::UserDefaults> suite =
        platform::UserDefaults::suite(bridges::safari::kSuiteName);
    const std::optional<std::string> stored =
        suite ? suite->string(bridges::safari::kMessageKey) : std::nullopt;
    if (!stored || bridges::MessageScrambler::descramble(
                       *stored, bridges::MessageScrambler::keyFromText(bridges::safariKeyText)) !=
                       message->get_ref<const std::string&>()) {
      std::abort();
    }
  }
  return 0;
}
