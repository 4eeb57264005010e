// TCP stream sockets: name resolution, a connection attempt with a time-out, sending, and reading
// with a time-out. Errors are the Windows Sockets numbers (10035, 10061, 11001, ...) that the
// commands print.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
    SOCK_CONNECTED = 0,
    SOCK_RESOLVE_FAILED = 1,  // error: the resolver's answer
    SOCK_CREATE_FAILED = 2,   // a socket could not be made; no further address was tried
    SOCK_MODE_FAILED = 3,     // the socket could not be switched between blocking modes
    SOCK_NO_CONNECTION = 4,   // no address answered in time
};

struct sock_connect_result {
    int status = SOCK_NO_CONNECTION;
    int error = 0;
};

// Resolves host and service (a port number or a service name) and tries the addresses in the
// resolver's order, all of them within timeout_seconds together (each gets what is left; 0: one
// look at each without waiting). Returns the connected socket, in blocking mode, or -1 with
// result telling why.
int sock_connect_tcp(const char* host, const char* service, int timeout_seconds, sock_connect_result* result);
// Keeps this thread's name lookups on UDP, whose every try has a time-out: the resolver's TCP
// retry of a truncated answer has none (EDNS0 keeps large answers whole in one datagram). The
// thread's resolver state is loaded once; a fresh res_init would load it again, options and all.
void sock_resolver_udp_only();

// Sends every byte (a peer that has gone raises no signal). 0, or the socket error.
int sock_send_all(int fd, const void* data, size_t length);

enum : ptrdiff_t { SOCK_RECEIVE_FAILED = -1, SOCK_TIMED_OUT = -2 };
// Waits at most timeout_ms for data and reads up to size bytes: the count, 0 when the peer has
// closed the connection (a reset counts as closed), SOCK_RECEIVE_FAILED with *error set, or
// SOCK_TIMED_OUT when nothing came in time.
ptrdiff_t sock_receive(int fd, void* buffer, size_t size, int timeout_ms, int* error);

void sock_close(int fd);

// The Windows Sockets number of a resolver answer (EAI_*), as Windows' getaddrinfo returns it.
int sock_resolver_error(int eai);
