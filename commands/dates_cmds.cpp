// dates_cmds.cpp -- the date and time commands over lib/dates.
#include "commands/dates_cmds.h"

#include <strings.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/options_help.h"
#include "core/errors.h"
#include "core/eval.h"
#include "lib/console.h"
#include "lib/dates.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "platform/clock.h"

namespace {

// Script commands that read, convert and test dates and times, built around a day number whose
// whole part counts days from 1899-12-30 and whose fraction is the time of day. Below day 0 the
// fraction still runs forward within its day, so -1.25 is 06:00 on day -1, and joining a date to a
// time there means subtracting. moxelDayToWall and moxelWallToDay turn day numbers into local wall
// seconds and back, and the clock_ functions apply the zone between wall and Unix time. Commands
// pick out options first, then choose a form from the remaining words and leave the answer as the
// interpreter's result.
constexpr double kUnixEpochDay = 25569.0;
// Stands for "no date": it fills the range message when there is no date word to read, and isdate
// compares a converted date with it.
constexpr double kNotADate = OLE_DATE_ERROR;

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool same_nocase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Returns 0 for a month outside 1 to 12, so no day number can pass a check against it. February
// needs the leap test: 29 for 2024, 28 for 2023.
int month_days(int year, int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year, 1582) ? 29 : lengths[month - 1];
}

void set_text(moxelInterp* interp, const char* text) { moxelSetResultText(interp, text, std::strlen(text)); }

void set_double(moxelInterp* interp, const char* format, double value) {
    char text[400];  // "%.10f" of the largest accepted day number fits many times over
    std::snprintf(text, sizeof text, format, value);
    set_text(interp, text);
}

// The local time now; a zeroed record when the clock cannot be read.
struct tm local_now_fields() {
    struct tm now {};
    // The zone is refreshed before the fields are taken, because the conversion to local time
    // depends on it.
    clock_zone_refresh();
    if (!clock_local_fields(clock_unix_seconds(), &now)) std::memset(&now, 0, sizeof now);
    return now;
}

// Hours, minutes and seconds of the local time now, with sep between them (none when sep is 0).
void clock_text(char* out, size_t size, char sep, bool seconds) {
    struct tm now = local_now_fields();
    // Printed with %s as a one-character string, so a zero separator becomes an empty string and
    // adds nothing. As a %c it would put a terminator inside the text and cut it after the hours.
    char between[2] = {sep, '\0'};
    if (seconds)
        std::snprintf(out, size, "%02d%s%02d%s%02d", now.tm_hour, between, now.tm_min, between, now.tm_sec);
    else
        std::snprintf(out, size, "%02d%s%02d", now.tm_hour, between, now.tm_min);
}

int outside_range(moxelInterp* interp, const char* command, double day) {
    moxelReportError(interp, "%s: Value '%f' is outside range for 0001/01/01 to 9999/12/31\r\n", command, day);
    return MOXEL_ERROR;
}

int time_out_of_range(moxelInterp* interp, const char* command, double day, const moxelTimeOfDay& t) {
    moxelReportError(interp, "%s: Time value in '%f' -> %2.2i:%2.2i:%2.2i is out of range at level %i in %s\r\n",
                     command, day, t.hours, t.minutes, t.seconds, moxelFrameLevel(interp), moxelProcName(interp));
    // Set after the report, so the command ends with 0.0 as its result along with the error code.
    set_text(interp, "0.0");
    return MOXEL_ERROR;
}

// The Unix time of a day number, through the local zone.
bool day_to_unix(double day, int64_t* unix_time) {
    // Two steps that can each fail: the range and time check in moxelDayToWall, then the zone
    // conversion. unix_time is to be used only when this returns true.
    int64_t wall = 0;
    return moxelDayToWall(day, &wall) && clock_wall_to_unix(wall, unix_time);
}

// Both kinds of failure, a day out of range and a wall time the zone conversion refuses, end in
// the same range message.
int set_unix_of_day(moxelInterp* interp, const char* command, double day) {
    int64_t unix_time = 0;
    if (!day_to_unix(day, &unix_time)) return outside_range(interp, command, day);
    moxelSetResultInt(interp, unix_time);
    return MOXEL_OK;
}

// ---- time ---------------------------------------------------------------------------------------

int time_script(moxelInterp* interp, const std::vector<char*>& words) {
    const char* script = words[1];
    int32_t count = words.size() > 2 ? atol32(words[2]) : 1;
    bool info = false, quiet = false;
    if (words.size() > 3) {
        info = same_nocase(words[3], "-info");
        quiet = same_nocase(words[3], "-quiet");
    }
    // A count of zero or less runs nothing and sets no result; it also keeps the division by count
    // below from meeting zero.
    if (count <= 0) return MOXEL_OK;
    const int64_t start = clock_system_us();
    int code = MOXEL_OK;
    for (int32_t i = 0; i < count; ++i) {
        code = moxelEval(interp, script, 0);
        // Any code other than MOXEL_OK, not just an error, stops the loop and becomes the
        // command's own return code.
        if (code != MOXEL_OK) break;
    }
    const int64_t end = clock_system_us();
    const int64_t elapsed = end - start;
    if (info)
        ConsolePrintf("Exit code:%i (%s) start:%" PRIu32 " ms end:%" PRIu32 " ms diff:%" PRId64 " ms iters:%" PRId32
                      "\r\n",
                      code, moxelCodeName(interp, code), static_cast<uint32_t>(start / 1000),
                      static_cast<uint32_t>(end / 1000), elapsed / 1000, count);
    // The time of one requested run, rounded up to whole microseconds.
    const int64_t per_run = (elapsed + count - 1) / count;
    // -quiet holds this line back only while g_console_echo is off.
    if (!quiet || g_console_echo) ConsolePrintf("%" PRId64 " microsecond(s) per iteration\r\n", per_run);
    // The timing replaces whatever result the script left behind.
    moxelSetResultInt(interp, per_run);
    return code;
}

}  // namespace

// ---- Shared routines ------------------------------------------------------------------------------

bool moxelDayInRange(double day) {
    double whole = std::trunc(day);
    return whole >= MOXEL_FIRST_DAY && whole <= MOXEL_LAST_DAY;  // false for NaN
}

// Splits the fraction into hours, minutes and seconds; the date part is dropped. The sign is
// dropped too, so 1.25 and -1.25 both give 06:00:00. The limits below keep the seconds within
// 86399 either way, so only an infinite or NaN value comes back with valid false.
moxelTimeOfDay moxelDayTime(double day) {
    moxelTimeOfDay t{0, 0, 0, false};
    if (!std::isfinite(day)) return t;
    // The scale is a little over 86400 so that a fraction stored just under a whole second does
    // not truncate to the second before: 0.5 gives 43200.05, which becomes 43200, or 12:00:00.
    double scaled = (day - std::trunc(day)) * 86400.1;
    // The last tenth of a second of a day reaches 86400 through the scale; it is still 23:59:59.
    if (scaled >= 86400.0) scaled = 86399.0;
    // The mirror of the limit above for negative day numbers; without it the last tenth of a
    // second would give hour 24.
    if (scaled <= -86400.0) scaled = -86399.0;
    int32_t seconds = static_cast<int32_t>(scaled);
    // The absolute value is taken for each field because division and remainder keep the sign of a
    // negative count.
    t.hours = std::abs(seconds / 3600);
    t.minutes = std::abs((seconds / 60) % 60);
    t.seconds = std::abs(seconds % 60);
    t.valid = t.hours <= 23 && t.minutes <= 59 && t.seconds <= 59;
    return t;
}

// Leaves *wall untouched when it returns false. Day 25569.5 gives 0 * 86400 + 43200, noon on the
// first day of the Unix epoch; -1.25 gives (-1 - 25569) * 86400 + 21600.
bool moxelDayToWall(double day, int64_t* wall) {
    if (!wall || !moxelDayInRange(day)) return false;
    moxelTimeOfDay t = moxelDayTime(day);
    if (!t.valid) return false;
    // Before 1899-12-30 the fraction still counts forward within its day.
    int64_t whole = static_cast<int64_t>(std::trunc(day));
    *wall = (whole - 25569) * 86400 + t.hours * 3600 + t.minutes * 60 + t.seconds;
    return true;
}

// The inverse of moxelDayToWall, to the precision of a double.
double moxelWallToDay(int64_t wall) {
    int64_t days = wall / 86400, seconds = wall % 86400;
    // C++ division rounds toward zero, so a wall time before 1970 may leave a negative remainder.
    // For -1 the quotient is 0 and the remainder -1, which becomes day -1 and second 86399, the
    // last second of 1969-12-31.
    if (seconds < 0) {
        seconds += 86400;
        days -= 1;
    }
    double whole = static_cast<double>(days) + kUnixEpochDay;
    double fraction = static_cast<double>(seconds) / 86400.0;
    // Whole days below 0 take the fraction away, to match how moxelDayTime reads it: day -1 at
    // 06:00 becomes -1.25, not -0.75.
    return whole >= 0 ? whole + fraction : whole - fraction;
}

// Sorts one or two words into a date text and a time text without checking that either is valid;
// callers do that. Null or empty text gives neither part, and the second word is used only to fill
// a part the first one lacks.
moxelDateParts moxelSplitDateTime(const char* text, const char* second) {
    moxelDateParts parts;
    std::string whole = text ? text : "";
    size_t cut = whole.find(' ');
    // A tab is looked for only when there is no space at all. Only the first blank is consumed, so
    // further ones stay at the front of the second piece.
    if (cut == std::string::npos) cut = whole.find('\t');
    if (cut != std::string::npos) {
        std::string before = whole.substr(0, cut), after = whole.substr(cut + 1);
        // A colon marks the time, so "10:00 2024/02/29" and "2024/02/29 10:00" split into the same
        // two parts.
        if (before.find(':') != std::string::npos) {
            parts.time = before;
            parts.date = after;
        } else {
            parts.date = before;
            parts.time = after;
        }
    } else if (whole.find(':') != std::string::npos) {
        parts.time = whole;
    } else {
        parts.date = whole;
    }
    parts.has_date = !parts.date.empty();
    parts.has_time = !parts.time.empty();
    // A word beginning with '-' is left alone, since it may be an option such as -list and its
    // hyphen would otherwise make it look like a date.
    if ((!parts.has_date || !parts.has_time) && second && second[0] != '-') {
        if (!parts.has_time && std::strchr(second, ':')) {
            parts.time = second;
            parts.has_time = !parts.time.empty();
        } else if (!parts.has_date && (std::strchr(second, '-') || std::strchr(second, '/'))) {
            parts.date = second;
            parts.has_date = true;
        }
    }
    return parts;
}

int moxelInvalidArgument(moxelInterp* interp, const char* command, const char* word) {
    moxelReportError(interp, "%s: %s argument '%s' at level %i in %s\r\n", command, "Invalid", word,
                     moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}

// ---- time ---------------------------------------------------------------------------------------------

// time ?time text | day number | script? ?count? ?-info|-quiet? ?-ctime? ?-hyphen? ?-noseconds?
// ?-separator c?
int moxelCommandTime(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    // Option names here are matched in exact case, unlike those of the date command. They may
    // stand anywhere and are taken out of words, so the positions of subject, count and -info or
    // -quiet do not shift.
    char sep = ':';
    bool ctime = false, noseconds = false;
    std::vector<char*> words;  // the command word and every word that is no option
    for (int i = 0; i < argc; ++i) {
        char* word = argv[i];
        if (same(word, "-hyphen")) sep = '-';
        else if (same(word, "-ctime")) ctime = true;
        else if (same(word, "-noseconds")) noseconds = true;
        else if (same(word, "-separator")) {
            // A -separator that is the last word is dropped and the colon stays.
            if (i + 1 < argc) sep = argv[++i][0];  // an empty word: no separator
        } else words.push_back(word);
    }
    // The loop starts at argv[0], so a size of 1 means the command word alone: no subject was
    // given.
    if (words.size() == 1) {
        if (ctime) {
            moxelSetResultInt(interp, clock_unix_seconds());
            return MOXEL_OK;
        }
        char text[32];
        clock_text(text, sizeof text, sep, !noseconds);
        set_text(interp, text);
        return MOXEL_OK;
    }
    const char* subject = words[1];
    // The order of the tests decides what the subject is: a time text first, then a number, and
    // anything else is run as a script. A script that is just a number is therefore read as a day
    // number.
    if (is_time_text(subject)) {
        double fraction = time_text_to_day_fraction(subject);
        // -1.0 is the failure value of time_text_to_day_fraction; a real fraction of a day is not
        // negative.
        if (fraction == -1.0) {
            moxelReportError(interp, "%s: Invalid time value '%s' at level %i in %s\r\n", argv[0], subject,
                             moxelFrameLevel(interp), moxelProcName(interp));
            set_text(interp, "0");
            return MOXEL_ERROR;
        }
        set_double(interp, "%.6f", fraction);
        return MOXEL_OK;
    }
    if (!is_number_text(subject)) return time_script(interp, words);
    double day = atof_text(subject);
    if (ctime) {
        // Written as a negated >= so that NaN, for which every ordering comparison is false, is
        // refused as well.
        if (!(day >= kUnixEpochDay)) {
            moxelReportError(interp, "time: Invalid C epoch time: %f < 25569 at level %i in %s\r\n", day,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        return set_unix_of_day(interp, argv[0], day);
    }
    moxelTimeOfDay t = moxelDayTime(day);
    if (!t.valid) return time_out_of_range(interp, argv[0], day, t);
    char text[16];
    std::snprintf(text, sizeof text, "%2.2i:%2.2i:%2.2i", t.hours, t.minutes, t.seconds);
    set_text(interp, text);
    return MOXEL_OK;
}

// ---- date -----------------------------------------------------------------------------------------------

namespace {

// Filled in by moxelCommandDate and read by the two form functions below. format points at the
// caller's argument word and is not a copy, so the record must not outlive the command's argv.
struct date_options {
    bool list = false, notime = false, longmonth = false;
    // Kept apart from sep because the words meaning "no separator" still leave their first
    // character there, such as '{'; sep counts only while has_sep is true.
    bool has_sep = true;
    char sep = '/';
    const char* format = nullptr;
    bool ctime = false, year = false, month = false, day = false, yday = false;
};

// The day-number form: the date and time of a day number in the chosen layout.
int date_of_day(moxelInterp* interp, const char* command, const char* word, const date_options& o) {
    double day = atof_text(word);
    // Must come before the cast to a 32-bit integer below, which is undefined for values that do
    // not fit.
    if (!moxelDayInRange(day)) return outside_range(interp, command, day);
    // days_to_date counts from a different origin, hence the added offset; it returns the date
    // packed as year * 10000 + month * 100 + day. From 20240229 the next line takes 2024, then 2,
    // then 29.
    int32_t ymd = days_to_date(static_cast<int32_t>(std::trunc(day)) + 693959);
    long y = ymd / 10000, m = ymd / 100 % 100, d = ymd % 100;
    moxelTimeOfDay t = moxelDayTime(day);
    if (!t.valid) return time_out_of_range(interp, command, day, t);
    if (o.format) {
        // The day number's own date and time (a wall time: no zone shift), weekday and day of the
        // year filled in.
        struct tm record {};
        int64_t wall = 0;
        if (!moxelDayToWall(day, &wall) || !clock_wall_fields(wall, &record)) return outside_range(interp, command, day);
        const char* text = php_date_static(o.format, &record);
        set_text(interp, text ? text : "");
        return MOXEL_OK;
    }
    // Year, month (its abbreviation with -longmonth) and day, split by the separator (a blank in
    // the list form), then the time unless -notime.
    const char between[2] = {o.list ? ' ' : o.has_sep ? o.sep : '\0', '\0'};
    char month[8];
    if (o.longmonth)
        std::snprintf(month, sizeof month, "%3.3s", month_abbrevs[(m - 1) % 12]);
    else
        std::snprintf(month, sizeof month, "%2.2li", m);
    char text[96];
    int n = std::snprintf(text, sizeof text, "%4.4li%s%s%s%2.2li", y, between, month, between, d);
    // n is where the time is appended, so it must be a real length inside the buffer; snprintf
    // returns a negative value on error and the untruncated length when the text did not fit.
    if (!o.notime && n > 0 && static_cast<size_t>(n) < sizeof text)
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), o.list ? " %2.2i %2.2i %2.2i" : " %2.2i:%2.2i:%2.2i",
                      t.hours, t.minutes, t.seconds);
    set_text(interp, text);
    return MOXEL_OK;
}

// A date text and a time text (one word or two) to a day number, or to a Unix time with -ctime.
int date_of_text(moxelInterp* interp, const char* command, const std::vector<char*>& words, const date_options& o) {
    if (words.empty()) return outside_range(interp, command, kNotADate);  // only -ctime: no date to read
    moxelDateParts parts = moxelSplitDateTime(words[0], words.size() >= 2 ? words[1] : nullptr);
    // Without a date the time is placed on day 0, so "10:30" alone gives 0.4375. Truncating leaves
    // the time to come from the time text only.
    double day = parts.has_date ? std::trunc(date_text_to_ole_date(parts.date.c_str())) : 0.0;
    if (!moxelDayInRange(day)) return outside_range(interp, command, day);
    if (parts.has_time) {
        double fraction = time_text_to_day_fraction(parts.time.c_str());
        if (fraction == -1.0) {
            moxelReportError(interp, "%s: %s time value in '%s' at level %i in %s\r\n", command, "Invalid",
                             parts.time.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // The subtraction below day 0 lets moxelDayTime recover the same time: -1 with 06:00
        // becomes -1.25.
        day = (!parts.has_date || day >= 0) ? day + fraction : day - fraction;
    }
    if (o.ctime) return set_unix_of_day(interp, command, day);
    // A date without a time, or at midnight, prints as a plain integer such as 45351; otherwise
    // ten decimals are kept.
    if (day == std::trunc(day)) moxelSetResultInt(interp, static_cast<int64_t>(day));
    else set_double(interp, "%.10f", day);
    return MOXEL_OK;
}

// One field of the local date now, leading zeros taken off.
void set_now_field(moxelInterp* interp, const char* format) {
    struct tm now = local_now_fields();
    char text[32];
    // strftime returns 0 when it stored no usable text and leaves the buffer's content
    // unspecified, so the text is emptied.
    if (std::strftime(text, sizeof text, format, &now) == 0) text[0] = '\0';
    // Month 02 becomes 2 and day of the year 060 becomes 60; the year keeps its text as it is.
    if (!same(format, "%Y")) ltrim_set(text, "0");
    set_text(interp, text);
}

}  // namespace

// date ?date text | day number | now? ?time? ?-list? ?-separator c? ?-format f? ?-notime?
// ?-longmonth? ?-ctime? ?-year | -month | -day | -yday?
int moxelCommandDate(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    date_options o;
    // Set by -ctime and by the field options, to tell a bare date command from one that asks for
    // something without giving a date.
    bool asked_field = false;
    std::vector<char*> words;  // the words that are no option, in order
    for (int i = 1; i < argc; ++i) {
        char* word = argv[i];
        if (same_nocase(word, "-list")) o.list = true;
        else if (same_nocase(word, "-separator") && i + 1 < argc) {
            const char* s = argv[++i];
            // No separator: "{}", an empty word, or a word beginning with "0".
            o.has_sep = !(same(s, "{}") || s[0] == '\0' || s[0] == '0');
            o.sep = s[0];
        } else if (same_nocase(word, "-format") && i + 1 < argc) o.format = argv[++i];
        else if (same_nocase(word, "-notime")) o.notime = true;
        else if (same_nocase(word, "-longmonth")) o.longmonth = true;
        else if (same_nocase(word, "-ctime")) asked_field = o.ctime = true;
        else if (same_nocase(word, "-year")) asked_field = o.year = true;
        else if (same_nocase(word, "-month")) asked_field = o.month = true;
        else if (same_nocase(word, "-day")) asked_field = o.day = true;
        else if (same_nocase(word, "-yday")) asked_field = o.yday = true;
        else words.push_back(word);
    }
    // With no date word and no field asked for, the answer is today's local date, shaped by the
    // separator alone.
    if (words.empty() && !asked_field) {
        struct tm now = local_now_fields();
        char text[48];
        char between[2] = {o.has_sep ? o.sep : '\0', '\0'};
        std::snprintf(text, sizeof text, "%04d%s%02d%s%02d", now.tm_year + 1900, between, now.tm_mon + 1, between,
                      now.tm_mday);
        set_text(interp, text);
        return MOXEL_OK;
    }
    // A day number or "now" is handled before the field options and -ctime are looked at, so those
    // have no effect on either form. The number test also lets a negative day number through,
    // since no option matches it.
    if (!words.empty() && is_number_text(words[0])) return date_of_day(interp, argv[0], words[0], o);
    if (!words.empty() && same_nocase(words[0], "now")) {
        if (o.format) {
            struct tm now = local_now_fields();
            const char* text = php_date_static(o.format, &now);
            set_text(interp, text ? text : "");
        } else {
            int64_t wall = 0;
            // If the zone conversion fails, the Unix seconds are used as they are, which gives the
            // UTC time instead of the local one.
            if (!clock_unix_to_wall(clock_unix_seconds(), &wall)) wall = clock_unix_seconds();
            set_double(interp, "%15.10f", moxelWallToDay(wall));
        }
        return MOXEL_OK;
    }
    // The first of year, month, day and yday in this order wins, whatever their order on the
    // command line, and any date words are then ignored. date_of_text is reached without words
    // only when -ctime stands alone.
    if (o.year) set_now_field(interp, "%Y");
    else if (o.month) set_now_field(interp, "%m");
    else if (o.day) set_now_field(interp, "%d");
    else if (o.yday) set_now_field(interp, "%j");
    else return date_of_text(interp, argv[0], words, o);
    return MOXEL_OK;
}

// ---- now, timer, ticks ------------------------------------------------------------------------------------

int moxelCommandNow(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    const int64_t now = clock_unix_seconds();
    if (argc > 1 && same(argv[1], "-ctime")) {
        moxelSetResultInt(interp, now);
        return MOXEL_OK;
    }
    int64_t wall = now;
    clock_zone_refresh();
    if (!clock_unix_to_wall(now, &wall)) wall = now;
    set_double(interp, "%.15f", moxelWallToDay(wall));
    return MOXEL_OK;
}

// The count runs from 0 to 4294967295 and starts again after about 49.7 days. Differences stay
// right when taken modulo 2^32: from 4294967291 to 5 is 10 milliseconds.
int moxelCommandTimer(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)argc;
    (void)argv;
    (void)privdata;
    // A 32-bit count that wraps, as callers that subtract two readings expect.
    moxelSetResultInt(interp, static_cast<uint32_t>(clock_system_ms()));
    return MOXEL_OK;
}

int moxelCommandTicks(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)argc;
    (void)argv;
    (void)privdata;
    // The 64-bit count never wraps; its low 32 bits are what timer gives.
    moxelSetResultInt(interp, clock_system_ms());
    return MOXEL_OK;
}

// ---- dateserial, date_to_ctime --------------------------------------------------------------------------

int moxelCommandDateSerial(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    char** fields = nullptr;
    int count = 0;
    std::vector<const char*> words;
    // A first argument holding a space is split into the fields and any further arguments are
    // ignored; otherwise each argument is one field.
    if (argc > 1 && std::strchr(argv[1], ' ')) {
        count = split_string(argv[1], &fields, " ", 0);
        for (int i = 0; i < count; ++i) words.push_back(fields[i]);
    } else {
        for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
    }
    // year, month, day, hour, minute, second with their defaults and bounds
    int32_t value[6] = {1, 1, 1, 0, 0, 0};
    static const int32_t low[6] = {0, 1, 1, 0, 0, 0};
    static const int32_t high[6] = {9999, 12, 31, 23, 59, 59};
    int code = MOXEL_OK;
    for (size_t i = 0; i < words.size() && i < 6; ++i) {
        const char* word = words[i];
        // An empty word or one starting with '-' keeps that field's default, so a field can be
        // skipped without losing the ones after it.
        if (!word[0] || word[0] == '-') continue;
        int32_t v = atol32(word);
        int32_t top = high[i];
        // Only days the month has (the year and month are read before the day).
        if (i == 2) top = month_days(value[0], value[1]);
        if (v < low[i] || v > top) {
            code = moxelInvalidArgument(interp, argv[0], word);
            break;
        }
        // Zero passes the bounds table above and is caught here, so that the message can name the
        // year.
        if (i == 0 && v == 0) {
            code = moxelInvalidArgument(interp, argv[0], "Year 0");
            break;
        }
        value[i] = v;
    }
    // The words point into the split fields, so freeing waits until the loop and its error
    // messages are done. Errors leave the loop by break rather than return so that this line still
    // runs.
    if (fields) free_string_array(&fields, count);
    if (code != MOXEL_OK) return code;
    // Packs the date as date_to_days takes it, 20240229 for 29 February 2024, and moves the count
    // to the day number's origin, the reverse of the shift in date_of_day.
    double day = date_to_days(value[0] * 10000 + value[1] * 100 + value[2]) - 693959.0;
    double fraction = hms_to_day_fraction(value[3], value[4], value[5]);
    set_double(interp, "%.10f", day >= 0 ? day + fraction : day - fraction);
    return MOXEL_OK;
}

int moxelCommandDateToCtime(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    struct tm record {};
    record.tm_mday = 1;  // a year or a month alone means its first day
    int32_t year = atol32(argv[1]);
    // tm_year counts from 1900, so a year of zero or less leaves the record at 1900.
    record.tm_year = year > 0 ? year - 1900 : 0;
    if (argc > 2) {
        int32_t month = atol32(argv[2]);
        // A number from 1 to 12 is tried first, then a month name; if neither fits, the month
        // stays January and no error is raised.
        if (month >= 1 && month <= 12) record.tm_mon = month - 1;
        else if (int named = month_number(argv[2])) record.tm_mon = named - 1;
    }
    // Word i, when given and within low..high, sets the field; otherwise the field keeps its value.
    auto field = [&](int i, int32_t low, int32_t high, int& out) {
        if (argc <= i) return;
        int32_t value = atol32(argv[i]);
        if (value >= low && value <= high) out = value;
    };
    field(3, 1, 31, record.tm_mday);
    field(4, 0, 24, record.tm_hour);
    field(5, 0, 60, record.tm_min);
    field(6, 0, 60, record.tm_sec);
    // The fields as a wall time (timegm normalises day 31 of a short month, hour 24 and the like),
    // then the zone's own rule for that moment.
    clock_zone_refresh();
    // -1 is also the true result for 1969-12-31 23:59:59, so only errno, cleared first, tells a
    // failure from that moment.
    errno = 0;
    time_t wall = timegm(&record);
    int64_t unix_time = 0;
    // Day 31 of February 2023 arrives here as 3 March.
    if ((wall == static_cast<time_t>(-1) && errno != 0) || !clock_wall_to_unix(wall, &unix_time)) {
        moxelReportError(interp, "%s: Error in date conversion at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        set_text(interp, "0");
        return MOXEL_ERROR;
    }
    moxelSetResultInt(interp, unix_time);
    return MOXEL_OK;
}

// ---- Conversions and tests ----------------------------------------------------------------------------------

int moxelCommandDoubleToCtime(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    clock_zone_refresh();
    int64_t unix_time = 0;
    // A day that cannot be converted gives -1 with a normal return code rather than an error.
    if (!day_to_unix(atof_text(argv[1]), &unix_time)) unix_time = -1;
    moxelSetResultInt(interp, unix_time);
    return MOXEL_OK;
}

int moxelCommandCtimeToDouble(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    int64_t seconds = atoi64(argv[1]);
    clock_zone_refresh();
    int64_t wall = 0;
    // When the zone conversion fails, the Unix seconds go straight to time_t_to_ole_date, so the
    // command still answers.
    double day = clock_unix_to_wall(seconds, &wall) ? moxelWallToDay(wall) : time_t_to_ole_date(seconds);
    set_double(interp, "%.15f", day);
    return MOXEL_OK;
}

int moxelCommandDayOfWeek(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    // The order is day, month, year, the reverse of dateserial.
    int32_t day = atol32(argv[1]), month = atol32(argv[2]), year = atol32(argv[3]);
    // The month is tested before month_days is called, and the day's upper limit depends on both
    // the year and the month.
    if (year < 1000 || year > 4099 || month < 1 || month > 12 || day < 1 || day > month_days(year, month)) {
        moxelReportError(interp, "%s: Invalid argument at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // day_of_week is given the day and month counted from 0, the year as written.
    moxelSetResultInt(interp, day_of_week(day - 1, month - 1, year));
    return MOXEL_OK;
}

int moxelCommandIsLeapYear(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // Passes the same second argument as month_days, so this answer and the length of February
    // used by the other commands agree.
    set_text(interp, is_leap_year(atol32(argv[1]), 1582) ? "1" : "0");
    return MOXEL_OK;
}

// Answers 1 or 0 and never raises an error. A number passes if it is a day in range; a text passes
// as a date, a time, or both, and with no argument the answer is 0.
int moxelCommandIsDate(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    bool valid = false;
    const char* text = argc > 1 ? argv[1] : "";
    if (is_number_text(text)) {
        valid = moxelDayInRange(atof_text(text));
    } else if (text[0]) {
        moxelDateParts parts = moxelSplitDateTime(text, argc >= 3 ? argv[2] : nullptr);
        // -1.0 covers both a missing and an unreadable time, so has_time is needed to tell them
        // apart below.
        double fraction = parts.has_time ? time_text_to_day_fraction(parts.time.c_str()) : -1.0;
        if (parts.has_date) {
            double day = std::trunc(date_text_to_ole_date(parts.date.c_str()));
            if (day != kNotADate && moxelDayInRange(day)) {
                // A good date followed by an unreadable time is not valid as a whole.
                if (!parts.has_time) valid = true;
                else if (fraction != -1.0) valid = moxelDayInRange(day >= 0 ? day + fraction : day - fraction);
            }
        } else {
            valid = parts.has_time && fraction != -1.0;
        }
    }
    set_text(interp, valid ? "1" : "0");
    return MOXEL_OK;
}

int moxelCommandIsDst(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    clock_zone_info zone;
    // The zone record counts only when this is true. Otherwise the plain form, -bias and -offset
    // answer 0, while a request for a name ends like an unknown option, in the wrong-arguments
    // report.
    bool known = clock_get_zone_info(&zone);
    if (argc < 2) {
        set_text(interp, known && zone.daylight_now ? "1" : "0");
        return MOXEL_OK;
    }
    const char* option = argv[1];
    if (same_nocase(option, "-bias")) {
        // The stored bias has the opposite sign to the answer: -60 is returned as 60. It is
        // widened to 64 bits before being negated.
        moxelSetResultInt(interp, known ? -static_cast<int64_t>(zone.bias) : 0);
    } else if (same_nocase(option, "-offset")) {
        moxelSetResultInt(interp, known ? -static_cast<int64_t>(zone.daylight_bias) : 0);
    } else if (same_nocase(option, "-standardname") || same_nocase(option, "-daylightname")) {
        const char* name = same_nocase(option, "-standardname") ? zone.standard_name : zone.daylight_name;
        if (!known || !name[0]) return moxelWrongArgs(interp, argc, argv);
        set_text(interp, name);
    } else {
        return moxelWrongArgs(interp, argc, argv);
    }
    return MOXEL_OK;
}
