// The highlighter. In HTML output every "&", "<" and ">" of the text is escaped, so no input can
// add markup of its own.
#include "plugins/highlight/highlighter.h"

#include <cstring>
#include <sstream>

#include "plugins/framework/plugin_lib.h"

namespace {

const char* const kScriptWords =
    "dumpvariant else elseif abs acos asin atan bool ceil decr div cos cosh degrees double exp fib fix floor fmod "
    "fraction hypot incr int integral log log10 max min mul pow rand rnd round sgn sin sinh sqr sqrt srand tan tanh "
    "wide error";
const char* const kAsmWords =
    "add and asm call cmp db dec div dump end fadd fcmp fdiv fmod fmul fpop fpush fsub halt inc int jg jge jl jle jmp "
    "jnz jz label lib mod mov mul nop not or org pop push ret return shl shr sub trnc xor";
const char* const kBatWords =
    "assoc attrib break bcdedit cacls call cd chcp chdir chkdsk chkntfs cls cmd cmdtextversion color comp compact "
    "convert copy date defined del dir diskcomp diskcopy diskpart do doskey driverquery echo else endlocal erase "
    "errorlevel exist exit fc find findstr for format fsutil ftype goto gpresult graftabl help icacls if in label md "
    "mkdir mklink mode more move openfiles path pause popd print prompt pushd rd recover rem ren rename replace rmdir "
    "robocopy set setlocal sc schtasks shift shutdown sort start subst systeminfo tasklist taskkill time title tree "
    "type usebackq ver verify vol xcopy wmic equ neq lss leq gtr geq =";
const char* const kHtmlWords =
    "DOCTYPE !-- -- a abbr acronym address applet area article aside audio b base basefont bdo big blockquote body br "
    "button canvas caption center code col colgroup dd del dfn div dl dt em embed fieldset figure font footer form "
    "frame h1 h2 h3 h4 h5 h6 head header hr html iframe img input ins kbd label legend li link main map mark marquee "
    "meta meter nav noscript object ol optgroup option p param pre progress q s samp script section select small "
    "source span strike strong style sub sup table tbody td textarea tfoot th thead time title tr u ul var video wbr";

// Splits on white space, so the word tables may break their lines anywhere between words.
void add_words(std::vector<std::string>* out, const char* words) {
    std::istringstream in(words);
    for (std::string w; in >> w;) out->push_back(w);
}

bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// Decides where words begin and end. Only ASCII counts, whatever the locale, so a byte of a
// multibyte character acts as a separator.
bool word_char(char c) { return alnum(c) || c == '_'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// at must not be greater than t.size(), or the unsigned subtraction wraps; hl_highlight calls this
// only with i < n.
bool starts(const std::string& t, size_t at, const char* w, bool nocase) {
    size_t n = strlen(w);
    if (t.size() - at < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (nocase ? lower(t[at + i]) != lower(w[i]) : t[at + i] != w[i]) return false;
    return true;
}

// The order is that of the cf table in writer::begin, which is indexed by these values; a new kind
// needs its entry at the same place there.
enum colour_kind { k_string, k_comment, k_block, k_number, k_operator, k_keyword, k_directive, k_variable, k_bracket };

// Gathers the output. Markup is appended to out directly, while text goes through put, which does
// the HTML escaping; text appended directly would skip it.
struct writer {
    bool rtf;
    std::string out;
    int open = 0;  // HTML font tags open

    // HTML opens a font tag that a later end must close. RTF has nothing to close: the colour is
    // switched and stays until the next switch.
    void begin(colour_kind kind) {
        if (rtf) {
            static const char* const cf[] = {"\\cf15 ", "\\cf3 ", "\\cf11 ", "\\cf7 ",  "\\cf12 ",
                                             "\\cf12 ", "\\cf14 ", "\\cf11 ", "\\cf16 "};
            out += cf[kind];
            return;
        }
        const char* name = "white";
        switch (kind) {
        case k_string: name = colour_name(14); break;
        case k_operator: case k_keyword: name = colour_name(11); break;
        case k_directive: name = colour_name(13); break;
        case k_comment: case k_block: name = "#00C600"; break;
        case k_number: name = "orange"; break;
        case k_variable: name = "lightgreen"; break;
        case k_bracket: name = "white"; break;
        }
        out += "<font color=\"";
        out += name;
        out += "\">";
        ++open;
    }
    // In RTF this goes back to \cf16, the colour of plain text here. In HTML it closes one tag and
    // does nothing when none is open.
    void end() {
        if (rtf) {
            out += "\\cf16 ";
            return;
        }
        if (open > 0) {
            out += "</font>";
            --open;
        }
    }
    void put(char c) {
        if (!rtf && c == '&') out += "&amp;";
        else if (!rtf && c == '<') out += "&lt;";
        else if (!rtf && c == '>') out += "&gt;";
        else out += c;
    }
    void put(const std::string& s) {
        for (char c : s) put(c);
    }
};

}  // namespace

// Duplicates are kept. hl_highlight takes the first word that fits, so the order of the list is
// the order of precedence.
std::vector<std::string> hl_keywords(hl_language language, const std::vector<std::string>& commands) {
    std::vector<std::string> words;
    switch (language) {
    case hl_language::script:
        words = commands;
        add_words(&words, kScriptWords);
        break;
    case hl_language::asm_file:
        add_words(&words, kAsmWords);
        words.insert(words.end(), commands.begin(), commands.end());
        break;
    case hl_language::bat: add_words(&words, kBatWords); break;
    case hl_language::html: add_words(&words, kHtmlWords); break;
    }
    return words;
}

// Walks the text once with i; each branch uses up at least one character and continues. The order
// of the branches is the precedence: open block comment, backslash pairs, comments, open string,
// number, bracket, variable, opening quote, operator, keyword, and last the plain copy. previous
// holds the last character used, or 0 after a break, and tells later branches whether a word can
// start at i.
std::string hl_highlight(const std::string& t, hl_language language, bool rtf, const std::vector<std::string>& keywords,
                         hl_state* state) {
    writer w{rtf, {}, 0};
    bool nocase = language != hl_language::script;
    // A reference into the caller's state, so each change to it lasts beyond the call. in_block is
    // a local copy that is written back at the end, for RTF alone.
    bool& in_string = rtf ? state->rtf_in_string : state->html_in_string;
    bool in_block = rtf && state->rtf_in_block;
    // Output starts in the colour of whatever the previous call left open, so a text can be
    // highlighted in pieces.
    if (rtf) w.out += in_block ? "\\cf11 " : in_string ? "\\cf15 " : "\\cf16 ";
    else if (in_string) w.begin(k_string);
    char previous = 0;
    size_t i = 0, n = t.size();
    // Stops in front of the line end, which the main loop then copies outside the comment colour.
    auto finish_line_comment = [&]() {
        while (i < n && t[i] != '\r' && t[i] != '\n') w.put(t[i++]);
        w.end();
        previous = 0;
    };
    while (i < n) {
        char c = t[i];
        char next = i + 1 < n ? t[i + 1] : 0;
        if (in_block) {
            if (c == '*' && next == '/') {
                w.out += "*/\\cf0 ";
                i += 2;
                in_block = false;
                previous = '/';
            } else {
                w.put(c);
                ++i;
            }
            continue;
        }
        // Copies a backslash pair whole, so its second character is not taken for a bracket or an
        // escape of its own. In RTF this also covers \{, \}, \r and \n.
        if (c == '\\' && (next == '\\' || (rtf && (next == '{' || next == '}' || next == 'r' || next == 'n')))) {
            w.put(c);
            w.put(next);
            i += 2;
            // After a double backslash the next character counts as unescaped. In a string ending
            // with \\" previous is 0 at the quote, so the quote closes the string; a backslash
            // kept here would hold it open. After \r the letter is kept, so the letters behind it
            // do not start a new word.
            previous = next == '\\' ? 0 : next;
            continue;
        }
        if (!in_string) {
            bool comment = false;
            // The blank or tab belongs to the test, so a word such as REMOVE does not start a
            // comment.
            if (language == hl_language::bat) comment = starts(t, i, "REM ", true) || starts(t, i, "REM\t", true);
            else if (language == hl_language::asm_file) comment = c == ';' || c == '#';
            else if (language == hl_language::script) comment = c == '#';
            if (comment) {
                w.begin(k_comment);
                finish_line_comment();
                continue;
            }
            if (language == hl_language::html && starts(t, i, "<!--", false)) {
                w.begin(k_comment);
                // Looks for the end behind the four characters of "<!--". Without one the comment
                // takes the rest of the text.
                size_t close = t.find("-->", i + 4);
                size_t stop = close == std::string::npos ? n : close + 3;
                w.put(t.substr(i, stop - i));
                if (rtf) w.out += "\\cf16 ";
                else w.end();
                i = stop;
                previous = '>';
                continue;
            }
            // Tested for every language, and ahead of the operator branch, which would otherwise
            // colour the slash and the star separately.
            if (c == '/' && next == '*') {
                size_t close = t.find("*/", i + 2);
                w.begin(k_block);
                if (close == std::string::npos) {
                    w.put(t.substr(i));
                    i = n;
                    // RTF keeps the comment open for the next call; HTML ends it with the text.
                    if (rtf) in_block = true;
                    else w.end();
                    continue;
                }
                w.put(t.substr(i, close - i));
                if (rtf) w.out += "*/\\cf0 ";
                else {
                    w.put("*/");
                    w.end();
                }
                i = close + 2;
                previous = '/';
                continue;
            }
            // For HTML output only; in RTF the angle brackets reach the operator branch further
            // down.
            if (language == hl_language::html && !rtf && (c == '<' || c == '>')) {
                w.begin(k_directive);
                w.put(c);
                w.end();
                previous = c;
                ++i;
                continue;
            }
        }
        if (in_string) {
            // The pair is taken together so that the escaped quote does not reach the closing test
            // below.
            if (c == '\\' && next == '"') {
                w.put(c);
                w.put(next);
                i += 2;
                previous = '"';
                continue;
            }
            w.put(c);
            ++i;
            // previous is 0 when a call begins, so a quote as the first character closes a string
            // carried over from the call before.
            if (c == '"' && previous != '\\') {
                w.end();
                in_string = false;
            }
            previous = c;
            continue;
        }
        // Numbers and keywords need a non-word character in front: in "x12" previous is 'x' at the
        // '1', so the digits are copied as plain text.
        bool word_start = !word_char(previous);
        // strchr also finds the terminating zero of its list, hence the extra test of c here and
        // in the branches below.
        if (word_start && strchr("0123456789.", c) && c) {
            // The run takes hexadecimal digits, dots and the letters x, o and b, so "0x1F" is
            // coloured as one number.
            w.begin(k_number);
            while (i < n && strchr("0123456789abcdefABCDEF.xob", t[i]) && t[i]) previous = t[i], w.put(t[i++]);
            w.end();
            continue;
        }
        if (strchr("[]{}();", c) && c) {
            if (rtf) w.put(c);
            else {
                w.begin(k_bracket);
                w.put(c);
                w.end();
            }
            ++i;
            previous = c;
            // next was read before i moved, so it is now t[i]. In "f().x" the ".x" after the
            // bracket is coloured as a variable.
            if (c == ')' && next == '.') {
                w.begin(k_variable);
                w.put(t[i++]);
                while (i < n && word_char(t[i])) previous = t[i], w.put(t[i++]);
                w.end();
            }
            continue;
        }
        // A dollar sign that is not followed by one of these characters starts no variable and
        // falls through to the branches below.
        if (c == '$' && (alnum(next) || (next && strchr("$:_{}", next)))) {
            w.begin(k_variable);
            w.put(c);
            ++i;
            // Counts the braces opened within the variable. In "${a}" the closing brace brings
            // depth back to 0 and is included; in "{$x}" depth is already 0 at the brace, so it is
            // left to the bracket branch.
            int depth = 0;
            while (i < n) {
                char v = t[i];
                if (v == '{') ++depth;
                else if (v == '}') {
                    if (depth == 0) break;
                    --depth;
                } else if ((v == '\r' || v == '\n') && depth > 0) break;
                else if (!alnum(v) && !strchr("$.:_", v)) break;
                w.put(v);
                previous = v;
                ++i;
            }
            w.end();
            continue;
        }
        // The colour stays open until the closing quote; if the text ends first, in_string carries
        // the string into the next call.
        if (c == '"') {
            in_string = true;
            w.begin(k_string);
            w.put(c);
            previous = c;
            ++i;
            continue;
        }
        // Each sign is coloured by itself, so "<=" gives two spans. Keywords starting with one of
        // these signs are therefore not reached below.
        if (strchr("+-*/%^~!<>?=", c) && c) {
            w.begin(k_operator);
            w.put(c);
            w.end();
            previous = c;
            ++i;
            continue;
        }
        if (word_start) {
            bool matched = false;
            for (const std::string& k : keywords) {
                if (k.empty()) continue;
                // A keyword written "#name" is matched without its "#", always with regard to
                // case, and gets the directive colour.
                bool directive = k[0] == '#' && k.size() > 1;
                const char* word = directive ? k.c_str() + 1 : k.c_str();
                if (!starts(t, i, word, directive ? false : nocase)) continue;
                size_t after = i + strlen(word);
                // A word that starts with a sign such as "&" may be followed directly by anything;
                // other words need a boundary after them.
                bool free_end = strchr("+-/*%!~&|^<>?=", word[0]) != nullptr;
                // Rejects a keyword that is only the start of a longer word. For "integral" the
                // keyword "int" fits, but the next character is 'e', so the search goes on to
                // "integral". A dot after the word rejects it too.
                if (!directive && !free_end && after < n && (word_char(t[after]) || t[after] == '.')) continue;
                if (directive && after < n && word_char(t[after])) continue;
                w.begin(directive ? k_directive : k_keyword);
                w.put(word);
                w.end();
                previous = t[after - 1];
                i = after;
                matched = true;
                break;
            }
            if (matched) continue;
        }
        w.put(c);
        previous = c;
        ++i;
    }
    // Close what is open; the string state stays for the next call.
    if (rtf) {
        state->rtf_in_block = in_block;
        // Ends the string colour in the output although rtf_in_string stays set; the next call
        // switches it on again at its start. An open block comment is left in its colour.
        if (!in_block && in_string) w.out += "\\cf16 ";
    } else {
        while (w.open > 0) w.end();
    }
    return w.out;
}

// Puts a backslash before braces and doubles a backslash, except before the characters listed
// below, where the pair is kept as it is. So "a{b" becomes "a\{b" and "C:\dir" becomes "C:\\dir".
// A backslash at the very end is doubled.
std::string hl_rtf_escape(const std::string& t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '{' || c == '}') {
            out += '\\';
            out += c;
        } else if (c == '\\') {
            char next = i + 1 < t.size() ? t[i + 1] : 0;
            if (next && strchr("\t\n\r \"$[]", next)) {
                out += c;
                out += next;
                ++i;
            } else {
                out += "\\\\";
                if (next) out += t[++i];  // the character after a backslash is never escaped
            }
        } else {
            out += c;
        }
    }
    return out;
}
