/*
 * Checks the date library's calendar arithmetic, OLE day numbers, text parsing and PHP-style
 * formatting against tables of expected results. Dates mostly travel as yyyymmdd integers;
 * utc_record turns one into a full struct tm, which the week functions and php_date then take,
 * while fmt_utc formats a time_t directly. Tests that depend on the local zone create a ZoneGuard
 * first, and their numbers hold only under that zone. The table loops use EXPECT and print the
 * input, so one bad row does not hide the rest.
 */
#include "lib/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "tests/unit/zones.h"

namespace {

using moxel_test::ZoneGuard;

// Division splits the integer: 20240305 gives 2024 - 1900 = 124, month 3 - 1 = 2 and day 5. The
// trip through timegm and gmtime_r then fills tm_wday and tm_yday, which the digits do not supply.
// An impossible date is rolled over, not refused: 20230229 would come back as 1 March.
struct tm utc_record(int yyyymmdd, int h = 0, int mi = 0, int s = 0) {
    struct tm t {};
    t.tm_year = yyyymmdd / 10000 - 1900;
    t.tm_mon = yyyymmdd / 100 % 100 - 1;
    t.tm_mday = yyyymmdd % 100;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    time_t u = timegm(&t);
    gmtime_r(&u, &t);
    return t;
}

std::string fmt_utc(const char* f, time_t t) {
    char out[PHP_DATE_SIZE];
    return php_date_time(f, out, &t);
}

}  // namespace

TEST(Dates, LeapYears) {
    // The second argument is 1582 for all rows. Among the earlier years 1500, 1200 and 100 are
    // expected to be common years, although 1200 divides by 400, and 4 is common while 8 is leap,
    // so neither a plain divide-by-four rule nor the Gregorian rule alone would pass.
    struct {
        int year, leap;
    } cases[] = {{2000, 1}, {1900, 0}, {1500, 0}, {1504, 1}, {1600, 1}, {1200, 0}, {2024, 1},
                 {2023, 0}, {-9, 1},  {-24, 0}, {-45, 1}, {4, 0},    {7, 0},    {8, 1},   {100, 0}};
    for (const auto& c : cases) EXPECT_EQ(is_leap_year(c.year, 1582), c.leap) << c.year;
}

// Expected values from an independent calendar (proleptic Gregorian ordinals, ISO weeks).
struct CalendarCase {
    int32_t date;
    int32_t day_number;
    int weekday;  // 0 Saturday .. 6 Friday
    int iso_week;
    // Year that owns the ISO week, which can differ from the calendar year: 20241231 lies in week
    // 1 of 2025.
    int iso_year;
};

TEST(Dates, DayNumbersAndWeekdaysMatchTheCalendar) {
    const CalendarCase cases[] = {
        {15830101, 578179, 0, 52, 1582}, {16000229, 584447, 3, 9, 1600},   {17000301, 620972, 2, 9, 1700},
        {18991230, 693959, 0, 52, 1899}, {19000228, 694019, 4, 9, 1900},   {19000301, 694020, 5, 9, 1900},
        {19700101, 719528, 5, 1, 1970},  {20000229, 730544, 3, 9, 2000},   {20240305, 739315, 3, 10, 2024},
        {20241231, 739616, 3, 1, 2025},  {99991231, 3652424, 6, 52, 9999}, {40991231, 1497494, 5, 53, 4099},
        {21000301, 767069, 2, 9, 2100},  {53011009, 1936432, 1, 40, 5301}, {33150418, 1210886, 5, 16, 3315},
        {61161231, 2234188, 5, 53, 6116}, {90580130, 3308396, 0, 4, 9058}, {21370702, 780706, 3, 27, 2137},
        {24141030, 881998, 5, 44, 2414}, {77361111, 2825831, 1, 45, 7736}, {26631215, 972989, 3, 51, 2663},
        {57820606, 2111989, 5, 23, 5782}, {82750707, 3022569, 4, 27, 8275}, {22490114, 821444, 1, 2, 2249},
        {74100313, 2706518, 3, 11, 7410},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(date_to_days(c.date), c.day_number) << c.date;
        EXPECT_EQ(days_to_date(c.day_number), c.date) << c.date;
        // The month argument counts from 0, so 20240305 is passed as 5, 2, 2024 and must give 3, a
        // Tuesday.
        EXPECT_EQ(day_of_week(c.date % 100, c.date / 100 % 100 - 1, c.date / 10000), c.weekday) << c.date;
        struct tm t = utc_record(c.date);
        EXPECT_EQ(iso_week_number(&t), c.iso_week) << c.date;
        char out[PHP_DATE_SIZE];
        EXPECT_EQ(atoi(php_date("o", out, &t)), c.iso_year) << c.date;
    }
    // The numbers below 366 would fall in year 0, so 1 January of year 1 gets exactly 366. That
    // leaves 0 free as the refusal in both directions: for month 13, day 0 and year 0, and for day
    // numbers one step outside 366 to 3652424.
    EXPECT_EQ(date_to_days(10101), 366);
    EXPECT_EQ(date_to_days(20240231), date_to_days(20240301) + 1);  // day 31 is accepted in any month
    EXPECT_EQ(date_to_days(20241301), 0);
    EXPECT_EQ(date_to_days(20240100), 0);
    EXPECT_EQ(date_to_days(101), 0);
    EXPECT_EQ(days_to_date(365), 0);
    EXPECT_EQ(days_to_date(3652425), 0);
}

TEST(Dates, DaysToDateInvertsEveryDate) {
    // Including the years 400, 800 and 1200 and the years below 8, where the leap rule of the year
    // and the count of earlier leap days differ.
    int checked = 0;
    for (int y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m) {
            static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            // The month length relies on is_leap_year, so 29 February is tried just in the years
            // that function calls leap.
            int days = len[m - 1] + (m == 2 && is_leap_year(y, 1582));
            for (int d = 1; d <= days; ++d) {
                int32_t date = y * 10000 + m * 100 + d;
                int32_t n = date_to_days(date);
                if (days_to_date(n) != date) {
                    ADD_FAILURE() << date;
                    return;
                }
                ++checked;
            }
        }
    // Even without leap days the loops cover 9999 * 365 = 3649635 dates, so a lower count than
    // this limit would mean part of the range was skipped.
    EXPECT_GT(checked, 3600000);
}

TEST(Dates, IsoWeeksAroundTheTurnOfTheYear) {
    // The rows run from 26 December to 5 January over ten turns of the year. An ISO week starts on
    // Monday and belongs to the year that holds its Thursday: 29 December 2003 is a Monday whose
    // Thursday is 1 January 2004, hence week 1, while Saturday 1 January 2005 is still in week 53
    // of 2004.
    const struct {
        int32_t date;
        int week;
    } cases[] = {
        {20031226, 52}, {20031227, 52}, {20031228, 52}, {20031229, 1}, {20031230, 1}, {20031231, 1},
        {20040101, 1}, {20040102, 1}, {20040103, 1}, {20040104, 1}, {20040105, 2}, {20041226, 52},
        {20041227, 53}, {20041228, 53}, {20041229, 53}, {20041230, 53}, {20041231, 53}, {20050101, 53},
        {20050102, 53}, {20050103, 1}, {20050104, 1}, {20050105, 1}, {20051226, 52}, {20051227, 52},
        {20051228, 52}, {20051229, 52}, {20051230, 52}, {20051231, 52}, {20060101, 52}, {20060102, 1},
        {20060103, 1}, {20060104, 1}, {20060105, 1}, {20061226, 52}, {20061227, 52}, {20061228, 52},
        {20061229, 52}, {20061230, 52}, {20061231, 52}, {20070101, 1}, {20070102, 1}, {20070103, 1},
        {20070104, 1}, {20070105, 1}, {20071226, 52}, {20071227, 52}, {20071228, 52}, {20071229, 52},
        {20071230, 52}, {20071231, 1}, {20080101, 1}, {20080102, 1}, {20080103, 1}, {20080104, 1},
        {20080105, 1}, {20081226, 52}, {20081227, 52}, {20081228, 52}, {20081229, 1}, {20081230, 1},
        {20081231, 1}, {20090101, 1}, {20090102, 1}, {20090103, 1}, {20090104, 1}, {20090105, 2},
        {20091226, 52}, {20091227, 52}, {20091228, 53}, {20091229, 53}, {20091230, 53}, {20091231, 53},
        {20100101, 53}, {20100102, 53}, {20100103, 53}, {20100104, 1}, {20100105, 1}, {20101226, 51},
        {20101227, 52}, {20101228, 52}, {20101229, 52}, {20101230, 52}, {20101231, 52}, {20110101, 52},
        {20110102, 52}, {20110103, 1}, {20110104, 1}, {20110105, 1}, {20111226, 52}, {20111227, 52},
        {20111228, 52}, {20111229, 52}, {20111230, 52}, {20111231, 52}, {20120101, 52}, {20120102, 1},
        {20120103, 1}, {20120104, 1}, {20120105, 1}, {20121226, 52}, {20121227, 52}, {20121228, 52},
        {20121229, 52}, {20121230, 52}, {20121231, 1}, {20130101, 1}, {20130102, 1}, {20130103, 1},
        {20130104, 1}, {20130105, 1},
    };
    for (const auto& c : cases) {
        struct tm t = utc_record(c.date);
        EXPECT_EQ(iso_week_number(&t), c.week) << c.date;
    }
    // week_number follows another rule than the ISO one: 1 January is week 2 when it is a Monday
    // and week 1 when it is a Sunday, where ISO weeks would give 1 and 52.
    struct tm t = utc_record(20240101);  // a Monday
    EXPECT_EQ(week_number(&t), 2);
    t = utc_record(20230101);  // a Sunday
    EXPECT_EQ(week_number(&t), 1);
}

TEST(Dates, OleDatesAndTimes) {
    ZoneGuard zone("UTC");
    // Day 25569 is 1 January 1970 and the fraction is the part of the day gone by, so in UTC
    // 25570.5 becomes (25570.5 - 25569) * 86400 = 129600 seconds.
    EXPECT_EQ(time_t_to_ole_date(0), 25569.0);
    EXPECT_EQ(time_t_to_ole_date(43200), 25569.5);
    EXPECT_EQ(ole_date_to_time_t(25570.5), 129600);
    EXPECT_EQ(ole_date_to_time_t(25569.0), 0);
    // A day before 1970 gives 0, the same answer as the epoch itself, whereas ole_date_to_ctime
    // below reports such a day as -1.
    EXPECT_EQ(ole_date_to_time_t(100.0), 0);
    struct tm* t = ole_date_to_tm(45356.75, 0);  // 2024-03-05 18:00
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tm_year, 124);
    EXPECT_EQ(t->tm_mon, 2);
    EXPECT_EQ(t->tm_mday, 5);
    EXPECT_EQ(t->tm_hour, 18);
    EXPECT_EQ(t->tm_wday, 2);
    EXPECT_EQ(ole_date_to_tm(25568.9, 0), nullptr);
    EXPECT_EQ(ole_date_to_tm(49711.0, 0), nullptr);
    EXPECT_NE(ole_date_to_tm(49710.5, 0), nullptr);
    EXPECT_EQ(ole_date_to_ctime(45356.75), 1709661600);
    EXPECT_EQ(ole_date_to_ctime(1.0), -1);
    EXPECT_DOUBLE_EQ(hms_to_day_fraction(12, 0, 0), 0.5);

    // The clock moves on between the two readings, hence the tolerance of two seconds, written as
    // a fraction of a day. Local time can be compared with time() here because the zone is UTC.
    double before = static_cast<double>(time(nullptr)) / 86400.0 + 25569.0;
    double now = VBNow();
    EXPECT_NEAR(now, before, 2.0 / 86400.0);
    EXPECT_NEAR(static_cast<double>(local_now()), static_cast<double>(time(nullptr)), 2.0);
    EXPECT_GE(current_year(), 2024);

    // The month is 1-based in system_time and 0-based in struct tm, so 3 must arrive as 2. 5 March
    // 2024 was a Tuesday, weekday 2, so the 4 planted in the scratch record cannot be mistaken for
    // a computed weekday.
    system_time st{2024, 3, 0, 5, 13, 7, 9, 0};
    struct tm out, scratch {};
    scratch.tm_wday = 4;
    systemtime_to_tm(&out, &st, &scratch);
    EXPECT_EQ(out.tm_year, 124);
    EXPECT_EQ(out.tm_mon, 2);
    EXPECT_EQ(out.tm_sec, 9);
    EXPECT_EQ(out.tm_wday, 4);  // left as the scratch record held it
}

TEST(Dates, OleDatesInADaylightSavingZone) {
    ZoneGuard zone("Europe/Berlin");
    // Wall time 12:00 in summer (CEST, UTC+2) and winter (CET, UTC+1).
    EXPECT_EQ(ole_date_to_ctime(45476.5), 1720000800);
    // The day count alone gives (45294.5 - 25569) * 86400 = 1704283200; the winter offset of 3600
    // seconds comes off that. In summer 7200 comes off.
    EXPECT_EQ(ole_date_to_ctime(45294.5), 1704279600);
    struct tm* t = ole_date_to_tm(45476.5, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tm_hour, 12);
    // The empty record leaves tm_isdst at 0. Plain mktime would read 12:00 as standard time,
    // return a moment one hour later and move tm_hour to 13; mktime_nodst must keep the wall clock
    // at 12.
    struct tm r {};
    r.tm_year = 124;
    r.tm_mon = 6;
    r.tm_mday = 3;
    r.tm_hour = 12;
    EXPECT_EQ(mktime_nodst(&r), 1720000800);
    EXPECT_EQ(r.tm_hour, 12);
    EXPECT_EQ(r.tm_mday, 3);
}

TEST(Dates, DateTexts) {
    const char* same[] = {"1970/01/01", "1970-1-1", "19700101", "01/01/1970", "1-Jan-1970", "1970/jan/1", "1/JAN/1970"};
    for (const char* s : same) EXPECT_EQ(date_text_to_ole_date(s), 25569.0) << s;
    EXPECT_EQ(date_text_to_ole_date("2024/03/05"), 45356.0);
    const char* bad[] = {"2024/13/01", "2024/01/32", "32/01/2024", "00/01/2024", "2024/Foo/01", "2024/01",
                         "1/2/3",      "abcdefgh",   "20241301",   "",           "2024//01",    "1970/01/01/01"};
    for (const char* s : bad) EXPECT_EQ(date_text_to_ole_date(s), OLE_DATE_ERROR) << s;
    EXPECT_EQ(date_text_to_ole_date(nullptr), OLE_DATE_ERROR);

    // This test looks at the shape alone: one or two colons, none in front, and a limited length.
    // So 123456:78 passes although it is no time of day; the ranges are checked by
    // time_text_to_day_fraction, whose -1.0 cannot be confused with a real fraction.
    EXPECT_EQ(is_time_text("12:30"), 1);
    EXPECT_EQ(is_time_text("12:30:15"), 1);
    EXPECT_EQ(is_time_text(":30"), 0);
    EXPECT_EQ(is_time_text("1230"), 0);
    EXPECT_EQ(is_time_text("1:2:3:4"), 0);
    EXPECT_EQ(is_time_text("123456:78"), 1);
    EXPECT_EQ(is_time_text("1234567:89"), 0);
    EXPECT_DOUBLE_EQ(time_text_to_day_fraction("12:00"), 0.5);
    EXPECT_DOUBLE_EQ(time_text_to_day_fraction("06:00:00"), 0.25);
    EXPECT_EQ(time_text_to_day_fraction("24:00"), -1.0);
    EXPECT_EQ(time_text_to_day_fraction("12:60"), -1.0);
    EXPECT_EQ(time_text_to_day_fraction("12:00:60"), -1.0);
    EXPECT_EQ(time_text_to_day_fraction("12"), -1.0);
    EXPECT_EQ(time_text_to_day_fraction("a:b"), -1.0);
    EXPECT_EQ(time_text_to_day_fraction(nullptr), -1.0);

    EXPECT_EQ(month_number("march"), 3);
    EXPECT_EQ(month_number("DECEMBER"), 12);
    EXPECT_EQ(month_number("Ma"), 0);
    EXPECT_EQ(month_abbrev_number("Foo"), 0);
    // The input has the layout of the __DATE__ macro, which pads a one-digit day with a blank; the
    // blank must become a 0. The caller owns the result and releases it with free.
    char* b = build_date_text("Mar  5 2024");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "2024/Mar/05");
    free(b);
    b = build_date_text("Dec 25 1999");
    EXPECT_STREQ(b, "1999/Dec/25");
    free(b);
}

TEST(Dates, Suffixes) {
    struct {
        int n;
        const char* day;
        const char* ordinal;
    } cases[] = {{1, "st", "st"},  {2, "nd", "nd"},  {3, "rd", "rd"},  {4, "th", "th"},   {11, "th", "th"},
                 {12, "th", "th"}, {13, "th", "th"}, {20, "th", "th"}, {21, "st", "st"},  {22, "nd", "nd"},
                 {23, "rd", "rd"}, {30, "th", "th"}, {31, "st", "st"}, {101, "st", "st"}, {111, "st", "st"},
                 {112, "nd", "nd"}, {1002, "nd", "nd"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(day_suffix(c.n), c.day) << c.n;
        EXPECT_STREQ(ordinal_suffix_static(c.n), c.ordinal) << c.n;
    }
    char out[3] = "xx";
    EXPECT_STREQ(ordinal_suffix(0, out), "");
    EXPECT_STREQ(ordinal_suffix(-5, out), "");
}

TEST(Dates, PhpDateLetters) {
    struct tm t = utc_record(20240305, 13, 7, 9);  // a Tuesday
    char out[PHP_DATE_SIZE];
    // Unescaped letters expand and a backslash keeps the next character literal. LY runs together
    // as 1 for a leap year and 2024, giving 12024. The day of the year z counts from 0: 31 + 29 +
    // 5 - 1 = 64.
    struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"Y-m-d H:i:s", "2024-03-05 13:07:09"},
        {"jS F Y", "5th March 2024"},
        {"l \\t\\h\\e jS", "Tuesday the 5th"},
        {"LY", "12024"},
        {"D N w z W", "Tue 2 2 64 10"},
        {"M n t", "Mar 3 31"},
        {"y o", "24 2024"},
        {"a A g G h H", "pm PM 1 13 01 13"},
        {"\\Y\\\\", "Y\\"},
        {"xyz:-", "x2464:-"},
    };
    for (const auto& c : cases) EXPECT_STREQ(php_date(c.format, out, &t), c.expected) << c.format;

    struct tm feb = utc_record(20240210);
    EXPECT_STREQ(php_date("t", out, &feb), "29");  // February of a leap year
    feb = utc_record(20230210);
    EXPECT_STREQ(php_date("t L", out, &feb), "28 0");
    struct tm noon = utc_record(20240305, 12, 0, 0), midnight = utc_record(20240305, 0, 30, 0);
    EXPECT_STREQ(php_date("g h a", out, &noon), "12 12 pm");
    EXPECT_STREQ(php_date("g h a", out, &midnight), "12 12 am");
    struct tm old = utc_record(18991231);
    EXPECT_STREQ(php_date("y", out, &old), "99");

    EXPECT_STREQ(php_date(std::string(513, 'x').c_str(), out, &t), "");
    // For March, 300 copies of F would need 1500 characters, so the output has to be cut off
    // within 512.
    std::string many(300, 'F');  // every letter fits at first, then the room runs out
    EXPECT_LE(strlen(php_date(many.c_str(), out, &t)), 512u);
}

TEST(Dates, PhpDateCompositesAndUtcTimes) {
    ZoneGuard zone("UTC");
    time_t when = 1709644029;  // 2024-03-05 13:07:09 UTC
    EXPECT_EQ(fmt_utc("r", when), "Tue, 05 Mar 2024 13:07:09 +0000");
    EXPECT_EQ(fmt_utc("c", when), "2024-03-05T13:07:09+0000");
    EXPECT_EQ(fmt_utc("C", when), "Tue Mar 05 13:07:09 2024");
    // B divides the day into 1000 beats on a clock one hour ahead of UTC: 14:07:09 is 50829
    // seconds, and 50829 / 86.4 rounds down to 588.
    EXPECT_EQ(fmt_utc("U Z P I B", when), "1709644029 0 +00:00 0 588");
    char out[PHP_DATE_SIZE];
    EXPECT_STREQ(php_date_va("Y", out, &when), "2024");
    EXPECT_STREQ(php_date_default("Y", nullptr), "00/00/00");
    EXPECT_STREQ(php_date_default("d.m.Y", &when), "05.03.2024");
    time_t bad = -1;
    // Depends on the call just before it: a time of -1 formats nothing, so that call's text is
    // expected again although the format differs.
    EXPECT_STREQ(php_date_default("Y", &bad), "05.03.2024");  // the previous result stands
}

TEST(Dates, PhpDateZoneLettersInBerlin) {
    ZoneGuard zone("Europe/Berlin");
    char out[PHP_DATE_SIZE];
    time_t summer = 1720000000, winter = 1700000000;
    struct tm t;
    localtime_r(&summer, &t);
    EXPECT_STREQ(php_date("Y-m-d H:i:s O P Z I U", out, &t), "2024-07-03 11:46:40 +0200 +02:00 7200 1 1720000000");
    // The record still holds the summer time, yet both letters are expected to name the standard
    // zone.
    EXPECT_STREQ(php_date("e T", out, &t), "CET CET");
    localtime_r(&winter, &t);
    EXPECT_STREQ(php_date("Y-m-d H:i:s O P Z I U", out, &t), "2023-11-14 23:13:20 +0100 +01:00 3600 0 1700000000");
    // The UTC forms give UTC fields and zone whatever the local zone is.
    EXPECT_EQ(fmt_utc("H:i O", winter), "22:13 +0000");
}
