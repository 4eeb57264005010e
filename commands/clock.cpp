// clock.cpp -- the clock command: counters, format, scan and split.
#include "commands/clock.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "commands/dates_cmds.h"
#include "core/errors.h"
#include "core/vars.h"
#include "lib/dates.h"
#include "lib/numbers.h"
#include "platform/clock.h"

namespace {

bool same_nocase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// ---- format ---------------------------------------------------------------------------------------

// The directives handed to strftime; every other letter after "%" is written as it stands.
constexpr char kStrftimeDirectives[] = "aAbBcdHIjmMpSUwWxXyYzZ";

// ---- scan -----------------------------------------------------------------------------------------

// Fields between runs of the delimiters; a text that begins with a delimiter has an empty first
// field (so positions stay those of the words the writer meant). Only delimiters: no field.
std::vector<std::string> split_fields(const std::string& text, const char* delimiters) {
    std::vector<std::string> fields;
    size_t at = text.find_first_not_of(delimiters);
    if (at == std::string::npos) return fields;
    // A leading run of delimiters adds one empty field whatever its length: with "/" as delimiter,
    // "//5" gives "" and "5".
    if (at > 0) fields.emplace_back();
    while (at != std::string::npos && at < text.size()) {
        size_t end = text.find_first_of(delimiters, at);
        fields.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // Moving past the whole run means that trailing delimiters add no field: "5/7/" gives "5"
        // and "7". At the end of the text the position becomes npos, which stops the loop.
        at = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return fields;
}

void trim_end_punctuation(std::string& field) {
    while (!field.empty() && (field.back() == '.' || field.back() == ',')) field.pop_back();
}

// Two-digit years: 00-49 are 2000-2049, 50-99 are 1950-1999.
int32_t widen_year(int32_t year) {
    // So 49 becomes 2049 and 50 becomes 1950; negative years and those from 100 up pass unchanged.
    if (year >= 0 && year < 100) return year < 50 ? year + 2000 : year + 1900;
    return year;
}

// A rough range test only: 31 passes for a 30-day month too. Whether the date exists is settled
// later, by the date conversion in moxelClockScan.
bool day_field_ok(const std::string& field) {
    int32_t day = atol32(field.c_str());
    return day >= 0 && day <= 31;
}

}  // namespace

// Walks the format one directive at a time, so that its own directives can be mixed with those of
// strftime. The answer is a heap text that the caller frees, or null with the reason in *status;
// status itself may be null.
char* moxelClockFormat(int64_t seconds, const char* format, int* status) {
    int ignored = 0;
    if (!status) status = &ignored;
    *status = MOXEL_CLOCK_FORMAT_OK;
    // The zone is refreshed before the seconds are split into local fields; moxelClockScan does
    // the same before its conversion the other way.
    clock_zone_refresh();
    struct tm local;
    if (!clock_local_fields(seconds, &local)) {
        *status = MOXEL_CLOCK_FORMAT_RANGE;
        return nullptr;
    }
    if (!format || !*format) format = "%a %b %d %H:%M:%S %Y";
    std::string out;
    for (const char* p = format; *p; ++p) {
        // A "%" that ends the format is copied as it stands. The test on p[1] also keeps the step
        // below from landing on the terminator, after which the loop would run past the end of the
        // format.
        if (*p != '%' || !p[1]) {
            out.push_back(*p);
        } else {
            const char c = *++p;
            char piece[MOXEL_CLOCK_FORMAT_MAX + 1];
            piece[0] = '\0';
            if (c == '%') {
                std::strcpy(piece, "%");
            } else if (c == 'o' || c == 'O') {
                ordinal_suffix(local.tm_mday, piece);
            } else if (c == 'D') {
                // These two differ from strftime: %D is the day without a leading zero, so the 5th
                // gives "5" where %d gives "05".
                std::snprintf(piece, sizeof piece, "%d", local.tm_mday);
            } else if (c == 'N') {
                // tm_mon counts from 0, so March, stored as 2, is written as "3".
                std::snprintf(piece, sizeof piece, "%d", local.tm_mon + 1);
            } else if (std::strchr(kStrftimeDirectives, c)) {
                // strchr would also match the terminating NUL of the list, but c cannot be NUL
                // here because of the p[1] test above.
                const char directive[3] = {'%', c, '\0'};
                // strftime returns 0 both for an empty expansion and for one that does not fit,
                // and in the second case the buffer contents are undefined. Either way the piece
                // becomes empty.
                if (std::strftime(piece, sizeof piece, directive, &local) == 0) piece[0] = '\0';
            } else {
                piece[0] = '%';
                piece[1] = c;
                piece[2] = '\0';
            }
            out.append(piece);
        }
        // Tested after each character or piece, so a long format stops early instead of building
        // the whole text first. Exactly MOXEL_CLOCK_FORMAT_MAX characters still pass.
        if (out.size() > static_cast<size_t>(MOXEL_CLOCK_FORMAT_MAX)) {
            *status = MOXEL_CLOCK_FORMAT_TOO_LONG;
            return nullptr;
        }
    }
    return moxelCopyText(out.c_str(), out.size());
}

int64_t moxelClockScan(const char* text, int32_t* code) {
    int32_t ignored = 0;
    if (!code) code = &ignored;
    if (!text || !*text) return 0;
    *code = MOXEL_SCAN_EMPTY;
    int slashes = 0;
    // The number of slashes picks the reading: none for a date in words, one for a date in the
    // current year, two for a date with its year. More are refused below.
    for (const char* p = text; *p; ++p) slashes += *p == '/';

    // Tabs as blanks, runs of blanks as one.
    std::string copy;
    for (const char* p = text; *p; ++p) {
        char c = *p == '\t' ? ' ' : *p;
        if (c == ' ' && !copy.empty() && copy.back() == ' ') continue;
        copy.push_back(c);
    }
    // The time is the word holding the first ":", when a blank comes before it.
    std::string time_text;
    bool has_time = false;
    size_t colon = copy.find(':');
    if (colon != std::string::npos) {
        // The last blank before the colon is the cut: "Mar 5 2024 10:30 pm" leaves "Mar 5 2024" as
        // the date and "10:30 pm" as the time. Without such a blank the colon stays in the text
        // and merely separates fields.
        size_t blank = copy.rfind(' ', colon);
        if (blank != std::string::npos) {
            time_text = copy.substr(blank + 1);
            copy.erase(blank);
            has_time = true;
        }
    }
    if (slashes > 2) {
        *code = MOXEL_SCAN_FIELDS;
        return 0;
    }
    std::vector<std::string> f = split_fields(copy, slashes ? "/: \t" : " \t:");
    // Nothing but delimiters leaves here with MOXEL_SCAN_EMPTY still in *code. So does " 10:30",
    // because cutting off the time leaves no date text.
    if (f.empty()) return 0;

    std::string date_text;
    char year_text[16];
    if (slashes) {
        int32_t year = current_year();
        if (slashes == 2) {
            if (f.size() < 3) {
                *code = MOXEL_SCAN_SHORT;
                return 0;
            }
            year = atol32(f[2].c_str());
        }
        // The year is widened before it is written out, so "3/5/24" goes on with 2024. Sixteen
        // bytes hold any 32-bit number with its sign.
        std::snprintf(year_text, sizeof year_text, "%d", widen_year(year));
        if (f.size() >= 2) {
            trim_end_punctuation(f[0]);
            trim_end_punctuation(f[1]);
            // A month name in second place means day first: "5/Mar/2024" becomes "2024/Mar/5".
            // Otherwise the month comes first: "3/5/2024" becomes "2024/3/5".
            if (int month = month_number(f[1].c_str())) {
                if (!day_field_ok(f[0])) {
                    *code = MOXEL_SCAN_DAY;
                    return 0;
                }
                date_text = std::string(year_text) + "/" + month_abbrevs[month - 1] + "/" + f[0];
            } else {
                int32_t month_value = atol32(f[0].c_str());
                // The number serves for this range test only; the field goes on as the text it
                // was. A 0 gets through, and the date conversion has the last word on it.
                if (month_value < 0 || month_value > 12) {
                    *code = MOXEL_SCAN_MONTH;
                    return 0;
                }
                if (!day_field_ok(f[1])) {
                    *code = MOXEL_SCAN_DAY;
                    return 0;
                }
                date_text = std::string(year_text) + "/" + f[0] + "/" + f[1];
            }
        }
    } else {
        int32_t year = current_year();
        if (f.size() >= 3) {
            trim_end_punctuation(f[2]);
            // The range test below sees the widened year: "24" passes as 2024, while "65" becomes
            // 1965 and is refused.
            year = widen_year(atol32(f[2].c_str()));
            // No year-2038 limit: times are 64-bit.
            if (year < 1970 || year > 9999) {
                *code = MOXEL_SCAN_FIELDS;
                return 0;
            }
        }
        std::snprintf(year_text, sizeof year_text, "%d", year);
        if (f.size() >= 2) {
            trim_end_punctuation(f[0]);
            trim_end_punctuation(f[1]);
            int month = month_number(f[0].c_str());
            // Either order is accepted. With a month name first, as in "Mar 5", the day is the
            // second field; otherwise the pointer moves to the first field and the second must
            // name the month, as in "5 Mar".
            const std::string* day = &f[1];
            if (!month) {
                day = &f[0];
                if (!day_field_ok(f[0])) {
                    *code = MOXEL_SCAN_DAY;
                    return 0;
                }
                month = month_number(f[1].c_str());
                if (!month) {
                    *code = MOXEL_SCAN_MONTH;
                    return 0;
                }
            } else if (!day_field_ok(f[1])) {
                *code = MOXEL_SCAN_DAY;
                return 0;
            }
            date_text = std::string(year_text) + "/" + month_abbrevs[month - 1] + "/" + *day;
        }
    }
    // A single field, a time that cannot be read, or a date that does not exist is no date: an
    // answer of 0 with success would pass for 1970-01-01.
    *code = MOXEL_SCAN_NOT_DATE;
    // Both branches build date_text only from two or more fields, so a single word ends here with
    // MOXEL_SCAN_NOT_DATE.
    if (date_text.empty()) return 0;
    // Only the whole day is kept, since the time of day is worked out separately and added below.
    double day = std::trunc(date_text_to_ole_date(date_text.c_str()));
    if (day == OLE_DATE_ERROR) return 0;
    if (has_time) {
        double fraction = time_text_to_day_fraction(time_text.c_str());
        if (fraction == -1.0) return 0;
        // In an OLE date the fraction counts away from zero even when the day is negative: -1.25
        // is 06:00 on 29 December 1899. For negative days the time is therefore subtracted.
        day = day >= 0 ? day + fraction : day - fraction;
    }
    clock_zone_refresh();
    int64_t wall = 0, seconds = 0;
    // Two steps, each of which can fail: the day number becomes local wall time, and that becomes
    // Unix seconds. A failure keeps MOXEL_SCAN_NOT_DATE.
    if (!moxelDayToWall(day, &wall) || !clock_wall_to_unix(wall, &seconds)) return 0;
    *code = MOXEL_SCAN_OK;
    return seconds < 0 ? 0 : seconds;
}

// Answers 0 when the variable was set, 1 on failure and 2 when the name is missing or starts with
// "-", which lets a script skip a part. An existing variable is refused, not overwritten.
int moxelClockSplit(moxelInterp* interp, const char* name, int64_t value) {
    if (!name || name[0] == '-') return 2;
    if (moxelGetVar(interp, name, -1)) {
        moxelReportError(interp, "%s: Variable '%s' already exists at level %i in %s\r\n", "clock split", name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return 1;
    }
    // The longest 64-bit number takes 20 characters with its sign, so 24 bytes also cover the
    // terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return moxelSetVar(interp, name, text) == 0 ? 0 : 1;
}

namespace {

int clock_format(moxelInterp* interp, int argc, char** argv) {
    // Two shapes are valid: three words, or five with -format as the fourth. argv[2] is read only
    // once the shape is right, because a shorter call does not have it.
    bool shape = argc == 3 || (argc == 5 && same_nocase(argv[3], "-format"));
    int64_t seconds = 0;
    if (shape) seconds = same_nocase(argv[2], "now") ? clock_unix_seconds() : atoi64(argv[2]);
    // A negative time gets the same usage report as a wrong shape, so moxelClockFormat is called
    // from here only with 0 or more.
    if (!shape || seconds < 0) {
        // The report text is itself a printf-style format, so each "%" meant for the reader is
        // doubled: "%%Y" shows as "%Y".
        moxelReportError(interp, "clock: clock format <seconds|now> -format \"%%Y-%%m-%%dT%%H:%%M:%%S\" at level %i in %s\r\n",
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    int status = 0;
    char* text = moxelClockFormat(seconds, argc == 5 ? argv[4] : nullptr, &status);
    if (!text) {
        if (status == MOXEL_CLOCK_FORMAT_TOO_LONG)
            moxelReportError(interp, "clock format: Formatted text is longer than %i characters at level %i in %s\r\n",
                             MOXEL_CLOCK_FORMAT_MAX, moxelFrameLevel(interp), moxelProcName(interp));
        else
            moxelReportError(interp, "clock format: Time '%s' has no local date at level %i in %s\r\n", argv[2],
                             moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The result is set from the text before the free, since moxelClockFormat left the heap text
    // to this function.
    moxelSetResultText(interp, text, std::strlen(text));
    std::free(text);
    return MOXEL_OK;
}

int clock_scan(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) {
        moxelReportError(interp, "clock scan: <date-string> at level %i in %s\r\n", moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    std::string text;
    // The words are joined with single blanks, so an unquoted date works: clock scan 5 Mar 2024
    // 10:30 is read as one text.
    for (int i = 2; i < argc; ++i) {
        if (i > 2) text.push_back(' ');
        text.append(argv[i]);
    }
    int32_t code = MOXEL_SCAN_OK;
    int64_t seconds = moxelClockScan(text.c_str(), &code);
    if (code != MOXEL_SCAN_OK) {
        moxelReportError(interp, "clock scan: Error %li in date %s' at level %i in %s\r\n", static_cast<long>(code),
                         argv[2], moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelSetResultInt(interp, seconds);
    return MOXEL_OK;
}

int clock_split(moxelInterp* interp, int argc, char** argv) {
    // Too few words and a negative number both end up below 0 and share one report. At least one
    // variable name is required.
    int64_t total = argc >= 4 ? atoi64(argv[2]) : -1;
    if (total < 0) {
        moxelReportError(interp, "%s %s: Error at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Days, hours, minutes and seconds, each taken from what the larger unit leaves: 93784 gives
    // 1, 2, 3 and 4, as 86400 + 7200 + 180 + 4.
    const int64_t values[4] = {total / 86400, total % 86400 / 3600, total % 3600 / 60, total % 60};
    int64_t set = 0;
    // Stops at the last name given, and names past the fourth are ignored. Parts without a name
    // are dropped, not added to another part: 93784 with a day variable alone stores just 1.
    for (int i = 0; i < 4 && 3 + i < argc; ++i) {
        int code = moxelClockSplit(interp, argv[3 + i], values[i]);
        if (code == 1) return MOXEL_ERROR;  // the variables before it stay set
        // Only variables really set are counted, so "-" for the days followed by an hour variable
        // answers 1.
        if (code == 0) ++set;
    }
    moxelSetResultInt(interp, set);
    return MOXEL_OK;
}

}  // namespace

// clock clicks | seconds | milliseconds | format seconds|now ?-format fmt? | scan text ... |
// split seconds dayvar ?hourvar? ?minvar? ?secvar?
int moxelCommandClock(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* sub = argv[1];
    if (same_nocase(sub, "clicks")) {
        moxelSetResultInt(interp, clock_process_ms());
        return MOXEL_OK;
    }
    // The helpers get the full word list, so their first operand is argv[2], not argv[1].
    if (same_nocase(sub, "format")) return clock_format(interp, argc, argv);
    if (same_nocase(sub, "scan")) return clock_scan(interp, argc, argv);
    if (same_nocase(sub, "seconds")) {
        moxelSetResultInt(interp, clock_unix_seconds());
        return MOXEL_OK;
    }
    if (same_nocase(sub, "milliseconds")) {
        moxelSetResultInt(interp, clock_unix_ms());
        return MOXEL_OK;
    }
    if (same_nocase(sub, "split")) return clock_split(interp, argc, argv);
    moxelReportError(interp, "clock: clock clicks|seconds|milliseconds|format seconds at level %i in %s\r\n",
                     moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}
