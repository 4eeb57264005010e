// The clock layer: monotonic counters, the real-time clock, and wall times through the zone,
// across daylight-saving jumps.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "tests/unit/zones.h"

namespace {

using moxel_test::kCet;
using moxel_test::utc;
using moxel_test::ZoneGuard;

TEST(Clock, CountersMoveForward) {
    int64_t ms1 = clock_system_ms(), us1 = clock_system_us(), p1 = clock_process_ms();
    // 20 million nanoseconds, that is 20 ms. The checks below allow 1 ms less and set no upper
    // bound, since a sleep may last longer on a busy machine.
    struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    int64_t ms2 = clock_system_ms(), us2 = clock_system_us(), p2 = clock_process_ms();
    EXPECT_GE(ms2 - ms1, 19);
    EXPECT_GE(us2 - us1, 19000);
    EXPECT_GE(p2 - p1, 19);
    EXPECT_GE(p1, 0);
    // Both count milliseconds, one from the start of the program and one from that of the system.
    EXPECT_LT(p1, ms1);  // the program started after the system
}

TEST(Clock, RealTimeMatchesTheSystemClock) {
    // Readings taken on both sides allow for the second changing between the calls.
    int64_t before = static_cast<int64_t>(time(nullptr));
    int64_t seconds = clock_unix_seconds(), ms = clock_unix_ms();
    int64_t after = static_cast<int64_t>(time(nullptr));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    EXPECT_GE(ms / 1000, before);
    EXPECT_LE(ms / 1000, after);
}

// `wall` is what a clock in the zone shows, counted in seconds as if it were UTC; `unix_time` is
// the real moment. Noon on 17 January in kCet is therefore utc(2020, 1, 17, 12) against utc(2020,
// 1, 17, 11).
struct WallCase {
    const char* zone;
    int64_t wall;
    int64_t unix_time;
};

TEST(Clock, WallTimesThroughTheZone) {
    const WallCase cases[] = {
        {"UTC0", utc(2020, 5, 17, 12), utc(2020, 5, 17, 12)},
        {kCet, utc(2020, 5, 17, 12), utc(2020, 5, 17, 10)},  // summer: two hours east
        {kCet, utc(2020, 1, 17, 12), utc(2020, 1, 17, 11)},
        {kCet, utc(1900, 1, 1), utc(1899, 12, 31, 23)},     // 64-bit, both ways of 1970
        {kCet, utc(2100, 7, 1), utc(2100, 6, 30, 22)},
        // 02:30 on the day the clock skips an hour: read with the winter offset (03:30 summer).
        {kCet, utc(2021, 3, 28, 2, 30), utc(2021, 3, 28, 1, 30)},
        // 02:30 on the day the clock shows an hour twice: the earlier, summer-time moment.
        {kCet, utc(2021, 10, 31, 2, 30), utc(2021, 10, 31, 0, 30)},
    };
    for (const WallCase& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " wall " + std::to_string(c.wall));
        // Made inside the loop, so each row is converted in its own zone.
        ZoneGuard zone(c.zone);
        int64_t unix_time = 0;
        ASSERT_TRUE(clock_wall_to_unix(c.wall, &unix_time));
        EXPECT_EQ(unix_time, c.unix_time);
        int64_t wall = 0;
        // The way back uses the offset in force at the moment itself. The skipped 02:30 was read
        // as 01:30 UTC, after the change at 01:00 UTC, so two hours are added and the clock shows
        // 03:30.
        ASSERT_TRUE(clock_unix_to_wall(unix_time, &wall));
        // The skipped 02:30 shows as 03:30; every other wall time comes back unchanged.
        EXPECT_EQ(wall, c.wall == utc(2021, 3, 28, 2, 30) ? c.wall + 3600 : c.wall);
    }
}

TEST(Clock, EveryMomentOfAJumpDayRoundTrips) {
    ZoneGuard zone(kCet);
    // Goes in ten-minute steps from the evening before the autumn change to the end of that day,
    // in UTC.
    for (int64_t t = utc(2021, 10, 30, 20); t < utc(2021, 11, 1); t += 600) {
        int64_t wall = 0, back = 0;
        ASSERT_TRUE(clock_unix_to_wall(t, &wall));
        ASSERT_TRUE(clock_wall_to_unix(wall, &back));
        // Only the repeated hour maps two moments onto one wall time.
        if (t < utc(2021, 10, 31, 1) || t >= utc(2021, 10, 31, 2)) EXPECT_EQ(back, t) << t;
        else EXPECT_EQ(back, t - 3600) << t;
    }
}

// The years these values stand for do not fit the int tm_year of struct tm, so a conversion must
// report failure instead of a wrapped date.
TEST(Clock, TimesPastAnyCalendarAreRefused) {
    int64_t out = 0;
    EXPECT_FALSE(clock_wall_to_unix(INT64_MAX, &out));
    EXPECT_FALSE(clock_wall_to_unix(INT64_MIN, &out));
    EXPECT_FALSE(clock_unix_to_wall(INT64_MAX, &out));
    struct tm record;
    EXPECT_FALSE(clock_local_fields(INT64_MIN, &record));
    EXPECT_FALSE(clock_wall_fields(INT64_MAX, &record));
}

TEST(Clock, WallFieldsApplyNoZone) {
    // The zone is set on purpose: if it were applied, the hour below would be 14 and not 12.
    ZoneGuard zone(kCet);
    struct tm record;
    ASSERT_TRUE(clock_wall_fields(utc(2020, 5, 17, 12, 34, 56), &record));
    // tm_year counts from 1900 and tm_mon from 0, so 120 and 4 are May 2020.
    EXPECT_EQ(record.tm_year, 120);
    EXPECT_EQ(record.tm_mon, 4);
    EXPECT_EQ(record.tm_mday, 17);
    EXPECT_EQ(record.tm_hour, 12);
    EXPECT_EQ(record.tm_min, 34);
    EXPECT_EQ(record.tm_sec, 56);
    EXPECT_EQ(record.tm_wday, 0);  // a Sunday
    // Days count from 0 in a leap year: 31 + 29 + 31 + 30 + 16 = 137.
    EXPECT_EQ(record.tm_yday, 137);
    // -1 means that daylight saving is not known, as fits fields that belong to no zone.
    EXPECT_EQ(record.tm_isdst, -1);
}

TEST(Clock, ZoneInformation) {
    {
        ZoneGuard zone("UTC0");
        clock_zone_info info;
        ASSERT_TRUE(clock_get_zone_info(&info));
        EXPECT_FALSE(info.daylight_now);
        EXPECT_EQ(info.bias, 0);
        EXPECT_EQ(info.daylight_bias, 0);
        EXPECT_STREQ(info.standard_name, "UTC");
        // A zone without daylight saving repeats its standard name here.
        EXPECT_STREQ(info.daylight_name, "UTC");
    }
    {
        ZoneGuard zone(kCet);
        clock_zone_info info;
        ASSERT_TRUE(clock_get_zone_info(&info));
        EXPECT_EQ(info.bias, -60);
        // This is added to `bias` in summer: -60 - 60 = -120 minutes, two hours east of UTC.
        EXPECT_EQ(info.daylight_bias, -60);
        EXPECT_STREQ(info.standard_name, "CET");
        EXPECT_STREQ(info.daylight_name, "CEST");
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        // The answer depends on the date of the run, so it is compared with localtime_r and not
        // with a constant.
        EXPECT_EQ(info.daylight_now, local.tm_isdst > 0);
    }
    {
        // West of UTC, with daylight saving.
        ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
        clock_zone_info info;
        ASSERT_TRUE(clock_get_zone_info(&info));
        // The bias is what must be added to local time to get UTC, so it is positive in the west:
        // 300 minutes in winter and 300 - 60 = 240 in summer.
        EXPECT_EQ(info.bias, 300);
        EXPECT_EQ(info.daylight_bias, -60);
        EXPECT_STREQ(info.standard_name, "EST");
        EXPECT_STREQ(info.daylight_name, "EDT");
    }
}

}  // namespace
