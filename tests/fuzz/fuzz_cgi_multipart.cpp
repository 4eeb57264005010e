// The CGI plug-in's request readers (compiled in from their own source). The input, cut at each
// 0xFF byte, gives a boundary and then names and values. As they stand the bytes are a hostile
// body, content type and query: every field and value read lies inside what was read. Written as
// a multipart body, a content type and a query, the fields read back as they were written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/cgi/cgi_request.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

bool inside(std::string_view outer, const std::string& part) { return outer.find(part) != std::string_view::npos; }

std::string without(std::string text, const char* chars) {
    std::string out;
    for (char c : text)
        if (!strchr(chars, c) || c == 0) out += c;
    return out;
}

void hostile(std::string_view input, const std::vector<std::string>& tokens, bool nocase) {
    std::string boundary;
    std::string type = "multipart/form-data; boundary=" + tokens[0];
    if (cgi_boundary(type, &boundary)) check(!boundary.empty() && inside(type, boundary));
    if (cgi_boundary(input, &boundary)) check(!boundary.empty() && inside(input, boundary));
    for (const std::string& mark : {tokens[0], std::string("b")}) {
        if (mark.empty()) continue;
        std::vector<cgi_field> fields;
        long pieces = cgi_split_body(input, mark, &fields);
        check(pieces >= 0 && static_cast<size_t>(pieces) >= fields.size());
        check(static_cast<size_t>(pieces) <= input.size());
        for (const cgi_field& f : fields) check(inside(input, f.name) && inside(input, f.value));
    }
    std::string value;
    if (tokens.size() > 1 && cgi_query_find(input, tokens[1], nocase, &value)) check(inside(input, value));
}

void written(const std::vector<std::string>& tokens, bool quoted) {
    std::string boundary = without(tokens[0], "\r\n\"; \t");
    if (boundary.empty()) boundary = "XyZ";
    std::string type = "multipart/form-data; boundary=" + (quoted ? "\"" + boundary + "\"" : boundary);
    std::string read_back;
    check(cgi_boundary(type, &read_back) && read_back == boundary);

    const std::string mark = "--" + boundary;
    std::vector<cgi_field> sent;
    std::string body;
    std::string query;
    for (size_t i = 1; i + 1 < tokens.size(); i += 2) {
        cgi_field f{without(tokens[i], "\""), tokens[i + 1]};
        std::string part = "\r\nContent-Disposition: form-data; name=\"" + f.name + "\"\r\n\r\n" + f.value + "\r\n";
        // A value that holds the mark is cut there by any reader: such a body is not the test.
        if (part.find(mark) != std::string::npos || (mark + part).find(mark, 1) != std::string::npos) return;
        body += mark + part;
        sent.push_back(f);
        std::string qname = without(f.name, "&="), qvalue = without(f.value, "&");
        query += (query.empty() ? "" : "&") + qname + "=" + qvalue;
    }
    body += mark + "--\r\n";
    std::vector<cgi_field> got;
    check(cgi_split_body(body, boundary, &got) == static_cast<long>(sent.size()) + 1);
    check(got.size() == sent.size());
    for (size_t i = 0; i < sent.size(); ++i) check(got[i].name == sent[i].name && got[i].value == sent[i].value);

    // Each query name answers the value of its first item.
    for (size_t i = 0; i < sent.size(); ++i) {
        std::string qname = without(sent[i].name, "&=");
        std::string expected;
        for (const cgi_field& f : sent)
            if (without(f.name, "&=") == qname) {
                expected = without(f.value, "&");
                break;
            }
        std::string value;
        check(cgi_query_find(query, qname, false, &value) && value == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> tokens;
    size_t at = 0;
    for (;;) {
        size_t cut = input.find('\xff', at);
        tokens.emplace_back(input.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
        if (cut == std::string_view::npos) break;
        at = cut + 1;
    }
    hostile(input, tokens, pick & 1);
    written(tokens, pick & 2);
    return 0;
}
