// The date readers: the time and date text readers of lib/dates.h, the split of date and time
// texts, the clock scanner and formatter, and the date commands on words cut from the input.
// The first byte picks the zone and a time for the formatter; the rest is the text, cut at
// newlines into the words of the commands.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/clock.h"
#include "commands/dates_cmds.h"
#include "lib/dates.h"
#include "lib/numbers.h"
#include "platform/clock.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

const char* const kZones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"};
int g_zone = -1;

void use_zone(int zone) {
    if (zone == g_zone) return;
    g_zone = zone;
    setenv("TZ", kZones[zone], 1);
    clock_zone_refresh();
}

int run(moxelInterp* interp, moxelCmdHandler handler, const char* word, const std::vector<std::string>& args,
        size_t from, size_t count) {
    std::vector<std::string> words;
    words.push_back(word);
    for (size_t i = from; i < args.size() && words.size() <= count; ++i) words.push_back(args[i]);
    return fuzz_call_handler(interp, handler, std::move(words));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    use_zone(pick % 3);
    char* text = fuzz_text(data + 1, size - 1);

    // The library's readers.
    is_time_text(text);
    double fraction = time_text_to_day_fraction(text);
    fuzz_check(fraction == -1.0 || (fraction >= 0.0 && fraction < 1.0));
    double day = date_text_to_ole_date(text);
    fuzz_check(day == OLE_DATE_ERROR || moxelDayInRange(day));
    month_number(text);
    const char* newline = std::strchr(text, '\n');
    moxelDateParts parts = moxelSplitDateTime(text, newline ? newline + 1 : nullptr);
    fuzz_check(parts.has_date == !parts.date.empty() && parts.has_time == !parts.time.empty());

    // The scanner: a code from the table, 0 on every failure, and a round trip through the
    // formatter where the zone has no repeated hours.
    int32_t code = -1;
    int64_t seconds = moxelClockScan(text, &code);
    fuzz_check(seconds >= 0);
    fuzz_check(text[0] ? (code >= 0 && code <= 6) : code == -1);
    if (code != 0) fuzz_check(seconds == 0);
    if (code == 0 && seconds > 0 && pick % 3 == 0) {
        int status = -1;
        char* back = moxelClockFormat(seconds, "%d %b %Y %H:%M:%S", &status);
        if (back) {
            int32_t again = -1;
            fuzz_check(moxelClockScan(back, &again) == seconds && again == 0);
            free(back);
        } else {
            fuzz_check(status == MOXEL_CLOCK_FORMAT_RANGE);  // a year past what the record holds
        }
    }

    // The formatter with the text as the format.
    const int64_t when = static_cast<int64_t>(pick) * 86400 * 400 + 3661;
    int status = -1;
    char* formatted = moxelClockFormat(when, text, &status);
    if (formatted) {
        fuzz_check(std::strlen(formatted) <= static_cast<size_t>(MOXEL_CLOCK_FORMAT_MAX));
        free(formatted);
    } else {
        fuzz_check(status == MOXEL_CLOCK_FORMAT_TOO_LONG || status == MOXEL_CLOCK_FORMAT_RANGE);
    }

    // The commands on the words (never time with a script: that would run it).
    std::vector<std::string> args;
    for (const char* p = text;;) {
        const char* end = std::strchr(p, '\n');
        args.emplace_back(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
        if (!end || args.size() >= 8) break;
        p = end + 1;
    }
    moxelInterp* interp = fuzz_new_interp();
    run(interp, moxelCommandDate, "date", args, 0, 8);
    run(interp, moxelCommandIsDate, "is_date", args, 0, 2);
    run(interp, moxelCommandDateSerial, "dateserial", args, 0, 6);
    run(interp, moxelCommandDayOfWeek, "day_of_week", args, 0, 3);
    run(interp, moxelCommandDateToCtime, "date_to_ctime", args, 0, 6);
    run(interp, moxelCommandDoubleToCtime, "double_to_ctime", args, 0, 1);
    run(interp, moxelCommandCtimeToDouble, "ctime_to_double", args, 0, 1);
    run(interp, moxelCommandIsLeapYear, "is_leapyear", args, 0, 1);
    run(interp, moxelCommandIsDst, "is_dst", args, 0, 1);
    if (is_time_text(args[0].c_str()) || is_number_text(args[0].c_str()))
        run(interp, moxelCommandTime, "time", args, 0, 4);
    std::vector<std::string> clock_args = args;
    clock_args.insert(clock_args.begin(), "scan");
    run(interp, moxelCommandClock, "clock", clock_args, 0, 9);
    clock_args[0] = "format";
    run(interp, moxelCommandClock, "clock", clock_args, 0, 4);
    clock_args[0] = "split";
    run(interp, moxelCommandClock, "clock", clock_args, 0, 6);
    fuzz_free_interp(interp);

    free(text);
    return 0;
}
