// The date and clock routines under the commands: the time of day of a day number, day numbers
// and wall times, the split of date and time texts, the clock scanner and formatter, clock split,
// and what time -info prints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "../platform/stream_capture.h"
#include "commands/clock.h"
#include "commands/options_help.h"
#include "commands/dates_cmds.h"
#include "core/errors.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "platform/clock.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/zones.h"

namespace {

using moxel_test::kCet;
using moxel_test::utc;
using moxel_test::ZoneGuard;

// ---- Day numbers --------------------------------------------------------------------------------

TEST(DayNumbers, TimeOfDay) {
    struct Case {
        double day;
        int h, m, s;
    };
    // The fraction alone gives the time: 43968.75 has 0.75 of a day, or 18 hours. For negative
    // days the size of the fraction counts, so -0.25 is 06:00 and not 18:00. A number as large as
    // 1e300 has no fraction left and is a valid midnight.
    const Case cases[] = {
        {0.5, 12, 0, 0},        {43968.75, 18, 0, 0},  {-0.25, 6, 0, 0},     {-1.5, 12, 0, 0},
        {0.0, 0, 0, 0},         {1e300, 0, 0, 0},
        // Whole seconds stay whole although the fraction is a little short of them.
        {43201.0 / 86400, 12, 0, 1}, {43968 + 86399.0 / 86400, 23, 59, 59},
        // The last tenth of a second of a day is 23:59:59, not 24:00:00.
        {0.9999999, 23, 59, 59}, {0.99999999999, 23, 59, 59}, {-0.9999999, 23, 59, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        moxelTimeOfDay t = moxelDayTime(c.day);
        EXPECT_TRUE(t.valid);
        EXPECT_EQ(t.hours, c.h);
        EXPECT_EQ(t.minutes, c.m);
        EXPECT_EQ(t.seconds, c.s);
    }
    // Infinity and NaN have no fraction to read, so they are marked invalid instead of being given
    // a time.
    EXPECT_FALSE(moxelDayTime(HUGE_VAL).valid);
    EXPECT_FALSE(moxelDayTime(std::nan("")).valid);
}

TEST(DayNumbers, RangeAndWallTimes) {
    // The whole day decides: -693593 and 2958465 are the outermost days and any time within them
    // is accepted. NaN fails as well.
    EXPECT_TRUE(moxelDayInRange(-693593.9));
    EXPECT_FALSE(moxelDayInRange(-693594));
    EXPECT_TRUE(moxelDayInRange(2958465.99));
    EXPECT_FALSE(moxelDayInRange(2958466));
    EXPECT_FALSE(moxelDayInRange(std::nan("")));
    EXPECT_FALSE(moxelDayInRange(-HUGE_VAL));

    const struct {
        double day;
        int64_t wall;
    } cases[] = {
        {25569, 0},
        {43968.5, utc(2020, 5, 17, 12)},
        {-1.5, utc(1899, 12, 29, 12)},  // before the scale's day 0 the fraction counts forward
        {-693593, utc(1, 1, 1)},
        {2958465 + 86399.0 / 86400, utc(9999, 12, 31, 23, 59, 59)},
    };
    // Wall times are seconds from 1 January 1970 without regard to a zone, so day 25569 is 0. For
    // -1.5 the day is -1, 29 December 1899, and the half adds 12 hours.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        int64_t wall = 0;
        ASSERT_TRUE(moxelDayToWall(c.day, &wall));
        EXPECT_EQ(wall, c.wall);
        // 1e-9 of a day is under a tenth of a millisecond, yet wider than the gap between
        // neighbouring doubles near day 2958465, about 5e-10.
        EXPECT_NEAR(moxelWallToDay(c.wall), c.day, 1e-9);
    }
    int64_t wall = 0;
    // 3e6 lies past the last day, 2958465, so the conversion refuses it.
    EXPECT_FALSE(moxelDayToWall(3e6, &wall));
    EXPECT_FALSE(moxelDayToWall(std::nan(""), &wall));
}

TEST(DayNumbers, SplitOfDateAndTimeTexts) {
    struct Case {
        const char* text;
        const char* second;
        const char* date;  // NULL: none
        const char* time;
    };
    // A piece counts as a date when it contains "-" or "/", otherwise as a time, so the order of
    // the two does not matter. The text is cut at the first blank or tab only, which is why "12:30
    // x" stays together, and the second text fills in just the part the first one lacks.
    const Case cases[] = {
        {"2020/05/17", nullptr, "2020/05/17", nullptr},
        {"12:30", nullptr, nullptr, "12:30"},
        {"2020/05/17 12:30", nullptr, "2020/05/17", "12:30"},
        {"12:30 2020/05/17", nullptr, "2020/05/17", "12:30"},
        {"2020/05/17\t12:30", nullptr, "2020/05/17", "12:30"},
        {"2020/05/17", "12:30", "2020/05/17", "12:30"},
        {"12:30", "2020/05/17", "2020/05/17", "12:30"},
        {"12:30", "17-May-2020", "17-May-2020", "12:30"},
        {"2020/05/17", "-ctime", "2020/05/17", nullptr},  // an option never fills in
        {"12:30", "tomorrow", nullptr, "12:30"},          // neither "-" nor "/"
        {"2020/05/17 ", nullptr, "2020/05/17", nullptr},  // an empty piece is missing
        {"2020/05/17 12:30 x", nullptr, "2020/05/17", "12:30 x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " | " + (c.second ? c.second : "-"));
        moxelDateParts p = moxelSplitDateTime(c.text, c.second);
        // The flags tell whether a part is there. Its text is compared only when one is expected,
        // as nothing is required of it otherwise.
        EXPECT_EQ(p.has_date, c.date != nullptr);
        EXPECT_EQ(p.has_time, c.time != nullptr);
        if (c.date) {
            EXPECT_EQ(p.date, c.date);
        }
        if (c.time) {
            EXPECT_EQ(p.time, c.time);
        }
    }
}

// ---- clock scan -----------------------------------------------------------------------------------

struct ScanCase {
    const char* text;
    // 0 means the text was read. In the cases below, 1 stands for a year out of range or too many
    // slashes, 2 for a day too large, 3 for a bad month, 4 for an empty year, 5 for a part that
    // cannot be read and 6 for nothing but separators.
    int32_t code;
    int64_t seconds;  // in UTC; in Central European time one or two hours less
};

TEST(ClockScan, TextsAndErrorCodes) {
    // With slashes a numeric month comes first (5/17/20), a named one second (17/May/2020).
    // Two-digit years up to 49 belong to 2000 and from 50 on to 1900: 49 gives 2049, 50 gives 1950
    // and 70 gives 1970.
    const ScanCase cases[] = {
        {"17 May 2020 12:00", 0, utc(2020, 5, 17, 12)},
        {"17 may 2020 12:00:30", 0, utc(2020, 5, 17, 12, 0, 30)},
        {"May 17, 2020", 0, utc(2020, 5, 17)},
        {"17. May. 20", 0, utc(2020, 5, 17)},
        {"December 31 1999 23:59:59", 0, utc(1999, 12, 31, 23, 59, 59)},
        {"17\tMay\t\t2020   12:00", 0, utc(2020, 5, 17, 12)},
        {"5/17/20", 0, utc(2020, 5, 17)},
        {"5/17/70 00:00:01", 0, utc(1970, 5, 17, 0, 0, 1)},
        {"17/May/2020 08:30", 0, utc(2020, 5, 17, 8, 30)},
        {"17/May/49", 0, utc(2049, 5, 17)},
        {"17/May/50", 0, 0},  // 1950: before 1970 answers 0
        {"1 Jan 2100", 0, utc(2100, 1, 1)},  // past 2038
        {"1 Jan 1970", 0, 0},
        {"12:00 17 May 2020", 3, 0},  // the time first: 12 and 00 are day and month
        {"1/2/3/4", 1, 0},
        {"17 May 1960", 1, 0},
        {"17 May 10000", 1, 0},
        {"32 May 2020", 2, 0},
        {"May 32 2020", 2, 0},
        {"17 Foo 2020", 3, 0},
        {"13/17/2020", 3, 0},
        {"5/32/2020", 2, 0},
        {"5/17/", 4, 0},
        {"17 May 2020 25:00", 5, 0},  // a time that cannot be read
        {"17 May 2020 12:00 PM", 5, 0},
        {"0 May 2020", 5, 0},
        {"5/17/500", 5, 0},
        {"foo", 5, 0},  // one field: no date
        {"17.5.2020", 5, 0},
        {"   ", 6, 0},
        {"::", 6, 0},
    };
    for (const char* zone : {"UTC0", kCet}) {
        // The guard lives for one round of the loop, so each zone is in force for its own cases
        // only.
        ZoneGuard guard(zone);
        const bool cet = std::strcmp(zone, kCet) == 0;
        for (const ScanCase& c : cases) {
            SCOPED_TRACE(std::string(zone) + " '" + c.text + "'");
            // -1 is none of the expected codes, so a scan that forgets to store one is noticed.
            int32_t code = -1;
            int64_t seconds = moxelClockScan(c.text, &code);
            EXPECT_EQ(code, c.code);
            if (c.code != 0) {
                // A failed scan also returns 0, the same number as 1 January 1970 in UTC; only the
                // code tells the two apart.
                EXPECT_EQ(seconds, 0);
            } else if (cet && c.seconds > 0) {
                // The same wall time in the zone: one hour earlier in winter, two in summer.
                int64_t wall = 0;
                ASSERT_TRUE(clock_unix_to_wall(seconds, &wall));
                EXPECT_EQ(wall, c.seconds);
            } else if (!cet) {
                // In the Central European round, rows expecting 0 seconds are checked for their
                // code alone: midnight of 1 January 1970 there is an hour before the UTC epoch, so
                // the UTC number does not carry over.
                EXPECT_EQ(seconds, c.seconds);
            }
        }
    }
}

TEST(ClockScan, EmptyTextLeavesTheCode) {
    // A recognisable value: empty and null texts must return 0 without writing to the code at all,
    // unlike blanks alone, which give 6.
    int32_t code = 42;
    EXPECT_EQ(moxelClockScan("", &code), 0);
    EXPECT_EQ(code, 42);
    EXPECT_EQ(moxelClockScan(nullptr, &code), 0);
    EXPECT_EQ(code, 42);
    ZoneGuard guard("UTC0");
    EXPECT_EQ(moxelClockScan("17 May 2020", nullptr), utc(2020, 5, 17));  // no code wanted
}

TEST(ClockScan, OneSlashMeansThisYear) {
    // With the zone set to UTC, the scanner's idea of the current year and the one from gmtime_r
    // below are the same.
    ZoneGuard guard("UTC0");
    time_t now = time(nullptr);
    struct tm t;
    gmtime_r(&now, &t);
    int32_t code = -1;
    // tm_year counts from 1900, hence the addition.
    EXPECT_EQ(moxelClockScan("5/17", &code), utc(t.tm_year + 1900, 5, 17));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(moxelClockScan("17/May 06:00", &code), utc(t.tm_year + 1900, 5, 17, 6));
    EXPECT_EQ(code, 0);
}

// ---- clock format ---------------------------------------------------------------------------------

std::string format(int64_t seconds, const char* fmt, int* status = nullptr) {
    char* text = moxelClockFormat(seconds, fmt, status);
    std::string out = text ? text : "<none>";
    std::free(text);
    return out;
}

TEST(ClockFormat, TokensDirectivesAndPercents) {
    ZoneGuard guard("UTC0");
    // A null and an empty format both fall back to the same default layout.
    EXPECT_EQ(format(0, nullptr), "Thu Jan 01 00:00:00 1970");
    EXPECT_EQ(format(0, ""), "Thu Jan 01 00:00:00 1970");
    // %D and %N print day and month without a leading zero, and %o adds the English ending of the
    // day.
    EXPECT_EQ(format(0, "%D.%N.%Y %o"), "1.1.1970 st");
    EXPECT_EQ(format(utc(2020, 12, 22), "%D%O %N %d %m"), "22nd 12 22 12");
    // The ending is not taken from the last digit alone: 13 gets "th", while 3 gets "rd".
    EXPECT_EQ(format(utc(2020, 5, 13), "%o"), "th");
    EXPECT_EQ(format(utc(2020, 5, 3), "%o"), "rd");
    // "%%" is one percent sign, never the start of a token.
    EXPECT_EQ(format(0, "%%o %%D %%N %%%Y 100%%"), "%o %D %N %1970 100%");
    // Only the listed directives reach strftime; others, and a lone "%" at the end, stay.
    EXPECT_EQ(format(0, "%s %e %k %n %t %E %Q %"), "%s %e %k %n %t %E %Q %");
    // Day 138 is 31 + 29 + 31 + 30 + 17 in a leap year. The date is a Sunday, so %U, whose weeks
    // start on Sunday, has already moved on to 20 while %W, starting on Monday, is still at 19.
    EXPECT_EQ(format(utc(2020, 5, 17, 15, 4, 5), "%a %A %b %B %d %H %I %j %m %M %p %S %U %w %W %y %Y %Z %z"),
              "Sun Sunday May May 17 15 03 138 05 04 PM 05 20 0 19 20 2020 UTC +0000");
}

TEST(ClockFormat, LocalZone) {
    ZoneGuard guard(kCet);
    EXPECT_EQ(format(utc(2020, 5, 17, 10), "%H:%M %Z %z"), "12:00 CEST +0200");
    EXPECT_EQ(format(utc(2020, 1, 17, 11), "%H:%M %Z %z"), "12:00 CET +0100");
    // The day of the tokens is the local one.
    EXPECT_EQ(format(utc(2020, 5, 17, 23), "%D %o"), "18 th");
}

TEST(ClockFormat, LongTextIsAnErrorNotEmpty) {
    ZoneGuard guard("UTC0");
    // Leaves room for exactly four characters: "%Y" grows into "1970" and fills the limit to the
    // last place. One more letter and the same format is refused.
    std::string fits(MOXEL_CLOCK_FORMAT_MAX - 4, 'x');
    int status = -1;
    EXPECT_EQ(format(0, (fits + "%Y").c_str(), &status), fits + "1970");
    EXPECT_EQ(status, MOXEL_CLOCK_FORMAT_OK);
    EXPECT_EQ(format(0, (fits + "x%Y").c_str(), &status), "<none>");
    EXPECT_EQ(status, MOXEL_CLOCK_FORMAT_TOO_LONG);
    // A directive that grows the text past the limit on its own.
    EXPECT_EQ(format(0, std::string(40, 'y').append("%c%c%c%c").c_str(), &status), "<none>");
    EXPECT_EQ(status, MOXEL_CLOCK_FORMAT_TOO_LONG);
    // A year this far away does not fit the calendar fields, and that has a status of its own,
    // apart from a text that is too long.
    EXPECT_EQ(format(INT64_MAX, "%Y", &status), "<none>");
    EXPECT_EQ(status, MOXEL_CLOCK_FORMAT_RANGE);
}

TEST(ClockFormat, RoundTripThroughScan) {
    for (const char* zone : {"UTC0", kCet}) {
        ZoneGuard guard(zone);
        // The step is 97 days, one hour and 7 seconds, so the samples drift through the hours of
        // the day and through winter and summer time instead of hitting the same moment again and
        // again.
        for (int64_t t = utc(1971, 1, 1); t < utc(2100, 1, 1); t += 86400 * 97 + 3607) {
            std::string text = format(t, "%d %b %Y %H:%M:%S");
            int32_t code = -1;
            // The text holds only local wall time, so the scanner has to find the zone's offset
            // for that date by itself to arrive at the same second.
            EXPECT_EQ(moxelClockScan(text.c_str(), &code), t) << zone << " " << text;
            EXPECT_EQ(code, 0);
        }
    }
}

// ---- Commands through an interpreter ---------------------------------------------------------------

class DateCommands : public moxel_test::InterpFixture {
protected:
    // A variable that does not exist reads as "<unset>", which keeps it distinct from one holding
    // an empty text.
    std::string var(const char* name) { return var_text(name, "<unset>", "<unset>"); }
};

TEST_F(DateCommands, ClockSplitStopsAtAnExistingVariable) {
    capture::pipe_stream out;
    ASSERT_EQ(moxelSetVar(&interp, "h", "keep"), 0);
    // 90061 seconds are 1 day, 1 hour, 1 minute and 1 second. The names take the parts in that
    // order: d gets the days, "-" skips the hours, and h, due to receive the minutes, already
    // exists. The work stops there, so d stays set and s is never created.
    EXPECT_EQ(run(moxelCommandClock, {"clock", "split", "90061", "d", "-", "h", "s"}), MOXEL_ERROR);
    EXPECT_EQ(var("d"), "1");
    EXPECT_EQ(var("h"), "keep");
    EXPECT_EQ(var("s"), "<unset>");
    EXPECT_NE(out.text().find("clock split: Variable 'h' already exists at level 0 in root"), std::string::npos);
    // A name with a leading "-" is turned down with 2, while 0 means the variable was set;
    // negative values are stored as they are.
    EXPECT_EQ(moxelClockSplit(&interp, "-x", 5), 2);
    EXPECT_EQ(moxelClockSplit(&interp, "fresh", -7), 0);
    EXPECT_EQ(var("fresh"), "-7");
}

TEST_F(DateCommands, TimeInfoLine) {
    capture::pipe_stream out;
    EXPECT_EQ(run(moxelCommandTime, {"time", "set x 1", "3", "-info"}), MOXEL_OK);
    std::string text = out.text();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m,
                                  std::regex("^Exit code:0 \\(ok\\) start:([0-9]+) ms end:([0-9]+) ms diff:([0-9]+) ms "
                                             "iters:3\n([0-9]+) microsecond\\(s\\) per iteration\n$")))
        << text;
    // Start and end may be equal, since three runs of a plain set can finish within one
    // millisecond.
    EXPECT_GE(std::stoull(m[2]), std::stoull(m[1]));
    // The microseconds in the printed line must be the very number the command returns, not a
    // second measurement.
    EXPECT_EQ(m[4].str(), result());
    // -quiet prints nothing; the echo option prints the line anyway.
    EXPECT_EQ(run(moxelCommandTime, {"time", "set x 1", "2", "-quiet"}), MOXEL_OK);
    // Reading the text also empties it: the line printed by the -info run has already been taken
    // and does not show up here.
    EXPECT_EQ(out.text(), "");
    // The echo option is a global, so its old value is put back before the last check, which could
    // otherwise leave it on for other tests.
    int saved = g_console_echo;
    g_console_echo = 1;
    EXPECT_EQ(run(moxelCommandTime, {"time", "set x 1", "2", "-quiet"}), MOXEL_OK);
    g_console_echo = saved;
    EXPECT_EQ(out.text(), result() + " microsecond(s) per iteration\n");
}

}  // namespace
