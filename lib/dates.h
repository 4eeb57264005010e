// Calendar arithmetic, day numbers, OLE dates, date texts and the PHP-style date formatter.
#pragma once

#include <cstdint>
#include <ctime>

// Days since 30 December 1899, the time of day as the fraction.
typedef double ole_date;

constexpr double OLE_DATE_ERROR = 9999999.0;  // what the date parser gives for a text it refuses
constexpr int PHP_DATE_SIZE = 513;            // output size of php_date

// The Windows wall-clock record (months 1-12, weekday 0 = Sunday).
struct system_time {
    uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

// ---- Leap years and day numbers -----------------------------------------------------------------
int is_leap_year(int year, int switch_year);
int32_t date_to_days(int32_t yyyymmdd);   // 0001-01-01 is 366; 0 for an invalid date
int32_t days_to_date(int32_t day_number); // yyyymmdd; 0 outside 366..3652424

// ---- Conversions --------------------------------------------------------------------------------
struct tm* systemtime_to_tm(struct tm* output, const system_time* st, struct tm* scratch);
int64_t local_now();     // seconds since 1970
int current_year();      // year of the local time now, 0 when the clock cannot be read
int64_t mktime_nodst(struct tm* record);  // mktime that keeps the record's wall time
ole_date VBNow();        // the local date and time now
ole_date time_t_to_ole_date(int64_t seconds);
int64_t ole_date_to_time_t(ole_date date);
struct tm* ole_date_to_tm(ole_date date, int use_daylight);  // static record or NULL
int64_t ole_date_to_ctime(ole_date date);                    // -1 when out of range
double hms_to_day_fraction(int hours, int minutes, int seconds);

// ---- Texts --------------------------------------------------------------------------------------
int is_time_text(const char* text);
double time_text_to_day_fraction(const char* text);  // -1.0 when invalid
ole_date date_text_to_ole_date(const char* text);    // OLE_DATE_ERROR when invalid
int month_number(const char* text);
int month_abbrev_number(const char* text);
char* build_date_text(const char* compiler_date);    // heap text "2024/Mar/05", NULL when malformed
const char* day_suffix(int day);
char* ordinal_suffix(int32_t number, char* output);  // output holds 3 bytes
const char* ordinal_suffix_static(int32_t number);
int day_of_week(int day, int month0, int year);      // 0 Saturday, 1 Sunday ... 6 Friday
int iso_week_number(const struct tm* record);
int week_number(const struct tm* record);

extern const char* const month_names[12];
extern const char* const month_abbrevs[12];
extern const char* const day_names[7];
extern const char* const day_abbrevs[7];

// ---- The date formatter -------------------------------------------------------------------------
// output holds PHP_DATE_SIZE bytes. php_date formats a local record; the _time, _va and _default
// forms format the UTC fields of a time (and give UTC for the zone letters).
char* php_date(const char* format, char* output, const struct tm* record);
char* php_date_time(const char* format, char* output, const time_t* seconds);
char* php_date_va(const char* format, char* output, ...);  // third argument: const time_t*
char* php_date_static(const char* format, const struct tm* record);
char* php_date_default(const char* format, const time_t* seconds);
