// Configuration reader and $-macro expansion.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "lib/config.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Gives each test a moxel.ini in a scratch directory, empty until the test writes its own text.
class ConfigFile : public ::testing::Test {
protected:
    moxel_test::ScratchDir scratch{"moxel-config"};
    std::string path = scratch.file("moxel.ini");
    void SetUp() override { write(""); }
    void write(const std::string& text) { moxel_test::write_bytes(path, text); }
    std::string value(const char* section, const char* key) {
        const char* v = ini_read_value(path.c_str(), section, key);
        // The "=" in front tells a value that was found, even an empty one or the word NULL, from
        // a null answer.
        return v ? std::string("=") + v : std::string("NULL");
    }
};

struct ini_case {
    const char* text;
    const char* section;
    const char* key;
    const char* want;  // "=value" or "NULL"
};

// Sections and keys match in any case but only as whole names, so StackTraceX is passed over for
// StackTrace. The first "=" ends the key and later ones belong to the value. Trailing blanks go;
// leading ones go only in the cases where a ";" comment is cut off.
TEST_F(ConfigFile, ValueLookup) {
    const ini_case cases[] = {
        {"[config]\nautoexec=Yes ; comment\n", "Config", "AutoExec", "=Yes"},
        {"[Config]\nAutoExec = yes\n", "Config", "AutoExec", "NULL"},               // blank before "="
        {"[Other]\nAutoExec=1\n[Config]\nVerbose=1\n", "Config", "AutoExec", "NULL"},  // wrong section
        {"[Config]\nVerbose=1\n[Next]\nAutoExec=1\n", "Config", "AutoExec", "NULL"},   // after the next header
        {"[]\nAutoExec=1\n", "", "AutoExec", "NULL"},
        {"[ Config\t]\r\n  StackTrace=  on  \r\n", "config", "stacktrace", "=  on"},  // leading blanks kept
        {"[Config]\nStackTrace=\t yes \t;x\n", "Config", "StackTrace", "=yes"},
        {"[Config]\nA=1\n\n\nStackTraceX=1\nStackTrace=0\n", "Config", "StackTrace", "=0"},
        {"[Config]\nStackTrace=a=b\n", "Config", "StackTrace", "=a=b"},
        {"[C]\n", "C", "", "NULL"},
    };
    for (const ini_case& c : cases) {
        write(c.text);
        EXPECT_EQ(value(c.section, c.key), c.want) << c.text;
    }
}

TEST_F(ConfigFile, LongLineIsOneLine) {
    // The tail of a long line is no key of its own.
    write("[Config]\n" + std::string(255, 'x') + "AutoExec=1\nVerbose=" + std::string(300, 'v') + "\n");
    // A reader that took the line in pieces of 255 characters would meet "AutoExec=1" at the start
    // of a piece and find a key there.
    EXPECT_EQ(value("Config", "AutoExec"), "NULL");
    std::string v = value("Config", "Verbose");
    // The limit of 255 counts the value alone. The whole line has 308 characters, and cutting that
    // at 255 would leave only 247 of the v's.
    EXPECT_EQ(v, "=" + std::string(255, 'v'));
}

TEST_F(ConfigFile, MissingFileAndArguments) {
    EXPECT_EQ(ini_read_value("/nonexistent/moxel.ini", "Config", "AutoExec"), nullptr);
    EXPECT_EQ(ini_read_value(nullptr, "Config", "AutoExec"), nullptr);
    EXPECT_EQ(ini_read_value(path.c_str(), nullptr, "AutoExec"), nullptr);
    EXPECT_EQ(ini_read_value("", "Config", "AutoExec"), nullptr);
    int32_t setting = 7;
    EXPECT_EQ(ini_read_bool("/nonexistent/moxel.ini", "Config", "AutoExec", &setting), 0);
    // A setting that is not found is still written: the 7 becomes 0, so a caller's default does
    // not survive the call.
    EXPECT_EQ(setting, 0);
}

// Found and true are separate answers. Any text after the "=" counts as found, but only yes, true
// and 1 switch the setting on, with quotes and a comment taken off first. An empty value counts as
// not found. Starting from 5 shows that the setting is written in every case.
TEST_F(ConfigFile, Bool) {
    const struct {
        const char* value;
        int found;
        int setting;
    } cases[] = {
        {"Yes ; comment", 1, 1}, {"TRUE", 1, 1}, {"1", 1, 1}, {"\"yes\"", 1, 1}, {"yes;", 1, 1},
        {"no", 1, 0},            {"false", 1, 0}, {"0", 1, 0}, {"2", 1, 0},       {"yess", 1, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        write(std::string("[Config]\nAutoExec=") + c.value + "\n");
        int32_t setting = 5;
        EXPECT_EQ(ini_read_bool(path.c_str(), "Config", "AutoExec", &setting), c.found) << c.value;
        EXPECT_EQ(setting, c.setting) << c.value;
    }
}

// ---- Macros ----------------------------------------------------------------------------------

struct tm utc_date(int year, int month, int day, int hour, int minute, int second) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // The round trip through time_t fills in the weekday and the day of the year, which the day
    // name and $yearday macros need and the fields set above do not give.
    time_t s = timegm(&t);
    struct tm out;
    gmtime_r(&s, &out);
    return out;
}

// The text must be on the heap, because the expansion may put another block in its place through
// the pointer. Whatever block is there afterwards is freed here.
std::string expand(const char* text, const struct tm& when) {
    char* heap = strdup(text);
    expand_macros(&heap, &when);
    std::string out = heap ? heap : "(null)";
    free(heap);
    return out;
}

class Macros : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the new TZ; $r and $O print the zone's offset, so the
        // expected +0000 depends on it.
        tzset();
        setenv("MOXEL_MACRO_TEST", "abc", 1);
        unsetenv("MOXEL_NO_SUCH_VAR");
    }
};

TEST_F(Macros, DatesTimesAndNames) {
    struct tm when = utc_date(2024, 3, 3, 14, 5, 9);  // a Sunday
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"Today is $dddd, $d$ordday $mmmm", "Today is Sunday, 3rd March"},
        {"$exename $EXENAME", "Moxel Moxel"},
        {"$fulldate", "Sunday, 3rd March 2024"},
        {"$r", "Sun, 3rd Mar 2024 14:05:09 +0000"},
        {"$isodate|$usdate|$ukdate|$date", "20240303|03-03-2024|03-03-2024|03-03-2024"},
        {"$yyyymmdd $mmddyyyy $ddmmyyyy", "2024-03-03 03-03-2024 03-03-2024"},
        {"$time $hhmmss $h:$i:$s", "14:05:09 14:05:09 14:5:9"},
        {"$yearday $year $yy $day $ddd $mmm $mm $m", "63 2024 24 Sunday Sun Mar 03 3"},
        {"no macros here", "no macros here"},
        {"$ordweek $O", "th +0000"},  // "$O" is found in exactly that case only
    };
    // Longer names must win over their own beginnings: if $d were replaced first, $dddd would give
    // "3ddd" and not "Sunday". $yearday counts from 1, so 3 March in a leap year is 31 + 29 + 3 =
    // 63.
    for (const auto& c : cases) EXPECT_EQ(expand(c.text, when), c.want) << c.text;
    // The 9 fits weeks that begin on Sunday, with 1 January in week 1: 7 January 2024 opens week
    // 2, and 25 February, 49 days later, opens week 9. An ISO week number would be 8.
    EXPECT_EQ(expand("$week $ordweek", utc_date(2024, 2, 25, 0, 0, 0)), "9 th");
}

TEST_F(Macros, Environment) {
    struct tm when = utc_date(2024, 3, 3, 0, 0, 0);
    // The variable's name ends at ">", "|" or a tab, and that character stays in the text. A name
    // that is not set and a name that is empty give two different markers.
    EXPECT_EQ(expand("$env.MOXEL_MACRO_TEST>out", when), "abc>out");
    EXPECT_EQ(expand("[$ENV.MOXEL_MACRO_TEST|x]", when), "[abc|x]");
    EXPECT_EQ(expand("$env.MOXEL_NO_SUCH_VAR", when), "$env-missing");
    EXPECT_EQ(expand("$env.\tx", when), "$env-error\tx");
    // A value that holds the macro again stops at the limit instead of running for ever.
    setenv("MOXEL_MACRO_SELF", "$env.MOXEL_MACRO_SELF", 1);
    EXPECT_EQ(expand("$env.MOXEL_MACRO_SELF", when), "$env.MOXEL_MACRO_SELF");
}

TEST_F(Macros, NothingToDo) {
    struct tm when = utc_date(2024, 3, 3, 0, 0, 0);
    expand_macros(nullptr, &when);
    char* empty = strdup("");
    expand_macros(&empty, &when);
    EXPECT_STREQ(empty, "");
    char* text = strdup("$d");
    expand_macros(&text, nullptr);
    EXPECT_STREQ(text, "$d");
    expand_macros_now(&text);
    // The day of the month is at least 1, while a "$d" left unexpanded would read as 0.
    EXPECT_GT(atoi(text), 0);
    free(empty);
    free(text);
}

}  // namespace
