// sockets.cpp -- TCP sockets with Windows Sockets error numbers.
#include "platform/sockets.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <resolv.h>
#include <arpa/nameser.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "platform/error_numbers.h"

namespace {

// Makes TCP connections over POSIX sockets and turns errno values and resolver answers into
// Windows Sockets numbers. sock_connect_tcp resolves the name, then hands the addresses one by one
// to try_address, which connects in non-blocking mode, waits in poll_for and gives back a blocking
// socket. sock_send_all and sock_receive then work on that descriptor until sock_close. The caller
// owns the descriptor once it is returned.
int socket_error(int err) { return static_cast<int>(win_error_from_errno(err)); }

// Changes O_NONBLOCK alone and keeps the other status flags, which is why the flags are read
// before they are written.
bool set_blocking(int fd, bool blocking) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

int64_t now_ms() {
    struct timespec t;
    // The monotonic clock does not jump when the system time is set, so deadlines built on it
    // hold.
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits for events on fd for at most timeout_ms, the whole time even when signals interrupt the
// wait: poll's answer (0 when the time ran out).
int poll_for(int fd, short events, int64_t timeout_ms, short* revents) {
    int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        struct pollfd p = {fd, events, 0};
        // The wait is worked out afresh on each pass: a 5000 ms wait interrupted after 2000 ms
        // polls again for 3000. A negative value has to become 0, because poll takes it as waiting
        // without end.
        int64_t left = deadline - now_ms();
        if (left < 0) left = 0;
        int r = poll(&p, 1, static_cast<int>(left > 0x7fffffff ? 0x7fffffff : left));
        if (r < 0 && errno == EINTR) continue;
        if (r > 0) *revents = p.revents;
        return r;
    }
}

// One address: 1 connected, 0 not (the socket is closed), -1 the socket could not be made, -2 its
// mode could not be switched.
int try_address(const struct addrinfo* a, int64_t wait_ms, int* fd_out, int* error) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
        *error = socket_error(errno);
        return -1;
    }
    if (!set_blocking(fd, false)) {
        close(fd);
        return -2;
    }
    bool connected = false;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
        connected = true;
    } else if (errno == EINPROGRESS || errno == EAGAIN || errno == EINTR) {
        // The attempt is under way. After EINTR too it goes on in the kernel, so the code waits
        // for its outcome instead of calling connect again.
        short revents = 0;
        if (poll_for(fd, POLLOUT, wait_ms, &revents) > 0 && (revents & POLLOUT)) {
            // Writable also when the attempt failed: the pending error tells.
            int pending = 0;
            socklen_t len = sizeof pending;
            connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &len) == 0 && pending == 0;
            if (!connected) *error = socket_error(pending);
        } else {
            *error = socket_error(ETIMEDOUT);
        }
    } else {
        *error = socket_error(errno);
    }
    if (!connected) {
        close(fd);
        return 0;
    }
    // sock_send_all treats EAGAIN as a failure, so the socket must be blocking again before it is
    // handed out.
    if (!set_blocking(fd, true)) {
        close(fd);
        return -2;
    }
    *fd_out = fd;
    return 1;
}

}  // namespace

int sock_resolver_error(int eai) {
    switch (eai) {
        case 0: return 0;
        case EAI_AGAIN: return 11002;     // WSATRY_AGAIN
        case EAI_BADFLAGS: return 10022;  // WSAEINVAL
        case EAI_FAIL: return 11003;      // WSANO_RECOVERY
        case EAI_FAMILY: return 10047;    // WSAEAFNOSUPPORT
        case EAI_MEMORY: return 8;        // WSA_NOT_ENOUGH_MEMORY
        case EAI_NONAME: return 11001;    // WSAHOST_NOT_FOUND
        case EAI_SERVICE: return 10109;   // WSATYPE_NOT_FOUND
        case EAI_SOCKTYPE: return 10044;  // WSAESOCKTNOSUPPORT
#ifdef EAI_NODATA
        case EAI_NODATA: return 11004;  // WSANO_DATA
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY: return 11004;
#endif
        // The reason lies in errno here, so this must be called right after the resolver, before
        // another call can change errno.
        case EAI_SYSTEM: return socket_error(errno);
        default: return 11003;
    }
}

void sock_resolver_udp_only() {
    if ((_res.options & RES_INIT) || res_init() == 0) _res.options |= RES_IGNTC | RES_USE_EDNS0;
}

int sock_connect_tcp(const char* host, const char* service, int timeout_seconds, sock_connect_result* result) {
    sock_connect_result local;
    sock_connect_result* r = result ? result : &local;
    r->status = SOCK_NO_CONNECTION;
    r->error = 0;
    struct addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    struct addrinfo* list = nullptr;
    // Has to come before getaddrinfo and on the same thread, since it sets the resolver options
    // that the lookup uses.
    sock_resolver_udp_only();
    int answer = getaddrinfo(host ? host : "", service ? service : "", &hints, &list);
    if (answer != 0) {
        r->status = SOCK_RESOLVE_FAILED;
        r->error = sock_resolver_error(answer);
        return -1;
    }
    int fd = -1;
    // One budget for every address: a name with many addresses waits no longer than one would.
    int64_t deadline = now_ms() + (timeout_seconds > 0 ? static_cast<int64_t>(timeout_seconds) * 1000 : 0);
    for (const struct addrinfo* a = list; a != nullptr; a = a->ai_next) {
        int64_t left = deadline - now_ms();
        // With a budget of 10 seconds and 4 spent on the first address, the second gets about 6000
        // ms. Outcome 0 moves on to the next address; the negative outcomes end the loop.
        int outcome = try_address(a, left > 0 ? left : 0, &fd, &r->error);
        if (outcome == 1) {
            r->status = SOCK_CONNECTED;
            break;
        }
        if (outcome == -1) {
            r->status = SOCK_CREATE_FAILED;
            break;
        }
        if (outcome == -2) {
            r->status = SOCK_MODE_FAILED;
            break;
        }
    }
    freeaddrinfo(list);
    return r->status == SOCK_CONNECTED ? fd : -1;
}

int sock_send_all(int fd, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return socket_error(errno);
        }
        // send may take only part of the data: when 4096 of 10000 bytes go out, the next pass
        // starts 4096 bytes further on with 5904 left.
        p += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}

ptrdiff_t sock_receive(int fd, void* buffer, size_t size, int timeout_ms, int* error) {
    short revents = 0;
    int ready = poll_for(fd, POLLIN, timeout_ms < 0 ? 0 : timeout_ms, &revents);
    if (ready == 0) return SOCK_TIMED_OUT;
    if (ready < 0) {
        if (error) *error = socket_error(errno);
        return SOCK_RECEIVE_FAILED;
    }
    // poll also answers for an error or a hang-up, so revents is not examined: recv tells which it
    // was.
    for (;;) {
        ssize_t n = recv(fd, buffer, size, 0);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == ECONNRESET) return 0;
        if (error) *error = socket_error(errno);
        return SOCK_RECEIVE_FAILED;
    }
}

void sock_close(int fd) {
    // Accepts the -1 that a failed sock_connect_tcp returns.
    if (fd >= 0) close(fd);
}
