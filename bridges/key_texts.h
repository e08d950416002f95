// The scrambler key texts, set when the bridges are built (CMake cache
// variables CHROME_KEY_TEXT and SAFARI_KEY_TEXT). Each bridge links only the
// library of its own key: bridges_chrome_key_text or bridges_safari_key_text.
#ifndef BRIDGES_KEY_TEXTS_H_
#define BRIDGES_KEY_TEXTS_H_

#include <string_view>

namespace bridges {

// The Chrome host's key text, used in both directions.
extern const std::string_view chromeKeyText;
// The Safari handler's key text.
extern const std::string_view safariKeyText;

}  // namespace bridges

#endif  // BRIDGES_KEY_TEXTS_H_
