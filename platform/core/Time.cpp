#include "platform/core/Time.h"

#include "platform/core/LastError.h"

#include <cmath>
#include <ctime>

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
constexpr int64_t kSecondsPerDay = 86400;

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(int64_t y, unsigned m) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool ValidFields(const SYSTEMTIME& st, int minYear, int maxYear) {
  return st.wYear >= minYear && st.wYear <= maxYear && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

const int64_t kEpoch1601 = DaysFromCivil(1601, 1, 1);  // in days since 1970
const int64_t kEpochOle = DaysFromCivil(1899, 12, 30);

// Fills the date fields (and weekday) from days since 1970.
void SetDate(SYSTEMTIME* st, int64_t days) {
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  st->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

void SetTimeOfDay(SYSTEMTIME* st, int64_t seconds, int milliseconds) {
  st->wHour = static_cast<WORD>(seconds / 3600);
  st->wMinute = static_cast<WORD>(seconds / 60 % 60);
  st->wSecond = static_cast<WORD>(seconds % 60);
  st->wMilliseconds = static_cast<WORD>(milliseconds);
}

int64_t UnixSeconds(const SYSTEMTIME& st) {
  return DaysFromCivil(st.wYear, st.wMonth, st.wDay) * kSecondsPerDay + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
}

void FromUnixSeconds(int64_t seconds, int milliseconds, SYSTEMTIME* st) {
  const int64_t days = seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
  SetDate(st, days);
  SetTimeOfDay(st, seconds - days * kSecondsPerDay, milliseconds);
}

void FromTm(const std::tm& tm, int milliseconds, SYSTEMTIME* st) {
  st->wYear = static_cast<WORD>(tm.tm_year + 1900);
  st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st->wDay = static_cast<WORD>(tm.tm_mday);
  st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st->wHour = static_cast<WORD>(tm.tm_hour);
  st->wMinute = static_cast<WORD>(tm.tm_min);
  st->wSecond = static_cast<WORD>(tm.tm_sec);
  st->wMilliseconds = static_cast<WORD>(milliseconds);
}

uint64_t Ticks(const FILETIME& ft) { return uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime; }
FILETIME FromTicks(uint64_t t) { return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; }

}  // namespace

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  if (!st || !ft || !ValidFields(*st, 1601, 30827)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - kEpoch1601;
  const int64_t ticks = days * kTicksPerDay + (st->wHour * 3600 + st->wMinute * 60 + st->wSecond) * kTicksPerSecond +
                        st->wMilliseconds * int64_t(10'000);
  *ft = FromTicks(static_cast<uint64_t>(ticks));
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  if (!ft || !st || Ticks(*ft) >= 0x8000000000000000ull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint64_t ticks = Ticks(*ft);
  SetDate(st, static_cast<int64_t>(ticks / kTicksPerDay) + kEpoch1601);
  const uint64_t inDay = ticks % kTicksPerDay;
  SetTimeOfDay(st, static_cast<int64_t>(inDay / kTicksPerSecond), static_cast<int>(inDay % kTicksPerSecond / 10'000));
  return TRUE;
}

INT SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* date) {
  if (!st || !date) return FALSE;
  SYSTEMTIME s = *st;
  s.wMilliseconds = 0;
  if (!ValidFields(s, 100, 9999)) return FALSE;
  const double days = static_cast<double>(DaysFromCivil(s.wYear, s.wMonth, s.wDay) - kEpochOle);
  const double fraction = (s.wHour * 3600 + s.wMinute * 60 + s.wSecond) / 86400.0;
  // Before 1899-12-30 the time of day still counts away from zero: -1.25 is 1899-12-29 06:00.
  *date = days >= 0 ? days + fraction : days - fraction;
  return TRUE;
}

INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* st) {
  // 0001-01-01 .. 9999-12-31 23:59:59 as the runtime allows: years 100-9999.
  if (!st || !(date >= -657434.0 && date < 2958466.0)) return FALSE;
  const double whole = std::trunc(date);
  int64_t days = static_cast<int64_t>(whole);
  int64_t seconds = std::llround(std::fabs(date - whole) * 86400.0);
  if (seconds >= kSecondsPerDay) {
    seconds -= kSecondsPerDay;
    ++days;  // rounding reached midnight of the next calendar day
  }
  if (days + kEpochOle > DaysFromCivil(9999, 12, 31)) return FALSE;
  SetDate(st, days + kEpochOle);
  SetTimeOfDay(st, seconds, 0);
  return TRUE;
}

void GetSystemTime(SYSTEMTIME* st) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  FromUnixSeconds(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1'000'000), st);
}

void GetLocalTime(SYSTEMTIME* st) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tzset();
  std::tm tm{};
  const time_t t = ts.tv_sec;
  localtime_r(&t, &tm);
  FromTm(tm, static_cast<int>(ts.tv_nsec / 1'000'000), st);
}

void GetSystemTimeAsFileTime(FILETIME* ft) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  *ft = UnixNanosecondsToFileTime(int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec);
}

BOOL SystemTimeToTzSpecificLocalTime(const void* timeZone, const SYSTEMTIME* utc, SYSTEMTIME* local) {
  if (timeZone || !utc || !local || !ValidFields(*utc, 1601, 30827)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  tzset();
  const time_t t = static_cast<time_t>(UnixSeconds(*utc));
  std::tm tm{};
  if (!localtime_r(&t, &tm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FromTm(tm, utc->wMilliseconds, local);
  return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const void* timeZone, const SYSTEMTIME* local, SYSTEMTIME* utc) {
  if (timeZone || !local || !utc || !ValidFields(*local, 1601, 30827)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  tzset();
  std::tm tm{};
  tm.tm_year = local->wYear - 1900;
  tm.tm_mon = local->wMonth - 1;
  tm.tm_mday = local->wDay;
  tm.tm_hour = local->wHour;
  tm.tm_min = local->wMinute;
  tm.tm_sec = local->wSecond;
  tm.tm_isdst = -1;  // the rules of that date decide
  tm.tm_wday = -1;   // mktime sets it only on success; -1 is also a valid result
  const time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1) && tm.tm_wday < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FromUnixSeconds(t, local->wMilliseconds, utc);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, FILETIME* local) {
  SYSTEMTIME u, l;
  if (!ft || !local || !FileTimeToSystemTime(ft, &u) || !SystemTimeToTzSpecificLocalTime(nullptr, &u, &l)) return FALSE;
  const int64_t shift = (UnixSeconds(l) - UnixSeconds(u)) * kTicksPerSecond;
  *local = FromTicks(Ticks(*ft) + static_cast<uint64_t>(shift));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* ft) {
  SYSTEMTIME l, u;
  if (!local || !ft || !FileTimeToSystemTime(local, &l) || !TzSpecificLocalTimeToSystemTime(nullptr, &l, &u))
    return FALSE;
  const int64_t shift = (UnixSeconds(u) - UnixSeconds(l)) * kTicksPerSecond;
  *ft = FromTicks(Ticks(*local) + static_cast<uint64_t>(shift));
  return TRUE;
}

int64_t FileTimeToUnixNanoseconds(const FILETIME& ft) {
  const uint64_t ticks = Ticks(ft);
  if (ticks > static_cast<uint64_t>(INT64_MAX)) return INT64_MAX;
  const int64_t sinceUnix = static_cast<int64_t>(ticks) + kEpoch1601 * kTicksPerDay;
  int64_t ns;
  if (__builtin_mul_overflow(sinceUnix, 100, &ns)) return sinceUnix < 0 ? INT64_MIN : INT64_MAX;
  return ns;
}

FILETIME UnixNanosecondsToFileTime(int64_t ns) {
  const int64_t ticks = ns / 100 - kEpoch1601 * kTicksPerDay;  // cannot overflow: ns / 100 is small enough
  return FromTicks(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

// The usual era-based algorithm for the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}
