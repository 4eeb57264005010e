#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/eval.h"
#include "core/parse_cache.h"
#include "core/parser.h"

namespace {

struct Tk {
    int type;
    std::string text;
    std::string sub;  // "-" when the variable has no subscript
    bool operator==(const Tk& o) const { return type == o.type && text == o.text && sub == o.sub; }
};

std::ostream& operator<<(std::ostream& os, const Tk& t) {
    return os << "{" << t.type << ",'" << t.text << "','" << t.sub << "'}";
}

// Tokens up to PT_EOF; a parse error ends the list with type -1. The text lives in an exact-size
// heap block so that a read past its end shows under AddressSanitizer.
std::vector<Tk> tokens(const std::string& script) {
    char* text = static_cast<char*>(std::malloc(script.size() + 1));
    std::memcpy(text, script.c_str(), script.size() + 1);
    moxelParser ps;
    moxelParserInit(&ps, text);
    std::vector<Tk> out;
    for (size_t guard = 0; guard < script.size() + 8; ++guard) {
        if (moxelNextToken(&ps)) {
            out.push_back({-1, "", "-"});
            break;
        }
        Tk t{ps.type, std::string(ps.start ? ps.start : "", static_cast<size_t>(moxelTokenLength(&ps))), "-"};
        if (ps.type == PT_VAR && ps.has_subscript) t.sub.assign(ps.subscript_start, ps.subscript_len);
        out.push_back(t);
        if (ps.type == PT_EOF) break;
    }
    std::free(text);
    return out;
}

const Tk EOL_{PT_EOL, "", "-"};

Tk esc(const char* s) { return {PT_ESC, s, "-"}; }
Tk str(const char* s) { return {PT_STR, s, "-"}; }
Tk var(const char* s, const char* sub = "-") { return {PT_VAR, s, sub}; }
Tk cmd(const char* s) { return {PT_CMD, s, "-"}; }
Tk sep(const char* s = " ") { return {PT_SEP, s, "-"}; }
Tk eol(const char* s) { return {PT_EOL, s, "-"}; }
Tk eof() { return {PT_EOF, "", "-"}; }
Tk err() { return {-1, "", "-"}; }
Tk expand() { return {PT_EXPAND, "", "-"}; }

struct Case {
    const char* name;
    std::string script;
    std::vector<Tk> want;
};

class ParserTokens : public ::testing::TestWithParam<Case> {};

TEST_P(ParserTokens, Tokenises) { EXPECT_EQ(tokens(GetParam().script), GetParam().want); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ParserTokens,
    ::testing::Values(
        Case{"empty", "", {EOL_, eof()}},
        Case{"two_commands", "set a 1;set b 2",
             {esc("set"), sep(), esc("a"), sep(), esc("1"), eol(";"), esc("set"), sep(), esc("b"), sep(), esc("2"),
              EOL_, eof()}},
        Case{"indented_comment", "  # c ; d\nputs a#b",
             {eol("  "), eol("\n"), esc("puts"), sep(), esc("a#b"), EOL_, eof()}},
        Case{"comment_after_semicolon", "a;#x y\nb", {esc("a"), eol(";"), eol("\n"), esc("b"), EOL_, eof()}},
        Case{"braced_var_name", "${my var}", {var("{my var}"), EOL_, eof()}},
        Case{"subscript", "$a(1)", {var("a", "1"), EOL_, eof()}},
        Case{"nested_subscript", "$a(x(1)y)z", {var("a", "x(1)y"), esc("z"), EOL_, eof()}},
        Case{"global", "$::x", {var("::x"), EOL_, eof()}},
        Case{"double_dollar", "$$x", {var("$x"), EOL_, eof()}},
        Case{"three_colons_end_name", "$a:::b", {var("a"), esc(":::b"), EOL_, eof()}},
        Case{"lone_dollar", "$ x", {str("$"), sep(), esc("x"), EOL_, eof()}},
        Case{"dollar_at_end", "a $", {esc("a"), sep(), str("$"), EOL_, eof()}},
        Case{"two_lone_dollars", "$$ ", {str("$"), str("$"), sep(), EOL_, eof()}},
        Case{"braces", "{a {b} c}", {str("a {b} c"), EOL_, eof()}},
        Case{"quoted_brace_in_braces", "{a \"}\" b}", {str("a \"}\" b"), EOL_, eof()}},
        Case{"expand_var", "{*}$list", {expand(), var("list"), EOL_, eof()}},
        Case{"expand_then_blank", "{*} $list", {err()}},
        Case{"quoted_pieces", "\"a $b c\"", {esc("a "), var("b"), esc(" c"), EOL_, eof()}},
        Case{"quoted_var_only", "\"$b\"", {esc(""), var("b"), esc(""), EOL_, eof()}},
        Case{"quoted_line_end", "\"a\nb\" c", {esc("a\nb"), sep(), esc("c"), EOL_, eof()}},
        Case{"nested_brackets", "[a [b] {]}]", {cmd("a [b] {]}"), EOL_, eof()}},
        Case{"dollar_paren", "$(", {err()}},
        Case{"unclosed_subscript", "$x(", {var("x"), esc("("), EOL_, eof()}},
        Case{"unclosed_braced_name", "${abc", {err()}},
        Case{"unbalanced_brace", "{abc", {str("abc"), EOL_, eof()}},
        Case{"unbalanced_bracket", "[abc", {cmd("abc"), EOL_, eof()}},
        Case{"unbalanced_quote", "\"abc", {esc("abc"), EOL_, eof()}},
        Case{"trailing_backslash", "abc\\", {esc("abc\\"), EOL_, eof()}},
        Case{"escaped_blank", "a\\ b c", {esc("a\\ b"), sep(), esc("c"), EOL_, eof()}},
        Case{"escaped_blank_at_end", "a\\ ", {esc("a\\ "), EOL_, eof()}},
        Case{"backslash_in_braces_at_end", "{a\\", {str("a\\"), EOL_, eof()}},
        Case{"escaped_dollar_in_quotes", "\"a\\$b\"", {esc("a\\$b"), EOL_, eof()}},
        Case{"dollar_before_quote", "\"cost $\"", {esc("cost $"), EOL_, eof()}},
        Case{"quote_before_paren", "\"a\")", {esc("a\""), esc(")"), EOL_, eof()}},
        Case{"var_then_brace_is_text", "$a{b}", {var("a"), esc("{b}"), EOL_, eof()}},
        Case{"blank_run_with_cr", "a \r\n b", {esc("a"), eol(" \r\n "), esc("b"), EOL_, eof()}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Parser, HighBytesAreOrdinary) {
    EXPECT_EQ(tokens("\xC3\xA9t\xE9 $x\xE9"), (std::vector<Tk>{esc("\xC3\xA9t\xE9"), sep(), var("x"), esc("\xE9"), EOL_, eof()}));
}

TEST(Parser, SpanStopsAtItsLength) {
    const char* text = "ab cd";
    moxelParser ps;
    moxelParserInitSpan(&ps, text, 2);
    ASSERT_EQ(moxelNextToken(&ps), 0);
    EXPECT_EQ(std::string(ps.start, moxelTokenLength(&ps)), "ab");
    ASSERT_EQ(moxelNextToken(&ps), 0);
    EXPECT_EQ(ps.type, PT_EOL);
    ASSERT_EQ(moxelNextToken(&ps), 0);
    EXPECT_EQ(ps.type, PT_EOF);
}

// The token list of a parsed text, as tokens() gives it.
std::vector<Tk> cached_tokens(const moxelParsed* parsed) {
    std::vector<Tk> cached;
    for (int i = 0; i < parsed->count; ++i) {
        const moxelToken& t = parsed->tokens[i];
        if (t.type == PT_PARSE_ERROR) {
            cached.push_back(err());
            break;
        }
        Tk k{t.type, std::string(parsed->text + t.start, t.len), "-"};
        if (t.has_subscript) k.sub.assign(parsed->text + t.sub_start, t.sub_len);
        cached.push_back(k);
    }
    return cached;
}

// Every bracketed command below parsed, as the evaluator reaches them (moxelParseChild); fn sees
// each level.
template <typename Fn>
void walk_brackets(moxelParsed* parsed, Fn&& fn) {
    fn(parsed);
    for (int i = 0; i < parsed->count; ++i)
        if (parsed->tokens[i].type == PT_CMD && parsed->tokens[i].len > 0)
            if (moxelParsed* child = moxelParseChild(parsed, &parsed->tokens[i])) walk_brackets(child, fn);
}

// Random texts over the characters the scanners care about: every text ends in PT_EOF or a parse
// error after a bounded number of tokens, and the cached token list equals a fresh parse.
TEST(Parser, RandomTextsTerminateAndCacheMatchesFreshParse) {
    const char alphabet[] = "ab $${}[]()\"\\;#\n\t\r*:.";
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        size_t n = rng() % 40;
        std::string s;
        for (size_t i = 0; i < n; ++i) s += alphabet[rng() % (sizeof alphabet - 1)];
        std::vector<Tk> fresh = tokens(s);
        ASSERT_TRUE(!fresh.empty() && (fresh.back().type == PT_EOF || fresh.back().type == -1)) << s;
        if (s.empty()) continue;
        moxelParsed* parsed = moxelParseAcquire(s.data(), s.size());
        ASSERT_NE(parsed, nullptr);
        std::vector<Tk> cached = cached_tokens(parsed);
        moxelParseRelease(parsed);
        ASSERT_EQ(cached, fresh) << "text: " << s;
    }
}

// The inner levels of a text take their brackets from the scan of an enclosing level: at every
// level the tokens are those of a fresh parse of that level's text, however quotes, braces,
// backslashes and unclosed brackets mix.
TEST(Parser, NestedLevelsMatchFreshParse) {
    const char alphabet[] = "ab [[[]]] \"{}\\;\n$";
    std::mt19937 rng(777);
    for (int round = 0; round < 3000; ++round) {
        size_t n = 1 + rng() % 48;
        std::string s;
        for (size_t i = 0; i < n; ++i) s += alphabet[rng() % (sizeof alphabet - 1)];
        moxelParseCacheClear();  // every level a new entry, parsed with what its parent knew
        moxelParsed* parsed = moxelParseAcquire(s.data(), s.size());
        ASSERT_NE(parsed, nullptr);
        walk_brackets(parsed, [&](moxelParsed* level) {
            std::string text(level->text, level->len);
            ASSERT_EQ(cached_tokens(level), tokens(text)) << "level: " << text << "\nof: " << s;
        });
        moxelParseRelease(parsed);
    }
    moxelParseCacheClear();
}

// A thousand levels of brackets: the bracket scanner reads the text about once, not once a level.
TEST(Parser, NestedBracketsAreScannedOnce) {
    for (const char* inner : {"set x [", "set x \"[", "list {a} [", "if 1 [x [y] "}) {
        std::string s;
        for (int i = 0; i < 1000; ++i) s += inner;
        s += "z";
        for (int i = 0; i < 1000; ++i) s += "]";
        ASSERT_LE(s.size(), MOXEL_PARSE_CACHE_MAX_TEXT);
        moxelParseCacheClear();
        uint64_t before = moxelBracketBytesScanned();
        int levels = 0;
        moxelParsed* parsed = moxelParseAcquire(s.data(), s.size());
        walk_brackets(parsed, [&](moxelParsed*) { ++levels; });
        uint64_t scanned = moxelBracketBytesScanned() - before;
        moxelParseRelease(parsed);
        EXPECT_GE(levels, 1000) << inner;
        // Quoted levels are scanned again by their own level (the scan inside quotes starts in
        // another state): at most twice the text then.
        EXPECT_LE(scanned, 2 * s.size() + 2000) << inner;
    }
    moxelParseCacheClear();
}

}  // namespace
