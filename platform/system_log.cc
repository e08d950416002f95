/*
 * Writes each line to syslog at LOG_ERR under the stored identity with the process id; the "%s"
 * format keeps percent signs in the line literal.
 */
#include "platform/system_log.h"

#include <syslog.h>

namespace platform {

Syslog::Syslog(std::string ident) : ident_(std::move(ident)) {
  openlog(ident_.c_str(), LOG_PID, LOG_USER);
}

Syslog::~Syslog() { closelog(); }

void Syslog::log(std::string_view line) {
  const std::string text(line);
  syslog(LOG_ERR, "%s", text.c_str());
}

}  // namespace platform
