// Alerts shown as sheets on a window. The host draws them and reports the
// button pressed through the completion, on the main thread; the first
// button returns 1000, the second 1001, and so on.
#ifndef PLATFORM_ALERTS_H_
#define PLATFORM_ALERTS_H_

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bundle_resources.h"
#include "platform/pane_view.h"

namespace platform {

inline constexpr int kAlertFirstButtonReturn = 1000;

enum class AlertStyle { Warning, Informational, Critical };

struct Alert {
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;  // in the order they were added
  bool firstButtonHasDestructiveAction = false;
  AlertStyle style = AlertStyle::Warning;
  std::optional<Image> icon;
  // An extra control under the texts (the pane's checkbox); the host changes
  // its state as the user toggles it, and the completion reads it.
  std::shared_ptr<Button> accessoryView;
};

// The button's return code, and whether the alert's checkbox (its accessory
// view, when that is a switch) is on; false without one.
using AlertCompletion = std::function<void(int returnCode, bool checkboxOn)>;

// Main thread only.
class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  // Shows `alert` on `window` and returns at once; `completion` runs when the
  // user has pressed a button.
  virtual void beginSheetModal(Alert alert, Window* window, AlertCompletion completion) = 0;
};

// A sheet waiting for its answer.
struct PendingSheet {
  Alert alert;
  Window* window = nullptr;
  AlertCompletion completion;
};

// Keeps the sheets in the order they were begun; the host (or a test) answers
// the oldest. Also the test double.
class SheetQueue final : public AlertPresenter {
 public:
  void beginSheetModal(Alert alert, Window* window, AlertCompletion completion) override {
    shown_.push_back(alert);
    pending_.push_back(PendingSheet{std::move(alert), window, std::move(completion)});
  }

  bool hasPending() const { return !pending_.empty(); }
  const PendingSheet& front() const { return pending_.front(); }
  // Every alert ever begun, answered or not.
  const std::vector<Alert>& shown() const { return shown_; }

  // Presses button `index` (0 for the first) of the oldest sheet, after
  // setting its checkbox to `checkbox` when given. False when no sheet waits
  // or the index names no button.
  bool answer(size_t index, std::optional<bool> checkbox = std::nullopt) {
    if (pending_.empty() || index >= pending_.front().alert.buttons.size()) return false;
    PendingSheet sheet = std::move(pending_.front());
    pending_.pop_front();
    if (checkbox && sheet.alert.accessoryView) sheet.alert.accessoryView->state = *checkbox;
    const bool on = sheet.alert.accessoryView && sheet.alert.accessoryView->type == ButtonType::Switch &&
                    sheet.alert.accessoryView->state;
    if (sheet.completion) sheet.completion(kAlertFirstButtonReturn + static_cast<int>(index), on);
    return true;
  }

 private:
  std::deque<PendingSheet> pending_;
  std::vector<Alert> shown_;
};

}  // namespace platform

#endif  // PLATFORM_ALERTS_H_
