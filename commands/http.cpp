// http.cpp -- the http command: one plain HTTP request and its answer.
#include "commands/http.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/vars.h"
#include "lib/digest.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "platform/clock.h"
#include "platform/sockets.h"

namespace {

// The most bytes one receive call hands to the parser. Packets are cut at arbitrary places, so
// moxelHttpAnswer keeps its state in members and must not count on a line or marker arriving
// whole.
constexpr size_t kPacket = 32768;
constexpr int kDefaultTimeout = 30;
// Bounds line_, which gathers a size or trailer line across packets. Those bytes do not go through
// append, so the value limit does not stop a line that has no end.
constexpr size_t kMaxChunkLine = 4096;
// Trailer lines are dropped instead of stored, so they need a total of their own; otherwise short
// trailer lines could go on until the deadline.
constexpr size_t kMaxTrailer = 65536;

const char kUserAgent[] =
    "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.1.22) Gecko/20090605 SeaMonkey/2.0.12\r\n";

bool starts_nocase(const char* text, const char* prefix) { return strncasecmp(text, prefix, strlen(prefix)) == 0; }

// The words of one call, read the way the command reads them.
struct http_options {
    bool complain = true;
    bool head = false;
    bool old_form = false;
    // In seconds. A negative "-t" is stored as 0.
    int32_t timeout = kDefaultTimeout;
    std::string user, password;
    // Both pointers point into argv, so they hold no longer than the words of the call.
    const char* port = nullptr;      // the third word, when it names a port
    const char* variable = nullptr;  // the fourth word, when it names a variable
};

// Reads the options; with secrets, marks which words are secrets (the word after -u or -p).
void read_options(int argc, char** argv, http_options* o, std::string* secrets) {
    // The port is known by its place and a positive number. In "http url 8080 page -head" the
    // words 8080 and page are taken here; the loop below passes over them too, but they match no
    // option there.
    if (argc > 2 && strcmp(argv[2], "-") != 0 && atol32_clamped(argv[2]) > 0) o->port = argv[2];
    if (argc > 3 && argv[3][0] != '-') o->variable = argv[3];
    for (int i = 2; i < argc; ++i) {
        const char* w = argv[i];
        // An option that needs a value but stands last is ignored, which keeps argv[++i] inside
        // the array.
        bool takes_next = i + 1 < argc;
        if (strcasecmp(w, "-nocomplain") == 0) {
            o->complain = false;
        } else if (strcmp(w, "-head") == 0) {
            o->head = true;
        } else if (strcmp(w, "-1") == 0) {
            o->old_form = true;
        } else if (strcmp(w, "-t") == 0 && takes_next) {
            // Stepping over the value keeps it from being read as an option: in "-t -1" the "-1"
            // gives a time-out of 0 and does not select the old form.
            int32_t t = atol32_clamped(argv[++i]);
            o->timeout = t < 0 ? 0 : t;
        } else if ((strcmp(w, "-u") == 0 || strcmp(w, "-p") == 0) && takes_next) {
            ++i;
            (w[1] == 'u' ? o->user : o->password) += argv[i];
            // The string serves as an array of flags, one byte for each word, so the caller must
            // size it to argc beforehand.
            if (secrets) (*secrets)[static_cast<size_t>(i)] = 1;
        }
    }
}

// Secrets do not outlive the call in freed memory.
void wipe(std::string* text) {
    // A plain memset just before the memory is given up may be optimised away; explicit_bzero may
    // not. It has to run before clear, which sets the size to 0.
    if (!text->empty()) explicit_bzero(text->data(), text->size());
    text->clear();
}

// What an error report needs besides its own text. The word is argv[0] itself and not a copy.
struct http_call {
    moxelInterp* interp;
    const char* word;
    bool complain;
};

// Formats into a fixed buffer, cutting off what is too long, and passes the result on through
// "%s", so a percent sign in a host or procedure name is not read as a specifier again. With
// -nocomplain the report is dropped, but the return value is still MOXEL_ERROR.
__attribute__((format(printf, 2, 3))) int fail(const http_call& call, const char* format, ...) {
    if (call.complain) {
        char message[1024];
        va_list args;
        va_start(args, format);
        vsnprintf(message, sizeof message, format, args);
        va_end(args);
        moxelReportError(call.interp, "%s", message);
    }
    return MOXEL_ERROR;
}

int level(const http_call& call) { return moxelFrameLevel(call.interp); }
const char* proc(const http_call& call) { return moxelProcName(call.interp); }

}  // namespace

// ---- URL and request ---------------------------------------------------------------------------

void moxelHttpSplitUrl(const char* url, moxelHttpTarget* target) {
    const char* rest = url ? url : "";
    if (starts_nocase(rest, "http://")) rest += 7;
    // For "host:8080/a" this is 4. Without a colon or slash it is the whole length, and
    // rest[host_end] is then the closing NUL, so the test below stays inside the text.
    size_t host_end = strcspn(rest, ":/");
    target->host.assign(rest, host_end);
    target->port = "80";
    if (rest[host_end] == ':') {
        // A number of 0 or less keeps the default port "80".
        int32_t port = atol32_clamped(rest + host_end + 1);
        if (port > 0) target->port = std::to_string(port);
    }
    // The search starts behind the scheme, whose own slashes would otherwise be taken for the
    // path. A query stays part of the path.
    const char* slash = strchr(rest, '/');
    target->path = slash ? slash : "/";
}

// Builds the whole request in one string. The old form is just the request line and an empty line:
// it leaves before the host, the agent and the credentials are added.
std::string moxelHttpRequest(const moxelHttpTarget& target, bool head, bool old_form, const std::string& user,
                             const std::string& password) {
    std::string request = head ? "HEAD " : "GET ";
    // Line breaks at the end of the path are removed below, but not those inside it; the caller
    // must refuse them first, as moxelCommandHttp does.
    request += target.path;
    while (!request.empty() && (request.back() == '\r' || request.back() == '\n')) request.pop_back();
    if (old_form) return request + " HTTP/1.0\r\n\r\n";
    request += " HTTP/1.1\r\nHost: ";
    request += target.host;
    request += "\r\n";
    request += kUserAgent;
    // The user decides whether there is an Authorization header; a password alone adds nothing.
    // User "ann" with password "x" is encoded as "ann:x".
    if (!user.empty()) {
        std::string credentials = user;
        if (!password.empty()) credentials += ":" + password;
        char* encoded = nullptr;
        EncodeString64(credentials.data(), &encoded, credentials.size(), 0, 0);
        wipe(&credentials);
        if (encoded && *encoded) {
            request += "Authorization: Basic ";
            request += encoded;
            request += "\r\n";
        }
        if (encoded) {
            // Base64 can be turned straight back into the credentials, so the encoded copy is
            // wiped as well, before free takes the buffer away.
            explicit_bzero(encoded, strlen(encoded));
            free(encoded);
        }
    }
    request += "\r\n";
    return request;
}

// ---- The answer --------------------------------------------------------------------------------

bool moxelHttpAnswer::append(const char* data, size_t n) {
    // Tested before anything changes: on refusal text_ is as it was, and too_long_ keeps the size
    // that would have been needed, for the caller's report.
    if (!moxelValueFits(text_.size(), n)) {
        too_long_ = moxelValueSum(text_.size(), n);
        return false;
    }
    size_t need = text_.size() + n;
    if (need > text_.capacity()) {
        // Grow by doubling, but never past the value limit: a text near the limit must not take
        // twice the limit in memory. A string reserves at least double, so a capped block is made
        // afresh.
        size_t limit = g_moxel_value_limit < MOXEL_MAX_VALUE ? g_moxel_value_limit : MOXEL_MAX_VALUE;
        // Comparing with half the limit avoids an overflow in the doubling. With a limit of 100
        // and a capacity of 60 this gives 100, which is less than 120, so the fresh block below is
        // used. With a capacity of 40 it gives 80, and the string's own growth will do.
        size_t doubled = text_.capacity() > limit / 2 ? limit : text_.capacity() * 2;
        if (doubled < need) doubled = need;
        if (doubled < text_.capacity() * 2) {
            std::string grown;
            grown.reserve(doubled);
            grown.append(text_);
            text_.swap(grown);
        }
    }
    text_.append(data, n);
    return true;
}

// Checks a size the server has announced before its bytes arrive, so an answer that cannot fit is
// refused early. The first comparison comes before the cast and the sum, because n has 64 bits and
// either could wrap where size_t is narrower. When the sum does not fit, too_long_ is set to
// SIZE_MAX.
bool moxelHttpAnswer::past_limit(uint64_t n) {
    if (n <= SIZE_MAX - text_.size() && moxelValueFits(text_.size(), static_cast<size_t>(n))) return false;
    too_long_ = n > SIZE_MAX - text_.size() ? SIZE_MAX : text_.size() + static_cast<size_t>(n);
    return true;
}

// Takes the next packet and returns MORE while the answer is unfinished; another status ends the
// reading. Header bytes are handled here and the rest goes to take_body according to phase_.
// Header blocks are kept in text_ along with the body.
int moxelHttpAnswer::take(const char* data, size_t n) {
    if (phase_ == FINISHED) return DONE;
    if (phase_ != HEADERS) return take_body(data, n);
    // The mark itself may be split: with "HT" already stored, have is 2 and the next three bytes
    // are compared with "TP/". On a mismatch the bytes stored so far remain part of the answer,
    // which then runs until the connection closes.
    if (block_start_ == 0 && text_.size() < 5) {
        // Not an HTTP answer: no header block to look for (and none to cap).
        static constexpr char kMark[] = "HTTP/";
        size_t have = text_.size(), look = n < 5 - have ? n : 5 - have;
        if (memcmp(data, kMark + have, look) != 0) {
            phase_ = TO_CLOSE;
            return take_body(data, n);
        }
    }
    // The empty line that ends the header block may be split across packets anywhere.
    size_t i = 0;
    bool found = false;
    // end_match_ is how many bytes of CR LF CR LF have matched, and as a member it survives the
    // end of a packet. A CR in the wrong place starts again at 1 and not 0, since it may begin the
    // real ending. Afterwards i is just behind the last byte that belongs to the block.
    for (; i < n && !found; ++i) {
        char c = data[i];
        if (c == '\r') end_match_ = end_match_ == 2 ? 3 : 1;
        else if (c == '\n' && (end_match_ == 1 || end_match_ == 3)) ++end_match_;
        else end_match_ = 0;
        found = end_match_ == 4;
    }
    // Counts from block_start_, so each interim answer and the final one has the full allowance to
    // itself. The check comes before append, so an oversized block is not stored first.
    if (text_.size() - block_start_ + i > kMaxHeaderBlock) return HEADER_TOO_LONG;
    if (!append(data, i)) return TOO_LONG;
    if (!found) return MORE;
    end_match_ = 0;
    int status = start_body();
    if (status != MORE) return status;
    // The same packet may already hold body bytes or, after an interim answer, the next header
    // block; both go through take again. The recursion stays shallow because each level uses up a
    // header block and the interim ones are counted.
    return i < n ? take(data + i, n - i) : MORE;
}

// The header block is complete: how does the body end?
int moxelHttpAnswer::start_body() {
    // Just the latest block, without the interim answers before it, so their fields cannot decide
    // how this body ends.
    const std::string block = text_.substr(block_start_);
    int status = 0;
    if (block.compare(0, 5, "HTTP/") == 0) {
        size_t space = block.find(' ');
        // Makes sure three characters follow the space. "HTTP/1.1 200 OK" gives 200; without three
        // digits status stays 0, which matches none of the special cases below.
        if (space != std::string::npos && space + 3 < block.size()) {
            const char* s = block.c_str() + space + 1;
            if (s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9' && s[2] >= '0' && s[2] <= '9')
                status = (s[0] - '0') * 100 + (s[1] - '0') * 10 + (s[2] - '0');
        }
    }
    // An interim answer (100 Continue, 103 Early Hints) is kept; the real one follows it.
    if (status >= 100 && status < 200 && status != 101) {
        // Counted before comparing: exactly kMaxInterim interim answers are accepted, and the next
        // one is refused.
        if (++interim_ > kMaxInterim) return TOO_MANY_INTERIM;
        // The next block begins here. phase_ is still HEADERS, so take goes on looking for an
        // empty line.
        block_start_ = text_.size();
        return MORE;
    }
    bool chunked = false, has_length = false;
    uint64_t length = 0;
    // Starts at the end of the status line, so that line is not read as a field. Each round, line
    // is the CR LF in front of a field; the empty line at the end gives an empty field, which has
    // no colon and is passed over.
    size_t line = block.find("\r\n");
    while (line != std::string::npos && line + 2 < block.size()) {
        size_t start = line + 2;
        size_t end = block.find("\r\n", start);
        if (end == std::string::npos) end = block.size();
        std::string field = block.substr(start, end - start);
        size_t colon = field.find(':');
        if (colon != std::string::npos) {
            std::string name = field.substr(0, colon);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
            const char* value = field.c_str() + colon + 1;
            while (*value == ' ' || *value == '\t') ++value;
            if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0) {
                // A substring test, so a list such as "gzip, chunked" counts too.
                if (strcasestr(value, "chunked")) chunked = true;
            } else if (strcasecmp(name.c_str(), "Content-Length") == 0 && !has_length) {
                // The first Content-Length decides; later ones are ignored.
                has_length = true;
                // A negative length counts as 0, as does a length without digits.
                if (*value != '-') {
                    if (*value == '+') ++value;
                    // A length too large for 64 bits sticks at UINT64_MAX instead of wrapping to a
                    // small number, and past_limit then refuses it. Reading stops at the first
                    // character that is not a digit.
                    for (; *value >= '0' && *value <= '9'; ++value)
                        length = length > (UINT64_MAX - 9) / 10 ? UINT64_MAX : length * 10 + static_cast<uint64_t>(*value - '0');
                }
            }
        }
        line = end;
    }
    // These answers have no body, whatever their fields say: the answer to HEAD may announce the
    // length a GET would have had. Testing this later would leave the command waiting for bytes
    // that do not come.
    if (head_ || status == 204 || status == 304 || status == 101) {
        phase_ = FINISHED;
        return DONE;
    }
    // Chunking goes before Content-Length, as HTTP requires. For a request in the old form the
    // chunked mark is disregarded, and the length or the close ends the body.
    if (chunked && !old_form_) {
        phase_ = CHUNKED;
        chunk_ = SIZE_LINE;
        return MORE;
    }
    if (has_length) {
        // Finished at once: in phase LENGTH the end is noticed only when more bytes arrive.
        if (length == 0) {
            phase_ = FINISHED;
            return DONE;
        }
        if (past_limit(length)) return TOO_LONG;
        phase_ = LENGTH;
        remaining_ = length;
        return MORE;
    }
    phase_ = TO_CLOSE;
    return MORE;
}

int moxelHttpAnswer::take_body(const char* data, size_t n) {
    switch (phase_) {
        case LENGTH: {
            // The cast loses nothing, because it is used only when remaining_ is no larger than n.
            size_t take = n < remaining_ ? n : static_cast<size_t>(remaining_);
            if (!append(data, take)) return TOO_LONG;
            remaining_ -= take;
            if (remaining_ > 0) return MORE;
            phase_ = FINISHED;
            return DONE;  // bytes past the announced length are not part of the answer
        }
        // There is no DONE here, since only the close ends such a body; closed() reports it.
        case TO_CLOSE: return append(data, n) ? MORE : TOO_LONG;
        case CHUNKED: return take_chunked(data, n);
        case FINISHED: return DONE;
        case HEADERS: break;
    }
    return take(data, n);
}

// A complete chunk-size line (in line_, its LF taken off): the next chunk's size, or the end.
int moxelHttpAnswer::chunk_size_line() {
    // Copied and cleared first, so line_ is empty for its next use whichever way this returns.
    std::string text = line_;
    line_.clear();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    size_t k = 0;
    uint64_t size = 0;
    // "1A;x=1" gives 1, then 1 * 16 + 10 = 26, and stops at the semicolon.
    for (; k < text.size(); ++k) {
        char c = text[k];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) break;
        // If one of the top four bits is set, multiplying by 16 would push it out and leave a
        // wrong, smaller size.
        if (size > (UINT64_MAX >> 4)) {
            too_long_ = SIZE_MAX;
            return TOO_LONG;
        }
        size = size * 16 + static_cast<uint64_t>(digit);
    }
    // An empty line or one that starts with something else is an error, not a size of 0, which
    // would end the body too early.
    if (k == 0) return BAD_CHUNK;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    if (k < text.size() && text[k] != ';') return BAD_CHUNK;  // after ";" come extensions
    if (size == 0) {
        chunk_ = TRAILER;
        trailer_bytes_ = 0;
        return MORE;
    }
    if (past_limit(size)) return TOO_LONG;
    remaining_ = size;
    chunk_ = DATA;
    return MORE;
}

// Runs through the chunk states as far as the packet reaches. For "4", "abcd", "0" and an empty
// line, each ended by CR LF: SIZE_LINE reads 4, DATA stores abcd, DATA_END takes the line end,
// SIZE_LINE reads 0 and TRAILER meets the empty line, which is DONE. Only the data reaches text_.
int moxelHttpAnswer::take_chunked(const char* data, size_t n) {
    size_t i = 0;
    while (i < n) {
        switch (chunk_) {
            case SIZE_LINE:
            case TRAILER: {
                const void* lf = memchr(data + i, '\n', n - i);
                size_t upto = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : n;
                if (line_.size() + (upto - i) > kMaxChunkLine) return BAD_CHUNK;
                line_.append(data + i, upto - i);
                i = upto;
                // The line is incomplete; its beginning waits in line_ for the next packet.
                if (!lf) return MORE;
                ++i;
                if (chunk_ == SIZE_LINE) {
                    int status = chunk_size_line();
                    if (status != MORE) return status;
                } else {
                    // Trailer fields end with an empty line; they are not part of the text.
                    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
                    bool last = line_.empty();
                    // The 2 stands for the line end, so very short lines count towards the limit
                    // as well.
                    trailer_bytes_ += line_.size() + 2;
                    line_.clear();
                    if (last) {
                        phase_ = FINISHED;
                        return DONE;
                    }
                    if (trailer_bytes_ > kMaxTrailer) return BAD_CHUNK;
                }
                break;
            }
            case DATA: {
                size_t left = n - i;
                size_t take = left < remaining_ ? left : static_cast<size_t>(remaining_);
                if (!append(data + i, take)) return TOO_LONG;
                i += take;
                remaining_ -= take;
                if (remaining_ == 0) {
                    chunk_ = DATA_END;
                    // DATA_END uses line_ to remember that the CR has come, so it must start out
                    // empty.
                    line_.clear();
                }
                break;
            }
            case DATA_END: {
                // The CR LF after a chunk's data.
                char c = data[i++];
                // The CR and the LF may come in different packets. An LF alone is accepted; a
                // second CR or another byte is not.
                if (c == '\r' && line_.empty()) {
                    line_ = "\r";
                } else if (c == '\n') {
                    line_.clear();
                    chunk_ = SIZE_LINE;
                } else {
                    return BAD_CHUNK;
                }
                break;
            }
        }
    }
    return MORE;
}

// Called when the server has closed the connection, to judge whether what came so far is a whole
// answer.
int moxelHttpAnswer::closed() {
    switch (phase_) {
        // Without the end of a header block, the answer is whatever came before the close.
        case HEADERS: return text_.empty() ? EMPTY : DONE;
        // take_body leaves LENGTH with the last announced byte, so being here means some are
        // missing.
        case LENGTH: return INCOMPLETE;
        case CHUNKED: return chunk_ == TRAILER ? DONE : INCOMPLETE;  // the last chunk came
        case TO_CLOSE:
        case FINISHED: return DONE;
    }
    return DONE;
}

// ---- The command -------------------------------------------------------------------------------

int moxelHttpSecretArg(int argc, char** argv, int index) {
    // The earliest secret is word 3: the command, the URL, "-u" and then its value.
    if (!argv || argc < 3 || index < 3 || index >= argc || !argv[0] || strcmp(argv[0], "http") != 0) return 0;
    http_options o;
    std::string secrets(static_cast<size_t>(argc), 0);
    // Uses the command's own option reader, so the words marked here are the ones the command
    // takes as secrets. The copies it makes are wiped at once.
    read_options(argc, argv, &o, &secrets);
    wipe(&o.user);
    wipe(&o.password);
    return secrets[static_cast<size_t>(index)] ? 1 : 0;
}

int moxelHttpSecretNamed(const char* text, size_t len) { return moxelTextMayCommand(text, len, "http", 4, false); }

// http url ?port? ?variable? ?-nocomplain? ?-head? ?-1? ?-t seconds? ?-u user? ?-p password?
int moxelCommandHttp(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    http_options o;
    // Comes before the first fail, which needs to know about -nocomplain.
    read_options(argc, argv, &o, nullptr);
    http_call call{interp, argv[0], o.complain};
    const char* url = argv[1];
    if (starts_nocase(url, "https://") || starts_nocase(url, "ftp://")) {
        wipe(&o.user);
        wipe(&o.password);
        return fail(call, "%s: %s is not supported at level %i in %s\r\n", call.word,
                    starts_nocase(url, "ftp://") ? "ftp" : "https", level(call), proc(call));
    }
    // A line break in the URL would end the request line and start header lines of its own.
    if (strpbrk(url, "\r\n")) {
        wipe(&o.user);
        wipe(&o.password);
        return fail(call, "%s: Invalid URL (it holds a line break) at level %i in %s\r\n", call.word, level(call),
                    proc(call));
    }
    moxelHttpTarget target;
    moxelHttpSplitUrl(url, &target);
    // A port given as a word of its own wins over the one in the URL.
    if (o.port) target.port = o.port;
    // From here the credentials are needed only inside the request, which is wiped in turn after
    // sending or when connecting fails.
    std::string request = moxelHttpRequest(target, o.head, o.old_form, o.user, o.password);
    wipe(&o.user);
    wipe(&o.password);

    // The time-out bounds the whole call: connecting, sending and every wait for the answer (the
    // default when it is 0, which only makes the connection attempt look once).
    int32_t seconds = o.timeout > 0 ? o.timeout : kDefaultTimeout;
    // Taken before connecting, so that time counts too. The cast comes before the multiplication
    // because from 2147484 seconds on the product no longer fits 32 bits.
    int64_t deadline = clock_system_ms() + static_cast<int64_t>(seconds) * 1000;
    sock_connect_result connected;
    int fd = sock_connect_tcp(target.host.c_str(), target.port.c_str(), o.timeout, &connected);
    if (fd < 0) {
        wipe(&request);
        switch (connected.status) {
            case SOCK_RESOLVE_FAILED:
                return fail(call, "http: Connect failed with socket error %d at level %i in %s\r\n", connected.error,
                            level(call), proc(call));
            case SOCK_CREATE_FAILED:
                return fail(call, "%s: Socket failed with error %ld at level %i in %s\r\n", call.word,
                            static_cast<long>(connected.error), level(call), proc(call));
            case SOCK_MODE_FAILED: return MOXEL_ERROR;
            default:
                return fail(call, "%s: Unable to connect to server '%.256s' at level %i in %s\r\n", call.word,
                            target.host.c_str(), level(call), proc(call));
        }
    }
    int sent = sock_send_all(fd, request.data(), request.size());
    wipe(&request);
    if (sent != 0) {
        sock_close(fd);
        return fail(call, "%s: Send failed. error %d at level %i in %s\r\n", call.word, sent, level(call), proc(call));
    }

    moxelHttpAnswer answer(o.head, o.old_form);
    // Static to keep 32 KB off the stack. The buffer is shared by all calls, so two of them must
    // not run at the same time.
    static char packet[kPacket];
    int status = moxelHttpAnswer::MORE;
    int receive_error = 0;
    bool timed_out = false;
    while (status == moxelHttpAnswer::MORE) {
        // A server that trickles its answer gets no fresh time-out per byte.
        int64_t left = deadline - clock_system_ms();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        int wait_ms = left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
        ptrdiff_t got = sock_receive(fd, packet, sizeof packet, wait_ms, &receive_error);
        if (got == SOCK_TIMED_OUT) {
            timed_out = true;
            break;
        }
        // status is still MORE, which the switch below reports as a failed receive.
        if (got == SOCK_RECEIVE_FAILED) break;
        if (got == 0) {
            status = answer.closed();
            break;
        }
        status = answer.take(packet, static_cast<size_t>(got));
    }
    sock_close(fd);
    // Must be tested before the switch: after a time-out status is MORE as well and would be
    // reported as a receive error.
    if (timed_out)
        return fail(call, "%s: No answer from server '%.256s' within %i seconds at level %i in %s\r\n", call.word,
                    target.host.c_str(), static_cast<int>(seconds), level(call), proc(call));
    switch (status) {
        case moxelHttpAnswer::DONE: break;
        case moxelHttpAnswer::MORE:
            return fail(call, "%s: Receive failed. error %d at level %i in %s\r\n", call.word, receive_error,
                        level(call), proc(call));
        case moxelHttpAnswer::EMPTY:
            return fail(call, "%s: Unknown %s at level %i in %s\r\n", call.word, "Error", level(call), proc(call));
        case moxelHttpAnswer::INCOMPLETE:
            return fail(call, "%s: Server '%.256s' closed the connection before the whole answer came at level %i in %s\r\n",
                        call.word, target.host.c_str(), level(call), proc(call));
        case moxelHttpAnswer::BAD_CHUNK:
            return fail(call, "%s: Invalid chunked answer from server '%.256s' at level %i in %s\r\n", call.word,
                        target.host.c_str(), level(call), proc(call));
        case moxelHttpAnswer::TOO_LONG:
            // This report does not go through fail, so -nocomplain is checked here.
            if (o.complain) moxelCheckValueSize(interp, answer.too_long_size(), call.word);
            return MOXEL_ERROR;
        case moxelHttpAnswer::HEADER_TOO_LONG:
            return fail(call, "%s: Header block from server '%.256s' is longer than %zu bytes at level %i in %s\r\n",
                        call.word, target.host.c_str(), moxelHttpAnswer::kMaxHeaderBlock, level(call), proc(call));
        case moxelHttpAnswer::TOO_MANY_INTERIM:
            return fail(call, "%s: Server '%.256s' sent more than %i interim answers at level %i in %s\r\n", call.word,
                        target.host.c_str(), moxelHttpAnswer::kMaxInterim, level(call), proc(call));
    }

    // Holds the header blocks, interim ones included, followed by the body with the chunk sizes
    // and trailer taken out.
    const std::string& text = answer.text();
    // A result ends at its first NUL byte wherever it is used as a word: nothing may be lost
    // unseen, so such an answer goes only into a variable, kept whole as a binary value.
    bool binary = memchr(text.data(), 0, text.size()) != nullptr;
    if (!o.variable) {
        if (binary)
            return fail(call,
                        "%s: Answer from server '%.256s' holds NUL bytes: fetch it into a variable at level %i in %s\r\n",
                        call.word, target.host.c_str(), level(call), proc(call));
        moxelSetResultText(interp, text.data(), text.size());
        return MOXEL_OK;
    }
    // The binary form passes the length along, because a C string would end at the first NUL.
    int refused = binary ? moxelSetVarBinary(interp, o.variable, text.data(), static_cast<int>(text.size()))
                         : moxelSetVar(interp, o.variable, text.c_str());
    // With a variable the command's own result is empty, whether or not the variable accepted the
    // answer.
    moxelSetResult(interp, "", 0);
    return refused ? MOXEL_ERROR : MOXEL_OK;
}
