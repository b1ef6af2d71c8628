/*
 * Checks conversions among SYSTEMTIME, FILETIME, OLE dates, local time and Unix nanoseconds. Most
 * cases pair a known date with its exact number and many convert back, so an error in either
 * direction shows. Tests of local time fix the TZ variable for their own scope, since the results
 * would otherwise depend on the machine. The clock test has no fixed values and compares readings
 * with each other instead.
 */
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

SYSTEMTIME At(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st;
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

// Joins the two halves into one count of 100-nanosecond ticks since 1601, so that times can be
// compared and subtracted.
uint64_t Ticks(const FILETIME& ft) { return uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime; }

// Sets a time zone for one test: Central European, daylight saving from the last Sunday of March to the last
// Sunday of October, given as a rule so no zone database is needed.
class CentralEuropeanTime {
 public:
  CentralEuropeanTime() {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // Copied, because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    if (had_) old_ = old;
    // POSIX offsets count westwards, so -1 is one hour ahead of UTC. M3.5.0 is the last Sunday of
    // March, and /3 puts the autumn change at 03:00.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  ~CentralEuropeanTime() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      // A variable that was unset must become unset again, as an empty TZ is not the same as none.
      unsetenv("TZ");
    }
    // The C library keeps the zone it last read, so the restored variable takes effect only
    // through this call.
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace

TEST(Time, SystemTimeAndFileTimeConvertBothWays) {
  FILETIME ft;
  SYSTEMTIME st = At(1601, 1, 1);
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  EXPECT_EQ(Ticks(ft), 0u);
  st = At(1970, 1, 1);
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // 134774 days lie between 1601 and 1970; times 86400 seconds and 10,000,000 ticks that gives
  // this number.
  EXPECT_EQ(Ticks(ft), 116444736000000000ull);

  st = At(2024, 2, 29, 23, 59, 58, 789);
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  SYSTEMTIME back;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2024);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  EXPECT_EQ(back.wDayOfWeek, 4);  // a Thursday
  EXPECT_EQ(back.wHour, 23);
  EXPECT_EQ(back.wMinute, 59);
  EXPECT_EQ(back.wSecond, 58);
  EXPECT_EQ(back.wMilliseconds, 789);

  // Each entry breaks one limit: a day its month lacks, month 13, a year before 1601, hour 24,
  // minute 60 or millisecond 1000.
  for (const SYSTEMTIME& bad : {At(2023, 2, 29), At(2024, 13, 1), At(1600, 12, 31), At(2024, 4, 31), At(2024, 1, 1, 24),
                                At(2024, 1, 1, 0, 60), At(2024, 1, 1, 0, 0, 0, 1000)})
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
  // Sets only the top bit, a count that would be negative as a signed 64-bit number, and is
  // refused.
  ft = FILETIME{0, 0x80000000u};
  EXPECT_FALSE(FileTimeToSystemTime(&ft, &back));
}

TEST(Time, OleDatesCountDaysFrom1899) {
  // The whole part counts days from 30 December 1899 and the fraction is the time of day, added by
  // magnitude. So -1.25 is one day back, then 0.25 of a day forward from midnight: 29 December,
  // 06:00.
  struct Case {
    SYSTEMTIME st;
    DATE date;
  } cases[] = {
      {At(1899, 12, 30), 0.0},
      {At(1900, 1, 1), 2.0},
      {At(2000, 1, 1, 12), 36526.5},
      {At(1899, 12, 29, 6), -1.25},  // before the epoch the time still counts away from zero
      {At(1800, 1, 1, 18), -36522.75},
      {At(100, 1, 1), -657434.0},
      {At(9999, 12, 31), 2958465.0},
      // Either side of the end of February, where the day count restarts its year.
      {At(2024, 1, 31), 45322.0},
      {At(2024, 2, 29), 45351.0},
      {At(2024, 3, 1), 45352.0},
      {At(2024, 3, 31), 45382.0},
      {At(2024, 4, 1), 45383.0},
  };
  for (const Case& c : cases) {
    // Preset to a value that no case expects, so a call that succeeds without writing is noticed.
    DATE d = 99;
    ASSERT_TRUE(SystemTimeToVariantTime(&c.st, &d)) << c.date;
    EXPECT_DOUBLE_EQ(d, c.date);
    SYSTEMTIME back;
    ASSERT_TRUE(VariantTimeToSystemTime(c.date, &back)) << c.date;
    EXPECT_EQ(back.wYear, c.st.wYear) << c.date;
    EXPECT_EQ(back.wMonth, c.st.wMonth) << c.date;
    EXPECT_EQ(back.wDay, c.st.wDay) << c.date;
    EXPECT_EQ(back.wHour, c.st.wHour) << c.date;
  }
  SYSTEMTIME st;
  // The missing 0.00000001 day is under a millisecond, so the result carries over into 2 January
  // instead of giving 23:59:59.
  ASSERT_TRUE(VariantTimeToSystemTime(36526.99999999, &st));  // rounds to the next midnight
  EXPECT_EQ(st.wDay, 2);
  EXPECT_EQ(st.wHour, 0);
  // 1.4 seconds past midnight comes back as 1 second and no milliseconds: the result is rounded to
  // whole seconds.
  ASSERT_TRUE(VariantTimeToSystemTime(36526.0 + 1.4 / 86400, &st));
  EXPECT_EQ(st.wSecond, 1);
  EXPECT_EQ(st.wMilliseconds, 0);
  // One day past 31 December 9999, and below it one day before 1 January of year 100, the two ends
  // of the range.
  EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &st));
  EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &st));
  DATE d;
  const SYSTEMTIME year99 = At(99, 12, 31);
  EXPECT_FALSE(SystemTimeToVariantTime(&year99, &d));
}

TEST(Time, LocalTimeUsesTheDaylightSavingOfTheDate) {
  CentralEuropeanTime zone;
  SYSTEMTIME local, utc;
  const SYSTEMTIME winter = At(2024, 1, 15, 12), summer = At(2024, 7, 15, 12);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &winter, &local));
  EXPECT_EQ(local.wHour, 13);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &summer, &local));
  EXPECT_EQ(local.wHour, 14);
  // Reuses the summer result, 14:00 local, which must lead back to 12:00 UTC.
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  EXPECT_EQ(utc.wHour, 12);
  const SYSTEMTIME lateNight = At(2024, 12, 31, 23, 30);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &lateNight, &local));
  // 23:30 UTC becomes 00:30 the next day, which carries through day, month and year.
  EXPECT_EQ(local.wYear, 2025);
  EXPECT_EQ(local.wHour, 0);

  FILETIME ft, lft;
  ASSERT_TRUE(SystemTimeToFileTime(&summer, &ft));
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &lft));
  // Two hours are 72,000,000,000 ticks. The winter date further down gives one hour in the same
  // run, so the offset follows the date converted, not today's.
  EXPECT_EQ(Ticks(lft) - Ticks(ft), 2ull * 3600 * 10'000'000);
  FILETIME again;
  ASSERT_TRUE(LocalFileTimeToFileTime(&lft, &again));
  EXPECT_EQ(Ticks(again), Ticks(ft));
  ASSERT_TRUE(SystemTimeToFileTime(&winter, &ft));
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &lft));
  EXPECT_EQ(Ticks(lft) - Ticks(ft), 1ull * 3600 * 10'000'000);
}

// Each clock read between two readings of the file-time clock falls between them (to its own resolution), however
// long the machine takes between the calls.
TEST(Time, ClockReadingsAgree) {
  SYSTEMTIME st, local;
  FILETIME before, after;
  // Has to be the first reading, with its partner last, since the others are checked against this
  // interval.
  GetSystemTimeAsFileTime(&before);
  GetSystemTime(&st);
  GetLocalTime(&local);
  const std::time_t now = std::time(nullptr);
  GetSystemTimeAsFileTime(&after);
  FILETIME fromSt;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &fromSt));
  // SYSTEMTIME drops everything below a millisecond, so it may read up to 10,000 ticks earlier
  // than the first reading.
  EXPECT_GE(Ticks(fromSt) + 10'000, Ticks(before));  // whole milliseconds
  EXPECT_LE(Ticks(fromSt), Ticks(after));
  // std::time counts whole seconds, so both bounds are cut to seconds before comparing.
  EXPECT_GE(static_cast<int64_t>(now), FileTimeToUnixNanoseconds(before) / 1'000'000'000);
  EXPECT_LE(static_cast<int64_t>(now), FileTimeToUnixNanoseconds(after) / 1'000'000'000);
  EXPECT_GE(local.wYear, 2024);
}

TEST(Time, UnixNanosecondsSaturateOutsideTheirRange) {
  auto fileTime = [](uint64_t ticks) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
  };
  constexpr uint64_t kUnixEpoch = 116444736000000000ull;  // 1970 in ticks since 1601
  // One tick is 100 ns, so 15 ticks give 1500. The largest count that fits is 92233720368547758
  // ticks, or 9223372036854775800 ns; one more tick would pass INT64_MAX, and the result stays at
  // that limit.
  struct Case {
    uint64_t ticks;
    int64_t ns;
  } cases[] = {
      {kUnixEpoch, 0},
      {kUnixEpoch + 15, 1500},
      {kUnixEpoch - 15, -1500},
      {kUnixEpoch + uint64_t(INT64_MAX / 100), INT64_MAX / 100 * 100},  // 2262, the last that fits
      {kUnixEpoch + uint64_t(INT64_MAX / 100) + 1, INT64_MAX},
      {uint64_t(INT64_MAX), INT64_MAX},
      {UINT64_MAX, INT64_MAX},  // would read as a negative count of ticks
      {0, INT64_MIN},           // 1601 is before 1677
  };
  for (const Case& c : cases) EXPECT_EQ(FileTimeToUnixNanoseconds(fileTime(c.ticks)), c.ns) << c.ticks;
  EXPECT_EQ(Ticks(UnixNanosecondsToFileTime(0)), kUnixEpoch);
  // Dividing INT64_MIN by 100 drops the remainder towards zero, so the distance before 1970 equals
  // the one for INT64_MAX.
  EXPECT_EQ(Ticks(UnixNanosecondsToFileTime(INT64_MIN)), kUnixEpoch - uint64_t(INT64_MAX / 100));
}

TEST(Time, LocalTimeOfTheLastSecondBefore1970Converts) {
  CentralEuropeanTime zone;
  // Local 00:59:59 on 1 January 1970 is Unix time -1, which mktime also returns for failure.
  const SYSTEMTIME local = At(1970, 1, 1, 0, 59, 59);
  SYSTEMTIME utc{};
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  // One hour back from 00:59:59 crosses midnight and the year, to 23:59:59 on 31 December 1969.
  EXPECT_EQ(utc.wYear, 1969);
  EXPECT_EQ(utc.wHour, 23);
  EXPECT_EQ(utc.wSecond, 59);
}
