// The pane's interface: the main view with its five action buttons, their
// labels and the lock, as the interface file of the bundle lays them out.
// The buttons carry the tags 0 to 4 of RestoreOption; their action is the
// pane's onRemoveUserPrefs.
#ifndef PREFPANE_MAIN_VIEW_H_
#define PREFPANE_MAIN_VIEW_H_

#include <array>

#include "platform/pane_view.h"

namespace prefpane {

// Owned by the host; lives on its main thread.
struct MainView {
  explicit MainView(platform::Authorizer& authorizer);
  MainView(const MainView&) = delete;
  MainView& operator=(const MainView&) = delete;

  platform::Window window;
  platform::View view;
  platform::AuthorizationView lock;
  // In the order of their tags: settings, data, permissions, factory, uninstall.
  std::array<platform::Button, 5> buttons;
  std::array<platform::TextField, 5> labels;
};

}  // namespace prefpane

#endif  // PREFPANE_MAIN_VIEW_H_
