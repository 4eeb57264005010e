// Dates and times: OLE dates (local wall-clock days since 1899-12-30) to and from C times through
// the time zone, the PHP-style letter formatter, UK and ISO date texts, leap years and hex images.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "lib/dates.h"
#include "lib/numbers.h"

namespace hubrix {

namespace {

const char default_format[] = "D, jS F Y H:i:s";

BSTR format_record(const char* format, const struct tm* record) {
    char out[PHP_DATE_SIZE];
    php_date(format && *format ? format : default_format, out, record);
    return bstr_of(out);
}

bool all_digits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// Day, month and year tokens of a day-first date; false unless exactly three.
bool uk_parts(const char* text, size_t min, size_t max, int* day, int* month, std::string* year) {
    if (!text) return false;
    size_t n = strlen(text);
    if (n < min || n > max) return false;
    std::string s = text, parts[3];
    int count = 0;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); i++) {
        if (i < s.size() && s[i] != '/' && s[i] != '-' && s[i] != '\\') continue;
        if (i > start) {
            if (count == 3) return false;
            parts[count++] = s.substr(start, i - start);
        }
        start = i + 1;
    }
    if (count != 3) return false;
    for (auto& p : parts)
        if (!all_digits(p)) return false;
    *day = atoi(parts[0].c_str());
    *month = atoi(parts[1].c_str());
    *year = parts[2];
    return *day >= 1 && *day <= 31 && *month >= 1 && *month <= 12;
}

// The local record of a date of 1970-01-01 to 2036-02-06, its seconds rounded to the nearest
// (a fraction such as 0.6 days is not exact in binary and must not lose a second).
bool date_record(double date, struct tm* record, int64_t* seconds) {
    if (!(date >= 25569.0 && date < 49711.0)) return false;
    double whole = std::floor(date);
    int64_t secs = static_cast<int64_t>(std::llround((date - whole) * 86400.0));
    *record = {};
    record->tm_year = 70;
    record->tm_mday = 1 + static_cast<int>(whole - 25569.0);
    record->tm_sec = static_cast<int>(secs);
    record->tm_isdst = -1;
    int64_t t = mktime_nodst(record);
    if (seconds) *seconds = t;
    return t != -1 || record->tm_year == 69;
}

}  // namespace

BSTR PHPDate(double date, const char* format) {
    struct tm record;
    if (!date_record(date, &record, nullptr)) return nullptr;
    return format_record(format, &record);
}

BSTR PHPDateANSI(double date, const char* format) { return PHPDate(date, format); }

BSTR PHPDateNow(const char* format) {
    time_t now = time(nullptr);
    struct tm record;
    if (!localtime_r(&now, &record)) return nullptr;
    return format_record(format, &record);
}

double VBNow(void) { return ::VBNow(); }

double CTimeToVBDate(double seconds) {
    // The local wall-clock time of that moment, so that VBDateToCTime brings it back.
    if (!std::isfinite(seconds)) return seconds / 86400 + 25569;
    time_t t = static_cast<time_t>(fix_int64(std::floor(seconds)));
    struct tm record;
    long offset = localtime_r(&t, &record) ? record.tm_gmtoff : 0;
    return (seconds + static_cast<double>(offset)) / 86400 + 25569;
}

double VBDateToCTime(double date) {
    struct tm record;
    int64_t t;
    return date_record(date, &record, &t) ? static_cast<double>(t) : -1.0;
}

double DSTAdjust(double date) {
    // One daylight shift, and only for a date inside the daylight season.
    struct tm record;
    int64_t t;
    if (!date_record(date, &record, &t)) return date;
    time_t when = static_cast<time_t>(t);
    if (!localtime_r(&when, &record) || record.tm_isdst <= 0) return date;
    tzset();
    long shift = record.tm_gmtoff + timezone;  // daylight offset minus standard offset
    return date + static_cast<double>(shift) / 86400;
}

BSTR VBDateStr(double date) {
    char buffer[64];
    int n = format_double(buffer, sizeof buffer, "%.12f", date);
    if (n <= 0 || n > 22) return nullptr;  // a longer number is refused, not cut
    return bstr_of(buffer);
}

int16_t VBDateMsecs(double date) {
    if (!std::isfinite(date)) return 0;
    double whole, part = std::modf(date, &whole);
    double scaled = part * 100000;
    double rest = std::modf(scaled, &whole) * 10000 * 1000;
    int64_t up = fix_int64(std::ceil(rest));
    return static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(up)) % 1000);
}

BSTR DateToHex(double date) {
    unsigned char bytes[8];
    memcpy(bytes, &date, 8);
    std::string hex;
    for (unsigned char b : bytes) hex += byte_to_hex(b);
    return bstr_of(hex.c_str());
}

double HexToDate(const char* text) {
    if (!text || strlen(text) != 16) return 0;
    unsigned char bytes[8];
    for (int i = 0; i < 8; i++) {
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        bytes[i] = HexToChar(pair);
    }
    double date;
    memcpy(&date, bytes, 8);
    return date;
}

int16_t IsLeapYear(int32_t year) {
    int y = low16(year);
    return vb_bool((y % 4 == 0 && y % 100 != 0) || y % 400 == 0);
}

BSTR UKShortToISODate(const char* text) {
    int day, month;
    std::string year;
    if (!uk_parts(text, 5, 8, &day, &month, &year)) return nullptr;
    int y = atoi(year.c_str());  // "00" is the year 2000
    if (year.size() < 2) year = "0" + year;
    char out[16];
    snprintf(out, sizeof out, "%s%.2s%02d%02d", y <= 50 ? "20" : "19", year.c_str(), month, day);
    return bstr_of(out);
}

BSTR UKToISODate(const char* text) {
    int day, month;
    std::string year;
    if (!uk_parts(text, 5, 10, &day, &month, &year) || atoi(year.c_str()) < 1000) return nullptr;
    char out[16];
    snprintf(out, sizeof out, "%.4s%02d%02d", year.c_str(), month, day);
    return bstr_of(out);
}

BSTR ISOToUKDate(const char* text) {
    if (!text || strlen(text) != 8 || !all_digits(text)) return nullptr;
    std::string s = text;
    return bstr_of((s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + s.substr(0, 4)).c_str());
}

}  // namespace hubrix
