// The request readers: boundaries in their written forms, and bodies cut into fields.
#include <gtest/gtest.h>

#include "plugins/cgi/cgi_request.h"

namespace {

// A parser test over a table: each row gives a Content-Type value and the boundary it should
// yield. The media type and the parameter name match in any case, quotes are removed from the
// boundary, and an empty boundary is refused whether quoted or not.
TEST(CgiRequest, Boundaries) {
    const struct {
        const char* type;
        const char* boundary;  // NULL: refused
    } table[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"Multipart/Form-Data; BOUNDARY=abc", "abc"},
        {"multipart/form-data; boundary=\"a b;c\"", "a b;c"},
        {"multipart/form-data; boundary=abc; charset=utf-8", "abc"},
        {"multipart/form-data; boundary=", nullptr},
        {"multipart/form-data; boundary=\"\"", nullptr},
        {"multipart/mixed; boundary=abc", nullptr},
        {"text/plain", nullptr},
    };
    for (const auto& row : table) {
        // A fresh string for each row, so a boundary left by one row cannot satisfy the next.
        std::string b;
        bool ok = cgi_boundary(row.type, &b);
        EXPECT_EQ(ok, row.boundary != nullptr) << row.type;
        if (ok && row.boundary) {
            EXPECT_EQ(b, row.boundary) << row.type;
        }
    }
}

TEST(CgiRequest, BodyFields) {
    using namespace std::string_literals;
    // The s suffix makes std::string literals whose length counts the NUL; built from a plain
    // pointer, the body would end at "bin". The third part has no blank line after its header, and
    // the fourth is not form-data.
    const std::string body =
        "--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\none\r\n"
        "--XX\r\ncontent-disposition: form-data; filename=\"f.txt\"; name=\"up\"\r\nContent-Type: x/y\r\n\r\n"
        "bin\0ary\r\n--X\r\n\r\n"s
        + "--XX\r\nContent-Disposition: form-data; name=\"nohead\"\r\n"
        "--XX\r\nContent-Disposition: attachment; name=\"other\"\r\n\r\nv\r\n"
        "--XX--\r\n"s;
    std::vector<cgi_field> fields;
    // Five matches the delimiter lines, four opening and one closing. Only three fields come out,
    // as the attachment yields none.
    EXPECT_EQ(cgi_split_body(body, "XX", &fields), 5);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].name, "a");
    EXPECT_EQ(fields[0].value, "one");
    // The parameter name=, not the tail of filename=; the value whole up to its last line end.
    EXPECT_EQ(fields[1].name, "up");
    // The length is explicit because of the NUL: 7 bytes of "bin\0ary", 2 of line end, 3 of "--X"
    // and 2 more of line end. The final line end before "--XX" belongs to the delimiter.
    EXPECT_EQ(fields[1].value, std::string("bin\0ary\r\n--X\r\n", 14));
    EXPECT_EQ(fields[2].name, "nohead");
    EXPECT_EQ(fields[2].value, "");
}

TEST(CgiRequest, QueryItems) {
    std::string v;
    EXPECT_TRUE(cgi_query_find("a=1&b=2&c", "b", false, &v));
    EXPECT_EQ(v, "2");
    // An item without "=" is found by its own text and gives that text as its value.
    EXPECT_TRUE(cgi_query_find("a=1&b=2&c", "c", false, &v));
    EXPECT_EQ(v, "c");
    EXPECT_FALSE(cgi_query_find("a=1&b=2&c", "B", false, &v));
    EXPECT_TRUE(cgi_query_find("a=1&b=2&c", "B", true, &v));
    // The empty item between the two ampersands is passed over, and the value comes back still
    // encoded.
    EXPECT_TRUE(cgi_query_find("x=&&y=%41+", "y", false, &v));
    EXPECT_EQ(v, "%41+");
    EXPECT_TRUE(cgi_query_find("x=&&y=%41+", "x", false, &v));
    EXPECT_EQ(v, "");
    EXPECT_FALSE(cgi_query_find("", "", false, &v));
}

}  // namespace
