// Lines of a prepared script traced back to the file's lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/source.h"
#include "programs/moxel/line_map.h"

namespace {

int original_line(const std::string& original, const std::string& prepared, int line) {
    return moxelOriginalLine(original.data(), original.size(), prepared.c_str(), line);
}

TEST(LineMap, Alignments) {
    const struct {
        const char* original;
        const char* prepared;
        int line;
        int want;
    } cases[] = {
        {"a\nb\nc\n", "a\nb\nc", 3, 3},                         // nothing changed
        {"a\n\n\nb\n", "a\nb", 2, 4},                           // blank lines dropped
        {"  x 1   \r\n\r\ny 2\r\n", "x 1\r\ny 2", 2, 3},        // white space and CR ignored
        {"}\n# }\n}\nz\n", "}\n}\nz", 2, 3},                   // repeated lines taken in order
        {"x\nset a FOO\nset b 2\ny\n", "x\nset a 5\nset b 2\ny", 2, 2},  // a changed line between neighbours
        {"x\n#define F 1\nputs F\ny\n", "x\nputs 1\ny", 2, 3},  // found again by its first word
        {"x\nset a A\nset b B\ny\n", "x\nset a 1\nset b 2\ny", 3, 3},    // the second changed "set"
        {"x\nq \\\n 1\ny\n", "x\nq 1\ny", 2, 2},                // a joined line: where it began
        {"x\nAB\ny\n", "x\nzz\ny", 2, 2},                       // no word in common: by position
        {"x\ny\n", "x\nnew\ny", 2, 0},                          // no room for it: unknown
        {"a\nb\n", "a\nb", 3, 0},                               // past the end
        {"a\nb\n", "a\nb", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(original_line(c.original, c.prepared, c.line), c.want) << c.original << " / line " << c.line;
}

// Through the real preprocessor: each "puts Ln" of the result is traced to the line it came from.
TEST(LineMap, PreparedScripts) {
    const std::string original =
        "# head\n"               // 1
        "puts L2\n"              // 2
        "\n"                     // 3
        "/* one\n"               // 4
        "   two */ puts L5\n"    // 5
        "#define TEN 10\n"       // 6
        "proc p {} {\n"          // 7
        "\n"                     // 8
        "    puts L9   \n"       // 9
        "}\n"                    // 10
        "set x [expr {TEN +\n"   // 11
        "  1}]\n"                // 12
        "puts L13 ;# note\n"     // 13
        "puts \"L14\\tx\"\n"     // 14
        "set y 0x10\n"           // 15
        "puts \\\n"              // 16
        "  L17\n"                // 17
        "puts L18\n";            // 18
    char* prepared = static_cast<char*>(malloc(original.size() + 1));
    ASSERT_NE(prepared, nullptr);
    memcpy(prepared, original.c_str(), original.size() + 1);
    ASSERT_TRUE(moxelPrepareScript(&prepared, "source"));
    std::string text = prepared;
    free(prepared);
    int line = 1, checked = 0;
    for (size_t at = 0; at <= text.size(); ++line) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(at, end - at);
        size_t mark = row.find('L');
        if (mark != std::string::npos && row.find("puts") != std::string::npos) {
            int want = atoi(row.c_str() + mark + 1);
            // L17 was continued from line 16: the command begins there.
            if (want == 17) want = 16;
            EXPECT_EQ(moxelOriginalLine(original.data(), original.size(), text.c_str(), line), want) << row;
            ++checked;
        }
        at = end + 1;
    }
    EXPECT_EQ(checked, 7) << text;
    // The line after the macro and the expression rewrite.
    size_t set_y = text.find("set y");
    ASSERT_NE(set_y, std::string::npos);
    int row = 1;
    for (size_t i = 0; i < set_y; ++i) row += text[i] == '\n';
    EXPECT_EQ(moxelOriginalLine(original.data(), original.size(), text.c_str(), row), 15) << text;
}

}  // namespace
