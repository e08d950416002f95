// Running a program with its standard output and standard error each on a
// pipe of its own, collected in full, then waiting for it to end.
#ifndef PLATFORM_SHELL_TASK_H_
#define PLATFORM_SHELL_TASK_H_

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct TaskOutcome {
  // The exit status; 128 + the signal number when a signal ended the task;
  // -1 when it could not be started (then `err` says why).
  int status = -1;
  std::string out;
  std::string err;
};

// Safe on any thread; keeps no state between calls.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Runs `program` (an absolute path) with `args` (argv[1..]), standard input
  // on /dev/null, and blocks until it has ended.
  virtual TaskOutcome run(const std::string& program, const std::vector<std::string>& args) = 0;
};

// posix_spawn, with both pipes read together through poll so that a child
// filling one pipe while we wait on the other never blocks.
class SpawnTaskRunner final : public TaskRunner {
 public:
  TaskOutcome run(const std::string& program, const std::vector<std::string>& args) override;
};

// Test double: records every call, then runs it through `next` (a real runner)
// unless `answer` returns an outcome for it.
class RecordingTaskRunner final : public TaskRunner {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> args;
  };
  explicit RecordingTaskRunner(TaskRunner& next) : next_(next) {}

  std::function<bool(const Call&, TaskOutcome&)> answer;  // set before use

  TaskOutcome run(const std::string& program, const std::vector<std::string>& args) override {
    Call call{program, args};
    {
      std::lock_guard lock(mu_);
      calls_.push_back(call);
    }
    TaskOutcome outcome;
    if (answer && answer(call, outcome)) return outcome;
    return next_.run(program, args);
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  TaskRunner& next_;
  mutable std::mutex mu_;
  std::vector<Call> calls_;
};

}  // namespace platform

#endif  // PLATFORM_SHELL_TASK_H_
