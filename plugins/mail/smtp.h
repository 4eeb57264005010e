// The client side of the SMTP dialogue and the message's header lines.
#pragma once

#include <string>
#include <vector>

#include "plugins/mail/mail_socket.h"
#include "plugins/mail/smtp_reply.h"

extern const char* const kMailerName;     // "MoxelMail"
extern const char* const kMailerVersion;  // "1.12"
extern const char* const kMailerWebsite;

// The text folded at blanks: "\r\n " before a word that would reach column 73; ends with a blank.
std::string fold_header(const char* text);
// The text as it goes inside DATA: each bare LF becomes CR LF and a line starting with "." gets
// another "." in front.
std::string smtp_wire_text(const std::string& text);
// CR and LF become blanks (they would end a command or header line early).
std::string one_line(const char* text);
// The number of the SIZE line of an EHLO reply, 0 when there is none.
long smtp_size_from_ehlo(const char* reply);
// True when an AUTH line of the EHLO reply ("250-AUTH PLAIN LOGIN", "250 AUTH=LOGIN") names the
// mechanism.
bool ehlo_offers_auth(const char* reply, const char* mechanism);
// The code of a complete reply text (its last line), or 0 when the text is not a complete reply.
int smtp_reply_code(const std::string& text);

class SMTPClass {
public:
    SMTPClass();
    Socket sock;
    bool debug = false;
    bool greeted = false;
    bool inside_data = false;
    bool dry_run = false;
    long long bytes_sent = 0;
    long size_limit = 0;
    int port = 25;
    std::string reply;  // the last reply received, whole
    std::string boundary;

    void dbg(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The greeting text, or NULL.
    const char* connect(long timeout_seconds, bool tolerate_failed_connect);
    // Receives until a complete reply has come (its last line "ddd text" or "ddd"), at most wait_ms:
    // its code, 0 when none came. What the server sent past that reply starts the next one.
    int read_reply(int wait_ms);
    // Sends the line and CR LF; shown (when shown is set) as "Sent\t[...]". False when it failed.
    bool send_line(const std::string& line, bool shown = true);
    bool send_text(const std::string& text);

    const char* ehlo(const char* host_name);
    int helo(const char* host_name);
    int mail_from(const char* sender);
    int rcpt_to(const char* address);
    // Sends DATA: the reply's code (354 lets the message go).
    int data();
    // The end of DATA: the reply's code, 554 when none came.
    int close_data_conversation();
    int quit();

    void add_header(const char* line);
    int add_to(const char* addresses);
    int add_cc(const char* addresses);
    int add_bcc(const char* addresses);
    void set_from(const char* text);
    void set_subject(const char* text, bool fold);
    // The header block that starts DATA, ending with its empty line.
    std::string header_block();
    void clear_message();

    std::vector<std::string> recipients;

private:
    int add_addresses(int* slot, const char* name, const char* addresses, bool record);
    smtp_reply_reader replies_;
    std::vector<std::string> headers_;
    int from_slot_ = -1, cc_slot_ = -1, subject_slot_ = -1, to_slot_ = -1, bcc_slot_ = -1;
    long timeout_ms() const { return sock.timeout() * 1000; }
};
