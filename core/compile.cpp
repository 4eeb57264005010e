// Compiled forms of cached texts: plans, the inline commands' scripts (see compile.h).
#include "core/compile.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "core/ops_math.h"
#include "core/control.h"
#include "core/errors.h"
#include "core/expr.h"
#include "core/parse_cache.h"
#include "core/parser.h"
#include "core/procs.h"
#include "core/var_commands.h"


namespace {

// The built-ins that may run inline, by kind: the word and handler their registration gave.
struct InlineWord {
    const char* word;
    size_t len;
    moxelCmdHandler handler;
};
// Indexed by MOXEL_INLINE_*. Slot 0 stays empty because moxelSetInlineWord refuses
// MOXEL_INLINE_NONE, and a kind that was never noted has a null word, so no text matches it.
InlineWord g_inline_words[MOXEL_INLINE_KINDS];

uint8_t inline_kind_of(const char* text, size_t n) {
    for (uint8_t kind = 1; kind < MOXEL_INLINE_KINDS; ++kind) {
        const InlineWord& w = g_inline_words[kind];
        // The lengths are compared first because a token's text is not terminated; memcmp then
        // reads exactly n bytes on both sides.
        if (w.word && w.len == n && std::memcmp(w.word, text, n) == 0) return kind;
    }
    return MOXEL_INLINE_NONE;
}

bool name_chars(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= '0' && s[i] <= '9') || s[i] == '_'))
            return false;
    // The loop finds nothing wrong with an empty name, so this last test refuses it, along with
    // names of 64 characters or more.
    return n > 0 && n < 64;
}

// name($key): "name(", a plain variable without a subscript, ")".
bool element_word(const moxelParsed* e, const moxelPlanWord& w) {
    // For "a($i)" the three tokens are "a(", the variable i and ")". The name test on the first
    // token leaves out its last character, the bracket.
    if (w.count != 3) return false;
    const moxelToken* t = &e->tokens[w.first];
    const char* open = e->text + t[0].start;
    if (t[0].type != PT_ESC || t[0].len < 2 || open[t[0].len - 1] != '(' || !name_chars(open, t[0].len - 1))
        return false;
    if (t[1].type != PT_VAR || t[1].has_subscript || !name_chars(e->text + t[1].start, t[1].len)) return false;
    return t[2].type == PT_ESC && t[2].len == 1 && e->text[t[2].start] == ')';
}

uint8_t word_form(const moxelParsed* e, const moxelPlanWord& w) {
    if (w.literal) return MOXEL_WORD_LITERAL;
    if (w.count != 1) return element_word(e, w) ? MOXEL_WORD_ELEMENT : MOXEL_WORD_OTHER;
    const moxelToken& t = e->tokens[w.first];
    const char* s = e->text + t.start;
    if (t.type == PT_VAR && !t.has_subscript && t.len > 0 && t.len < 64 && s[0] != '$' && s[0] != '{')
        return MOXEL_WORD_VAR;
    if (t.type == PT_CMD && t.len > 0 && !(s[0] >= '0' && s[0] <= '9')) return MOXEL_WORD_CMD;
    return element_word(e, w) ? MOXEL_WORD_ELEMENT : MOXEL_WORD_OTHER;
}

// A name the store reads as one plain variable of the current frame: no element, no "::".
bool plain_name(const moxelParsed* e, const moxelPlanWord& w) {
    if (w.form != MOXEL_WORD_LITERAL) return false;
    const moxelToken& t = e->tokens[w.first];
    const char* s = e->text + t.start;
    // A word refused here is not an error: the command just is not wordless. The loop below
    // refuses even a single ':', so a name such as "a:b" also takes the general path.
    if (t.len == 0 || t.len >= 64 || (t.len == 1 && s[0] == '-')) return false;
    for (uint32_t i = 0; i < t.len; ++i)
        if (s[i] == '(' || s[i] == ':' || s[i] == '$') return false;
    return true;
}

// A plain decimal integer literal ("0", or an optional "-" and 1 to 18 digits, no leading zero).
bool decimal_literal(const moxelParsed* e, const moxelPlanWord& w) {
    if (w.form != MOXEL_WORD_LITERAL) return false;
    const moxelToken& t = e->tokens[w.first];
    const char* s = e->text + t.start;
    uint32_t i = s[0] == '-' ? 1 : 0;
    // At most 18 digits keeps the number inside 64 bits without an overflow check. i is the index
    // of the first digit, so a lone "-" has a length equal to i and is refused.
    if (t.len == i || t.len - i > 18) return false;
    // A leading zero passes only as the whole text: "0" has length 1 and is accepted, while "007"
    // and "-0" are not.
    if (s[i] == '0') return t.len == 1;
    for (; i < t.len; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

bool all_literal(const moxelPlanCmd& c, const moxelPlanWord* w) {
    for (uint32_t k = 0; k < c.word_count; ++k)
        if (w[k].form != MOXEL_WORD_LITERAL) return false;
    return true;
}

// w points at the command's own first word, so w[0] is the command name and the indexes match
// those of argv. Any shape not recognised here answers false, which only costs the command its
// shortcut.
bool wordless(const moxelParsed* e, const moxelPlanCmd& c, const moxelPlanWord* w) {
    switch (c.inline_kind) {
        case MOXEL_INLINE_IF: {
            if (!all_literal(c, w)) return false;
            // Three words are "if COND BODY". Five need "else" in fourth place, in any case.
            // Longer chains with elseif are left to the general path.
            if (c.word_count == 3) return true;
            if (c.word_count != 5) return false;
            const moxelToken& t = e->tokens[w[3].first];
            return t.len == 4 && strncasecmp(e->text + t.start, "else", 4) == 0;
        }
        case MOXEL_INLINE_SET:
            if (c.word_count == 3 && w[1].form == MOXEL_WORD_ELEMENT)  // nothing may run before the store
                return w[2].form == MOXEL_WORD_LITERAL || w[2].form == MOXEL_WORD_VAR;
            // A bracket is allowed as the value of a plain name but not of an element, where only
            // a literal or "$name" passes.
            return c.word_count == 3 && plain_name(e, w[1]) && w[2].form != MOXEL_WORD_OTHER;
        case MOXEL_INLINE_RETURN: return c.word_count == 1 || (c.word_count == 2 && w[1].form != MOXEL_WORD_OTHER);
        case MOXEL_INLINE_INCR:
            return (c.word_count == 2 || (c.word_count == 3 && (decimal_literal(e, w[2]) || w[2].form == MOXEL_WORD_VAR))) &&
                   plain_name(e, w[1]);
        default: return false;
    }
}

}  // namespace

moxelCmdHandler moxelInlineHandler(uint8_t kind) { return kind < MOXEL_INLINE_KINDS ? g_inline_words[kind].handler : nullptr; }

// Keeps the pointer and not a copy, so word must outlive the table. The length is stored so that
// lookups need no strlen.
void moxelSetInlineWord(uint8_t kind, const char* word, moxelCmdHandler handler) {
    if (kind == MOXEL_INLINE_NONE || kind >= MOXEL_INLINE_KINDS || !word) return;
    g_inline_words[kind] = InlineWord{word, std::strlen(word), handler};
}

// Groups the tokens into commands and words, as the evaluator's reading of them does.
moxelPlan* moxelCompilePlan(const moxelParsed* e) {
    const moxelToken* t = e->tokens;
    // An expansion can change the number of words at run time, so such a text cannot be grouped
    // into fixed commands ahead of time. The caller gets NULL and no plan is allocated.
    for (int i = 0; i < e->count; ++i)
        if (t[i].type == PT_EXPAND || t[i].type == PT_PARSE_ERROR) return nullptr;
    std::vector<moxelPlanCmd> cmds;
    std::vector<moxelPlanWord> words;
    std::string literals;
    // Index of the first word of the command being gathered; the words from here to the end of the
    // vector belong to it.
    uint32_t cmd_first = 0;
    bool in_word = false;
    auto end_command = [&]() {
        in_word = false;
        uint32_t n = static_cast<uint32_t>(words.size()) - cmd_first;
        // Empty lines and repeated separators close a command without words, and those leave no
        // entry in the plan.
        if (n) {
            moxelPlanCmd cmd{};
            cmd.first_word = cmd_first;
            cmd.word_count = n;
            cmd.looked_up_index = -1;
            cmds.push_back(cmd);
        }
        cmd_first = static_cast<uint32_t>(words.size());
    };
    for (int i = 0; i < e->count; ++i) {
        int type = t[i].type;
        if (type == PT_SEP) {
            in_word = false;
        } else if (type == PT_EOL || type == PT_EOF) {
            end_command();
        } else if (in_word) {
            // A second token in the same word, as in "a$b", means its text has to be put together
            // at run time, so the word stops being literal whatever its first token was.
            words.back().count++;
            words.back().literal = false;
        } else {
            bool literal = type == PT_ESC || type == PT_STR;
            words.push_back(moxelPlanWord{static_cast<uint32_t>(i), 1, literal, 0, 0, t[i].len});
            in_word = true;
        }
    }
    // Closes a command left open when the tokens do not end in PT_EOL or PT_EOF. After either of
    // them there is nothing to close and this adds nothing.
    end_command();
    // The form depends on the final token count and literal flag, so it is worked out only after
    // the grouping is complete.
    for (moxelPlanWord& w : words) w.form = word_form(e, w);
    // Literal words, and the names of "$name" words, as terminated texts.
    for (moxelPlanWord& w : words) {
        if (!w.literal && w.form != MOXEL_WORD_VAR && w.form != MOXEL_WORD_ELEMENT) continue;
        // An offset and not a pointer, since the string may move while it grows and is copied into
        // the plan at the end.
        w.text = static_cast<uint32_t>(literals.size());
        if (w.form == MOXEL_WORD_ELEMENT) {
            // "a($i)" is stored as "a", a terminator, "i" and a terminator. The len - 1 drops the
            // bracket, and the second name is found right behind the first one's terminator.
            literals.append(e->text + t[w.first].start, t[w.first].len - 1);
            literals.push_back('\0');
            literals.append(e->text + t[w.first + 1].start, t[w.first + 1].len);
        } else {
            literals.append(e->text + t[w.first].start, t[w.first].len);
        }
        literals.push_back('\0');
    }
    for (moxelPlanCmd& c : cmds) {
        const moxelPlanWord& w = words[c.first_word];
        c.start = t[w.first].start;
        if (w.literal) {
            const char* s = e->text + t[w.first].start;
            c.inline_kind = inline_kind_of(s, t[w.first].len);
            char c0 = t[w.first].len ? s[0] : '\0';
            c.plain_first = c0 && !(c0 == ':' && t[w.first].len > 1 && s[1] == ':') &&
                            !((c0 >= '0' && c0 <= '9') || c0 == '.' || c0 == '+' || c0 == '-');
        }
        // Must come after inline_kind is set, because wordless chooses its rules by that field.
        c.wordless = wordless(e, c, words.data() + c.first_word);
    }
    // The zeroed memory leaves widest at 0, which marks a plan that has not run yet.
    moxelPlan* plan = static_cast<moxelPlan*>(std::calloc(1, sizeof(moxelPlan)));
    if (!plan) moxelOutOfMemory("the compiler");
    plan->literals = static_cast<char*>(std::malloc(literals.size() + 1));
    plan->literals_len = literals.size();
    plan->count = static_cast<int32_t>(cmds.size());
    plan->word_total = static_cast<int32_t>(words.size());
    // One element more than needed keeps the size above zero, so a null pointer means that memory
    // ran out even for a text without commands.
    plan->cmds = static_cast<moxelPlanCmd*>(std::malloc(sizeof(moxelPlanCmd) * (cmds.size() + 1)));
    plan->words = static_cast<moxelPlanWord*>(std::malloc(sizeof(moxelPlanWord) * (words.size() + 1)));
    if (!plan->literals || !plan->cmds || !plan->words) moxelOutOfMemory("the compiler");
    std::memcpy(plan->literals, literals.data(), literals.size());
    plan->literals[literals.size()] = '\0';
    if (!cmds.empty()) std::memcpy(plan->cmds, cmds.data(), sizeof(moxelPlanCmd) * cmds.size());
    if (!words.empty()) std::memcpy(plan->words, words.data(), sizeof(moxelPlanWord) * words.size());
    return plan;
}

void moxelFreePlan(moxelPlan* plan) {
    if (!plan) return;
    for (int32_t c = 0; c < plan->count; ++c) {
        moxelPlanCmd& cmd = plan->cmds[c];
        // The entries of argv point into plan->literals, so only the vector itself is freed here.
        std::free(cmd.argv);
        if (!cmd.scripts) continue;
        // Gives back the reference moxelPlanScriptTake acquired for each script word. scripts has
        // word_count entries, one per word and not one per script.
        for (uint32_t k = 0; k < cmd.word_count; ++k) moxelParseRelease(cmd.scripts[k]);
        std::free(cmd.scripts);
    }
    std::free(plan->cmds);
    std::free(plan->words);
    std::free(plan->literals);
    std::free(plan);
}

size_t moxelPlanBytes(const moxelParsed* e) {
    const moxelPlan* plan = e->plan;
    if (!plan) return 0;
    // Mirrors the allocations of moxelCompilePlan, the extra elements included, so a change of
    // sizes there has to be repeated here. The argv and scripts vectors made later are not
    // counted.
    return sizeof *plan + sizeof(moxelPlanCmd) * static_cast<size_t>(plan->count + 1) +
           sizeof(moxelPlanWord) * static_cast<size_t>(plan->word_total + 1) + plan->literals_len + 1;
}

// Meant for commands whose words are all literal: a word without stored text has offset 0, so its
// entry would point at the plan's first literal. The vector belongs to the plan and lives until
// moxelFreePlan.
char** moxelPlanArgv(moxelPlan* plan, moxelPlanCmd* cmd) {
    if (cmd->argv) return cmd->argv;
    cmd->argv = static_cast<char**>(std::malloc(sizeof(char*) * (cmd->word_count + 1)));
    if (!cmd->argv) moxelOutOfMemory("the compiler");
    for (uint32_t k = 0; k < cmd->word_count; ++k) cmd->argv[k] = plan->literals + plan->words[cmd->first_word + k].text;
    cmd->argv[cmd->word_count] = nullptr;
    return cmd->argv;
}

// The form returned is borrowed: the plan keeps the reference and releases it in moxelFreePlan, so
// the caller must not release it.
moxelParsed* moxelPlanScriptTake(moxelPlan* plan, moxelPlanCmd* cmd, uint32_t k) {
    if (k >= cmd->word_count) return nullptr;
    if (cmd->scripts && cmd->scripts[k]) return cmd->scripts[k];
    const moxelPlanWord& word = plan->words[cmd->first_word + k];
    if (!word.literal) return nullptr;
    const char* text = plan->literals + word.text;
    size_t len = std::strlen(text);
    if (len == 0 || len > MOXEL_PARSE_CACHE_MAX_TEXT) return nullptr;
    if (!cmd->scripts) {
        // Zeroed, because a null entry is how a word whose script has not been taken yet is
        // recognised.
        cmd->scripts = static_cast<moxelParsed**>(std::calloc(cmd->word_count, sizeof(moxelParsed*)));
        if (!cmd->scripts) moxelOutOfMemory("the compiler");
    }
    cmd->scripts[k] = moxelParseAcquire(text, len);
    return cmd->scripts[k];
}
