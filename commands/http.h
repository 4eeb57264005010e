// http: one GET or HEAD request over plain TCP, the server's whole answer (status line, header
// block and body) as the result or in a variable.
//
// The answer is read to its real end: the header block wherever the packets split it, then a body
// of the announced length (in bytes), a chunked body decoded, or everything until the server
// closes. Bodies keep every byte (NUL bytes included: a variable then holds a binary value). Each
// wait for the server is bounded by the time-out, so the command never waits for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/interp.h"

int moxelCommandHttp(moxelInterp* interp, int argc, char** argv, void* privdata);

// 1 when word index of an http command is a secret: the word after "-u" or "-p".
int moxelHttpSecretArg(int argc, char** argv, int index);
// 1 when http may stand as a command in the text (moxelTextMayCommand).
int moxelHttpSecretNamed(const char* text, size_t len);

// ---- The pieces, for the tests -------------------------------------------------------------------
struct moxelHttpTarget {
    std::string host;
    std::string port = "80";
    std::string path = "/";
};
// Takes apart a URL ("http://" skipped in any case, or absent): host, ":" port, path.
void moxelHttpSplitUrl(const char* url, moxelHttpTarget* target);
// The exact request bytes.
std::string moxelHttpRequest(const moxelHttpTarget& target, bool head, bool old_form, const std::string& user,
                             const std::string& password);

// The answer as it arrives: fed the received bytes in any pieces, it keeps the answer's text (the
// header block as sent; of a chunked body only the data) and tells when it is complete.
class moxelHttpAnswer {
public:
    enum : int { MORE, DONE, BAD_CHUNK, TOO_LONG, INCOMPLETE, EMPTY, HEADER_TOO_LONG, TOO_MANY_INTERIM };
    // A hostile server must not make the client hold more than this for headers.
    static constexpr size_t kMaxHeaderBlock = 65536;  // bytes of one header block
    static constexpr int kMaxInterim = 4;             // interim answers (100 Continue) before the real one
    moxelHttpAnswer(bool head, bool old_form) : head_(head), old_form_(old_form) {}
    // MORE, DONE, BAD_CHUNK, TOO_LONG (past the value limit; too_long_size() tells how far),
    // HEADER_TOO_LONG or TOO_MANY_INTERIM. An answer that does not begin "HTTP/" has no header
    // block: it is kept as it comes until the server closes.
    int take(const char* data, size_t n);
    // The server closed the connection: DONE, INCOMPLETE (the announced end did not come) or
    // EMPTY (nothing came at all).
    int closed();
    const std::string& text() const { return text_; }
    size_t too_long_size() const { return too_long_; }

private:
    enum Phase { HEADERS, LENGTH, CHUNKED, TO_CLOSE, FINISHED };
    enum ChunkState { SIZE_LINE, DATA, DATA_END, TRAILER };
    bool append(const char* data, size_t n);
    // True, with too_long_ set, when n more bytes would take the text past the value limit.
    bool past_limit(uint64_t n);
    int start_body();
    int take_body(const char* data, size_t n);
    int take_chunked(const char* data, size_t n);
    int chunk_size_line();

    bool head_;
    bool old_form_;
    Phase phase_ = HEADERS;
    ChunkState chunk_ = SIZE_LINE;
    int end_match_ = 0;        // how much of "\r\n\r\n" the last bytes matched
    int interim_ = 0;          // interim answers seen
    size_t block_start_ = 0;   // where the header block in hand begins (after interim answers)
    uint64_t remaining_ = 0;   // body bytes (LENGTH) or chunk bytes (DATA) still to come
    std::string line_;         // a chunk-size or trailer line being read
    size_t trailer_bytes_ = 0;
    size_t too_long_ = 0;
    std::string text_;
};
