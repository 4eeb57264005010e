// The licence-file scan of moxel_rlm, apart from the command so that tests can reach it.
#pragma once

#include <cstdint>
#include <ctime>

enum rlm_mode { RLM_MIN, RLM_MAX, RLM_AVG };
enum rlm_unit { RLM_DAYS, RLM_MONTHS, RLM_YEARS };

// Scan codes: 0 an answer; 1 only permanent licences; 3 no such file; 4 empty or unreadable;
// 5 no countable licence line for the product.
struct rlm_result {
    int code = 0;
    int64_t value = 0;
};

// now: the local time to count from.
rlm_result rlm_scan(const char* path, const char* product, rlm_mode mode, rlm_unit unit, time_t now);
// The expiry of a date field at local midnight; false when it is no date (2-digit years included).
bool rlm_parse_date(const char* text, struct tm* out);
