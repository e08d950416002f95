// QLChromeNativeMsg: started by Chrome with the caller's origin as argument 1.
#include <signal.h>

#include <unistd.h>

#include <exception>
#include <string>

#include "bridges/chrome-host/chrome_host.h"

int main(int argc, char** argv) {
  // A write to a pipe that Chrome has closed must fail with EPIPE, which ends
  // the host quietly, rather than kill it.
  ::signal(SIGPIPE, SIG_IGN);
  try {
    return bridges::chrome::runHost(argc, argv);
  } catch (const std::exception& e) {
    // The one line Chrome's log shows for the host; standard output carries
    // frames only.
    std::string line = std::string("QLChromeNativeMsg: ") + e.what() + "\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    return 1;
  }
}
