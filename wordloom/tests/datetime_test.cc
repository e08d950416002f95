/*
 * Tests parse_rfc3339, which accepts only strict RFC 3339 text and yields Unix seconds,
 * nanoseconds and the local UTC offset of the process time zone at that moment.
 */
#include "wordloom/src/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace wordloom {
namespace {

TEST(DateTime, ParsesRfc3339) {
  struct Case {
    const char* text;
    std::int64_t unix_seconds;
    std::uint32_t nanos;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0},
      {"2024-02-29T12:30:45Z", 1709209845, 0},
      {"2024-02-29t12:30:45z", 1709209845, 0},
      {"2024-02-29T14:30:45+02:00", 1709209845, 0},
      {"2024-02-29T07:00:45-05:30", 1709209845, 0},
      {"2024-02-29T12:30:45.5Z", 1709209845, 500000000},
      {"2024-02-29T12:30:45.1234567891Z", 1709209845, 123456789},
      {"2016-12-31T23:59:60Z", 1483228800, 0},  // leap second: the next second
  };
  for (const auto& c : cases) {
    const auto dt = parse_rfc3339(c.text);
    ASSERT_TRUE(dt) << c.text;
    EXPECT_EQ(dt->unix_seconds, c.unix_seconds) << c.text;
    EXPECT_EQ(dt->nanos, c.nanos) << c.text;
  }
}

TEST(DateTime, RejectsWhatIsNotStrictRfc3339) {
  for (const char* text : {
           "",
           "2024-02-29",
           "2024-02-29 12:30:45Z",   // space for 'T'
           "2024-02-29T12:30:45",    // no offset
           "2023-02-29T12:30:45Z",   // not a leap year
           "2024-13-01T00:00:00Z",
           "2024-04-31T00:00:00Z",
           "2024-01-01T24:00:00Z",
           "2024-01-01T00:60:00Z",
           "2024-01-01T00:00:61Z",
           "2024-01-01T00:00:00.Z",
           "2024-01-01T00:00:00+0100",
           "2024-01-01T00:00:00+24:00",
           "2024-1-01T00:00:00Z",
           "2024-01-01T00:00:00Z ",
           "x2024-01-01T00:00:00Z",
       }) {
    EXPECT_FALSE(parse_rfc3339(text)) << text;
  }
}

TEST(DateTime, KeepsTheLocalOffsetOfTheMoment) {
  // A POSIX rule string needs no time-zone database: UTC+1, summer UTC+2.
  const char* old = std::getenv("TZ");
  // The value getenv returns may not survive setenv, so it is copied before TZ is changed.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  // tzset makes the new TZ take effect for the conversions inside parse_rfc3339; both parses must
  // run before TZ is restored.
  tzset();
  const auto winter = parse_rfc3339("2024-01-15T12:00:00Z");
  const auto summer = parse_rfc3339("2024-07-15T12:00:00+05:00");
  if (saved) {
    setenv("TZ", saved->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  ASSERT_TRUE(winter && summer);
  EXPECT_EQ(winter->local_offset, 3600);
  // The offset follows the zone rule for the date, not the string's own offset: the summer moment
  // written with +05:00 still gives CEST, 7200.
  EXPECT_EQ(summer->local_offset, 7200);
}

}  // namespace
}  // namespace wordloom
