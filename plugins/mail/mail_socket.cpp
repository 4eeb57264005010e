/*
 * Holds one blocking TCP connection: host and port are set first, then connect() opens it, send()
 * and receive() use it, and close() ends it. fd_ is the state they share: -1 means no connection
 * and makes data_ready(), receive() and send() give up at once. Received bytes land in one heap
 * buffer that lives as long as the object. Failures come back as 0, NULL or -1, and last_error_
 * keeps the number of a failed connect, receive or send.
 */
#include "plugins/mail/mail_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/sockets.h"
#include "plugins/framework/plugin_lib.h"

// The texts are literals, so the caller must not free them, and an unlisted number gets the
// default text, never NULL.
const char* winsock_error_text(int number) {
    switch (number) {
        case 0: return "No error";
        case 10004: return "The (blocking) call was canceled via WSACancelBlockingCall()";
        case 10014: return "The namelen argument is incorrect";
        case 10022: return "The socket is not yet bound to an address";
        case 10024: return "No more file descriptors available";
        case 10035: return "Socket would block";
        case 10036: return "Address blocking socket operation is in progress";
        case 10037: return "Operation already in progress";
        case 10038: return "The descriptor is not a socket";
        case 10039: return "Address destination address is required";
        case 10041: return "The specified protocol is the wrong type for this socket";
        case 10043: return "The specified protocol is not supported";
        case 10044: return "Socket type is not supported in this address family";
        case 10047: return "The specified address family is not supported";
        case 10048: return "The specified address is already in use";
        case 10049: return "Specified address is not available from the local machine";
        case 10050: return "Network subsystem failure";
        case 10051: return "The network can't be reached from this host";
        case 10055: return "No buffer space. The socket can't be created";
        case 10056: return "The socket is already connected";
        case 10060: return "The connection timed out";
        case 10061: return "The attempt to connect was rejected";
        case 10091: return "Network subsystem is unavailable";
        case 10092: return "WINSOCK.DLL version out of range";
        case 10093: return "Socket not initialised. WSAStartup() failed";
        case 11001: return "Authoritative. Host not found";
        case 11002: return "Non-Authoritative. Host not found or SERVERFAIL";
        case 11003: return "Non recoverable errors, FORMERR, REFUSED, NOTIMP";
        case 11004: return "Valid name, no data record of requested type";
        default: return "Unknown or Unhandled Winsock error";
    }
}

Socket::Socket() {
    reset();
    // The start-up: without its buffer the object cannot receive, and says so by staying
    // uninitialised (the caller fails the command; the process goes on).
    buffer_ = static_cast<char*>(calloc(kSocketBufferSize + 1, 1));
    initialised_ = buffer_ != nullptr;
    // This must follow reset(), which zeroes last_error_; 10093 is the number whose text in the
    // table above speaks of an uninitialised socket.
    if (!initialised_) last_error_ = 10093;
}

Socket::~Socket() {
    close();
    free(buffer_);
}

// Restores the settings only: fd_ and buffer_ stay as they are, so an open connection survives a
// reset and still needs close().
void Socket::reset() {
    remote_host_.clear();
    port_ = 0;
    local_host_.clear();
    local_ip_.clear();
    timeout_ = 10;
    trace_ = false;
    last_error_ = 0;
}

void Socket::trace(const char* format, ...) {
    if (!trace_) return;
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    colour_printf(0xE0, " SOCK:", "%s", text);
}

int Socket::connect(long timeout_seconds, bool tolerate_failed_connect) {
    long wait = timeout_seconds > 0 ? timeout_seconds : 1;
    trace(" ENTER Socket::connect(socket_timeout:%li secs. ros_fix:%s)->%s:%i\n", wait,
          tolerate_failed_connect ? "True" : "False", remote_host_.c_str(), port_);
    // A second call on an open connection answers 0 and keeps that connection; close() has to come
    // first.
    if (fd_ >= 0) {
        trace(" Socket::connect() : already connected\n");
        return 0;
    }
    if (!initialised_) {
        trace(" Socket::connect() : object not initialised\n");
        return 0;
    }
    // The machine's own IPv4 address must be found before the remote host is tried; local_ip()
    // caches it, so later calls skip the lookup.
    if (!local_ip()) return 0;
    last_error_ = 0;
    if (port_ <= 0 || port_ > 65535 || remote_host_.empty()) {
        trace(" EXIT ::connect returning FALSE @%li\n", 590L);
        return 0;
    }
    char service[16];
    snprintf(service, sizeof service, "%d", port_);
    sock_connect_result r;
    int fd = sock_connect_tcp(remote_host_.c_str(), service, static_cast<int>(wait), &r);
    if (fd < 0) {
        last_error_ = r.error;
        if (r.status == SOCK_RESOLVE_FAILED)
            trace(" gethostbyname(remotehost:%s) failed at line %li\n", remote_host_.c_str(), 500L);
        else
            trace(" Socket::connect() failed err:%li @%li\n", static_cast<long>(r.error), 552L);
        trace(" EXIT ::connect returning FALSE @%li\n", 590L);
        return 0;
    }
    // fd_ changes only on success, so after a failure the object can try again.
    fd_ = fd;
    trace(" Socket::connect (Exit SUCCESS - Connected to host [%s]) @%li\n", remote_host_.c_str(), 581L);
    return 1;
}

int Socket::data_ready(int wait_ms) {
    if (fd_ < 0) return 0;
    char probe;
    // A negative result simply means not ready; its error number is not kept in last_error_.
    int error = 0;
    // A zero-length read after the wait: data (or the peer's close) is there to be read.
    int ok = sock_receive(fd_, &probe, 0, wait_ms, &error) >= 0 ? 1 : 0;
    if (ok) trace(" DATA ready\n");
    return ok;
}

char* Socket::receive(int* length, int wait_ms) {
    if (length) *length = 0;
    if (!buffer_ || fd_ < 0) return nullptr;
    // Clearing one byte more than is read keeps the block terminated: a full 32768-byte read
    // leaves the zero at index 32768. The previous block is wiped here, so callers must have
    // copied what they need.
    memset(buffer_, 0, kSocketBufferSize + 1);
    int error = 0;
    ptrdiff_t n = sock_receive(fd_, buffer_, kSocketBufferSize, wait_ms, &error);
    if (n <= 0) {
        if (n == SOCK_RECEIVE_FAILED) last_error_ = error;
        return nullptr;
    }
    if (length) *length = static_cast<int>(n);
    return buffer_;
}

long Socket::send(const char* text, size_t length) {
    // The first byte is tested even when a length is given, so an empty text yields -1 and not 0.
    if (!text || !*text || fd_ < 0) return -1;
    if (length == 0) length = strlen(text);
    int error = sock_send_all(fd_, text, length);
    if (error != 0) {
        last_error_ = error;
        return -1;
    }
    return static_cast<long>(length);
}

void Socket::close() {
    if (fd_ < 0) return;
    trace(" Closing socket\n");
    sock_close(fd_);
    // Going back to -1 lets connect() run again and makes a repeated close(), such as the
    // destructor's, do nothing.
    fd_ = -1;
}

const char* Socket::local_host_name() {
    // gethostname() is told one byte less than the array holds, so a cut name still ends in zero.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0) local_host_ = name;
    return local_host_.c_str();
}

const char* Socket::local_ip() {
    if (!local_ip_.empty()) return local_ip_.c_str();
    if (local_host_.empty()) local_host_name();
    if (local_host_.empty()) return nullptr;
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* list = nullptr;
    if (getaddrinfo(local_host_.c_str(), nullptr, &hints, &list) != 0 || !list) return nullptr;
    char text[INET_ADDRSTRLEN] = {};
    // The AF_INET hint makes this cast valid; only the first address in the list is used, and it
    // must be turned into text before freeaddrinfo() releases it.
    const auto* a = reinterpret_cast<const struct sockaddr_in*>(list->ai_addr);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    freeaddrinfo(list);
    local_ip_ = text;
    return local_ip_.c_str();
}
