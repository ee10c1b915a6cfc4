// DOS packed dates and times and their conversion to and from host time.
//
// date: bits 15..9 year - 1980, 8..5 month, 4..0 day
// time: bits 15..11 hours, 10..5 minutes, 4..0 seconds / 2
// Conversions use local time, as DOS clocks did.  Host times before
// 1980-01-01 00:00:00 or after 2107-12-31 23:59:58 are clamped to those ends.
#pragma once
#include <cstdint>
#include <ctime>

namespace krf {

struct DosStamp {
  uint16_t date = 0;
  uint16_t time = 0;
  bool operator==(const DosStamp&) const = default;
};

// Host time (seconds since the epoch) to a DOS stamp, in local time, clamped.
DosStamp dos_stamp_from_time(time_t t);

// DOS stamp to host time, in local time.  Fields out of range (month 0,
// day 0, hour 31 ...) are normalised the way mktime does; a stamp of zero
// gives 1980-01-01 00:00:00.
time_t time_from_dos_stamp(DosStamp s);

// Split fields, for display.
inline unsigned dos_year(uint16_t date) { return 1980u + (date >> 9); }
inline unsigned dos_month(uint16_t date) { return (date >> 5) & 0x0Fu; }
inline unsigned dos_day(uint16_t date) { return date & 0x1Fu; }
inline unsigned dos_hour(uint16_t time) { return time >> 11; }
inline unsigned dos_minute(uint16_t time) { return (time >> 5) & 0x3Fu; }
inline unsigned dos_second(uint16_t time) { return (time & 0x1Fu) * 2u; }

}  // namespace krf
