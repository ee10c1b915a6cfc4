/*
 * Checks conversion between time_t and packed DOS stamps: field values, the return trip and the
 * limits at both ends. The fixture sets the zone to UTC around each test, because the expected
 * numbers would shift with the local zone.
 */
#include "common/dos_time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace krf {
namespace {

class DosTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? tz : "";
    // Tells an unset TZ from an empty one, since saved_ is empty in both cases.
    had_ = tz != nullptr;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    if (had_) setenv("TZ", saved_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(DosTime, PacksFieldsAndRoundTrips) {
  // 2024-02-29 13:45:58 UTC
  time_t t = 1709214358;
  DosStamp s = dos_stamp_from_time(t);
  EXPECT_EQ(dos_year(s.date), 2024u);
  EXPECT_EQ(dos_month(s.date), 2u);
  EXPECT_EQ(dos_day(s.date), 29u);
  EXPECT_EQ(dos_hour(s.time), 13u);
  EXPECT_EQ(dos_minute(s.time), 45u);
  EXPECT_EQ(dos_second(s.time), 58u);
  EXPECT_EQ(time_from_dos_stamp(s), t);
  // Odd seconds lose their last bit, as DOS keeps two-second steps.
  EXPECT_EQ(time_from_dos_stamp(dos_stamp_from_time(t + 1)), t);
}

TEST_F(DosTime, ClampsOutsideTheDosRange) {
  DosStamp lo = dos_stamp_from_time(0);  // 1970
  // Year 0 (1980), month 1, day 1.
  EXPECT_EQ(lo.date, (1 << 5) | 1);
  EXPECT_EQ(lo.time, 0);
  DosStamp hi = dos_stamp_from_time(static_cast<time_t>(7258118400LL));  // 2200-01-01
  // Seven year bits reach 127, and 1980 + 127 = 2107.
  EXPECT_EQ(dos_year(hi.date), 2107u);
  EXPECT_EQ(dos_month(hi.date), 12u);
  EXPECT_EQ(dos_day(hi.date), 31u);
  EXPECT_EQ(dos_second(hi.time), 58u);
  EXPECT_EQ(dos_stamp_from_time(time_from_dos_stamp(hi)), hi);
}

TEST_F(DosTime, ZeroStampIsStartOfEpoch) {
  EXPECT_EQ(time_from_dos_stamp(DosStamp{0, 0}), 315532800);  // 1980-01-01 00:00:00
}

}  // namespace
}  // namespace krf
