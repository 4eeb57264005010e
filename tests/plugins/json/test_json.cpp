// The JSON-to-list rewriter: its shape, character for character, and its two passes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugins/json/json_text.h"

namespace {

std::string convert(const char* json) {
    size_t needed = 0;
    json_to_list_text(json, nullptr, 0, &needed);
    if (needed == 0) return "";
    std::string out(needed, '\x7f');
    json_to_list_text(json, out.data(), out.size(), nullptr);
    EXPECT_EQ(strlen(out.c_str()) + 1, needed) << "the count is exact for " << json;
    out.resize(strlen(out.c_str()));
    return out;
}

struct Case {
    const char* json;
    const char* list;
};

TEST(JsonToList, Shapes) {
    const Case cases[] = {
        {R"({"a":1,"b":2})", R"({{"a" 1} {"b" 2}})"},
        {R"({"k": ,"m":2})", R"({{"k" {}} {"m" 2}})"},
        {"[1,2,3]", "[1} 2} 3]"},
        {R"(/* c */ {"a" : "x:y, z"})", R"({{"a" "x:y, z"}})"},
        {R"([{"n":"1","v":"a"},{"n":"2","v":"b"}])", R"({[{"n" "1"} {"v" "a"}} {{"n" "2"} {"v" "b"}]})"},
        // Line breaks inside a string become blanks, outside they vanish.
        {"{\"a\":\"two\r\nlines\",\n \"b\":\ttrue}", R"({{"a" "two  lines"} {"b" true}})"},
        // A nested object: its pairs nest the same way.
        {R"({"a":{"b":1,"c":2},"d":3})", R"({{"a" {{"b" 1} {"c" 2}} {"d" 3}})"},
        {R"({"a":"x"})", R"({{"a" "x"}})"},
        {"{}", "{}"},
        // An escaped quote stays in its string: the comma after it is text.
        {R"({"a":"x\",y","b":1})", R"({{"a" "x\",y"} {"b" 1}})"},
        {R"({"a":"back\\","b":"c"})", R"({{"a" "back\\"} {"b" "c"}})"},
        // Inside a string "*/" and "/*" are text; a comment takes its quotes with it.
        {R"({"a":"it*/s"})", R"({{"a" "it*/s"}})"},
        {R"({"a":"/* no */"})", R"({{"a" "/* no */"}})"},
        {R"(/* don't "quote */ {"a":1})", R"({{"a" 1}})"},
        {R"({"a":1 */,"b":2})", R"({{"a" 1} {"b" 2}})"},
        // Keys and colons: a colon with nothing before it is skipped.
        {R"(:{"a":1})", R"({{"a" 1}})"},
        {",,", "{}} {}} "},
    };
    for (const Case& c : cases) EXPECT_EQ(convert(c.json), c.list) << c.json;
}

TEST(JsonToList, NothingToWrite) {
    size_t needed = 99;
    EXPECT_EQ(json_to_list_text("  /* only a comment */ \r\n", nullptr, 0, &needed), nullptr);
    EXPECT_EQ(needed, 0u);
    json_to_list_text("", nullptr, 0, &needed);
    EXPECT_EQ(needed, 0u);
    // A NULL input touches nothing; no buffer and no count gives NULL.
    char out[4] = "abc";
    needed = 7;
    EXPECT_EQ(json_to_list_text(nullptr, out, sizeof out, &needed), out);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(needed, 7u);
    EXPECT_EQ(json_to_list_text("{}", nullptr, 0, nullptr), nullptr);
}

// The writing pass never passes the room it was given, whatever the input, and always ends the
// text: a buffer too small gives a cut text, never a write past it.
TEST(JsonToList, WritesStayInsideTheBuffer) {
    const char* inputs[] = {R"({"a":1,"b":2})", ",,,,,,,,,,", R"({"k":{"x":[1,2,{"y":"z"}]}})", "a:b:c:d,e,f"};
    for (const char* json : inputs) {
        size_t needed = 0;
        json_to_list_text(json, nullptr, 0, &needed);
        for (size_t room = 1; room <= needed; ++room) {
            std::vector<char> buffer(room + 8, '#');
            EXPECT_EQ(json_to_list_text(json, buffer.data(), room, nullptr), buffer.data());
            EXPECT_EQ(strlen(buffer.data()), room - 1) << json << " in " << room;
            for (size_t i = room; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << json << " in " << room;
        }
        char untouched = '#';
        json_to_list_text(json, &untouched, 0, nullptr);
        EXPECT_EQ(untouched, '#');
    }
}

// Commas outside strings grow the text four times over: the count is a size_t, not an int.
TEST(JsonToList, CountsLargeOutputs) {
    std::string commas(1 << 20, ',');
    size_t needed = 0;
    json_to_list_text(commas.c_str(), nullptr, 0, &needed);
    EXPECT_EQ(needed, commas.size() * 4 + 1);
}

}  // namespace
