// errno -> Windows error numbers (see error_numbers.h).
#include "platform/error_numbers.h"

#include <cerrno>
#include <cstring>

namespace {

struct error_pair {
    int err;
    uint32_t code;
};

// First entry for an errno wins one way, first entry for a number the other way.
const error_pair error_table[] = {
    {EACCES, 5},         {EPERM, 5},           {ENOENT, 2},         {ENOTDIR, 3},
    {EMFILE, 4},         {ENFILE, 4},           {EBADF, 6},          {ENOMEM, 8},
    {ENODEV, 15},        {EXDEV, 17},           {EROFS, 19},         {ETXTBSY, 32},
    {EBUSY, 170},        {ENOSPC, 112},         {EDQUOT, 112},       {EEXIST, 183},
    {EINVAL, 87},        {ESRCH, 87},           {EPIPE, 109},        {ENOSYS, 50},
    {ENOTSUP, 50},       {ECHILD, 128},         {ESPIPE, 132},       {ENOTEMPTY, 145},
    {ENOEXEC, 193},      {ENAMETOOLONG, 206},   {EFBIG, 223},        {ENOTTY, 1},
    {EIO, 1117},         {ELOOP, 1921},         {EISDIR, 5},         {E2BIG, 1639},
    {EAGAIN, 10035},     {EINPROGRESS, 10036},  {EALREADY, 10037},   {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},   {EPROTOTYPE, 10041}, {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},   {ENETUNREACH, 10051},  {ENETRESET, 10052},  {ECONNABORTED, 10053},
    {ECONNRESET, 10054}, {ENOBUFS, 10055},      {EISCONN, 10056},    {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},  {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061}, {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065}, {EINTR, 10004},      {EDEADLK, 33},       {ENXIO, 21},
};

// These three belong together: g_code counts only while g_code_set holds and errno still equals
// g_errno_at_set.
uint32_t g_code = 0;
int g_errno_at_set = 0;
bool g_code_set = false;

}  // namespace

uint32_t win_error_from_errno(int err) {
    if (err == 0) return 0;
    for (const error_pair& p : error_table)
        if (p.err == err) return p.code;
    return 31;  // ERROR_GEN_FAILURE
}

// Several errno values share a number, so the way back may differ: EPERM gives 5, but 5 gives
// EACCES, the first row holding it.
int errno_from_win_error(uint32_t code) {
    for (const error_pair& p : error_table)
        if (p.code == code) return p.err;
    return 0;
}

const char* win_error_text(uint32_t code) {
    // Zero is answered first because errno_from_win_error also returns 0 for a number without an
    // entry, which here means no text.
    if (code == 0) return strerror(0);
    int err = errno_from_win_error(code);
    if (err == 0) return nullptr;
    return strerror(err);
}

uint32_t get_last_error() {
    // A changed errno means a later call has failed or reset it, so the stored number is dropped
    // for good and errno is mapped instead.
    if (g_code_set && errno == g_errno_at_set) return g_code;
    g_code_set = false;
    return win_error_from_errno(errno);
}

void set_last_error(uint32_t code) {
    g_code = code;
    // errno is overwritten too. Number 122 has no entry, so errno becomes 0 and get_last_error
    // goes on answering 122 until errno changes.
    errno = errno_from_win_error(code);
    g_errno_at_set = errno;
    g_code_set = true;
}
