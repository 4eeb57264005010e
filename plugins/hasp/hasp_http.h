// The minimal HTTP/1.1 client of moxel_hasp, and the body decoding apart so tests can reach it.
#pragma once

#include <cstddef>
#include <string>

// Collects a reply as it arrives, block by block, and says when the body is complete: by
// Content-Length, by the last chunk of a chunked body (chunks decoded across any block
// boundary), else at the close.
struct http_reply {
    std::string head;    // status line and headers, through the empty line
    std::string body;    // decoded
    bool head_done = false, chunked = false, complete = false, bad = false;
    long long length = -1;  // Content-Length, -1 when none
    std::string pending;    // received bytes not yet decoded
    void feed(const char* data, size_t n);
};

// Result codes: 0 reply in *head and *body; 1 empty url; 2 https or ftp; 4 resolution failed;
// 6 no connection; 7 sending failed; 10 empty reply; 11 a reply cut short, malformed or too long.
int http_get(const std::string& url, int timeout_seconds, std::string* head, std::string* body);
