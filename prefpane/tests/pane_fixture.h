// The fixture of the pane's tests: a pane over a temporary root and home.
#ifndef PREFPANE_TESTS_PANE_FIXTURE_H_
#define PREFPANE_TESTS_PANE_FIXTURE_H_

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "platform/tests/temp_tree.h"
#include "prefpane/pref_pane.h"

namespace prefpane::testing {

using platform::testing::kHostileNames;
using platform::testing::TempTree;

// Layers a test puts in place of the fixture's.
struct PaneParts {
  platform::AppleScriptRunner* runner = nullptr;
  const platform::Bundle* bundle = nullptr;
  platform::FileManager* files = nullptr;
  platform::SystemLog* log = nullptr;
  platform::Workspace* workspace = nullptr;
};

// A pane over a temporary root and home, with the real file manager and
// shell; the lock, the AppleScript runner, the log, the alerts, the workspace
// and the user defaults are doubles unless a test says otherwise.
class PaneTest : public ::testing::Test {
 protected:
  using Parts = PaneParts;

  PaneTest() : tasks(realTasks), view(auth) {
    tree.folder("root");
    tree.folder("home");
  }

  PaneEnvironment env(Parts p = {}) {
    return PaneEnvironment{p.bundle != nullptr ? *p.bundle : resources,
                           platform::SearchPaths{tree.path("root"), tree.path("home")},
                           p.files != nullptr ? *p.files : files,
                           tasks,
                           p.runner != nullptr ? *p.runner : script,
                           p.log != nullptr ? *p.log : log,
                           alerts,
                           p.workspace != nullptr ? *p.workspace : workspace,
                           domains,
                           dispatch,
                           OPEN_PROGRAM,
                           0,
                           std::chrono::milliseconds(3000)};
  }

  QL6MacPrefPane& pane(Parts p = {}) {
    if (!pane_) pane_ = std::make_unique<QL6MacPrefPane>(env(p), view);
    return *pane_;
  }

  TempTree tree;
  platform::ResourceFolder resources{PANE_RESOURCES};
  platform::LocalFileManager files;
  platform::SpawnTaskRunner realTasks;
  platform::RecordingTaskRunner tasks;
  platform::RecordingAppleScriptRunner script;
  platform::RecordingLog log;
  platform::FakeAuthorizer auth;
  platform::SheetQueue alerts;
  platform::FakeWorkspace workspace;
  RecordingDomains domains;
  platform::MainQueue mainQueue;
  platform::ThreadDispatch dispatch{mainQueue};
  MainView view;
  std::unique_ptr<QL6MacPrefPane> pane_;
};

}  // namespace prefpane::testing

#endif  // PREFPANE_TESTS_PANE_FIXTURE_H_
