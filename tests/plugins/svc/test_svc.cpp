// From what systemctl show prints to the service command's code and word, for every state.
#include <gtest/gtest.h>

#include "plugins/svc/service_codes.h"

namespace {

// Feeds property text through the whole chain: sys_service_state_from_show turns it into a state,
// service_code turns that into a number, and service_code_text gives the word. Each row holds the
// text with the number and word expected, so a failure shows which of the two steps went wrong.
struct row {
    const char* show;
    int32_t code;
    const char* word;
};

TEST(ServiceStatus, TableOfStates) {
    const row table[] = {
        {"LoadState=loaded\nActiveState=active\n", 0, "Running"},
        {"ActiveState=reloading\nLoadState=loaded\n", 0, "Running"},
        {"LoadState=loaded\nActiveState=inactive\n", 1, "Stopped"},
        {"LoadState=loaded\nActiveState=failed\n", 1, "Stopped"},
        {"LoadState=loaded\nActiveState=deactivating\n", 2, "Stopping"},
        {"LoadState=not-found\nActiveState=inactive\n", 3, "Not found"},
        {"LoadState=masked\nActiveState=inactive\n", 3, "Not found"},
        {"", 8, "Unknown service status"},
        {"LoadState=loaded\n", 8, "Unknown service status"},
        {"LoadState=loaded\nActiveState=activating\n", 9, "Unknown error"},
        {"LoadState=loaded\nActiveState=maintenance\n", 9, "Unknown error"},
        // A key is a whole line's start, not part of another key.
        {"XActiveState=active\nLoadState=loaded\nActiveState=inactive", 1, "Stopped"},
    };
    for (const row& r : table) {
        int32_t code = service_code(sys_service_state_from_show(r.show));
        EXPECT_EQ(code, r.code) << r.show;
        EXPECT_STREQ(service_code_text(code), r.word) << r.show;
    }
    // No row of the table leads to this state, so it is handed to service_code directly.
    EXPECT_EQ(service_code(SYS_SERVICE_NO_MANAGER), 7);
    EXPECT_STREQ(service_code_text(7), "OpenSCManager failed");
}

// Codes 4 to 6 have words of their own although no row above yields them; the empty-name code and
// a negative one fall back to the word of code 9.
TEST(ServiceStatus, WordsOfCodesNoQueryGives) {
    EXPECT_STREQ(service_code_text(4), "No error");
    EXPECT_STREQ(service_code_text(5), "Can't load advapi32.dll");
    EXPECT_STREQ(service_code_text(6), "Can't locate QueryServiceStatusEx");
    EXPECT_STREQ(service_code_text(SERVICE_EMPTY_NAME), "Unknown error");
    EXPECT_STREQ(service_code_text(-1), "Unknown error");
}

}  // namespace
