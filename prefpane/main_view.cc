/*
 * Builds the pane's widgets in memory: a titled window, the main view, the lock, and five buttons
 * with their labels, each pair tagged 0 to 4. kRows supplies the title and label text for each
 * tag.
 */
#include "prefpane/main_view.h"

namespace prefpane {

namespace {

struct Row {
  const char* title;  // before set-up
  const char* label;
};

// The row index is the tag, in the order of RestoreOption.
constexpr Row kRows[5] = {
    {"Reset", "Reset user settings: Quillora's settings return to their defaults."},
    {"Reset", "Reset user data: your own words, predictions and spellings are removed."},
    {"Reset", "Reset permissions: Quillora asks again for the permissions it needs."},
    {"Reset", "Factory reset: settings, data, caches and permissions are reset."},
    {"Uninstall", "Uninstall: Quillora and everything it installed are removed."},
};

}  // namespace

// The lock is given the authorizer here; the pane later sets its right, flags and delegate in
// mainViewDidLoad.
MainView::MainView(platform::Authorizer& authorizer) : lock(authorizer) {
  window.title = "System Settings";
  view.window = &window;
  for (int tag = 0; tag < 5; ++tag) {
    buttons[tag].tag = tag;
    buttons[tag].title = kRows[tag].title;
    labels[tag].tag = tag;
    labels[tag].text = kRows[tag].label;
  }
}

}  // namespace prefpane
