// The mail plug-in's SMTP reply reader (compiled in from its own source) on hostile server bytes.
// The first byte picks a small reply limit now and then; the rest is what the server sends. Fed
// whole and in packets of every size from 1 to 16, it cuts the same replies: each whole one ends
// with its one last line, whose code it answers, and none is longer than the limit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugins/mail/smtp_reply.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

struct cut {
    std::vector<std::pair<int, std::string>> replies;  // the whole ones, then the rest
    int end = 0;                                       // 0 while the last waits for more, -1 too long
};

cut read_all(std::string_view wire, size_t packet, size_t limit) {
    cut out;
    smtp_reply_reader reader(limit);
    int code = reader.start();
    size_t at = 0;
    for (;;) {
        while (code == 0 && at < wire.size()) {
            size_t take = packet < wire.size() - at ? packet : wire.size() - at;
            code = reader.take(wire.data() + at, take);
            at += take;
        }
        if (code <= 0) break;
        out.replies.emplace_back(code, reader.text());
        code = reader.start();
    }
    out.replies.emplace_back(0, reader.text());
    out.end = code;
    return out;
}

void check_reply(int code, const std::string& text, size_t limit) {
    check(code > 0 && code <= 999);
    check(text.size() <= limit && !text.empty() && text.back() == '\n');
    // Only the last line ends the reply.
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        int line_code = smtp_final_line_code(std::string_view(text).substr(start, end - start));
        if (end + 1 == text.size()) {
            check(line_code == code);
            break;
        }
        check(line_code == 0);
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t limit = (data[0] & 3) == 0 ? 64 : smtp_reply_reader::kMaxReply;
    std::string_view wire(reinterpret_cast<const char*>(data + 1), size - 1);

    const cut whole = read_all(wire, wire.size() + 1, limit);
    size_t total = 0;
    for (size_t i = 0; i + 1 < whole.replies.size(); ++i) {
        check_reply(whole.replies[i].first, whole.replies[i].second, limit);
        total += whole.replies[i].second.size();
    }
    // Nothing is lost or made up: the replies are the wire's bytes in order, up to a too-long one.
    const std::string& rest = whole.replies.back().second;
    check(wire.substr(0, total) == [&] {
        std::string all;
        for (size_t i = 0; i + 1 < whole.replies.size(); ++i) all += whole.replies[i].second;
        return all;
    }());
    if (whole.end == 0) check(wire.substr(total) == rest);
    if (whole.end < 0) check(rest.size() > limit || smtp_final_line_code(rest) == 0);

    for (size_t packet = 1; packet <= 16; ++packet) {
        const cut split = read_all(wire, packet, limit);
        check(split.end == whole.end);
        check(split.replies.size() == whole.replies.size());
        // The text of a reply that ran too long depends on where the packets ended; the rest must not.
        size_t same = split.end < 0 ? split.replies.size() - 1 : split.replies.size();
        for (size_t i = 0; i < same; ++i) check(split.replies[i] == whole.replies[i]);
    }
    return 0;
}
