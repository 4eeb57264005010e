// Clocks and the local zone on POSIX: clock_gettime for the counters, localtime_r / tzset (TZ and
// tzdata) for the zone.
#include "platform/clock.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

int64_t read_clock_ns(clockid_t id) {
    timespec ts{};
    if (clock_gettime(id, &ts) != 0) return 0;
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Boot time counts the time the machine was suspended too, as a system tick count does.
int64_t boot_ns() {
#ifdef CLOCK_BOOTTIME
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0) return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#endif
    return read_clock_ns(CLOCK_MONOTONIC);
}

const int64_t g_program_start_ns = boot_ns();

// Beyond this the neighbouring-day probes below could overflow; no calendar reaches it.
constexpr int64_t kWallLimit = int64_t{1} << 55;

bool offset_at(int64_t unix_time, long* offset) {
    time_t t = static_cast<time_t>(unix_time);
    struct tm record;
    if (!localtime_r(&t, &record)) return false;
    *offset = record.tm_gmtoff;
    return true;
}

}  // namespace

int64_t clock_system_ms() { return boot_ns() / 1000000; }
int64_t clock_system_us() { return boot_ns() / 1000; }
int64_t clock_process_ms() { return (boot_ns() - g_program_start_ns) / 1000000; }

int64_t clock_unix_seconds() { return static_cast<int64_t>(time(nullptr)); }
int64_t clock_unix_ms() { return read_clock_ns(CLOCK_REALTIME) / 1000000; }

void clock_zone_refresh() { tzset(); }

bool clock_local_fields(int64_t unix_time, struct tm* out) {
    if (!out || unix_time > kWallLimit || unix_time < -kWallLimit) return false;
    time_t t = static_cast<time_t>(unix_time);
    return localtime_r(&t, out) != nullptr;
}

bool clock_wall_to_unix(int64_t wall, int64_t* unix_time) {
    if (!unix_time || wall > kWallLimit || wall < -kWallLimit) return false;
    // The offsets a day before and a day after: every wall time has one of them, or falls into
    // the gap between them.
    long before = 0, after = 0;
    if (!offset_at(wall - 86400, &before) || !offset_at(wall + 86400, &after)) return false;
    long check = 0;
    bool with_before = offset_at(wall - before, &check) && check == before;
    bool with_after = offset_at(wall - after, &check) && check == after;
    if (with_before && with_after) *unix_time = wall - (before > after ? before : after);  // the earlier
    else if (with_after) *unix_time = wall - after;
    else *unix_time = wall - before;  // a valid reading, or the gap read with the old offset
    return true;
}

bool clock_unix_to_wall(int64_t unix_time, int64_t* wall) {
    long offset = 0;
    if (!wall || unix_time > kWallLimit || unix_time < -kWallLimit || !offset_at(unix_time, &offset)) return false;
    *wall = unix_time + offset;
    return true;
}

bool clock_wall_fields(int64_t wall, struct tm* out) {
    if (!out || wall > kWallLimit || wall < -kWallLimit) return false;
    time_t t = static_cast<time_t>(wall);
    if (!gmtime_r(&t, out)) return false;
    out->tm_isdst = -1;
    out->tm_gmtoff = 0;
    out->tm_zone = nullptr;
    return true;
}

bool clock_get_zone_info(clock_zone_info* out) {
    if (!out) return false;
    std::memset(out, 0, sizeof *out);
    tzset();
    time_t now = time(nullptr);
    struct tm current;
    if (now == static_cast<time_t>(-1) || !localtime_r(&now, &current)) return false;
    out->daylight_now = current.tm_isdst > 0;

    // Standard and daylight offsets of this year: look at the middle of every month.
    bool have_standard = false, have_daylight = false;
    long standard = current.tm_gmtoff, daylight = current.tm_gmtoff;
    const char* standard_name = current.tm_isdst > 0 ? nullptr : current.tm_zone;
    const char* daylight_name = nullptr;
    struct tm probe_record;
    for (int month = 0; month < 12; ++month) {
        struct tm wanted{};
        wanted.tm_year = current.tm_year;
        wanted.tm_mon = month;
        wanted.tm_mday = 15;
        time_t probe = timegm(&wanted);
        if (!localtime_r(&probe, &probe_record)) continue;
        if (probe_record.tm_isdst > 0 && !have_daylight) {
            have_daylight = true;
            daylight = probe_record.tm_gmtoff;
            daylight_name = probe_record.tm_zone;
            // tm_zone points into the library's own zone data, which outlives this call.
        } else if (probe_record.tm_isdst == 0 && !have_standard) {
            have_standard = true;
            standard = probe_record.tm_gmtoff;
            standard_name = probe_record.tm_zone;
        }
    }
    if (!have_standard && current.tm_isdst <= 0) standard = current.tm_gmtoff;
    out->bias = static_cast<int32_t>(-standard / 60);
    out->daylight_bias = have_daylight ? static_cast<int32_t>(-(daylight - standard) / 60) : 0;
    if (!standard_name) standard_name = tzname[0];
    if (standard_name) std::snprintf(out->standard_name, sizeof out->standard_name, "%s", standard_name);
    if (!have_daylight || !daylight_name) daylight_name = out->standard_name;
    std::snprintf(out->daylight_name, sizeof out->daylight_name, "%s", daylight_name);
    return true;
}
