// From program text to instruction list: comments, lines, the origin, tokens, instructions,
// labels and jump targets.
#include <strings.h>

#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "plugins/asm/machine.h"

namespace {

// Turns assembler source text into the instructions, labels and origin held in g_asm.
// asm_preprocess strips the comments, splits the text into lines, takes the origin and flattens
// the rest into one token list; from that it builds instructions by token count, then registers
// labels, then resolves jumps. A line's number is simply its position, so the steps before
// tokenising must keep the number of lines unchanged. Instructions and labels are appended to
// g_asm, which is not cleared here, and those added before an error stay in it.
struct token {
    std::string text;
    int32_t line;
};

// Comments go: ";" to the line's end and "/* ... */" (its line ends kept as CR LF), both only
// outside double quotes.
std::string remove_comments(const char* text) {
    std::string out;
    out.reserve(strlen(text));
    // The quoted state carries over line ends, so a ";" on a later line is still text while a
    // string is open. A double quote preceded by a backslash does not close the string.
    bool quoted = false;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c == '"') {
            if (!quoted)
                quoted = true;
            else if (p == text || p[-1] != '\\')
                quoted = false;
            out += c;
        } else if (!quoted && c == ';') {
            while (p[1] && p[1] != '\r' && p[1] != '\n') ++p;
        } else if (!quoted && c == '/' && p[1] == '*') {
            const char* end = strstr(p + 2, "*/");
            // With no closing mark the comment takes the rest of the text, of which only the line
            // ends are kept.
            const char* stop = end ? end : p + strlen(p);
            for (const char* q = p + 2; q < stop; ++q)
                if (*q == '\n') out += "\r\n";
            if (!end) break;
            // p is left on the closing "/", which the loop's own ++p then steps over.
            p = end + 1;
        } else {
            out += c;
        }
    }
    return out;
}

// Lines end at CR LF or at a bare LF (sources written here often have LF ends); a lone CR stays
// in its line. Empty lines stay, so line k is source line k + 1.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    // Empty text gives no lines at all, while text that ends in LF gives one last empty line.
    if (text.empty()) return lines;
    size_t start = 0;
    for (;;) {
        size_t at = text.find('\n', start);
        if (at == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        // In "a\r\nb" the LF is at 1 + 1 = 2 and the CR at 1, so the line is "a". Testing at >
        // start keeps the look back inside the current line.
        size_t end = at > start && text[at - 1] == '\r' ? at - 1 : at;
        lines.push_back(text.substr(start, end - start));
        start = at + 1;
    }
}

// strchr also finds the terminating NUL, so without the test of c a NUL byte would count as a
// member of every set.
bool in_set(char c, const char* set) { return c && strchr(set, c); }

void trim_left(std::string& s, const char* set) {
    size_t n = 0;
    while (n < s.size() && in_set(s[n], set)) ++n;
    s.erase(0, n);
}
void trim_right(std::string& s, const char* set) {
    while (!s.empty() && in_set(s.back(), set)) s.pop_back();
}
void trim(std::string& s, const char* set) {
    trim_right(s, set);
    trim_left(s, set);
}

// Ignores case and needs a blank or tab after the word, so neither a bare "db" nor "dbx" matches.
// The size test comes first and keeps line[n] inside the string.
bool starts_with_word(const std::string& line, const char* word) {
    size_t n = strlen(word);
    return line.size() > n && strncasecmp(line.c_str(), word, n) == 0 && (line[n] == ' ' || line[n] == '\t');
}

// Hexadecimal digits after blanks and an optional "0x" or "&h"; wraps at 64 bits.
uint64_t read_hex(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    if ((p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) || (p[0] == '&' && (p[1] == 'h' || p[1] == 'H'))) p += 2;
    uint64_t v = 0;
    for (; is_hex_digit(static_cast<unsigned char>(*p)); ++p) v = v * 16 + static_cast<uint64_t>(hex_digit_value(*p));
    return v;
}

// The first line beginning with "org" and a blank or tab sets the origin and is emptied.
void take_origin(std::vector<std::string>& lines) {
    for (std::string& line : lines) {
        if (!starts_with_word(line, "org")) continue;
        trim_right(line, " \t");
        int32_t org;
        std::string rest = line.substr(3);
        // A trailing "h" is tried before "0x": "org 100h" leaves " 100", read as hexadecimal 256.
        // "org 0x20" gives 32, and "org 256" is read as decimal.
        if (!line.empty() && (line.back() == 'h' || line.back() == 'H')) {
            trim_right(rest, "hH");
            org = low32(static_cast<int64_t>(read_hex(rest.c_str())));
        } else if (strcasestr(rest.c_str(), "0x")) {
            org = low32(static_cast<int64_t>(read_hex(strcasestr(rest.c_str(), "0x") + 2)));
        } else {
            org = atol32(rest.c_str());
        }
        // A negative origin is stored as 0.
        g_asm.org = org < 0 ? 0 : org;
        // Emptied rather than erased, so the lines after it keep their numbers. The return leaves
        // a later org line to be tokenised like other text.
        line.clear();
        return;
    }
}

// 0 done; 1 after the DB syntax message.
int tokenise(const char* word, const std::vector<std::string>& lines, std::vector<token>& tokens) {
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        int32_t number = static_cast<int32_t>(k + 1);
        if (starts_with_word(line, "db")) {
            // The size word runs to the next blank (or tab when no blank follows); the rest of the
            // line is the data, blanks and commas inside it kept.
            std::string after = line.substr(3);
            size_t sep = after.find(' ');
            if (sep == std::string::npos) sep = after.find('\t');
            if (sep == std::string::npos) {
                ConsolePrintf("%s: Syntax error in opcode DB\r\n", word);
                return 1;
            }
            // A DB line always becomes three tokens: DB 5 "a, b" gives db, 5 and "a, b", the last
            // still with its quotes, which clean_token removes later.
            std::string data = after.substr(sep + 1);
            trim(data, " \t,");
            tokens.push_back({"db", number});
            tokens.push_back({after.substr(0, sep), number});
            tokens.push_back({data, number});
            continue;
        }
        if (starts_with_word(line, "stor")) {
            // Skips "stor" and the one separator after it. What remains is a single operand,
            // whatever blanks or commas it holds.
            std::string rest = line.substr(5);
            trim(rest, " \t,");
            tokens.push_back({"stor", number});
            tokens.push_back({rest, number});
            continue;
        }
        std::string text = line;
        trim_right(text, " \t,");
        // Blanks and commas separate; tabs do not.
        size_t i = 0;
        // "mov eax, 1" gives mov, eax and 1, as a run of separators counts as one. Quotes have no
        // meaning here, so quoted text with a blank in it is split too.
        while (i < text.size()) {
            while (i < text.size() && (text[i] == ' ' || text[i] == ',')) ++i;
            if (i >= text.size()) break;
            size_t j = i;
            while (j < text.size() && text[j] != ' ' && text[j] != ',') ++j;
            tokens.push_back({text.substr(i, j - i), number});
            i = j;
        }
    }
    return 0;
}

// Trimmed of blanks, tabs and commas, then of the double quotes at both ends.
std::string clean_token(const std::string& raw) {
    std::string s = raw;
    // The outer blanks must go first to bare the quotes; blanks inside the quotes then survive.
    trim(s, " \t,");
    trim(s, "\"");
    return s;
}

// "0x", "0o" and "0b" numbers (any case) become decimal text.
std::string convert_prefix(const std::string& s) {
    if (s.size() < 2 || s[0] != '0') return s;
    // Setting bit 0x20 turns "X", "O" and "B" into lower case.
    char kind = static_cast<char>(s[1] | 0x20);
    char out[32];
    if (kind == 'x') {
        // "0x1F" becomes "31". Hexadecimal and octal print as signed, so a value with bit 63 set
        // comes out negative, while binary prints as unsigned.
        snprintf(out, sizeof out, "%" PRId64, static_cast<int64_t>(parse_hex64(s.c_str() + 2)));
    } else if (kind == 'o') {
        snprintf(out, sizeof out, "%" PRId64, static_cast<int64_t>(parse_octal64(s.c_str() + 2)));
    } else if (kind == 'b') {
        snprintf(out, sizeof out, "%" PRIu64, parse_binary64(s.c_str() + 2));
    } else {
        return s;
    }
    return out;
}

// "\r", "\n", "\t" and "\"" in DB data become CR, LF, tab and a double quote.
std::string db_escapes(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            // NUL here means no known escape: the backslash is copied and the next character is
            // looked at on its own. A backslash at the very end is copied too.
            char r = n == 'r' ? '\r' : n == 'n' ? '\n' : n == 't' ? '\t' : n == '"' ? '"' : '\0';
            if (r) {
                out += r;
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Compares exactly, relying on asm_preprocess having lowered the opcode. Only the opcodes listed
// here get a jump_target.
bool is_jump(const std::string& op) {
    return op == "jmp" || op == "jnz" || op == "jz" || op == "jl" || op == "jle" || op == "jg" || op == "jge";
}

}  // namespace

// Returns 0 when everything is built and 1 after printing the first error. Labels are registered
// in a separate pass before jumps are resolved, so a jump may name a label further down.
int asm_preprocess(const char* word, const char* script) {
    std::vector<std::string> lines = split_lines(remove_comments(script));
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string& line = lines[k];
        // The keyword tests look at the start of the line, so indentation has to go before
        // take_origin and tokenise.
        trim_left(line, " \t");
        // Only the first __LINE__ in a line is replaced, even inside quotes; on the third line it
        // becomes 3.
        size_t at = line.find("__LINE__");
        if (at != std::string::npos) line.replace(at, 8, std::to_string(k + 1));
    }
    take_origin(lines);

    std::vector<token> tokens;
    if (tokenise(word, lines, tokens) != 0) return 1;

    size_t v = 0;
    while (v < tokens.size()) {
        const token& t = tokens[v];
        bool is_label = !t.text.empty() && t.text.back() == ':';
        // The count includes the opcode itself, so 3 means two operands. A label stands alone as
        // one token, and 0 marks an unknown opcode.
        int count = is_label ? 1 : opcode_token_count(t.text.c_str());
        if (count == 0) {
            ConsolePrintf("Preprocessor: Unknown opcode '%s' at token:%li\r\n", t.text.c_str(), static_cast<long>(v));
            return 1;
        }
        // v is below tokens.size(), so the subtraction cannot wrap. Operands are taken by count
        // alone, whichever line they stand on.
        if (tokens.size() - v < static_cast<size_t>(count)) {
            ConsolePrintf("Preprocessor: Bad opcode '%s' at token:%li\r\n", t.text.c_str(), static_cast<long>(v));
            return 1;
        }
        asm_instruction ins;
        std::string op = clean_token(t.text);
        for (char& c : op)
            if (c == '\t') c = ' ';
        // Label names keep their case. Opcodes are lowered because the later comparisons, with
        // "db" and in is_jump, are exact.
        if (!is_label)
            for (char& c : op) c = static_cast<char>(tolower_ascii(static_cast<unsigned char>(c)));
        ins.handler = opcode_handler(is_label ? 0 : opcode_index(t.text.c_str()));
        ins.token_count = count;
        ins.opcode = op;
        ins.line = t.line;
        for (int i = 0; i + 1 < count; ++i) {
            // Quotes come off before the prefix is looked at, so a quoted "0x10" also becomes 16.
            std::string operand = convert_prefix(clean_token(tokens[v + 1 + static_cast<size_t>(i)].text));
            // Escapes are expanded after trimming; done earlier, a tab from "\t" at either end
            // would be trimmed away.
            if (i == 1 && ins.opcode == "db") operand = db_escapes(operand);
            ins.op[i] = operand;
            ins.has_op[i] = true;
            ins.op_numeric[i] = static_cast<int16_t>(is_number_chars(operand.c_str()));
            ins.op_register[i] = static_cast<int16_t>(register_index(operand.c_str()));
            if (i == 1 && ins.op_numeric[1]) ins.op2_float = static_cast<int16_t>(is_float_text(operand.c_str()));
        }
        g_asm.code.push_back(std::move(ins));
        v += static_cast<size_t>(count);
    }

    for (size_t i = 0; i < g_asm.code.size(); ++i) {
        asm_instruction& ins = g_asm.code[i];
        if (ins.opcode.empty() || ins.opcode.back() != ':') continue;
        std::string name = ins.opcode.substr(0, ins.opcode.size() - 1);
        // Each label is registered as soon as it is met, so this lookup also finds a repeat within
        // the same program.
        if (get_label(name.c_str()) >= 0) {
            ConsolePrintf("Preprocessor: Duplicate label or variable '%s' exists at line %li\r\n", name.c_str(),
                          static_cast<long>(ins.line));
            return 1;
        }
        // The size before push_back is the index the new label is about to get, so these two lines
        // must stay in this order.
        g_asm.label_index.emplace(name, g_asm.labels.size());
        // A label's value is its instruction's index in g_asm.code: 3 for the fourth instruction.
        g_asm.labels.push_back({name, static_cast<int64_t>(i)});
        // "loop:" becomes ":loop", which no longer passes the trailing colon test above.
        ins.opcode = ":" + name;
    }

    for (size_t i = 0; i < g_asm.code.size(); ++i) {
        asm_instruction& ins = g_asm.code[i];
        if (!is_jump(ins.opcode) || !ins.has_op[0]) continue;
        int label = get_label(ins.op[0].c_str());
        if (label < 0) {
            ConsolePrintf("Preprocessor: Failed to find assigned label %s for op %s at %li\r\n", ins.op[0].c_str(),
                          ins.opcode.c_str(), static_cast<long>(i));
            return 1;
        }
        ins.jump_target = g_asm.labels[static_cast<size_t>(label)].value;
        // The operand's text is still the label's name, but it now counts as numeric because
        // jump_target holds its value.
        ins.op_numeric[0] = 1;
    }
    return 0;
}
