// The pieces of a CGI request: query items and the fields of a multipart/form-data body. Values
// stay as the client sent them (no percent or "+" decoding); body values may hold any byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The value of the first query item whose name is name (an item without "=" that equals name
// answers itself); false when none matches.
bool cgi_query_find(std::string_view query, std::string_view name, bool nocase, std::string* value);

// The boundary of a multipart/form-data content type, quotes taken off; false when the type is
// another one or names no boundary.
bool cgi_boundary(std::string_view content_type, std::string* boundary);

struct cgi_field {
    std::string name;
    std::string value;
};
// Cuts the body at each "--" boundary (empty pieces dropped) and reads the named fields. Answers
// the number of pieces, the closing "--" piece included.
long cgi_split_body(std::string_view body, std::string_view boundary, std::vector<cgi_field>* fields);
