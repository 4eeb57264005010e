// The clock command: clicks, seconds and milliseconds counters, format (strftime with three extra
// tokens), scan (free-form English dates) and split (seconds into days, hours, minutes, seconds).
// format and scan both work in the local zone (TZ), so a scanned time formats back to its text.
#pragma once

#include <cstdint>

#include "core/interp.h"

// Longest text clock format gives (its strftime buffer holds one byte more).
constexpr int MOXEL_CLOCK_FORMAT_MAX = 127;

enum : int {
    MOXEL_CLOCK_FORMAT_OK = 0,
    MOXEL_CLOCK_FORMAT_RANGE = 1,     // the time has no local date
    MOXEL_CLOCK_FORMAT_TOO_LONG = 2,  // the text would pass MOXEL_CLOCK_FORMAT_MAX
};

// The local time of seconds through format (NULL or empty: "%a %b %d %H:%M:%S %Y"). "%%" is a
// percent sign; "%o" (or "%O") is the day's ordinal suffix, "%D" the day and "%N" the month without
// leading zeros; the directives a A b B c d H I j m M p S U w W x X y Y z Z are strftime's; any
// other "%" stays as written. A new heap text, or NULL with *status (may be NULL) telling why.
char* moxelClockFormat(int64_t seconds, const char* format, int* status);

// Scanner error codes.
enum : int32_t {
    MOXEL_SCAN_OK = 0,
    MOXEL_SCAN_FIELDS = 1,     // more than two "/", or a year outside 1970 to 9999 (form without "/")
    MOXEL_SCAN_DAY = 2,        // day outside 0 to 31
    MOXEL_SCAN_MONTH = 3,      // month outside 0 to 12, or no month name where one belongs
    MOXEL_SCAN_SHORT = 4,      // two "/" but fewer than three fields
    MOXEL_SCAN_NOT_DATE = 5,   // the date (or its time) is not one
    MOXEL_SCAN_EMPTY = 6,      // no field to scan
};

// The Unix time of a date text such as "17 May 2020 12:00", "May 17, 2020", "5/17/20 8:30" or
// "17/May" (this year), read as local time; times before 1970 answer 0. *code gets the error
// code; an empty or NULL text answers 0 and leaves *code alone.
int64_t moxelClockScan(const char* text, int32_t* code);

// Sets the variable name to value: 0 set, 1 error (reported), 2 skipped (a name beginning with
// "-"). A variable that exists already is an error.
int moxelClockSplit(moxelInterp* interp, const char* name, int64_t value);

int moxelCommandClock(moxelInterp* interp, int argc, char** argv, void* privdata);
