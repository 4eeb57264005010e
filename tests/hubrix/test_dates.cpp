// Dates and times under UTC and under zones with daylight time, with python3's datetime and
// time modules and GNU date as the oracles (they read the same TZ strings).
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "hubrix_helpers.h"

using namespace hubrix_test;

namespace {

// Checks date formatting, conversion and parsing on day numbers counted from 1899-12-30, where
// 25569 is 1970-01-01 and the fraction is the time of day. The expected texts are either fixed or
// printed by child processes, which inherit TZ from this one and so work in the same zone. TZ
// belongs to the whole process: a test that depends on it calls zone() before converting anything,
// and TearDown removes it again.
const char* const zones[] = {"UTC0", "GMT0BST,M3.5.0/1,M10.5.0", "CET-1CEST,M3.5.0,M10.5.0/3",
                             "EST5EDT,M3.2.0,M11.1.0"};

class Dates : public LeakFree {
protected:
    void TearDown() override {
        // The variable goes first, because tzset reads the environment as it stands at the call.
        unsetenv("TZ");
        tzset();
        LeakFree::TearDown();
    }
    // In these strings the number counts hours west of UTC, so EST5EDT is five hours behind and
    // CET-1CEST one hour ahead. Without tzset the C library could go on using the zone it read
    // earlier.
    static void zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
};

// Returns what the command prints on its standard output. If the command cannot be started the
// result is empty, which then fails the caller's comparison.
std::string shell_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Days from 1970 to 2036, times of day included; none falls in a spring-forward gap.
const double sample_dates[] = {25569.0, 25569.5, 36526.75, 44197.0, 44562.0, 44927.0, 45000.25, 45656.0,
                               45458.5, 45292.999988425925, 43555.125, 45590.0625, 40000.6, 49710.25,
                               39873.0, 45351.0};

}  // namespace

TEST_F(Dates, LettersAgreeWithPython) {
    // The bars pass through unchanged and divide the letters into groups. The Python print below
    // builds the same groups in the same order, so a letter added here needs its counterpart
    // there.
    const char* format = "Y-m-d H:i:s|D l N w z|t L W|g h G a A|n j F M S|U O P I|y";
    for (const char* tz : zones) {
        zone(tz);
        std::ostringstream ours, program;
        // Hands Python the same double that PHPDate gets. It matters for values such as
        // 45292.999988425925, which is 23:59:59, one second before the next day.
        program.precision(17);
        program << "import datetime, time, calendar\nfor d in [";
        for (double d : sample_dates) {
            program << d << ",";
            ours << take(PHPDate(d, format)) << "\n";
        }
        program << "]:\n"
                   " w=datetime.datetime(1899,12,30)+datetime.timedelta(seconds=round(d*86400))\n"
                   " u=int(time.mktime(w.timetuple()))\n"
                   " lt=time.localtime(u); off=lt.tm_gmtoff; a=abs(off)\n"
                   " sign='-' if off<0 else '+'\n"
                   " day=w.day; suf='th' if day in (11,12,13) else {1:'st',2:'nd',3:'rd'}.get(day%10,'th')\n"
                   " print(w.strftime('%Y-%m-%d %H:%M:%S|%a %A ')+str(w.isoweekday())+' '+str(int(w.strftime('%w')))+' '+str(w.timetuple().tm_yday-1)+'|'"
                   "+str(calendar.monthrange(w.year,w.month)[1])+' '+str(int(calendar.isleap(w.year)))+' '+str(w.isocalendar()[1])+'|'"
                   "+str(w.hour%12 or 12)+' '+'%02d'%(w.hour%12 or 12)+' '+w.strftime('%H ')+('pm' if w.hour>=12 else 'am')+' '+('PM' if w.hour>=12 else 'AM')+'|'"
                   "+str(w.month)+' '+str(w.day)+' '+w.strftime('%B %b ')+suf+'|'"
                   "+str(u)+' '+sign+'%02d%02d'%(a//3600,a//60%60)+' '+sign+'%02d:%02d'%(a//3600,a//60%60)+' '+str(lt.tm_isdst)+'|'+w.strftime('%y'))\n";
        EXPECT_EQ(ours.str(), python_output(program.str())) << tz;
    }
}

TEST_F(Dates, ShorthandsEscapesAndRange) {
    zone("UTC0");
    EXPECT_EQ(take(PHPDate(25569.5, "Y-m-d H:i:s")), "1970-01-01 12:00:00");
    // The two sides of the range: 25568 is 1969-12-31, a day too early, and 49711 is refused
    // although the sample 49710.25 is accepted.
    EXPECT_EQ(PHPDate(25568, "Y"), nullptr);
    EXPECT_EQ(PHPDate(49711, "Y"), nullptr);
    EXPECT_EQ(take(PHPDate(45000.25, "r")), "Wed, 15 Mar 2023 06:00:00 +0000");
    EXPECT_EQ(take(PHPDate(45000.25, "\\Y Y")), "Y 2023");
    // L gives 0 for the common year 2023 and Y follows directly, hence "02023".
    EXPECT_EQ(take(PHPDate(45000.25, "LY")), "02023");
    EXPECT_EQ(take(PHPDate(45000.25, nullptr)), "Wed, 15th March 2023 06:00:00");
    EXPECT_EQ(PHPDate(45000.25, std::string(513, 'x').c_str()), nullptr);
    zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(take(PHPDate(45000.25, "r")), "Wed, 15 Mar 2023 06:00:00 +0100");  // east of UTC is "+"
    EXPECT_EQ(take(PHPDate(45458.5, "O I")), "+0200 1");                         // the zone at the date
}

TEST_F(Dates, IsoWeeksAroundNewYear) {
    zone("UTC0");
    // An ISO week belongs to the year that holds its Thursday. Friday 2021-01-01 follows Thursday
    // 2020-12-31, so it is still in week 53 of 2020; Monday 2024-12-30 comes before Thursday
    // 2025-01-02, so it is already in week 1.
    struct { double date; const char* week; } weeks[] = {
        {44197, "53"},  // 2021-01-01, a Friday
        {44562, "52"},  // 2022-01-01, a Saturday after a common year
        {44927, "52"},  // 2023-01-01, a Sunday
        {45656, "1"},   // 2024-12-30
        {45292, "1"},   // 2024-01-01, a Monday
    };
    for (auto& w : weeks) EXPECT_EQ(take(PHPDate(w.date, "W")), w.week) << w.date;
    EXPECT_EQ(take(PHPDate(45351, "t")), "29");  // February 2024
    EXPECT_EQ(take(PHPDate(44980, "t")), "28");  // February 2023
    EXPECT_EQ(take(PHPDate(25569.0, "g h")), "12 12");
    // The fraction .5416667 of a day is 13:00, which the 12-hour letters show as 1; midnight above
    // shows as 12.
    EXPECT_EQ(take(PHPDate(25569.5416666666667, "g h")), "1 01");
}

TEST_F(Dates, CTimesRoundTripThroughTheZone) {
    // 1688220000 is 2023-07-01 14:00 UTC, so zones with daylight time must apply their summer
    // offset to it and take it off again on the way back.
    const int64_t times[] = {0, 86399, 1000000000, 1688220000, 1700000000, 2000000000};
    for (const char* tz : zones) {
        zone(tz);
        for (int64_t t : times) {
            double date = CTimeToVBDate(static_cast<double>(t));
            // With EST5EDT, time 0 is 19:00 on 1969-12-31, about 25568.79.
            if (date < 25569) {  // local time before 1970 (west of UTC): no date of the range
                EXPECT_EQ(VBDateToCTime(date), -1.0);
                continue;
            }
            EXPECT_EQ(VBDateToCTime(date), static_cast<double>(t)) << tz << " " << t;
            std::string expected = shell_output("date -d @" + std::to_string(t) + " '+%Y-%m-%d %H:%M:%S'");
            EXPECT_EQ(take(PHPDate(date, "Y-m-d H:i:s")) + "\n", expected) << tz << " " << t;
        }
        EXPECT_EQ(VBDateToCTime(25568), -1.0);
    }
    zone("UTC0");
    EXPECT_EQ(CTimeToVBDate(0), 25569.0);
    EXPECT_EQ(VBDateToCTime(25569), 0.0);
}

TEST_F(Dates, NowIsLocalTime) {
    for (const char* tz : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"}) {
        zone(tz);
        std::string before = python_output("import time\nprint(time.strftime('%Y-%m-%d %H:%M'))\n");
        std::string ours = take(PHPDateNow("Y-m-d H:i")) + "\n";
        // PHPDateNow is called between two readings of the clock, so if the minute changes
        // meanwhile its text still equals one of them.
        std::string after = python_output("import time\nprint(time.strftime('%Y-%m-%d %H:%M'))\n");
        EXPECT_TRUE(ours == before || ours == after) << tz << ": " << ours << " vs " << before;
        double now = VBNow();
        std::string today = take(PHPDate(now, "Y-m-d H:i")) + "\n";
        EXPECT_TRUE(today == before || today == after) << tz;
    }
}

TEST_F(Dates, DaylightAdjustOnlyInsideTheSeason) {
    const double january = 45306.5, july = 45488.5;  // 2024-01-15, 2024-07-17 at noon
    zone("GMT0BST,M3.5.0/1,M10.5.0");
    EXPECT_EQ(DSTAdjust(january), january);
    // One hour is 1/24 of a day; the tolerance absorbs rounding in the sum and is less than a
    // millisecond.
    EXPECT_NEAR(DSTAdjust(july), july + 1.0 / 24, 1e-9);
    zone("UTC0");
    EXPECT_EQ(DSTAdjust(july), july);
    EXPECT_EQ(DSTAdjust(100), 100.0);  // outside the range of dates: unchanged
}

TEST_F(Dates, DayFirstAndIsoTexts) {
    // A null iso marks a text that must be refused. Two-digit years up to 50 fall in the 2000s and
    // from 51 in the 1900s: 50 gives 2050, 51 gives 1951. Slash, hyphen and backslash all separate
    // the parts, and single digits are padded, so 5/6/7 becomes 20070605.
    struct { const char* text; const char* iso; } shorts[] = {
        {"25/12/99", "19991225"}, {"01/02/03", "20030201"}, {"01/02/00", "20000201"},  // year 2000 accepted
        {"1-2-50", "20500201"},   {"1\\2\\51", "19510201"}, {"5/6/7", "20070605"},
        {"32/01/99", nullptr},   {"01/13/99", nullptr},    {"1/2", nullptr},  {"a/b/cc", nullptr},
        {"1/2/3/4", nullptr},     {"1/2/333333", nullptr}};
    for (auto& s : shorts) {
        BSTR r = UKShortToISODate(s.text);
        if (s.iso) EXPECT_EQ(take(r), s.iso) << s.text;
        else EXPECT_EQ(r, nullptr) << s.text;
    }
    EXPECT_EQ(take(UKToISODate("5-6-2021")), "20210605");
    EXPECT_EQ(take(UKToISODate("31/12/1999")), "19991231");
    EXPECT_EQ(UKToISODate("5-6-999"), nullptr);
    EXPECT_EQ(take(ISOToUKDate("20210605")), "05/06/2021");
    EXPECT_EQ(ISOToUKDate("2021065"), nullptr);
    EXPECT_EQ(ISOToUKDate("2021x605"), nullptr);
}

TEST_F(Dates, HexImagesLeapYearsAndTexts) {
    // The double 1.0 is 0x3FF0000000000000, and its bytes are written lowest first, so F0 and 3F
    // come last.
    EXPECT_EQ(take(DateToHex(1.0)), "000000000000F03F");
    EXPECT_EQ(HexToDate("000000000000F03F"), 1.0);
    EXPECT_EQ(HexToDate("000000000000F03"), 0.0);
    BSTR h = DateToHex(45000.123);
    // Exact equality is right here, since the 16 digits carry all eight bytes of the double.
    EXPECT_EQ(HexToDate(h), 45000.123);
    SysFreeString(h);
    // True is -1, as in BASIC. 1900 is divisible by 100 but not by 400, so it is common, while
    // 1600 and 2000 are leap years.
    struct { int year; int16_t leap; } years[] = {{2000, -1}, {1900, 0}, {2024, -1}, {2023, 0}, {1600, -1}};
    for (auto& y : years) EXPECT_EQ(IsLeapYear(y.year), y.leap) << y.year;
    EXPECT_EQ(take(VBDateStr(45000.25)), "45000.250000000000");
    // With 12 decimals 1e20 needs 21 digits, the point and 12 more, 34 characters in all.
    EXPECT_EQ(VBDateStr(1e20), nullptr);  // longer than 22 characters
}
