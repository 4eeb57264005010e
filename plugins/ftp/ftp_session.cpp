// The FTP layer over libcurl. One easy handle per session: libcurl keeps the control connection
// between the operations, and logs in again by itself when a failure closed it.
#include "plugins/ftp/ftp_session.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>

struct ftp_session {
    CURL* curl = nullptr;
    std::string base;  // "ftp://host:port"
    std::string cwd = "/";
    std::string home = "/";  // the login folder, where relative paths start
    std::string last_line;
    std::vector<std::string> lines;  // every reply line of the last operation
    long last_error = 0;
    int mlsd = -1;  // -1 not yet known, 1 offered, 0 not offered
    bool passive = false;
    std::string user, password;
};

namespace {

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<ftp_session*>(user);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty()) {
        s->last_line = line;
        s->lines.push_back(line);
    }
    return size * count;
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// No folder lists this much; a server that sends more is cut off (the listing fails).
constexpr size_t kMaxListing = 16u << 20;

size_t to_string(char* data, size_t size, size_t count, void* user) {
    auto* text = static_cast<std::string*>(user);
    if (text->size() + size * count > kMaxListing) return 0;
    text->append(data, size * count);
    return size * count;
}

size_t to_file(char* data, size_t size, size_t count, void* user) {
    return fwrite(data, 1, size * count, static_cast<FILE*>(user));
}

// The URL of an absolute remote path: "%2F" first makes libcurl start from the root, not from the
// login folder; each part is escaped so blanks and "#" travel as they are.
std::string url_of(ftp_session* s, const std::string& absolute) {
    std::string url = s->base + "/%2F";
    if (absolute == "/") return url + "/";
    size_t start = 1;
    while (start <= absolute.size()) {
        size_t slash = absolute.find('/', start);
        std::string part = absolute.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        char* escaped = curl_easy_escape(s->curl, part.c_str(), static_cast<int>(part.size()));
        if (escaped) {
            url += escaped;
            curl_free(escaped);
        }
        if (slash == std::string::npos) break;
        url += '/';
        start = slash + 1;
    }
    return url;
}

void reset(ftp_session* s) {
    CURL* c = s->curl;
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // A stalled peer ends the operation rather than hanging the script, and so does one that
    // trickles: a byte a second would pass a limit of one.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 100L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(c, CURLOPT_FTP_RESPONSE_TIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, s);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    // Active mode unless passive was asked for; "-" is the control connection's own address.
    curl_easy_setopt(c, CURLOPT_FTPPORT, s->passive ? nullptr : "-");
    if (!s->user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, s->user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, s->password.c_str());
    }
}

bool perform(ftp_session* s) {
    s->last_line.clear();
    s->lines.clear();
    CURLcode rc = curl_easy_perform(s->curl);
    if (rc == CURLE_OK) {
        s->last_error = 0;
        return true;
    }
    long code = 0;
    curl_easy_getinfo(s->curl, CURLINFO_RESPONSE_CODE, &code);
    s->last_error = code >= 400 ? kFtpExtendedError : static_cast<long>(rc);
    return false;
}

bool match_from(const char* p, const char* n) {
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            while (p[1] == '*') ++p;
            if (!p[1]) return true;
            for (; *n; ++n)
                if (match_from(p + 1, n)) return true;
            return false;
        }
        if (!*n) return false;
        if (*p != '?' && tolower(static_cast<unsigned char>(*p)) != tolower(static_cast<unsigned char>(*n)))
            return false;
    }
    return !*n;
}

}  // namespace

bool ftp_name_matches(const char* pattern, const char* name) {
    if (!strcmp(pattern, "*.*")) return true;
    return match_from(pattern, name);
}

ftp_session* ftp_open(const char* host, int port, const char* user, const char* password, bool passive,
                      int* error) {
    static bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    auto* s = new ftp_session;
    s->curl = ready ? curl_easy_init() : nullptr;
    if (!s->curl) {
        delete s;
        *error = 3;
        return nullptr;
    }
    s->passive = passive;
    if (user && *user) {
        s->user = user;
        s->password = password ? password : "";
    }
    std::string h = host ? host : "";
    if (h.find(':') != std::string::npos && h[0] != '[') h = "[" + h + "]";
    s->base = "ftp://" + h + ":" + std::to_string(port);
    // Connecting logs in; the login folder stands as the current one.
    reset(s);
    curl_easy_setopt(s->curl, CURLOPT_URL, (s->base + "/").c_str());
    curl_easy_setopt(s->curl, CURLOPT_NOBODY, 1L);
    if (!perform(s)) {
        *error = 4;
        // The reply of a refused login is kept for whoever asks before the session goes.
        ftp_close(s);
        return nullptr;
    }
    char* path = nullptr;
    if (curl_easy_getinfo(s->curl, CURLINFO_FTP_ENTRY_PATH, &path) == CURLE_OK && path && *path == '/') {
        s->cwd = path;
        if (s->cwd.back() != '/') s->cwd += '/';
        s->home = s->cwd;
    }
    *error = 0;
    return s;
}

void ftp_close(ftp_session* s) {
    if (!s) return;
    if (s->curl) curl_easy_cleanup(s->curl);
    // The password is not left behind in freed memory.
    std::fill(s->password.begin(), s->password.end(), '\0');
    delete s;
}

void ftp_set_passive(ftp_session* s, bool passive) { s->passive = passive; }

const std::string& ftp_current_dir(ftp_session* s) { return s->cwd; }

std::string ftp_absolute(ftp_session* s, const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.empty() || p[0] != '/') p = s->home + p;
    // "." and ".." parts resolved here, so the URL names the folder plainly.
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= p.size()) {
        size_t slash = p.find('/', at);
        std::string part = p.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    if (out.empty() || p.back() == '/') out += '/';
    if (out.size() > 1 && out.compare(out.size() - 2, 2, "//") == 0) out.pop_back();
    return out;
}

bool ftp_set_dir(ftp_session* s, const std::string& dir) {
    std::string target = ftp_absolute(s, dir);
    if (target.back() != '/') target += '/';
    reset(s);
    curl_easy_setopt(s->curl, CURLOPT_URL, url_of(s, target).c_str());
    curl_easy_setopt(s->curl, CURLOPT_NOBODY, 1L);
    if (!perform(s)) return false;
    s->cwd = target;
    return true;
}

bool ftp_list(ftp_session* s, const std::string& dir, std::vector<ftp_entry>& out) {
    std::string target = ftp_absolute(s, dir);
    if (target.back() != '/') target += '/';
    out.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool mlsd = s->mlsd != 0 && attempt == 0;
        if (!mlsd && attempt == 0 && s->mlsd == 0) attempt = 1;
        std::string text;
        reset(s);
        curl_easy_setopt(s->curl, CURLOPT_URL, url_of(s, target).c_str());
        curl_easy_setopt(s->curl, CURLOPT_WRITEFUNCTION, to_string);
        curl_easy_setopt(s->curl, CURLOPT_WRITEDATA, &text);
        // A listing that never ends at a speed above the low-speed limit is cut off all the same.
        curl_easy_setopt(s->curl, CURLOPT_TIMEOUT, 120L);
        if (mlsd) curl_easy_setopt(s->curl, CURLOPT_CUSTOMREQUEST, "MLSD");
        if (!perform(s)) {
            if (mlsd) continue;
            return false;
        }
        if (!mlsd && s->mlsd < 0) s->mlsd = 0;
        if (mlsd) s->mlsd = 1;
        ftp_parse_listing(text, mlsd, out);
        return true;
    }
    return false;
}

bool ftp_get(ftp_session* s, const std::string& remote, const char* local, int64_t* bytes) {
    *bytes = 0;
    struct stat st;
    bool existed = stat(local, &st) == 0;
    FILE* f = fopen(local, "wb");
    if (!f) {
        s->last_line.clear();
        s->last_error = -errno;
        return false;
    }
    reset(s);
    curl_easy_setopt(s->curl, CURLOPT_URL, url_of(s, ftp_absolute(s, remote)).c_str());
    curl_easy_setopt(s->curl, CURLOPT_WRITEFUNCTION, to_file);
    curl_easy_setopt(s->curl, CURLOPT_WRITEDATA, f);
    bool ok = perform(s);
    if (fclose(f) != 0 && ok) {
        ok = false;
        s->last_error = -errno;
    }
    if (ok) {
        curl_off_t got = 0;
        curl_easy_getinfo(s->curl, CURLINFO_SIZE_DOWNLOAD_T, &got);
        *bytes = got;
    } else if (!existed) {
        unlink(local);  // no half file where there was none
    }
    return ok;
}

bool ftp_put(ftp_session* s, const char* local, const std::string& remote) {
    FILE* f = fopen(local, "rb");
    if (!f) {
        s->last_line.clear();
        s->last_error = -errno;
        return false;
    }
    struct stat st;
    curl_off_t size = fstat(fileno(f), &st) == 0 ? st.st_size : -1;
    reset(s);
    curl_easy_setopt(s->curl, CURLOPT_URL, url_of(s, ftp_absolute(s, remote)).c_str());
    curl_easy_setopt(s->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(s->curl, CURLOPT_READDATA, f);
    curl_easy_setopt(s->curl, CURLOPT_INFILESIZE_LARGE, size);
    bool ok = perform(s);
    fclose(f);
    return ok;
}

namespace {

// Sends the quoted commands on the control connection alone (no transfer), then frees them.
bool perform_quoted(ftp_session* s, curl_slist* quote) {
    reset(s);
    curl_easy_setopt(s->curl, CURLOPT_URL, (s->base + "/").c_str());
    curl_easy_setopt(s->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(s->curl, CURLOPT_QUOTE, quote);
    bool ok = perform(s);
    curl_easy_setopt(s->curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(quote);
    return ok;
}

}  // namespace

bool ftp_make_dir(ftp_session* s, const std::string& dir) {
    std::string target = ftp_absolute(s, dir);
    if (target.size() > 1 && target.back() == '/') target.pop_back();
    std::string command = "MKD " + target;
    return perform_quoted(s, curl_slist_append(nullptr, command.c_str()));
}

bool ftp_size(ftp_session* s, const std::string& remote, int64_t* size) {
    std::string command = "SIZE " + ftp_absolute(s, remote);
    // Servers answer SIZE in binary mode only.
    curl_slist* quote = curl_slist_append(nullptr, "TYPE I");
    quote = curl_slist_append(quote, command.c_str());
    bool ok = perform_quoted(s, quote);
    *size = 0;
    if (ok) {
        for (const std::string& line : s->lines)
            if (line.rfind("213 ", 0) == 0) *size = ftp_digits_value(line.substr(4));
    }
    return ok;
}

const char* ftp_last_response(ftp_session* s) { return s ? s->last_line.c_str() : ""; }

long ftp_last_error(ftp_session* s) { return s ? s->last_error : 0; }

const char* ftp_error_text(long error) {
    if (error == kFtpExtendedError) return "An extended error was returned from the server.";
    if (error > 0 && error < CURL_LAST) return curl_easy_strerror(static_cast<CURLcode>(error));
    // Local failures are kept as negative errno values.
    return strerror(static_cast<int>(error < 0 ? -error : error));
}
