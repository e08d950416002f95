// RFC 3339 date-times, as the language data's header carries them.
#ifndef WORDLOOM_SRC_DATETIME_H_
#define WORDLOOM_SRC_DATETIME_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace wordloom {

// A moment, with the offset of the local time zone at the moment it was read.
struct DateTime {
  std::int64_t unix_seconds = 0;  // seconds since 1970-01-01T00:00:00Z
  std::uint32_t nanos = 0;        // fraction of the second
  std::int32_t local_offset = 0;  // seconds east of UTC in the local zone

  // The local wall-clock time is unix_seconds + local_offset.
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Parses `YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)` strictly: every
// field with its exact number of digits and in range (day within its month,
// leap years, second 60 for a leap second), 'T' and 'Z' in either case, at
// least one fraction digit after a '.', nothing before or after. A space in
// place of the 'T' is not accepted. nullopt when the text does not parse.
std::optional<DateTime> parse_rfc3339(std::string_view text);

}  // namespace wordloom

#endif  // WORDLOOM_SRC_DATETIME_H_
