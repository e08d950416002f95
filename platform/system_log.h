// The system log: one line per event. The pane's failures are only logged,
// never raised, so the log is where an administrator finds them.
#ifndef PLATFORM_SYSTEM_LOG_H_
#define PLATFORM_SYSTEM_LOG_H_

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Thread-safe: lines may come from the main thread and from background tasks.
class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void log(std::string_view line) = 0;
};

// syslog(3) at LOG_ERR under the given identity.
class Syslog final : public SystemLog {
 public:
  explicit Syslog(std::string ident);
  ~Syslog() override;
  void log(std::string_view line) override;

 private:
  std::string ident_;  // openlog keeps the pointer; the string must outlive it
};

// Test double: keeps every line.
class RecordingLog final : public SystemLog {
 public:
  void log(std::string_view line) override {
    std::lock_guard lock(mu_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mu_);
    return lines_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

}  // namespace platform

#endif  // PLATFORM_SYSTEM_LOG_H_
