// Dates and times: time (time of day, day fractions, timing a script), date in all its forms, now,
// timer, ticks, dateserial, date_to_ctime, double_to_ctime, ctime_to_double, day_of_week,
// is_leapyear, is_date and is_dst.
//
// Day numbers count days from 1899-12-30 (25569 is 1970-01-01) and hold local wall-clock times;
// every conversion between a day number and a Unix time goes through the local zone (TZ), so that
// `now`, `now -ctime`, `double_to_ctime` and `ctime_to_double` agree with each other.
#pragma once

#include <cstdint>
#include <string>

#include "core/interp.h"

// The valid day numbers (truncated toward zero): 0001-01-01 to 9999-12-31.
constexpr double MOXEL_FIRST_DAY = -693593.0;
constexpr double MOXEL_LAST_DAY = 2958465.0;
bool moxelDayInRange(double day);

// The time of day of a day number. The fraction is scaled by 86400.1 so that times written as
// whole seconds stay whole after rounding; the last tenth of a second of a day reads 23:59:59.
// valid is false for a number that has no time of day (not finite).
struct moxelTimeOfDay {
    int hours, minutes, seconds;
    bool valid;
};
moxelTimeOfDay moxelDayTime(double day);

// The wall time (seconds since 1970-01-01 00:00 of the local clock) of a day number within the
// valid range; false outside it.
bool moxelDayToWall(double day, int64_t* wall);
// The day number of a wall time.
double moxelWallToDay(int64_t wall);

// A date text and a time text as `date` and `is_date` read them: text is cut at its first blank
// (or tab), the piece holding ":" being the time. second (NULL unless the command has at least
// three words) fills in a missing piece when it does not begin with "-". Empty pieces are missing.
struct moxelDateParts {
    bool has_date = false, has_time = false;
    std::string date, time;
};
moxelDateParts moxelSplitDateTime(const char* text, const char* second);

// "%s: Invalid argument '%s' at level %i in %s" for the command word and the word.
int moxelInvalidArgument(moxelInterp* interp, const char* command, const char* word);

int moxelCommandTime(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDate(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandNow(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandTimer(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandTicks(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDateSerial(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDateToCtime(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDoubleToCtime(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCtimeToDouble(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDayOfWeek(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsLeapYear(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsDate(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsDst(moxelInterp* interp, int argc, char** argv, void* privdata);
