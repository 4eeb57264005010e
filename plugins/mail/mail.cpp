// moxel_mail: sendmail, one e-mail as MIME multipart/mixed through an SMTP server, with optional
// AUTH LOGIN or AUTH PLAIN, Cc and Bcc recipients, a priority and file attachments.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/dates.h"
#include "lib/digest.h"
#include "plugins/framework/framework.h"
#include "plugins/framework/plugin_lib.h"
#include "plugins/mail/smtp.h"

// Sends one e-mail per command call, building the whole MIME message in memory and carrying it
// through a single SMTP dialogue. The command words are first gathered into a request; then
// connection, optional login, sender, recipients and message text follow in that order, each step
// needing the right reply to the one before. The outcome holds either a reply number, which
// becomes the result even when the server refused, or an error text, which makes the command fail.
// Once the server has greeted, each return sends QUIT and closes the socket.
MOXEL_PLUGIN_IDENTITY(112, "20191201", "SMTP Email Plugin", false);
// Both lists end with an empty text, which the count leaves out.
const char* moxel_command_list[] = {"sendmail", ""};
const char* moxel_function_list[] = {"tclCommandSendMail", ""};
const int moxel_export_count = 1;

namespace {

// The length comes from the string, not from a terminator, so the NUL bytes in AUTH PLAIN
// credentials are encoded too. The encoder's buffer is released here, and a null one becomes an
// empty text.
std::string base64_of(const std::string& bytes, int line_length) {
    char* out = nullptr;
    EncodeString64(bytes.data(), &out, bytes.size(), line_length, 1);
    std::string text = out ? out : "";
    free(out);
    return text;
}

std::string make_boundary() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stamp[PHP_DATE_SIZE];
    // The stamp is local time and is encoded as text; the boundary only has to separate the parts
    // of one message.
    php_date("YMdHis", stamp, &local);
    return "+=+" + base64_of(stamp, 72) + "+=+";
}

// The list must end with nullptr, which stops the loop. Case is ignored. The option words of the
// command are looked up with it as well.
bool ext_in(const char* ext, const char* const* list) {
    for (; *list; ++list)
        if (strcasecmp(ext, *list) == 0) return true;
    return false;
}

// The Content-Type line of an attachment up to its name.
std::string content_type_of(const std::string& ext_text) {
    static const char* const html[] = {"htm", "html", nullptr};
    static const char* const text[] = {"asc", "bas", "bat", "cpp", "c",   "ch",  "cmd", "csv", "h",   "ini",
                                       "log", "lst", "php", "pl",  "py",  "prn", "ps1", "sql", "txt", nullptr};
    static const char* const archive[] = {"7z",  "7za", "arc", "arj", "bz",  "cab", "gz", "lzh", "rar",
                                          "sit", "sitx", "tgz", "tar", "zoo", "z",   "zip", nullptr};
    static const char* const program[] = {"com", "dll", "exe", "pif", "lnk", nullptr};
    static const char* const image[] = {"bmp", "cdr", "clp", "dxf", "dwg", "emf", "gif", "ico", "jpg", "jpeg",
                                        "png", "pcx", "psp", "rle", "tif", "tiff", "wmf", nullptr};
    static const char* const mpeg[] = {"mp2", "mpg", "mpeg", "mpe", nullptr};
    static const char* const quicktime[] = {"mov", "qt", nullptr};
    static const char* const xaudio[] = {"rm", "wav", nullptr};
    static const char* const video[] = {"avi", "ogv", "mp4", nullptr};
    static const char* const application[] = {"doc", "docx", "eml", "pdf", "mdb", "msg", "ods", "odt",
                                              "odf", "ppt", "pptx", "wks", "wps", "xls", "xlsx", nullptr};
    const char* ext = ext_text.c_str();
    // The tests run in order and the first match wins. Each text ends inside an open quote: the
    // caller appends the file name and closes it.
    if (ext_in(ext, html)) return "Content-Type: text/html; charset=\"us-ascii\"; name=\"";
    if (ext_in(ext, text)) return "Content-Type: text/plain; charset=\"us-ascii\"; name=\"";
    if (ext_in(ext, archive)) return "Content-Type: application/x-zip-compressed; name=\"";
    if (ext_in(ext, program)) return "Content-Type: application/x-msdownload; name=\"";
    // The extension itself becomes the subtype, in the case it was written: "png" gives image/png.
    if (ext_in(ext, image)) return "Content-Type: image/" + ext_text + "; name=\"";
    if (ext_in(ext, mpeg)) return "Content-Type: video/mpeg; name=\"";
    if (strcasecmp(ext, "mp3") == 0) return "Content-Type: audio/mpeg; name=\"";
    if (ext_in(ext, quicktime)) return "Content-Type: video/quicktime; name=\"";
    if (ext_in(ext, xaudio)) return "Content-Type: audio/x-" + ext_text + "; name=\"";
    if (ext_in(ext, video)) return "Content-Type: video/" + ext_text + "; name=\"";
    if (ext_in(ext, application)) return "Content-Type: application/" + ext_text + "; name=\"";
    if (strcasecmp(ext, "rtf") == 0) return "Content-Type: text/rtf; name=\"";
    // Reached by unknown extensions and by files without one.
    return "Content-Type: unknown/octet-stream; name=\"";
}

std::string name_of_path(const std::string& path) {
    // Both kinds of slash separate, so "/tmp/a.txt" and "C:\tmp\a.txt" both give "a.txt".
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One attachment part, or "" when the path has a wildcard or the file is missing, empty or unreadable.
std::string mime_attachment_part(const std::string& path, const std::string& boundary) {
    if (path.find_first_of("*?") != std::string::npos) return "";
    char* encoded = nullptr;
    if (!file_to_base64(path.c_str(), &encoded, 72, 0) || !encoded) return "";
    std::string name = name_of_path(path);
    size_t dot = name.rfind('.');
    std::string ext;
    if (dot != std::string::npos) {
        // Only the last dot counts: "a.tar.gz" gives ".gz" and then "gz". A name ending in a dot
        // leaves an empty extension.
        ext = name.substr(dot);
        ext.erase(0, ext.find_first_not_of('.'));
    }
    // The part opens with CR LF because a boundary must stand at the start of a line. The quote
    // after the name closes the one left open by content_type_of.
    std::string part = "\r\n--" + boundary + "\r\nContent-Transfer-Encoding: base64\r\n" + content_type_of(ext) + name +
                       "\"\r\n\r\n" + encoded + "\r\n";
    free(encoded);
    return part;
}

bool is_html_body(const std::string& body) {
    // Leading blanks and tabs are skipped, and only the start of what follows is compared,
    // ignoring case. The answer selects the content type of the body and keeps the footer off
    // HTML.
    size_t start = body.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    const char* p = body.c_str() + start;
    return strncasecmp(p, "<!DOCTYPE HTML", 14) == 0 || strncasecmp(p, "<HTML>", 6) == 0;
}

// The initial values stand for options that were not given. have_user and have_password record
// that the option appeared, so an empty password still asks for a login.
struct mail_request {
    std::string server, sender, subject = "No subject was specified", body = "No message was specified";
    std::string user, password;
    std::vector<std::string> to, cc, bcc, attachments;
    int port = 25;
    int priority = 0;
    bool have_user = false, have_password = false, debug = false, footer = true;
};

// When error is set the number is not looked at. Number 0 without an error is also the answer when
// server, sender or recipients are missing.
struct mail_outcome {
    int number = 0;      // the result: the final SMTP reply number
    std::string error;   // set: the command fails with this message
};

// The end of every dialogue after the connection: QUIT, then the socket closes.
int finish(SMTPClass& smtp, int number) {
    smtp.quit();
    smtp.sock.close();
    return number;
}

mail_outcome MoxelMail(const mail_request& rq) {
    mail_outcome out;
    bool html = is_html_body(rq.body);
    bool any_recipient = false;
    // Bcc does not count here: without a To or Cc address the function returns before it opens a
    // connection.
    for (const auto* list : {&rq.to, &rq.cc})
        for (const std::string& a : *list)
            if (!a.empty()) any_recipient = true;
    if (rq.server.empty() || rq.sender.empty() || !any_recipient) return out;

    SMTPClass smtp;
    if (!smtp.sock.initialised()) {
        out.error = "sendmail: the socket layer could not start";
        return out;
    }
    smtp.debug = rq.debug;
    smtp.sock.set_remote_host(rq.server.c_str());
    smtp.sock.set_port(rq.port);
    smtp.sock.set_timeout(10);
    std::string helo_name = smtp.sock.local_host_name();
    // The name given in EHLO or HELO falls back from host name to local address to a fixed word,
    // so it is never empty.
    if (helo_name.empty()) {
        const char* ip = smtp.sock.local_ip();
        helo_name = ip ? ip : "Unknown";
    }
    smtp.dbg("Connect->[%s:%i]\n", rq.server.c_str(), rq.port);

    const char* greeting = smtp.connect(10, false);
    // Without a greeting there is no dialogue to end, so the socket is closed without QUIT and the
    // result is 421.
    if (!greeting) {
        if (rq.debug) {
            ConsolePrintf("MoxelMail: Socket connection to %s failed\n", rq.server.c_str());
            if (smtp.sock.last_error())
                smtp.dbg("(%i) %s\n", smtp.sock.last_error(), winsock_error_text(smtp.sock.last_error()));
        }
        smtp.sock.close();
        out.number = 421;
        return out;
    }
    // 220 is the only greeting accepted; any other is reported as 421, whatever number the server
    // sent.
    if (smtp_reply_code(greeting) != 220) {
        if (rq.debug) ConsolePrintf("MoxelMail: Server %s refused a connection\n", rq.server.c_str());
        out.number = finish(smtp, 421);
        return out;
    }

    bool authenticated = false;
    // EHLO, and with it the size limit, is asked for only when a password was given; otherwise the
    // session opens with HELO further down.
    if (rq.have_password) {
        const char* reply = smtp.ehlo(helo_name.c_str());
        if (!reply) {
            out.number = finish(smtp, 421);
            return out;
        }
        std::string capabilities = reply;
        smtp.size_limit = smtp_size_from_ehlo(capabilities.c_str());
        smtp.dbg("get_size_from_ehlo_capa==%li\n", smtp.size_limit);
        smtp.dbg("EHLO Reply\t[%s] (SIZE=%li)\n", capabilities.c_str(), smtp.size_limit);
        // LOGIN goes before PLAIN. This branch either authenticates or returns, so PLAIN is tried
        // only when LOGIN is not offered.
        if (ehlo_offers_auth(capabilities.c_str(), "LOGIN")) {
            smtp.send_line("AUTH LOGIN");
            int code = smtp.read_reply(10000);
            // The first 334 asks for the user name, the second for the password, and 235 accepts
            // the login.
            if (code == 334) {
                std::string user64 = base64_of(rq.user, 0);
                smtp.dbg("Sent\t[%s] (%s)\n", user64.c_str(), rq.user.c_str());
                smtp.send_line(user64, false);
                code = smtp.read_reply(10000);
                if (code == 334) {
                    smtp.send_line(base64_of(rq.password, 0), false);
                    code = smtp.read_reply(10000);
                    if (code == 235) {
                        authenticated = true;
                    } else {
                        if (rq.debug) ConsolePrintf("AUTH LOGIN Failed\n");
                        // A refused password gives the result 0, not a command error.
                        out.number = finish(smtp, 0);
                        return out;
                    }
                }
            }
            // A refused password has already returned, so this is a server that did not answer 334
            // to the command or to the user name. Code 0 is worded as no reply; otherwise the
            // first line of the reply is quoted.
            if (!authenticated) {
                // Going on unauthenticated would send the mail the user meant to send as someone.
                std::string why = code ? smtp.reply.substr(0, smtp.reply.find_first_of("\r\n")) : "no reply";
                finish(smtp, 0);
                out.error = "sendmail: AUTH LOGIN was not accepted by " + rq.server + " (" + why + ")";
                return out;
            }
        }
        if (!authenticated && ehlo_offers_auth(capabilities.c_str(), "PLAIN")) {
            // PLAIN takes three fields divided by NUL, the first left empty here. The NULs are
            // built with a count because a literal "\0" would be read as an empty C string and add
            // nothing.
            std::string credentials = std::string(1, '\0') + rq.user + std::string(1, '\0') + rq.password;
            smtp.dbg("Sent\t[AUTH PLAIN *******]\n");
            smtp.send_line("AUTH PLAIN " + base64_of(credentials, 0), false);
            int code = smtp.read_reply(10000);
            smtp.dbg("Response\t[%s]\n", smtp.reply.c_str());
            if (code == 235) {
                authenticated = true;
            } else {
                if (rq.debug) ConsolePrintf("AUTH PLAIN Failed\n");
                out.number = finish(smtp, 0);
                return out;
            }
        }
    }
    // Not needed after a login, since EHLO has already introduced the client.
    if (!authenticated && !smtp.helo(helo_name.c_str())) {
        out.number = finish(smtp, 421);
        return out;
    }

    int code = smtp.mail_from(rq.sender.c_str());
    // From here on a refusal returns the server's own reply number.
    if (code != 250) {
        out.number = finish(smtp, code);
        return out;
    }
    // All three lists go into the envelope, and any reply but 250 stops the mail for everybody,
    // before the text is sent.
    for (const auto* list : {&rq.to, &rq.cc, &rq.bcc}) {
        for (const std::string& a : *list) {
            if (a.empty()) continue;
            code = smtp.rcpt_to(a.c_str());
            if (code != 250) {
                out.number = finish(smtp, code);
                return out;
            }
        }
    }

    // Only To and Cc become headers; Bcc addresses were named in RCPT alone and so do not show in
    // the message.
    for (const std::string& a : rq.to) smtp.add_to(a.c_str());
    for (const std::string& a : rq.cc) smtp.add_cc(a.c_str());
    smtp.set_subject(rq.subject.c_str(), true);
    static const char* const priorities[] = {nullptr, "X-Priority: 1 (Highest)", "X-Priority: 2 (High)", nullptr,
                                             "X-Priority: 4 (Low)", "X-Priority: 5 (Lowest)"};
    // Priorities 1, 2, 4 and 5 have a header line. 0 and 3 add none, and the range test keeps
    // larger numbers from reading past the table.
    if (rq.priority >= 1 && rq.priority <= 5 && priorities[rq.priority]) smtp.add_header(priorities[rq.priority]);

    std::string body = rq.body;
    // The footer is plain text, so it is added only to a plain body; -nc turns it off.
    if (!html && rq.footer) {
        const char* ip = smtp.sock.local_ip();
        body += "\r\n\r\n" + std::string(75, '-') + "\r\n";
        body += "Sent by " + std::string(kMailerName) + " v" + kMailerVersion + "\r\n";
        body += "Website: " + std::string(kMailerWebsite) + "\r\n";
        body += "Message was sent from: " + std::string(ip ? ip : "127.0.0.1") + " via server: " + rq.server + "\r\n";
    }
    if (smtp.boundary.empty()) smtp.boundary = make_boundary();
    smtp.add_header("Mime-Version: 1.0");
    // The boundary contains "=", which MIME allows in a parameter only inside quotes.
    smtp.add_header(("Content-type: multipart/mixed; boundary=\"" + smtp.boundary + "\"").c_str());

    // Taken after the last add_header call; a header added later would not be in the message.
    std::string message = smtp.header_block();
    // A blank line ends the part's own header, and the body follows it.
    std::string part = "\r\n--" + smtp.boundary + "\r\n" +
                       (html ? "Content-type: text/html\r\n\r\n" : "Content-type: text/plain\r\n\r\n") + body;
    // The format prints at most 100 characters, however long the body is.
    smtp.dbg("Sent\tDATA block [%100.100s]...\n", part.c_str());
    message += part;
    for (const std::string& path : rq.attachments) {
        if (path.empty()) continue;
        std::string attachment = mime_attachment_part(path, smtp.boundary);
        // A file that gives no part is left out, and the mail goes on without it.
        if (attachment.empty()) continue;
        smtp.dbg("Sending attachment DATA block (%s)\n", name_of_path(path).c_str());
        message += attachment + "\r\n";
    }
    smtp.dbg("Sending DATA block\n");
    // The two dashes after the boundary mark the end of the multipart message.
    message += "\r\n--" + smtp.boundary + "--";
    // The size check and the sending use this same string, so what is measured is what goes out.
    std::string wire = smtp_wire_text(message);

    // The whole message is known before DATA: one the server would refuse is not sent at all.
    long long size = static_cast<long long>(wire.size()) + 5;
    // The limit comes from the EHLO reply; zero or less means there is nothing to check against.
    if (smtp.size_limit > 0 && size > smtp.size_limit) {
        finish(smtp, 0);
        char text[200];
        // The server name is cut to 100 characters so that a long one does not push the limit out
        // of the 200-byte buffer.
        snprintf(text, sizeof text, "sendmail: the message (%lld bytes) exceeds the SIZE limit of %s (%li bytes)",
                 size, rq.server.substr(0, 100).c_str(), smtp.size_limit);
        out.error = text;
        return out;
    }

    code = smtp.data();
    // 354 is the server's go-ahead for the text. Any other reply becomes the result, and no reply
    // at all becomes 554.
    if (code != 354) {
        out.number = finish(smtp, code ? code : 554);
        return out;
    }
    if (!smtp.send_text(wire)) {
        out.number = finish(smtp, 554);
        return out;
    }
    // The argument is evaluated first, so the server's verdict on the message is read before
    // finish sends QUIT.
    out.number = finish(smtp, smtp.close_data_conversation());
    return out;
}

// A list word split into its elements (the host's list reader).
std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> out;
    char** items = nullptr;
    // Without a host list reader the count is 0 and the vector stays empty.
    int n = moxel_host.split_list ? moxel_host.split_list(text.c_str(), &items, 0) : 0;
    for (int i = 0; i < n; ++i) out.push_back(items[i] ? items[i] : "");
    // The strings have been copied by now, so the array can go back to the host that allocated it.
    if (items && moxel_host.free_string_array) moxel_host.free_string_array(&items, n);
    return out;
}

// The value through the host's subst: 0 and the text, else the code that stopped it.
int substituted(moxelInterp* interp, const char* word, std::string* value) {
    // The text is taken from the interpreter's result, so it must be copied before the next call
    // replaces it. On failure the result is left as subst left it.
    int code = moxel_call_subst(interp, word);
    if (code != 0) return code;
    *value = moxel_result(interp);
    return 0;
}

bool integer_text(const std::string& text, long* value) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    // Reading stops at the first character outside the number: "25x" stores 25. Text without
    // digits stores 0 and returns false.
    long v = strtol(p, &end, 10);
    *value = v;
    return end != p;
}

int send_mail_command(moxelInterp* interp, int argc, char** argv) {
    if (argc < 4) {
        ConsolePrintf("%s: See help sendmail\n", argv[0]);
        return 1;
    }
    mail_request rq;
    // Server and sender are substituted in this order, and a failure in the first skips the
    // second. The recipient list is split as it stands.
    int code = substituted(interp, argv[1], &rq.server);
    if (code == 0) code = substituted(interp, argv[2], &rq.sender);
    if (code != 0) return 1;
    rq.to = split_list(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const char* word = argv[i];
        static const char* const valued[] = {"-u", "-p", "-subject", "-body", "-port", "-a", "-cc", "-bcc",
                                             "-priority", nullptr};
        // Knowing which options take a value lets the next word be consumed unseen: in -subject
        // -debug the subject is "-debug" and debugging stays off.
        bool takes_value = ext_in(word, valued);
        if (!takes_value) {
            if (strcasecmp(word, "-debug") == 0) rq.debug = true;
            else if (strcasecmp(word, "-nc") == 0) rq.footer = false;
            // "-dsn" is accepted and changes nothing; other words are left alone.
            continue;
        }
        // An option that needs a value but is the last word is ignored.
        if (i + 1 >= argc) continue;
        const char* raw = argv[++i];  // a value, never read as an option
        // User and password are data: they are never substituted.
        if (strcasecmp(word, "-u") == 0) {
            rq.user = raw;
            rq.have_user = true;
            continue;
        }
        if (strcasecmp(word, "-p") == 0) {
            rq.password = raw;
            rq.have_password = true;
            continue;
        }
        std::string value;
        if (substituted(interp, raw, &value) != 0) return 1;
        if (strcasecmp(word, "-subject") == 0) {
            // Subject, body, port and priority are replaced when given again, while -a, -cc and
            // -bcc add to what is there.
            rq.subject = value;
        } else if (strcasecmp(word, "-body") == 0) {
            rq.body = value;
        } else if (strcasecmp(word, "-port") == 0) {
            long port = 0;
            integer_text(value, &port);
            // 65535 is the highest TCP port. The check fails the command before anything is
            // connected.
            if (port < 0 || port > 65535) {
                moxel_set_result(interp, ("sendmail: invalid port \"" + value.substr(0, 40) + "\"").c_str());
                return 1;
            }
            rq.port = static_cast<int>(port);
        } else if (strcasecmp(word, "-a") == 0) {
            for (std::string& a : split_list(value)) rq.attachments.push_back(a);
        } else if (strcasecmp(word, "-cc") == 0) {
            for (std::string& a : split_list(value)) rq.cc.push_back(a);
        } else if (strcasecmp(word, "-bcc") == 0) {
            for (std::string& a : split_list(value)) rq.bcc.push_back(a);
        } else if (strcasecmp(word, "-priority") == 0) {
            long p = 0;
            integer_text(value, &p);
            // Clamped to 0 through 9 before narrowing: -3 gives 0 and 12 gives 9.
            rq.priority = p < 0 ? 0 : p > 8 ? 9 : static_cast<int>(p);
        }
    }
    // Tested after the loop because -u may come after -p.
    if (rq.have_password && !rq.have_user) {
        moxel_set_result(interp, "sendmail: -p needs -u (the user name to log in with)");
        return 1;
    }
    mail_outcome outcome = MoxelMail(rq);
    if (!outcome.error.empty()) {
        moxel_set_result(interp, outcome.error.c_str());
        return 1;
    }
    char number[16];
    snprintf(number, sizeof number, "%i", outcome.number);
    moxel_set_result(interp, number);
    // Success means only that the dialogue ran to a number; a script must read that number to
    // learn whether the server took the mail.
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int tclCommandSendMail(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        // Strings and vectors can throw when memory runs out; the exception is reported and turned
        // into an error code here.
        try {
            return send_mail_command(interp, argc, argv);
        } catch (...) {
            moxel_exception_report("MoxelMail", argc > 0 ? argv[0] : "sendmail");
            return 1;
        }
    });
}
