/*
 * Packs local calendar time into the two DOS words and unpacks them through struct tm. Seconds are
 * stored halved, so an odd second comes back one lower.
 */
#include "common/dos_time.hpp"

namespace krf {

DosStamp dos_stamp_from_time(time_t t) {
  struct tm tmv {};
  if (!localtime_r(&t, &tmv)) return DosStamp{0x0021, 0};  // 1980-01-01
  int year = tmv.tm_year + 1900;
  if (year < 1980) return DosStamp{static_cast<uint16_t>((0 << 9) | (1 << 5) | 1), 0};
  if (year > 2107)
    return DosStamp{static_cast<uint16_t>((127 << 9) | (12 << 5) | 31),
                    static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
  DosStamp s;
  // 2024-03-15 packs as 44 << 9 | 3 << 5 | 15 = 0x586F.
  s.date = static_cast<uint16_t>(((year - 1980) << 9) | ((tmv.tm_mon + 1) << 5) | tmv.tm_mday);
  int sec = tmv.tm_sec > 59 ? 59 : tmv.tm_sec;  // a leap second folds into :58
  s.time = static_cast<uint16_t>((tmv.tm_hour << 11) | (tmv.tm_min << 5) | (sec / 2));
  return s;
}

time_t time_from_dos_stamp(DosStamp s) {
  struct tm tmv {};
  tmv.tm_year = static_cast<int>(dos_year(s.date)) - 1900;
  unsigned month = dos_month(s.date), day = dos_day(s.date);
  // Month 0 and day 0 are raised to 1 first; left to mktime, a zero stamp would become 30 November
  // 1979.
  tmv.tm_mon = month == 0 ? 0 : static_cast<int>(month) - 1;
  tmv.tm_mday = day == 0 ? 1 : static_cast<int>(day);
  tmv.tm_hour = static_cast<int>(dos_hour(s.time));
  tmv.tm_min = static_cast<int>(dos_minute(s.time));
  tmv.tm_sec = static_cast<int>(dos_second(s.time));
  // With -1, mktime itself works out whether summer time applied on that date.
  tmv.tm_isdst = -1;
  return mktime(&tmv);
}

}  // namespace krf
