// The readers of what an FTP server sends as text: folder listings (MLSD facts, LIST in Unix or
// DOS form) and the number of a reply. No libcurl and no host here, so they can be tested alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ftp_entry {
    std::string name;
    int64_t size = 0;
    bool folder = false;
};

// Parses one line of a listing: MLSD facts, or LIST in Unix or DOS form. False for lines that name
// no entry ("total 12", "." and "..").
bool ftp_parse_mlsd_line(const std::string& line, ftp_entry* e);
bool ftp_parse_list_line(const std::string& line, ftp_entry* e);
// The entries of a whole listing text, lines ended by LF or CR LF, appended to out.
void ftp_parse_listing(const std::string& text, bool mlsd, std::vector<ftp_entry>& out);
// The number that leading decimal digits give (0 for none); it stops before it would overflow.
int64_t ftp_digits_value(const std::string& text);
