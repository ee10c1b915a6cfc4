// A fixed local time for files whose dates the tests compare.
#pragma once
#include <ctime>

namespace krf {

// 2019-03-04 05:06:08 local time: an even second, so a DOS date keeps it
// exactly.
inline time_t sample_time() {
  struct tm t {};
  t.tm_year = 119;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 5;
  t.tm_min = 6;
  t.tm_sec = 8;
  t.tm_isdst = -1;
  return mktime(&t);
}

}  // namespace krf
