/*
 * Speaks the client side of SMTP over one Socket and builds the header lines of the message.
 * connect() takes the greeting, ehlo() or helo() sets greeted, and mail_from(), rcpt_to() and
 * data() depend on it, except that a dry run passes data() without it. Commands go out through
 * send_text(), and read_reply() leaves the server's answer in reply, where the next one replaces
 * it. Header lines gather in headers_, with slot indexes marking the ones that can be replaced or
 * extended, until header_block() puts them in order.
 */
#include "plugins/mail/smtp.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "lib/dates.h"
#include "plugins/framework/plugin_lib.h"

const char* const kMailerName = "MoxelMail";
const char* const kMailerVersion = "1.12";
const char* const kMailerWebsite = "https://moxel.example/";

namespace {

std::string trim(const std::string& text, const char* chars) {
    size_t a = text.find_first_not_of(chars);
    if (a == std::string::npos) return "";
    size_t b = text.find_last_not_of(chars);
    return text.substr(a, b - a + 1);
}

std::string trim_end(const std::string& text, const char* chars) {
    size_t b = text.find_last_not_of(chars);
    return b == std::string::npos ? "" : text.substr(0, b + 1);
}

std::vector<std::string> lines_of(const char* text) {
    std::vector<std::string> out;
    std::string line;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n') {
            out.push_back(trim_end(line, "\r"));
            line.clear();
        } else {
            line += *p;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// The keyword of an EHLO reply line ("250-SIZE 100" gives "SIZE 100"), or "" for another line.
std::string ehlo_keyword_line(const std::string& line) {
    if (line.size() < 4 || line.compare(0, 3, "250") != 0 || (line[3] != '-' && line[3] != ' ')) return "";
    return line.substr(4);
}

std::string host_for_greeting(Socket& sock, const char* host_name) {
    std::string name;
    if (host_name && *host_name) {
        name = std::string(host_name).substr(0, 59);
    } else {
        const char* ip = sock.local_ip();
        name = "[" + std::string(ip ? ip : "127.0.0.1").substr(0, 57) + "]";
    }
    return trim(name, "\r\n");
}

}  // namespace

std::string one_line(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

std::string fold_header(const char* text) {
    std::string out;
    size_t running = 0;
    std::string word;
    auto put = [&]() {
        if (word.empty()) return;
        // The blank after each word is counted: with running at 70 a 2-letter word stays (72) and
        // a 3-letter word folds (73). The blank after CR LF marks the line as a continuation of
        // the header.
        if (running + word.size() >= 73) {
            out += "\r\n ";
            running = 0;
        } else {
            running += word.size() + 1;
        }
        out += word;
        out += ' ';
        word.clear();
    };
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == ' ') put();
        else word += *p;
    }
    put();
    return out;
}

std::string smtp_wire_text(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 8);
    // Each call takes its first character as a line start, so a body sent in pieces must be cut at
    // line ends. As an example, "a\n.b" becomes "a\r\n..b".
    bool line_start = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (line_start && c == '.') out += '.';
        if (c == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += c;
        line_start = c == '\n';
    }
    return out;
}

long smtp_size_from_ehlo(const char* reply) {
    for (const std::string& line : lines_of(reply)) {
        std::string k = ehlo_keyword_line(line);
        // In "SIZE 1000" the number starts at index 5 and gives 1000; "SIZE" alone gives 0, the
        // same as no SIZE line.
        if (k.size() >= 4 && strncasecmp(k.c_str(), "SIZE", 4) == 0 && (k.size() == 4 || k[4] == ' '))
            return k.size() > 5 ? atol(k.c_str() + 5) : 0;
    }
    return 0;
}

bool ehlo_offers_auth(const char* reply, const char* mechanism) {
    for (const std::string& line : lines_of(reply)) {
        std::string k = ehlo_keyword_line(line);
        if (k.size() < 5 || strncasecmp(k.c_str(), "AUTH", 4) != 0 || (k[4] != ' ' && k[4] != '=')) continue;
        std::string word;
        // The added blank ends the last word, so it is compared inside the loop like the others.
        // Whole words are compared, ignoring case, and the search goes on to further AUTH lines.
        std::string rest = k.substr(5) + " ";
        for (char c : rest) {
            if (c == ' ' || c == '\t') {
                if (!word.empty() && strcasecmp(word.c_str(), mechanism) == 0) return true;
                word.clear();
            } else {
                word += c;
            }
        }
    }
    return false;
}

int smtp_reply_code(const std::string& text) {
    // Without a final LF the last line may still be growing: "25" could yet become "250 OK".
    if (text.empty() || text.back() != '\n') return 0;
    std::vector<std::string> lines = lines_of(text.c_str());
    if (lines.empty()) return 0;
    return smtp_final_line_code(lines.back());
}

SMTPClass::SMTPClass() { sock.set_port(25); }

void SMTPClass::dbg(const char* format, ...) {
    if (!debug) return;
    va_list ap;
    va_start(ap, format);
    char stack_text[2048];
    // A va_list can be walked only once, so the first try uses a copy and ap is kept for the
    // second. Texts up to 2047 characters fit the stack array; longer ones are formatted again
    // into a string.
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(stack_text, sizeof stack_text, format, copy);
    va_end(copy);
    std::string text;
    if (n >= 0 && static_cast<size_t>(n) < sizeof stack_text) {
        text = stack_text;
    } else if (n > 0) {
        text.assign(static_cast<size_t>(n) + 1, '\0');
        vsnprintf(text.data(), text.size(), format, ap);
        text.resize(static_cast<size_t>(n));
    }
    va_end(ap);
    colour_printf(13, "DEBUG:", "%s", text.c_str());
}

// The returned text may carry any code, a refusal included, so the caller still has to look at it.
// NULL after a successful TCP connect means no whole greeting came in time, and the socket stays
// open.
const char* SMTPClass::connect(long timeout_seconds, bool tolerate_failed_connect) {
    bytes_sent = 0;
    size_limit = 0;
    reply.clear();
    // A fresh reader drops bytes left from an earlier connection, which would otherwise begin the
    // new greeting.
    replies_ = smtp_reply_reader();
    dbg("::connect() started with [%s]\n", sock.remote_host());
    if (!sock.connect(timeout_seconds, tolerate_failed_connect)) return nullptr;
    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    // The greeting: 50 looks 100 ms apart, as the dialogue has always waited.
    int code = read_reply(5000);
    struct timespec t1;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    long ms = static_cast<long>((t1.tv_sec - t0.tv_sec) * 1000 + (t1.tv_nsec - t0.tv_nsec) / 1000000);
    dbg("::connect() returned [%s] after %li ms\n", trim_end(reply, "\r\n").c_str(), ms);
    return code ? reply.c_str() : nullptr;
}

int SMTPClass::read_reply(int wait_ms) {
    int ahead = replies_.start();
    reply = replies_.text();
    // Bytes kept from the last packet may already hold a whole reply, and then the socket is not
    // read at all. An over-long reply (-1) is reported as 0.
    if (ahead) return ahead > 0 ? ahead : 0;
    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (;;) {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        long elapsed = static_cast<long>((t.tv_sec - t0.tv_sec) * 1000 + (t.tv_nsec - t0.tv_nsec) / 1000000);
        // wait_ms covers the whole reply, not each packet: with 5000 allowed and 1200 gone, the
        // next receive waits at most 3800.
        long left = wait_ms - elapsed;
        if (left <= 0) return 0;
        int n = 0;
        char* block = sock.receive(&n, static_cast<int>(left));
        if (!block) return 0;
        int code = replies_.take(block, static_cast<size_t>(n));
        reply = replies_.text();
        if (code) return code > 0 ? code : 0;
    }
}

bool SMTPClass::send_text(const std::string& text) {
    if (dry_run) return true;
    // Socket::send() answers -1 for an empty text, so that case has to succeed here.
    if (text.empty()) return true;
    if (sock.send(text.data(), text.size()) < 0) return false;
    bytes_sent += static_cast<long long>(text.size());
    return true;
}

bool SMTPClass::send_line(const std::string& line, bool shown) {
    // Pass shown as false for a line whose content must stay out of the debug output.
    if (shown) dbg("Sent\t[%s]\n", line.c_str());
    return send_text(line + "\r\n");
}

const char* SMTPClass::ehlo(const char* host_name) {
    if (!sock.connected()) return nullptr;
    if (!send_line("EHLO " + host_for_greeting(sock, host_name))) return nullptr;
    int code = read_reply(static_cast<int>(timeout_ms()));
    dbg("SMTP::ehlo packet 1 response[%s]\n", trim_end(reply, "\r\n").c_str());
    // Any code but 250 gives NULL and leaves greeted as it was, so the caller can try helo() next.
    // The returned text can go to smtp_size_from_ehlo() and ehlo_offers_auth() before another
    // reply replaces it.
    if (code != 250) return nullptr;
    greeted = true;
    return reply.c_str();
}

int SMTPClass::helo(const char* host_name) {
    if (!send_line("HELO " + host_for_greeting(sock, host_name))) return 0;
    int code = read_reply(static_cast<int>(timeout_ms()));
    dbg("Reply\t[%s]\n", trim_end(reply, "\r\n").c_str());
    if (code != 250) return 0;
    greeted = true;
    return 1;
}

int SMTPClass::mail_from(const char* sender) {
    if (!greeted) return 0;
    std::string text = one_line(sender);
    size_t lt = text.find('<');
    std::string address;
    if (lt == std::string::npos) {
        if (text.find('"') != std::string::npos) return 0;
        address = trim(text, " \t");
    } else {
        address = trim_end(text.substr(lt + 1), " \t>");
    }
    // This replaces any From header set before, whatever the server then answers: "Name <box>"
    // leaves just "box", while a text with quotes is kept with its name, up to the length
    // set_from() allows.
    if (text.find('"') == std::string::npos && lt != std::string::npos) set_from(address.c_str());
    else set_from(text.c_str());
    std::string line = ("MAIL FROM:<" + address + ">").substr(0, 310);
    if (!send_line(line)) return 0;
    int code = read_reply(static_cast<int>(timeout_ms()));
    dbg("Reply\t[%s]\n", trim_end(reply, "\r\n").c_str());
    return code;
}

int SMTPClass::rcpt_to(const char* address) {
    if (!greeted) return 0;
    std::string text = one_line(address).substr(0, 320);
    // From "Name <box>" the trims leave "Name <box" and the search for "<" then leaves "box";
    // "<box>" is finished by the trims alone.
    text = trim(text, "\t <");
    text = trim_end(text, "\t >");
    size_t lt = text.find('<');
    if (lt != std::string::npos) text = text.substr(lt + 1);
    if (!send_line("RCPT TO:<" + text + ">")) return 0;
    int code = read_reply(static_cast<int>(timeout_ms()));
    dbg("Reply\t[%s]\n", trim_end(reply, "\r\n").c_str());
    return code == 251 ? 250 : code;  // 251: accepted and forwarded
}

int SMTPClass::data() {
    if (!greeted && !dry_run) return 0;
    if (dry_run) return 354;
    if (!send_text("DATA\r\n")) return 0;
    inside_data = true;
    dbg("SMTPClass::data() Sent\t[DATA]\n");
    int code = read_reply(static_cast<int>(timeout_ms()));
    dbg("SMTPClass::data() Reply\t[%s]\n", trim_end(reply, "\r\n").c_str());
    if (code != 354) inside_data = false;
    return code;
}

int SMTPClass::close_data_conversation() {
    dbg("Closing DATA block stream\n");
    // The leading CR LF puts the dot on a line of its own even when the body does not end with a
    // line break.
    bool sent = send_text("\r\n.\r\n");
    inside_data = false;
    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    int code = sent ? read_reply(static_cast<int>(timeout_ms())) : 0;
    struct timespec t1;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    long ms = static_cast<long>((t1.tv_sec - t0.tv_sec) * 1000 + (t1.tv_nsec - t0.tv_nsec) / 1000000);
    dbg("::close_data_conversation: reply [%s] after %li ms\n", code ? trim_end(reply, "\r\n").c_str() : "none",
        ms);
    return code ? code : 554;
}

// Does not wait for the server's answer and leaves the socket open, so closing it is a separate
// step. The next message needs a new greeting, headers and recipients.
int SMTPClass::quit() {
    dbg("Sending QUIT\n");
    if (sock.connected()) send_text("QUIT\r\n");
    greeted = false;
    clear_message();
    return 0;
}

void SMTPClass::clear_message() {
    headers_.clear();
    recipients.clear();
    boundary.clear();
    // The slots are indexes into headers_, so they must be dropped together with it.
    from_slot_ = cc_slot_ = subject_slot_ = to_slot_ = bcc_slot_ = -1;
}

// To, From and Subject lines go through their setters so that each stays a single header; other
// lines, Cc and Bcc included, are added as they come, without a slot.
void SMTPClass::add_header(const char* line) {
    if (!line) return;
    if (strncasecmp(line, "to:", 3) == 0) {
        add_to(line + 3);
    } else if (strncasecmp(line, "from:", 5) == 0) {
        set_from(trim(line + 5, " \t").c_str());
    } else if (strncasecmp(line, "subject:", 8) == 0) {
        set_subject(trim(line + 8, " \t").c_str(), true);
    } else {
        headers_.push_back(one_line(line));
    }
}

int SMTPClass::add_addresses(int* slot, const char* name, const char* addresses, bool record) {
    std::string text = one_line(addresses);
    for (char& c : text) {
        if (c == ';') c = ',';
        if (c == '\t') c = ' ';
    }
    int added = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string address = trim(text.substr(start, comma - start), " ");
        start = comma + 1;
        if (address.empty()) continue;
        // The header is created at the first real address, so a list of blanks and commas adds
        // none and returns 0.
        if (*slot < 0) {
            headers_.push_back(std::string(name) + ": ");
            *slot = static_cast<int>(headers_.size()) - 1;
        }
        std::string& header = headers_[static_cast<size_t>(*slot)];
        bool first = header.size() == strlen(name) + 2;
        if (!first) {
            size_t last_line = header.rfind('\n');
            // Only the last folded line is measured: 60 characters plus an address of 16 plus 2
            // make 78 and stay, while an address of 17 starts a new line.
            size_t last_len = last_line == std::string::npos ? header.size() : header.size() - last_line - 1;
            header += last_len + address.size() + 2 > 78 ? ",\r\n   " : ", ";
        }
        header += address;
        // Only add_to() asks for this; add_cc() and add_bcc() write header text and leave
        // recipients alone.
        if (record) recipients.push_back(address);
        ++added;
    }
    return added > 0 ? 1 : 0;
}

int SMTPClass::add_to(const char* addresses) { return add_addresses(&to_slot_, "To", addresses, true); }
int SMTPClass::add_cc(const char* addresses) { return add_addresses(&cc_slot_, "Cc", addresses, false); }
int SMTPClass::add_bcc(const char* addresses) { return add_addresses(&bcc_slot_, "Bcc", addresses, false); }

void SMTPClass::set_from(const char* text) {
    std::string line = "From: " + one_line(text).substr(0, 72);
    if (from_slot_ < 0) {
        headers_.push_back(line);
        from_slot_ = static_cast<int>(headers_.size()) - 1;
    } else {
        headers_[static_cast<size_t>(from_slot_)] = line;
    }
}

void SMTPClass::set_subject(const char* text, bool fold) {
    // Flattening has to come before folding, since it would turn the fold's CR LF into blanks.
    std::string flat = one_line(text);
    std::string line = "Subject: " + (fold ? fold_header(flat.c_str()) : flat);
    if (subject_slot_ < 0) {
        headers_.push_back(line);
        subject_slot_ = static_cast<int>(headers_.size()) - 1;
    } else {
        headers_[static_cast<size_t>(subject_slot_)] = line;
    }
}

// From, Cc and Subject come first, with default lines for a missing From or Subject, then the rest
// in the order they were added. headers_ is only read, so a second call gives the same stored
// lines with the date taken again.
std::string SMTPClass::header_block() {
    std::string out;
    auto slot = [&](int i) { return headers_[static_cast<size_t>(i)] + "\r\n"; };
    out += from_slot_ >= 0 ? slot(from_slot_) : "From: Unspecified sender\r\n";
    if (cc_slot_ >= 0) out += slot(cc_slot_);
    out += subject_slot_ >= 0 ? slot(subject_slot_) : "Subject: * Subject not specified *\r\n";
    for (int i = 0; i < static_cast<int>(headers_.size()); ++i)
        if (i != from_slot_ && i != cc_slot_ && i != subject_slot_) out += slot(i);
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char date[PHP_DATE_SIZE];
    php_date("D, d M Y H:i:s O", date, &local);
    out += "Date: " + std::string(date) + "\r\n";
    const char* ip = sock.local_ip();
    out += "X-Originating-IP: [" + std::string(ip ? ip : "") + "]\r\n";
    out += "X-SMTP-Server: " + std::string(*sock.remote_host() ? sock.remote_host() : "[not set]") + "\r\n";
    out += "X-Mailer: " + std::string(kMailerName) + "/" + kMailerVersion + " " + kMailerWebsite + "\r\n";
    out += "\r\n";
    if (debug) {
        std::string dashes(60, '-');
        dbg("%s\n", dashes.c_str());
        dbg("Sent\tDATA headers...\n%s", out.c_str());
        dbg("%s\n", dashes.c_str());
    }
    return out;
}
