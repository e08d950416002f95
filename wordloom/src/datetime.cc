/*
 * Parses strict RFC 3339 date-times into DateTime. The helpers number and literal share a position
 * that each advances only when it succeeds. parse_rfc3339 reads and range-checks the fields, turns
 * the civil date into days since 1970 with days_from_civil, and subtracts the zone offset to get
 * UTC seconds. It then records the local zone's offset at that instant through localtime_r.
 */
#include "wordloom/src/datetime.h"

#include <ctime>

namespace wordloom {
namespace {

// Reads exactly `digits` decimal digits at `pos`.
bool number(std::string_view s, std::size_t& pos, int digits, int& out) {
  // pos never passes the end here, so the subtraction cannot wrap.
  if (s.size() - pos < static_cast<std::size_t>(digits)) return false;
  int v = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = s[pos + static_cast<std::size_t>(i)];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  pos += static_cast<std::size_t>(digits);
  out = v;
  return true;
}

// With b left as '\0' only a is accepted; a second character allows pairs such as 'T' or 't'.
bool literal(std::string_view s, std::size_t& pos, char a, char b = '\0') {
  if (pos >= s.size() || (s[pos] != a && (b == '\0' || s[pos] != b))) return false;
  ++pos;
  return true;
}

// 1900 is not a leap year, 2000 is.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The caller has already checked that m lies in 1..12 before indexing.
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
std::int64_t days_from_civil(int y, int m, int d) {
  // Counting years from March puts February, and so the leap day, at the end of the year.
  y -= m <= 2 ? 1 : 0;
  // Floors the division for negative years so that yoe stays in 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01. For 1970-01-01: y=1969, era=4, yoe=369,
  // doy=306, doe=135080, and 4*146097+135080-719468 = 0.
  return era * 146097 + doe - 719468;
}

std::int32_t local_offset_at(std::int64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  // If localtime_r fails the local offset is taken as 0; tm_gmtoff is the glibc/BSD field.
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<std::int32_t>(local.tm_gmtoff);
}

}  // namespace

std::optional<DateTime> parse_rfc3339(std::string_view s) {
  std::size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!number(s, pos, 4, year) || !literal(s, pos, '-') || !number(s, pos, 2, month) ||
      !literal(s, pos, '-') || !number(s, pos, 2, day) || !literal(s, pos, 'T', 't') ||
      !number(s, pos, 2, hour) || !literal(s, pos, ':') || !number(s, pos, 2, minute) ||
      !literal(s, pos, ':') || !number(s, pos, 2, second)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60) {
    return std::nullopt;
  }
  std::uint32_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits beyond the ninth are consumed but dropped, which truncates rather than rounds.
      if (digits < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(s[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction up to nanoseconds: ".5" gives 500000000.
    for (int i = digits; i < 9; ++i) nanos *= 10;
  }
  int offset = 0;
  if (literal(s, pos, 'Z', 'z')) {
    offset = 0;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const int sign = s[pos] == '-' ? -1 : 1;
    ++pos;
    int oh = 0, om = 0;
    if (!number(s, pos, 2, oh) || !literal(s, pos, ':') || !number(s, pos, 2, om) || oh > 23 ||
        om > 59) {
      return std::nullopt;
    }
    // "-05:30" gives -19800; subtracting it turns 10:00-05:30 into 15:30 UTC.
    offset = sign * (oh * 3600 + om * 60);
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;

  DateTime dt;
  dt.unix_seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 +
                    second - offset;
  dt.nanos = nanos;
  // This is the local zone's offset at that instant, independent of the offset written in the
  // text.
  dt.local_offset = local_offset_at(dt.unix_seconds);
  return dt;
}

}  // namespace wordloom
