// The reader of SMTP replies: the server's bytes, in packets of any size, cut into replies (one
// or more "ddd-text" lines and a last "ddd text" line). No socket and no host here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The code of a reply's last line ("250 text" or "250", CR LF taken off), 0 for any other line
// ("250-text": more lines follow).
int smtp_final_line_code(std::string_view line);

class smtp_reply_reader {
public:
    // No server says this much in one reply.
    static constexpr size_t kMaxReply = 1 << 20;
    explicit smtp_reply_reader(size_t max_reply = kMaxReply) : max_(max_reply) {}

    // Starts the next reply. Bytes that came after the last one (a server ahead of its client)
    // begin it: the code when they already make a whole reply, else 0.
    int start();
    // Takes one packet: the code once the reply is whole (its text then ends with its last line),
    // 0 while more must come, -1 once it has run past the limit without an end.
    int take(const char* data, size_t length);
    // The reply so far.
    const std::string& text() const { return text_; }

private:
    int scan();
    size_t max_;
    std::string text_;
    std::string ahead_;   // what came after the end of the whole reply in text_
    size_t line_ = 0;     // where the line not yet read starts in text_
    int code_ = 0;        // the whole reply's code, -1 when too long
};
