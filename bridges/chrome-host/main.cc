// QLChromeNativeMsg: started by Chrome with the caller's origin as argument 1.
#include <signal.h>

#include <exception>

#include "bridges/chrome-host/chrome_host.h"

int main(int argc, char** argv) {
  // A write to a pipe that Chrome has closed must fail with EPIPE, which ends
  // the host quietly, rather than kill it.
  ::signal(SIGPIPE, SIG_IGN);
  try {
    return bridges::chrome::runHost(argc, argv);
  } catch (const std::exception&) {
    return 1;
  }
}
