// Clocks and the local time zone: monotonic counters for timers and tick counts, the real-time
// clock for dates, and the zone that TZ (or the system's tzdata) selects.
//
// Unix times are 64-bit seconds since 1970-01-01 00:00 UTC. A "wall" time is the same count taken
// as the reading of a local clock: the seconds since 1970-01-01 00:00 of that clock, zone and
// daylight saving not applied. Day numbers hold wall times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// ---- Monotonic clocks (never step back, unaffected by setting the date) -----------------------
// Milliseconds since the system started.
int64_t clock_system_ms();
// Microseconds since the system started, for timing.
int64_t clock_system_us();
// Milliseconds since this program started.
int64_t clock_process_ms();

// ---- Real-time clock --------------------------------------------------------------------------
int64_t clock_unix_seconds();
int64_t clock_unix_ms();

// ---- The local zone ---------------------------------------------------------------------------
// Reads TZ again (a script or a test may have changed it).
void clock_zone_refresh();
// The local broken-down time of a Unix time; false when it cannot be represented.
bool clock_local_fields(int64_t unix_time, struct tm* out);
// The Unix time of a local wall time. Where the clock jumps (daylight saving), a wall time that
// occurs twice takes the earlier moment, and one that never occurs is read with the offset in
// effect just before the jump. False when the time cannot be represented.
bool clock_wall_to_unix(int64_t wall, int64_t* unix_time);
// The wall time of a Unix time in the local zone; false when it cannot be represented.
bool clock_unix_to_wall(int64_t unix_time, int64_t* wall);
// The broken-down fields of a wall time (no zone applied): weekday and day of the year filled in,
// the daylight flag -1. False past what the record holds.
bool clock_wall_fields(int64_t wall, struct tm* out);

struct clock_zone_info {
    bool daylight_now;       // daylight saving is in effect now
    int32_t bias;            // minutes: UTC minus local standard time (60 east of UTC gives -60)
    int32_t daylight_bias;   // minutes added to bias during daylight saving (-60 for one hour); 0 without
    char standard_name[64];  // e.g. "CET", "UTC"; empty when the zone names none
    char daylight_name[64];  // e.g. "CEST"; the standard name for a zone without daylight saving
};
// The zone in effect this year, read from TZ / tzdata. False when the clock cannot be read.
bool clock_get_zone_info(clock_zone_info* out);
