// SYSTEMTIME, FILETIME and OLE DATE conversions, and the clock. Local time follows the TZ rules of the system,
// with the daylight saving in force on the date converted (not the one in force today).
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>

// FALSE for fields out of range (month 1-12, day within the month, hour < 24, ...; years 1601-30827).
// wDayOfWeek is ignored on input and filled on output.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
// Years 100-9999; milliseconds are ignored. Returns TRUE/FALSE.
INT SystemTimeToVariantTime(const SYSTEMTIME* systemTime, DATE* variantTime);
// Rounds to the nearest second. FALSE outside years 100-9999.
INT VariantTimeToSystemTime(DATE variantTime, SYSTEMTIME* systemTime);

void GetSystemTime(SYSTEMTIME* systemTime);  // UTC
void GetLocalTime(SYSTEMTIME* systemTime);
void GetSystemTimeAsFileTime(FILETIME* fileTime);
// UTC <-> local time with the daylight saving of the date converted. The time zone argument must be null
// (the system's zone).
BOOL SystemTimeToTzSpecificLocalTime(const void* timeZone, const SYSTEMTIME* universalTime, SYSTEMTIME* localTime);
BOOL TzSpecificLocalTimeToSystemTime(const void* timeZone, const SYSTEMTIME* localTime, SYSTEMTIME* universalTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);

// Korvane helpers between FILETIME and Unix time. Nanoseconds cover 1677..2262; times outside give the nearest
// end of that range, and Unix times before 1601 give FILETIME 0.
int64_t FileTimeToUnixNanoseconds(const FILETIME& fileTime);
FILETIME UnixNanosecondsToFileTime(int64_t nanoseconds);

// Days since 1970-01-01 of a proleptic Gregorian date, and the date of such a day number.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day);
