// Calendar arithmetic, OLE dates, date texts and the PHP-style date formatter.
#include "lib/dates.h"

#include <cctype>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "lib/numbers.h"

// Converts between calendar dates, day numbers, time_t values, struct tm records and OLE dates,
// which are fractional days, and turns texts into dates and dates into texts. date_to_days
// underlies the text parsing; the constants 693959 and 25569 tie its scale and the 1970 epoch to
// OLE days. The php_date routines share format_date and differ in where the time comes from and
// which buffer receives the text. Functions with static buffers hand out storage that a later call
// can overwrite.
const char* const month_names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const month_abbrevs[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const day_names[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const day_abbrevs[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

namespace {
const int month_lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int month_length(int year, int month0) {
    return month0 == 1 && is_leap_year(year, 1582) ? 29 : month_lengths[month0];
}
}  // namespace

// ---- Leap years and day numbers -----------------------------------------------------------------

int is_leap_year(int year, int switch_year) {
    // Three eras: from switch_year on, the 400-year rule makes 2000 a leap year; from year 8 to
    // the switch no century year is one, so 1200 gives 0; before that only the listed years count,
    // which leaves none from -8 to 7.
    if (year >= switch_year) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year >= 8) return year % 4 == 0 && year % 100 != 0;
    static const int early[] = {-45, -42, -39, -36, -33, -30, -27, -21, -18, -15, -12, -9};
    for (int y : early)
        if (y == year) return 1;
    return 0;
}

// Counts 365 days a year plus the leap days of the finished years. For 19700101: 365 * 1970 + 1 +
// 492 - 19 + 4 = 719528. The scale starts with 366 for 1 January of year 1, so 0 can serve as the
// error. The day is checked against 31 only: 20230231 counts on and gives the same number as
// 20230303.
int32_t date_to_days(int32_t yyyymmdd) {
    int32_t y = yyyymmdd / 10000, m = (yyyymmdd / 100) % 100, d = yyyymmdd % 100;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
    int32_t n = 365 * y + d;
    for (int i = 0; i < m - 1; ++i) n += month_lengths[i];
    if (m > 2 && is_leap_year(y, 1582)) ++n;
    return n + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400;
}

// The exact inverse of date_to_days for every date of years 1 to 9999 (the leap rule of the
// current year and the leap-day count of the earlier years differ before 1582, so the scale is
// searched rather than computed in closed form).
int32_t days_to_date(int32_t n) {
    if (n < 366 || n > 3652424) return 0;
    // The quotient is only a first guess; the two loops below move it to the year whose 1 January
    // is the last one not after n. For 719528 the guess is 1969 and the second loop makes it 1970.
    int32_t y = static_cast<int32_t>(n / 365.2425) - 1;
    if (y < 1) y = 1;
    if (y > 9999) y = 9999;
    while (y > 1 && date_to_days(y * 10000 + 101) > n) --y;
    while (y < 9999 && date_to_days((y + 1) * 10000 + 101) <= n) ++y;
    int32_t r = n - date_to_days(y * 10000 + 101) + 1;
    for (int m = 0; m < 12; ++m) {
        int len = month_length(y, m);
        if (r <= len) return y * 10000 + (m + 1) * 100 + r;
        r -= len;
    }
    // Year 1200 has such a number: its successor starts 366 days later by the leap-day count, but
    // its months add up to 365, so the 366th day comes out as 12010101.
    return (y + 1) * 10000 + 101;  // a number no date has: the day after the year's end
}

// ---- Conversions --------------------------------------------------------------------------------

struct tm* systemtime_to_tm(struct tm* output, const system_time* st, struct tm* scratch) {
    // Stands in for a missing scratch, zeroed so that weekday, day of the year and daylight flag
    // come out as 0. With a caller's scratch those fields pass through as the caller left them.
    struct tm local {};
    if (!scratch) scratch = &local;
    if (!output || !st) return output;
    scratch->tm_year = st->wYear - 1900;
    scratch->tm_mon = st->wMonth - 1;
    scratch->tm_mday = st->wDay;
    scratch->tm_hour = st->wHour;
    scratch->tm_min = st->wMinute;
    scratch->tm_sec = st->wSecond;
    *output = *scratch;
    return output;
}

// Plain seconds since 1970 UTC; no zone offset is added, whatever the name suggests.
int64_t local_now() { return static_cast<int64_t>(time(nullptr)); }

int current_year() {
    time_t now = time(nullptr);
    struct tm t;
    if (now == static_cast<time_t>(-1) || !localtime_r(&now, &t)) return 0;
    return t.tm_year + 1900;
}

// Finds the moment whose local clock shows the given fields. With tm_isdst 0 mktime takes 12:00 on
// a summer day as standard time and turns the record into 13:00 daylight time; reading both
// records as UTC shows the difference of 3600, which is subtracted. The record is then rebuilt
// from the corrected moment, so on success the caller's fields are normalised.
int64_t mktime_nodst(struct tm* record) {
    if (!record) return -1;
    struct tm wanted = *record;
    wanted.tm_isdst = 0;
    int64_t wall_before = timegm(&wanted);  // normalises the fields without any zone
    record->tm_isdst = 0;
    time_t t = mktime(record);
    if (t == static_cast<time_t>(-1)) return -1;
    struct tm after = *record;
    int64_t wall_after = timegm(&after);
    int64_t result = static_cast<int64_t>(t) - (wall_after - wall_before);
    time_t back = static_cast<time_t>(result);
    localtime_r(&back, record);
    return result;
}

ole_date VBNow() {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    // 25569 is the OLE day of 1 January 1970. Adding tm_gmtoff makes the result local time, while
    // time_t_to_ole_date below adds no offset.
    return (static_cast<double>(now) + static_cast<double>(t.tm_gmtoff)) / 86400.0 + 25569.0;
}

ole_date time_t_to_ole_date(int64_t seconds) { return static_cast<double>(seconds) / 86400.0 + 25569.0; }

int64_t ole_date_to_time_t(ole_date date) {
    if (!(date > 25569.0)) return 0;
    return fix_int64((date - 25569.0) * 86400.0);
}

struct tm* ole_date_to_tm(ole_date date, int use_daylight) {
    static struct tm record;
    if (!(date >= 25569.0 && date < 49711.0)) return nullptr;
    double ip = Integral(date);
    int secs = static_cast<int>((date - ip) * 86400.0);
    record = {};
    record.tm_year = 70;
    // All days since the epoch go into tm_mday and mktime carries them into month and year:
    // 25600.25 gives day 32 at 06:00, which becomes 1 February 1970.
    record.tm_mday = 1 + static_cast<int>(ip - 25569.0);
    record.tm_hour = secs / 3600;
    record.tm_min = secs / 60 % 60;
    record.tm_sec = secs % 60;
    record.tm_isdst = -1;
    if (use_daylight) mktime(&record);
    else mktime_nodst(&record);
    return &record;
}

int64_t ole_date_to_ctime(ole_date date) {
    struct tm* t = ole_date_to_tm(date, 0);
    if (!t) return -1;
    struct tm copy = *t;
    return mktime_nodst(&copy);
}

double hms_to_day_fraction(int hours, int minutes, int seconds) {
    return (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
}

// ---- Texts --------------------------------------------------------------------------------------

int is_time_text(const char* text) {
    // Checks the shape only: "99:99" and "12:" pass here, while time_text_to_day_fraction refuses
    // both.
    if (!text || !*text || strlen(text) > 9 || text[0] == ':') return 0;
    int colons = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == ':') ++colons;
        else if (!isdigit(static_cast<unsigned char>(*p))) return 0;
    }
    return colons == 1 || colons == 2;
}

namespace {
std::vector<std::string> split_at(const char* text, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = text; *p; ++p) {
        if (*p == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    parts.push_back(cur);
    return parts;
}

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

double time_text_to_day_fraction(const char* text) {
    if (!text) return -1.0;
    std::vector<std::string> f = split_at(text, ':');
    if (f.size() < 2 || f.size() > 3) return -1.0;
    int v[3] = {0, 0, 0};
    for (size_t i = 0; i < f.size(); ++i) {
        if (!all_digits(f[i]) || f[i].size() > 2) return -1.0;
        v[i] = atoi(f[i].c_str());
    }
    // The range test keeps valid answers from 0 to just below 1, so -1.0 cannot be mistaken for
    // one; "7:30" gives 27000 / 86400 = 0.3125.
    if (v[0] > 23 || v[1] > 59 || v[2] > 59) return -1.0;
    return hms_to_day_fraction(v[0], v[1], v[2]);
}

ole_date date_text_to_ole_date(const char* text) {
    if (!text) return OLE_DATE_ERROR;
    int32_t days = 0;
    if (strlen(text) == 8 && !strchr(text, '/') && !strchr(text, '-')) {
        if (!all_digits(text)) return OLE_DATE_ERROR;
        days = date_to_days(atol32(text));
    } else {
        std::vector<std::string> p = split_at(text, '/');
        if (p.size() < 2) p = split_at(text, '-');
        if (p.size() != 3) return OLE_DATE_ERROR;
        size_t l0 = p[0].size(), l1 = p[1].size(), l2 = p[2].size();
        auto small = [](size_t l) { return l == 1 || l == 2; };
        int y, m, d;
        bool year_first;
        std::string ys, ms, ds;
        // The place of the four-character field decides the order: 2024-03-05 is year first,
        // 05/03/2024 day first. The middle field is always the month, as a number or a
        // three-letter name.
        if (l0 == 4 && (small(l1) || l1 == 3) && small(l2)) {
            year_first = true;
            ys = p[0], ms = p[1], ds = p[2];
        } else if (small(l0) && (small(l1) || l1 == 3) && l2 == 4) {
            year_first = false;
            ds = p[0], ms = p[1], ys = p[2];
        } else {
            return OLE_DATE_ERROR;
        }
        if (!is_numeric_text(ys.c_str()) || !is_numeric_text(ds.c_str())) return OLE_DATE_ERROR;
        if (ms.size() == 3) m = month_abbrev_number(ms.c_str());
        else if (is_numeric_text(ms.c_str())) m = atol32(ms.c_str());
        else return OLE_DATE_ERROR;
        y = atol32(ys.c_str());
        d = atol32(ds.c_str());
        if (m < 1 || m > 12) return OLE_DATE_ERROR;
        if (year_first && (d < 1 || d > 31)) return OLE_DATE_ERROR;
        // A day outside 0 to 99 is sent as 0 so that it cannot spill into the month digits;
        // date_to_days then answers 0, the error caught below.
        days = date_to_days(y * 10000 + m * 100 + (d >= 0 && d < 100 ? d : 0));
    }
    // An invalid day or year is an error, not the day before the scale begins.
    if (days == 0) return OLE_DATE_ERROR;
    // Shifts the day scale to OLE days: 719528 - 693959 = 25569 for 1 January 1970.
    return days - 693959.0;
}

int month_number(const char* text) {
    if (!text || strlen(text) < 3) return 0;
    for (int i = 0; i < 12; ++i)
        if (strncasecmp(text, month_abbrevs[i], 3) == 0) return i + 1;
    return 0;
}

int month_abbrev_number(const char* text) { return month_number(text); }

// Turns text in the form of __DATE__ into year/month/day: "Mar  5 2024" becomes "2024/Mar/05". The
// answer is allocated with malloc and belongs to the caller.
char* build_date_text(const char* compiler_date) {
    if (!compiler_date) return nullptr;
    char mon[8] = "";
    int day = 0, year = 0;
    if (sscanf(compiler_date, "%3s %d %d", mon, &day, &year) != 3) return nullptr;
    char buf[64];
    snprintf(buf, sizeof buf, "%d/%s/%02d", year, mon, day);
    char* out = static_cast<char*>(malloc(strlen(buf) + 1));
    if (out) strcpy(out, buf);
    return out;
}

const char* day_suffix(int day) {
    int last = day % 10;
    if ((day >= 10 && day <= 20) || last == 0 || last >= 4 || last < 0) return "th";
    return last == 1 ? "st" : (last == 2 ? "nd" : "rd");
}

char* ordinal_suffix(int32_t number, char* output) {
    if (!output) return output;
    output[0] = '\0';
    if (number < 1) return output;
    // Only 11, 12 and 13 themselves take "th"; 111, 112, 113 keep the rule of their last digit.
    int last = number % 10;
    const char* s = (last == 1 && (number == 1 || number > 20))   ? "st"
                    : (last == 2 && (number == 2 || number > 21)) ? "nd"
                    : (last == 3 && (number == 3 || number > 22)) ? "rd"
                                                                  : "th";
    memcpy(output, s, 3);
    return output;
}

const char* ordinal_suffix_static(int32_t number) {
    static char buf[3];
    return ordinal_suffix(number, buf);
}

// Adds the day, a month key, the two-digit year with its leap days and a century key, modulo 7. 1
// January 1970, a Thursday: 1 + 0 + 3 + 0 + 1 = 5, so Saturday is 0 and Sunday 1, not the
// numbering of tm_wday. The final 1 is left out in January and February of a leap year, whose leap
// day the year term has already counted.
int day_of_week(int day, int month0, int year) {
    static const int keys[12] = {0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5};
    if (month0 < 0 || month0 > 11) return 0;
    int yy = ((year % 100) + 100) % 100;
    int century = 0;
    if (year >= 1000) {
        static const int ckeys[4] = {6, 4, 2, 0};
        century = ckeys[(year / 100) % 4];
    }
    int sum = day + keys[month0] + (yy / 4 + yy) % 7 + century;
    if (!(month0 < 2 && is_leap_year(year, 1582))) sum += 1;
    return ((sum % 7) + 7) % 7;
}

int iso_week_number(const struct tm* record) {
    if (!record) return 0;
    int year = record->tm_year + 1900;
    int wd = (record->tm_wday + 6) % 7 + 1;  // Monday 1 .. Sunday 7
    // A result of 0 means the last week of the year before. 1 January 2021, a Friday: (0 + 11 - 5)
    // / 7 = 0, and jan1 = 5 makes it 53.
    int week = (record->tm_yday + 11 - wd) / 7;
    int jan1 = ((record->tm_wday - record->tm_yday) % 7 + 7) % 7;  // 0 = Sunday
    if (week < 1) return (jan1 == 5 || (jan1 == 6 && is_leap_year(year - 1, 1582))) ? 53 : 52;
    // 31 December 2024, a Tuesday, computes (365 + 11 - 2) / 7 = 53, but the year began on a
    // Monday, so the day belongs to week 1 of the next year.
    if (week == 53) {
        bool long_year = jan1 == 4 || (jan1 == 3 && is_leap_year(year, 1582));
        if (!long_year) return 1;
    }
    return week;
}

int week_number(const struct tm* record) {
    if (!record) return 0;
    char buf[8];
    if (strftime(buf, sizeof buf, "%W", record) == 0) return 0;
    // %W counts weeks from the first Monday and gives 00 before it; adding 1 keeps 0 free for the
    // failure.
    return atoi(buf) + 1;
}

// ---- The date formatter -------------------------------------------------------------------------

namespace {

struct zone_view {
    std::string name;  // standard zone name, empty when unknown
    int daylight;
    long offset;       // seconds east of UTC in effect
    int64_t unix_time;
};

// Works in two passes: one composite letter is first replaced by its pattern, then each format
// character is expanded, copied or escaped. output must have room for 513 bytes, since up to 512
// characters and the closing zero are written.
char* format_date(const char* format, char* output, const struct tm* record, bool utc) {
    if (!output) return output;
    output[0] = '\0';
    if (!format || !record || strlen(format) > 512) return output;

    std::string text = format;
    auto expand = [&](const char* set, const char* with) {
        size_t at = text.find_first_of(set);
        if (at != std::string::npos) text.replace(at, 1, with);
    };
    if (text.find('r') != std::string::npos) expand("rR", "D, d M Y H:i:s O");
    else if (text.find('c') != std::string::npos) expand("cC", "Y-m-d\\TH:i:sO");
    else if (text.find('C') != std::string::npos) expand("C", "D M d H:i:s Y");

    // The fields and the zone of the record's own moment.
    struct tm t = *record;
    zone_view zone;
    if (utc) {
        t.tm_isdst = 0;
        zone.unix_time = timegm(&t);
        zone.name = "UTC";
        zone.daylight = 0;
        zone.offset = 0;
    } else {
        tzset();
        t.tm_isdst = -1;
        time_t u = mktime(&t);
        zone.unix_time = u;
        zone.name = tzname[0] ? std::string(tzname[0]).substr(0, 60) : std::string();
        zone.daylight = t.tm_isdst > 0;
        zone.offset = t.tm_gmtoff;
    }
    const int year = t.tm_year + 1900, hour = t.tm_hour;
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;

    std::string out;
    char v[64];
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            if (i + 1 < text.size()) out += text[++i];
            continue;
        }
        v[0] = '\0';
        bool letter = true;
        switch (c) {
            case 'd': snprintf(v, sizeof v, "%02d", t.tm_mday); break;
            case 'D': snprintf(v, sizeof v, "%s", day_abbrevs[t.tm_wday % 7]); break;
            case 'j': snprintf(v, sizeof v, "%d", t.tm_mday); break;
            case 'l': snprintf(v, sizeof v, "%s", day_names[t.tm_wday % 7]); break;
            case 'N': snprintf(v, sizeof v, "%d", t.tm_wday == 0 ? 7 : t.tm_wday); break;
            case 'S': snprintf(v, sizeof v, "%s", day_suffix(t.tm_mday)); break;
            case 'w': snprintf(v, sizeof v, "%d", t.tm_wday); break;
            case 'z': snprintf(v, sizeof v, "%d", t.tm_yday); break;
            case 'W': snprintf(v, sizeof v, "%d", iso_week_number(&t)); break;
            case 'F': snprintf(v, sizeof v, "%s", month_names[t.tm_mon % 12]); break;
            case 'M': snprintf(v, sizeof v, "%s", month_abbrevs[t.tm_mon % 12]); break;
            case 'm': snprintf(v, sizeof v, "%02d", t.tm_mon + 1); break;
            case 'n': snprintf(v, sizeof v, "%d", t.tm_mon + 1); break;
            case 't': snprintf(v, sizeof v, "%d", month_length(year, t.tm_mon % 12)); break;
            case 'L': snprintf(v, sizeof v, "%d", is_leap_year(year, 1582)); break;
            case 'Y': snprintf(v, sizeof v, "%04d", year); break;
            case 'y': snprintf(v, sizeof v, "%02d", ((year % 100) + 100) % 100); break;
            case 'o': {
                // The year the ISO week belongs to.
                int wk = iso_week_number(&t), iy = year;
                // 1 January 2021 is in week 53, so the year shown is 2020; 31 December 2024 is in
                // week 1 and shows 2025.
                if (wk >= 52 && t.tm_mon == 0) --iy;
                else if (wk == 1 && t.tm_mon == 11) ++iy;
                snprintf(v, sizeof v, "%04d", iy);
                break;
            }
            case 'a': snprintf(v, sizeof v, "%s", hour >= 12 ? "pm" : "am"); break;
            case 'A': snprintf(v, sizeof v, "%s", hour >= 12 ? "PM" : "AM"); break;
            case 'B': {
                // Thousandths of a day at UTC+1; the second remainder keeps moments before 1970
                // positive. Time 0 gives 3600 * 1000 / 86400 = 41, written "041".
                int64_t s = ((zone.unix_time + 3600) % 86400 + 86400) % 86400;
                snprintf(v, sizeof v, "%03d", static_cast<int>(s * 1000 / 86400));
                break;
            }
            case 'g': snprintf(v, sizeof v, "%d", hour12); break;
            case 'G':
            case 'H': snprintf(v, sizeof v, "%02d", hour); break;
            case 'h': snprintf(v, sizeof v, "%02d", hour12); break;
            case 'i': snprintf(v, sizeof v, "%02d", t.tm_min); break;
            case 's': snprintf(v, sizeof v, "%02d", t.tm_sec); break;
            case 'e':
                if (zone.name.empty()) letter = false;
                else snprintf(v, sizeof v, "%s", zone.name.c_str());
                break;
            case 'T':
                if (zone.name.empty()) letter = false;
                else snprintf(v, sizeof v, "%.3s", zone.name.c_str());
                break;
            case 'I':
                if (zone.name.empty()) letter = false;
                else snprintf(v, sizeof v, "%d", zone.daylight);
                break;
            case 'O':
            case 'P': {
                long a = zone.offset < 0 ? -zone.offset : zone.offset;
                snprintf(v, sizeof v, c == 'O' ? "%c%02ld%02ld" : "%c%02ld:%02ld", zone.offset < 0 ? '-' : '+',
                         a / 3600, a / 60 % 60);
                break;
            }
            case 'Z': snprintf(v, sizeof v, "%ld", zone.offset); break;
            case 'U': snprintf(v, sizeof v, "%" PRId64, zone.unix_time); break;
            default: letter = false;
        }
        // A value goes in only if one byte each for the rest of the format still fits within 512;
        // otherwise the format letter itself is copied.
        if (letter && out.size() + strlen(v) + (text.size() - i - 1) <= 512) out += v;
        else out += c;
        if (out.size() >= 512) break;
    }
    if (out.size() > 512) out.resize(512);
    memcpy(output, out.c_str(), out.size() + 1);
    return output;
}

}  // namespace

char* php_date(const char* format, char* output, const struct tm* record) {
    return format_date(format, output, record, false);
}

char* php_date_time(const char* format, char* output, const time_t* seconds) {
    if (!output) return output;
    output[0] = '\0';
    struct tm t;
    if (!seconds || !gmtime_r(seconds, &t)) return output;
    return format_date(format, output, &t, true);
}

char* php_date_va(const char* format, char* output, ...) {
    va_list ap;
    va_start(ap, output);
    // Reads exactly one extra argument, which must be a pointer to time_t; a missing one or an
    // incompatible type is undefined behaviour.
    const time_t* seconds = va_arg(ap, const time_t*);
    va_end(ap);
    return php_date_time(format, output, seconds);
}

char* php_date_static(const char* format, const struct tm* record) {
    static char buf[PHP_DATE_SIZE];
    return php_date(format, buf, record);
}

char* php_date_default(const char* format, const time_t* seconds) {
    // Keeps the text of the last good call, "00/00/00" before the first, which is what a missing
    // or -1 time returns.
    static char buf[PHP_DATE_SIZE] = "00/00/00";
    if (!seconds || *seconds == static_cast<time_t>(-1)) return buf;
    char tmp[PHP_DATE_SIZE];
    php_date_time(format, tmp, seconds);
    memcpy(buf, tmp, sizeof buf);
    return buf;
}
