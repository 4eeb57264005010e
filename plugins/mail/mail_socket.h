// The mail plug-in's blocking TCP client: one object, one connection to the SMTP server.
#pragma once

#include <cstddef>
#include <string>

constexpr int kSocketBufferSize = 32768;

// The Windows Sockets text of an error number (the table the connection messages print).
const char* winsock_error_text(int number);

class Socket {
public:
    Socket();
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void reset();
    void set_remote_host(const char* host) { remote_host_ = host ? host : ""; }
    void set_port(int port) { port_ = port; }
    void set_timeout(long seconds) {
        if (seconds > 0) timeout_ = seconds;
    }
    void set_debug(bool on) { trace_ = on; }
    const char* remote_host() const { return remote_host_.c_str(); }
    long timeout() const { return timeout_; }
    const char* buffer() const { return buffer_; }
    bool initialised() const { return initialised_; }
    bool connected() const { return fd_ >= 0; }
    int last_error() const { return last_error_; }

    // 1 when connected, else 0 (last_error tells why).
    int connect(long timeout_seconds, bool tolerate_failed_connect);
    // 1 when data waits within wait_ms (0: a look without waiting).
    int data_ready(int wait_ms);
    // One block of at most kSocketBufferSize bytes, waiting at most wait_ms: the terminated buffer, or
    // NULL when nothing came in time, the peer closed, or the call failed.
    char* receive(int* length, int wait_ms);
    // The whole text (length 0: its own length); the bytes sent, or -1.
    long send(const char* text, size_t length);
    void close();
    const char* local_host_name();
    const char* local_ip();

private:
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string remote_host_;
    int port_ = 0;
    std::string local_host_;
    std::string local_ip_;
    long timeout_ = 10;
    char* buffer_ = nullptr;
    int fd_ = -1;
    bool initialised_ = false;
    bool trace_ = false;
    int last_error_ = 0;
};
