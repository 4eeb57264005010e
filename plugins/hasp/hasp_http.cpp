/*
 * Fetches one URL over plain HTTP and hands back the raw header block and the decoded body.
 * http_get takes the URL apart, connects, sends a GET and passes each received block to an
 * http_reply, whose feed moves bytes from pending into head and then into body. The loop runs
 * until feed sets complete or bad, the connection stops giving data, or the deadline or size cap
 * is reached. The output strings are written only on success, so a nonzero return leaves them as
 * they were.
 */
#include "plugins/hasp/hasp_http.h"

#include <strings.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/sockets.h"

namespace {

// No feature table comes near these; a peer that sends more is not the license manager.
constexpr size_t kMaxHead = 65536;
// Compared with the raw bytes received, so headers and chunk size lines count towards these 16 MiB
// too.
constexpr size_t kMaxReply = 16u << 20;

size_t find_nocase(const std::string& text, const char* what, size_t end) {
    size_t n = strlen(what);
    for (size_t i = 0; i + n <= end && i + n <= text.size(); i++)
        if (strncasecmp(text.c_str() + i, what, n) == 0) return i;
    return std::string::npos;
}

}  // namespace

void http_reply::feed(const char* data, size_t n) {
    pending.append(data, n);
    if (!head_done) {
        // The search covers all of pending, so an empty line split between two blocks is still
        // found once the second arrives.
        size_t end = pending.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (pending.size() > kMaxHead) bad = true;
            return;
        }
        head = pending.substr(0, end + 4);
        pending.erase(0, end + 4);
        head_done = true;
        chunked = find_nocase(head, "Transfer-Encoding: chunked", head.size()) != std::string::npos;
        size_t at = find_nocase(head, "Content-Length:", head.size());
        if (at != std::string::npos) {
            // 15 is the length of "Content-Length:", and atoll skips the blanks after it.
            length = atoll(head.c_str() + at + 15);
            // A negative length has to become 0 here, since below zero means "no length given" and
            // the body would then run to the close.
            if (length < 0) length = 0;
        }
    }
    if (!chunked) {
        body += pending;
        pending.clear();
        if (length >= 0 && static_cast<long long>(body.size()) >= length) {
            body.resize(static_cast<size_t>(length));
            complete = true;
        }
        return;
    }
    // Chunks: a hexadecimal size line (extensions after ";"), the data, CR LF; size 0 ends.
    while (!complete && !bad) {
        size_t eol = pending.find("\r\n");
        if (eol == std::string::npos) return;
        std::string size_text = pending.substr(0, eol);
        size_t semi = size_text.find(';');
        if (semi != std::string::npos) size_text.resize(semi);
        char* stop = nullptr;
        unsigned long long size = strtoull(size_text.c_str(), &stop, 16);
        // An overlong digit string makes strtoull return its maximum, which the 2^31 limit rejects
        // as well.
        if (size_text.empty() || (stop && *stop && *stop != ' ' && *stop != '\t') || size > (1ull << 31)) {
            bad = true;
            return;
        }
        if (size == 0) {
            complete = true;
            return;
        }
        // A chunk is taken only when whole; until then pending stays intact and the next feed
        // reads the size line again. For "5\r\nhello\r\n" eol is 1, so 1 + 2 + 5 + 2 = 10 bytes
        // are needed.
        if (pending.size() < eol + 2 + size + 2) return;
        body.append(pending, eol + 2, static_cast<size_t>(size));
        pending.erase(0, eol + 2 + static_cast<size_t>(size) + 2);
    }
}

int http_get(const std::string& url_text, int timeout_seconds, std::string* head, std::string* body) {
    if (url_text.empty()) return 1;
    if (url_text.compare(0, 8, "https://") == 0 || url_text.compare(0, 6, "ftp://") == 0) return 2;
    std::string url = url_text.compare(0, 7, "http://") == 0 ? url_text.substr(7) : url_text;
    size_t slash = url.find('/');
    std::string hostport = url.substr(0, slash), path = slash == std::string::npos ? "/" : url.substr(slash);
    while (!path.empty() && (path.back() == '\r' || path.back() == '\n')) path.pop_back();
    size_t colon = hostport.find(':');
    std::string host = hostport.substr(0, colon).substr(0, 256);
    int port = colon == std::string::npos ? 0 : atoi(hostport.c_str() + colon + 1);
    if (port <= 0 || port > 65535) port = 80;
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";

    sock_connect_result how;
    int fd = sock_connect_tcp(host.c_str(), std::to_string(port).c_str(), timeout_seconds, &how);
    if (fd < 0) return how.status == SOCK_RESOLVE_FAILED ? 4 : 6;
    if (sock_send_all(fd, request.data(), request.size()) != 0) {
        sock_close(fd);
        return 7;
    }
    http_reply reply;
    char block[32768];
    size_t received = 0;
    // The time-out bounds the whole read: a server that trickles gets no fresh wait per byte.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    while (!reply.complete && !reply.bad) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        int error = 0;
        int wait = left.count() < INT_MAX ? static_cast<int>(left.count()) : INT_MAX;
        ptrdiff_t n = sock_receive(fd, block, sizeof block, wait, &error);
        // A close, an error and a time-out all end the loop alike; the check after it decides
        // whether what arrived is enough.
        if (n <= 0) break;
        received += static_cast<size_t>(n);
        reply.feed(block, static_cast<size_t>(n));
        // Tested after feed, so a reply that goes over the cap fails even if its last block
        // completed it.
        if (received > kMaxReply) {
            reply.bad = true;
            break;
        }
    }
    sock_close(fd);
    if (received == 0) return 10;
    // A reply that promised a length or chunks and stopped short (closed or timed out) is no
    // table; one without either ends where the server stopped.
    if (reply.bad || (!reply.complete && (!reply.head_done || reply.chunked || reply.length >= 0)))
        return 11;
    *head = reply.head_done ? reply.head : reply.pending;
    *body = reply.head_done ? reply.body : reply.pending;
    return 0;
}
