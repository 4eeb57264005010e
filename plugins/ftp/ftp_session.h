// One FTP session for the length of one ftp command: the few operations the command is made of
// (open, change folder, list, get, put, make a folder, size), over libcurl.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/ftp/ftp_listing.h"

struct ftp_session;

// The extended error: the server answered with a failure (its reply is the last response).
constexpr long kFtpExtendedError = 12003;

// Connects and logs in (anonymously when user is NULL or empty). NULL with *error 3 when no session
// could be made at all, 4 when the server could not be reached or refused the login.
ftp_session* ftp_open(const char* host, int port, const char* user, const char* password, bool passive,
                      int* error);
void ftp_close(ftp_session* s);
void ftp_set_passive(ftp_session* s, bool passive);

// The current remote folder (absolute, ends with "/"), and the change to another; false when the
// server refuses it. Relative paths everywhere start from the login folder.
const std::string& ftp_current_dir(ftp_session* s);
bool ftp_set_dir(ftp_session* s, const std::string& dir);
// The absolute form of a remote path.
std::string ftp_absolute(ftp_session* s, const std::string& path);

// The entries of a folder: MLSD where the server offers it, else LIST (Unix and DOS forms).
bool ftp_list(ftp_session* s, const std::string& dir, std::vector<ftp_entry>& out);
// RETR into a local file (created or replaced); *bytes is what arrived.
bool ftp_get(ftp_session* s, const std::string& remote, const char* local, int64_t* bytes);
// STOR of a local file.
bool ftp_put(ftp_session* s, const char* local, const std::string& remote);
bool ftp_make_dir(ftp_session* s, const std::string& dir);
// SIZE; false when the server does not accept it.
bool ftp_size(ftp_session* s, const std::string& remote, int64_t* size);

// The server's last reply ("" when none), the last error number (kFtpExtendedError when the
// server said no, a negative errno for a local file) and a text for it.
const char* ftp_last_response(ftp_session* s);
long ftp_last_error(ftp_session* s);
const char* ftp_error_text(long error);
// A wildcard match of the directory-search kind ("*", "?", case ignored, "*.*" any name).
bool ftp_name_matches(const char* pattern, const char* name);
