// The SMTP reply reader (see smtp_reply.h).
#include "plugins/mail/smtp_reply.h"

#include <cctype>

int smtp_final_line_code(std::string_view line) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() < 3 || !isdigit(static_cast<unsigned char>(line[0])) ||
        !isdigit(static_cast<unsigned char>(line[1])) || !isdigit(static_cast<unsigned char>(line[2])))
        return 0;
    if (line.size() > 3 && line[3] != ' ') return 0;  // "250-": more lines follow
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

int smtp_reply_reader::start() {
    text_.swap(ahead_);
    ahead_.clear();
    line_ = 0;
    code_ = 0;
    return scan();
}

int smtp_reply_reader::take(const char* data, size_t length) {
    if (code_ > 0) {
        ahead_.append(data, length);
        return code_;
    }
    if (code_ < 0) return code_;
    text_.append(data, length);
    return scan();
}

// Reads the complete lines past line_; the reply ends at its first last line, and whatever
// follows is kept for the next one, so that the cut does not depend on how the bytes came.
int smtp_reply_reader::scan() {
    for (;;) {
        size_t end = text_.find('\n', line_);
        if (end == std::string::npos) break;
        int code = smtp_final_line_code(std::string_view(text_).substr(line_, end - line_));
        line_ = end + 1;
        if (code == 0) continue;
        if (line_ > max_) break;
        ahead_.assign(text_, line_, std::string::npos);
        text_.resize(line_);
        code_ = code;
        return code_;
    }
    if (line_ > max_ || text_.size() > max_) code_ = -1;
    return code_;
}
