/*
 * Checks the translation between errno and Windows error numbers, the text for a number, and a
 * last error that follows errno until a number is set by hand.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/error_numbers.h"

namespace {

TEST(ErrorNumbers, ErrnoMapsToWindowsNumbers) {
    struct pair_case {
        int err;
        uint32_t code;
    };
    // Several errno values may share a number: EACCES and EPERM both give 5, whose text below is
    // that of EACCES.
    const pair_case cases[] = {
        {0, 0},         {ENOENT, 2},     {ENOTDIR, 3},         {EACCES, 5},
        {EPERM, 5},     {EBADF, 6},      {ENOMEM, 8},          {EINVAL, 87},
        {EEXIST, 183},  {ENOSPC, 112},   {ENOTEMPTY, 145},     {EPIPE, 109},
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {ECONNRESET, 10054}, {EHOSTUNREACH, 10065},
        {4000, 31},  // no counterpart: general failure
    };
    for (const pair_case& c : cases) EXPECT_EQ(c.code, win_error_from_errno(c.err)) << c.err;
}

TEST(ErrorNumbers, TextsComeFromStrerror) {
    EXPECT_STREQ(strerror(ENOENT), win_error_text(2));
    EXPECT_STREQ(strerror(EACCES), win_error_text(5));
    EXPECT_STREQ(strerror(ECONNREFUSED), win_error_text(10061));
    EXPECT_EQ(nullptr, win_error_text(12003));  // no system text
    EXPECT_EQ(nullptr, win_error_text(31));
}

TEST(ErrorNumbers, LastErrorFollowsErrnoUnlessSetSince) {
    errno = ENOENT;
    EXPECT_EQ(2u, get_last_error());
    // No errno value stands for 12003, so it must be remembered separately; the repeated read
    // shows that reading does not use it up.
    set_last_error(12003);
    EXPECT_EQ(12003u, get_last_error());
    EXPECT_EQ(12003u, get_last_error());
    errno = EACCES;  // a later failing call wins
    EXPECT_EQ(5u, get_last_error());
    set_last_error(5);
    EXPECT_EQ(EACCES, errno);
    EXPECT_EQ(5u, get_last_error());
}

}  // namespace
