// The SMTP reply reader: where a reply ends, whatever the packets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/mail/smtp_reply.h"

namespace {

struct reply {
    int code;
    std::string text;
    bool operator==(const reply&) const = default;
};

// The replies the wire makes, fed in packets of the given size; the last is the unfinished rest.
std::vector<reply> read_all(const std::string& wire, size_t packet, size_t limit = smtp_reply_reader::kMaxReply) {
    std::vector<reply> out;
    smtp_reply_reader reader(limit);
    int code = reader.start();
    size_t at = 0;
    for (;;) {
        for (; code == 0 && at < wire.size(); at += packet) code = reader.take(wire.data() + at, std::min(packet, wire.size() - at));
        if (code <= 0) break;
        out.push_back({code, reader.text()});
        code = reader.start();
    }
    out.push_back({code, reader.text()});
    return out;
}

TEST(SmtpReply, FinalLineCodes) {
    const struct {
        const char* line;
        int code;
    } cases[] = {{"250 ok", 250}, {"250", 250}, {"220 \r\r", 220}, {"250-more", 0}, {"25", 0},
                 {"250x", 0},     {"2a0 no", 0}, {"", 0},            {"025 odd", 25}};
    for (const auto& c : cases) EXPECT_EQ(smtp_final_line_code(c.line), c.code) << c.line;
}

TEST(SmtpReply, RepliesDoNotDependOnThePackets) {
    const std::string wire =
        "250-mail.example\r\n250-SIZE 1000\r\n250 8BITMIME\r\n"  // one reply of three lines
        "garbage\r\n250 ok\r\n"                                  // a stray line belongs to the next
        "354 go ahead\n"                                         // bare LF
        "221 par";                                               // not finished
    const std::vector<reply> want = {{250, "250-mail.example\r\n250-SIZE 1000\r\n250 8BITMIME\r\n"},
                                     {250, "garbage\r\n250 ok\r\n"},
                                     {354, "354 go ahead\n"},
                                     {0, "221 par"}};
    for (size_t packet : {wire.size(), size_t{1}, size_t{2}, size_t{7}, size_t{18}}) EXPECT_EQ(read_all(wire, packet), want) << packet;
}

TEST(SmtpReply, TooLongWithoutAnEnd) {
    // A reply whose last line would end past the limit fails however it comes; one that ends
    // within it is read.
    const std::string wire = "250-" + std::string(60, 'a') + "\r\n250 end\r\n";
    for (size_t packet : {wire.size(), size_t{1}, size_t{5}}) {
        EXPECT_EQ(read_all(wire, packet, 64).back().code, -1) << packet;
        EXPECT_EQ(read_all(wire, packet, wire.size()).front(), (reply{250, wire})) << packet;
    }
}

}  // namespace
