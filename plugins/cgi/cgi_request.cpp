/*
 * Picks query items and multipart form fields out of raw request text. cgi_boundary extracts the
 * boundary from the content type, and cgi_split_body cuts the body there and hands each piece to
 * read_piece, which keeps it only if it is a named field. The work is done on views into the
 * caller's text; only names, values and the boundary are copied out.
 */
#include "plugins/cgi/cgi_request.h"

#include <strings.h>

namespace {

bool same(std::string_view a, std::string_view b, bool nocase) {
    // Views need not end in a NUL, so equal lengths are required before strncasecmp reads both.
    if (a.size() != b.size()) return false;
    return nocase ? strncasecmp(a.data(), b.data(), a.size()) == 0 : a == b;
}

bool starts_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

constexpr std::string_view kDisposition = "Content-Disposition: form-data;";

// The field of one piece, when it is a named form-data part.
bool read_piece(std::string_view piece, cgi_field* field) {
    // The line break that ends the boundary line still leads the piece. A piece of nothing but
    // line breaks is no field.
    size_t lead = piece.find_first_not_of("\r\n");
    if (lead == std::string_view::npos) return false;
    piece.remove_prefix(lead);
    if (!starts_nocase(piece, kDisposition)) return false;
    // name=" as a parameter of its own, not the tail of filename=".
    size_t at = 0;
    for (;;) {
        at = piece.find("name=\"", at);
        if (at == std::string_view::npos) return false;
        char before = at ? piece[at - 1] : ' ';
        if (before == ' ' || before == ';' || before == '\t') break;
        // Steps over the six characters of the match in filename=" and searches on.
        at += 6;
    }
    size_t start = at + 6;
    size_t end = piece.find('"', start);
    if (end == std::string_view::npos) return false;
    field->name.assign(piece.substr(start, end - start));
    field->value.clear();
    size_t head_end = piece.find("\r\n\r\n", end);
    // Without a blank line after the headers the field counts, with an empty value.
    if (head_end == std::string_view::npos) return true;
    std::string_view value = piece.substr(head_end + 4);
    // The last line break belongs to the boundary that follows. Searching from the end keeps
    // breaks inside the value: "a", break, "b", break gives "a", break, "b".
    size_t last = value.rfind("\r\n");
    if (last != std::string_view::npos) value = value.substr(0, last);
    field->value.assign(value);
    return true;
}

}  // namespace

bool cgi_query_find(std::string_view query, std::string_view name, bool nocase, std::string* value) {
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view item = query.substr(0, amp);
        size_t eq = item.find('=');
        // Without "=" eq is npos and the whole item is compared: in "a=1&b", b answers "b".
        if (same(item.substr(0, eq), name, nocase)) {
            value->assign(eq == std::string_view::npos ? item : item.substr(eq + 1));
            return true;
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return false;
}

bool cgi_boundary(std::string_view content_type, std::string* boundary) {
    constexpr std::string_view kPrefix = "multipart/form-data; boundary=";
    if (!starts_nocase(content_type, kPrefix)) return false;
    std::string_view b = content_type.substr(kPrefix.size());
    if (!b.empty() && b[0] == '"') {
        size_t close = b.find('"', 1);
        // For "abc" in quotes close is 4, so 3 characters are taken; without a closing quote the
        // rest is used.
        b = b.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    } else {
        b = b.substr(0, b.find_first_of("; \t\r\n"));
    }
    if (b.empty()) return false;
    boundary->assign(b);
    return true;
}

long cgi_split_body(std::string_view body, std::string_view boundary, std::vector<cgi_field>* fields) {
    std::string mark = "--" + std::string(boundary);
    long pieces = 0;
    size_t at = 0;
    while (at <= body.size()) {
        size_t next = body.find(mark, at);
        std::string_view piece = body.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
        // A body that opens with the boundary yields an empty first piece. One field followed by
        // the closing boundary and a line break counts 2 pieces, though only one becomes a field.
        if (!piece.empty()) {
            ++pieces;
            cgi_field field;
            if (read_piece(piece, &field)) fields->push_back(std::move(field));
        }
        if (next == std::string_view::npos) break;
        at = next + mark.size();
    }
    return pieces;
}
