// Run, the command-line entry (a runner program calls it as rundll32 would): an export's name and
// its arguments in one text, the result printed; and the two test exports.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "hubrix/console.h"
#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "hubrix/splitting.h"
#include "platform/terminal.h"

namespace hubrix {

namespace {

using words = std::vector<std::string>;

// The result field: 2048 bytes at most, written with its length.
struct field {
    // One byte more than the limit, for the terminator vsnprintf writes.
    char bytes[2049] = {};
    // Stays 0 for entries that produce no result, such as Cls, so nothing is written for them.
    size_t length = 0;
};

// vsnprintf returns the length the full text would have had, not what it stored, so the count is
// clamped: a 3000-byte result gives 2048. A formatting error gives 0. Each call replaces the
// earlier contents.
[[gnu::format(printf, 2, 3)]] void put(field* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out->bytes, sizeof out->bytes, format, args);
    va_end(args);
    out->length = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof out->bytes - 1);
}

// A string result as "%s" shows it (up to a zero byte), freed.
void put_text(field* out, BSTR text) {
    // The text must be formatted before it is freed. This function takes ownership of the BSTR, so
    // an entry can pass an export's result straight in; NULL prints as nothing.
    put(out, "%s", text ? text : "");
    SysFreeString(text);
}

// Only the low 16 bits count, so VB_TRUE (-1) and 1 both print "True".
void put_bool(field* out, int32_t value) { put(out, "%s", flag_set(value) ? "True" : "False"); }

// atoi skips leading blanks and gives 0 for text that is no number. The index is not checked here:
// dispatch runs an entry only once its token count is met.
int num(const words& t, size_t i) { return atoi(t[i].c_str()); }
// The pointer goes into the token list and is valid only as long as the list is unchanged.
const char* text(const words& t, size_t i) { return t[i].c_str(); }

// One command that Run accepts. The table's lambdas capture nothing, so they convert to the plain
// function pointer in run.
struct entry {
    const char* name;
    // Gcd takes two arguments and so has 3 here. An entry that reads t[i] needs a count above i,
    // since nothing else guards that access.
    size_t tokens;   // the count of tokens, the name included
    bool at_least;   // tokens is the least count
    void (*run)(const words& t, field* out);
};

// The entries in the order they are compared.
const entry kEntries[] = {
    {"BaseConv", 3, false, [](const words& t, field* o) { put_text(o, BaseConv(num(t, 1), num(t, 2), 0)); }},
    {"Bin8", 2, false, [](const words& t, field* o) { put_text(o, Bin8(std::min(num(t, 1), 255))); }},
    {"Bin16", 2, false, [](const words& t, field* o) { put_text(o, Bin16(num(t, 1))); }},
    {"Bin32", 2, false, [](const words& t, field* o) { put_text(o, Bin32(num(t, 1))); }},
    {"BinToDec", 2, false, [](const words& t, field* o) { put(o, "%li", static_cast<long>(BinToDec(text(t, 1)))); }},
    {"BitPack", 2, true,
     [](const words& t, field* o) { put_text(o, BitPack(text(t, 1), static_cast<int32_t>(t[1].size()))); }},
    {"BitUnPack", 2, true,
     [](const words& t, field* o) { put_text(o, BitUnPack(text(t, 1), static_cast<int32_t>(t[1].size()))); }},
    {"CloseConsole", 1, false, [](const words&, field*) { CloseConsole(); }},
    {"Cls", 1, false, [](const words&, field*) { Cls(); }},
    {"CommaStr", 3, false, [](const words& t, field* o) { put_text(o, CommaStr(text(t, 1), num(t, 2))); }},
    {"CreateGUID", 1, true,
     [](const words& t, field* o) { put_text(o, CreateGUID(t.size() == 1 ? 1 : num(t, 1))); }},
    {"Gcd", 3, false, [](const words& t, field* o) { put(o, "%li", static_cast<long>(Gcd(num(t, 1), num(t, 2)))); }},
    {"GetAppFileName", 1, false, [](const words&, field* o) { put_text(o, GetAppFileName(0)); }},
    {"GetDLLFileName", 1, false, [](const words&, field* o) { put_text(o, GetDLLFileName()); }},
    {"GetOpenFile", 4, false,
     [](const words& t, field* o) { put_text(o, GetOpenFile(0, text(t, 1), text(t, 2), text(t, 3), 0)); }},
    {"GetPID", 1, false, [](const words&, field* o) { put(o, "%li", static_cast<long>(GetPID())); }},
    {"HexToStr", 2, false, [](const words& t, field* o) { put_text(o, HexToStr(text(t, 1), 0)); }},
    {"HexToLong", 2, false, [](const words& t, field* o) { put(o, "%.0f", HexToLong(text(t, 1))); }},
    {"IPMatch", 3, false, [](const words& t, field* o) { put_bool(o, IPMatch(text(t, 1), text(t, 2))); }},
    {"IsLeapYear", 2, false, [](const words& t, field* o) { put_bool(o, IsLeapYear(num(t, 1))); }},
    {"LibDate", 1, false, [](const words&, field* o) { put_text(o, LibDate()); }},
    {"LibVersion", 1, false, [](const words&, field* o) { put(o, "%li", static_cast<long>(LibVersion())); }},
    {"IPToLong", 2, false, [](const words& t, field* o) { put(o, "%.0f", IPToLong(text(t, 1))); }},
    {"LongToHex", 2, false, [](const words& t, field* o) { put_text(o, LongToHex(static_cast<double>(num(t, 1)))); }},
    {"LongToIP", 2, false, [](const words& t, field* o) { put_text(o, LongToIP(static_cast<double>(num(t, 1)))); }},
    {"MatchCIDR", 3, false, [](const words& t, field* o) { put_bool(o, MatchCIDR(text(t, 1), text(t, 2))); }},
    {"OpenConsole", 1, false, [](const words&, field*) { OpenConsole(); }},
    {"Pause", 1, false, [](const words&, field*) { Pause("Press a key ..."); }},
    {"PHPDateNow", 2, true, [](const words& t, field* o) { put_text(o, PHPDateNow(text(t, 1))); }},
    {"MTRandomStr", 3, false,
     [](const words& t, field* o) { put_text(o, MTRandomStr(std::min(num(t, 1), 2048), num(t, 2))); }},
    {"RotlByte", 3, false, [](const words& t, field* o) { put(o, "%i", RotlByte(num(t, 1), num(t, 2)) & 0xFF); }},
    {"RotrByte", 3, false, [](const words& t, field* o) { put(o, "%i", RotrByte(num(t, 1), num(t, 2)) & 0xFF); }},
    {"RotlLong", 3, false, [](const words& t, field* o) { put(o, "%i", RotlLong(num(t, 1), num(t, 2))); }},
    {"RotrLong", 3, false, [](const words& t, field* o) { put(o, "%i", RotrLong(num(t, 1), num(t, 2))); }},
    {"SetConsoleAttributes", 3, false, [](const words& t, field*) { SetConsoleAttributes(num(t, 1), num(t, 2)); }},
    {"ShlByte", 3, false, [](const words& t, field* o) { put(o, "%i", ShlByte(num(t, 1), num(t, 2)) & 0xFF); }},
    {"ShrByte", 3, false, [](const words& t, field* o) { put(o, "%i", static_cast<int>(ShrByte(num(t, 1), num(t, 2)))); }},
    {"ShlLong", 3, false, [](const words& t, field* o) { put(o, "%i", ShlLong(num(t, 1), num(t, 2))); }},
    {"ShrLong", 3, false, [](const words& t, field* o) { put(o, "%i", ShrLong(num(t, 1), num(t, 2))); }},
    {"StrToHex", 2, true,
     [](const words& t, field* o) {
         // The parameter is a non-const char*, hence the cast; the pointer leads to this call's
         // own token, not to the caller's command. The length is passed along with it.
         put_text(o, StrToHex(const_cast<char*>(text(t, 1)), static_cast<int32_t>(t[1].size()), 0));
     }},
    {"WildcardMatch", 3, true, [](const words& t, field* o) { put_bool(o, WildcardMatch(text(t, 1), text(t, 2), 1)); }},
    {"WriteLn", 2, false, [](const words& t, field* o) { put(o, "%s\n", text(t, 1)); }},
    {"Writes", 2, false, [](const words& t, field* o) { put(o, "%s", text(t, 1)); }},
};
// Adding or removing an entry means changing this number too, or the build stops.
static_assert(sizeof kEntries / sizeof kEntries[0] == 43, "Run dispatches 43 entries");

// strtok at double quote and comma: runs count as one, blanks stay inside tokens.
words split_command(const char* command) {
    words out;
    // strtok_r writes zero bytes into the text it splits, so it works on a copy and the caller's
    // command stays intact.
    std::string copy = command;
    char* save = nullptr;
    // "Gcd,12,18" gives three tokens. An empty argument vanishes: "Gcd,,12" gives two and no
    // longer fits the entry. Quotes don't protect a comma, and a blank after the name becomes part
    // of it, so the name must be followed directly by a comma or quote.
    for (char* t = strtok_r(copy.data(), "\",", &save); t; t = strtok_r(nullptr, "\",", &save)) out.push_back(t);
    return out;
}

// Finds the entry for the first token, runs it and writes its field. A name known but given with
// the wrong number of arguments ends in the same message as an unknown one.
void dispatch(const char* command) {
    if (!command || !*command) {
        WriteLn("No command given\n");
        return;
    }
    words t = split_command(command);
    // A command made only of quotes and commas has no tokens, and t[0] below would not exist.
    if (t.empty()) return;
    field out;
    const entry* found = nullptr;
    for (const entry& e : kEntries)
        if (strcasecmp(t[0].c_str(), e.name) == 0 && (e.at_least ? t.size() >= e.tokens : t.size() == e.tokens)) {
            // The first match wins, so the table's order would decide between two entries that
            // share a name.
            found = &e;
            break;
        }
    if (found) {
        found->run(t, &out);
    } else {
        // The name is not an argument, so it is taken off the count shown.
        put(&out, "Function: [%s] isn't exported via Quorvane::Run() or doesn't support %i parameter(s)\n", text(t, 0),
            static_cast<int>(t.size() - 1));
    }
    console_write(out.bytes, out.length);
}

}  // namespace

// The first two parameters are there for the calling convention and are ignored. Only a show of 10
// asks for the closing key prompt; other values return straight after the output.
void Run(intptr_t, intptr_t, const char* command, int32_t show) {
    OpenConsole();
    dispatch(command);
    // Both flushes come before the pause, so the result is not left in a buffer while the user is
    // asked for a key.
    fflush(stdout);
    FlushConsole();
    if (show == 10) {
        // The pause keeps a console window open; a key can be waited for only on a terminal.
        if (console_input_is_terminal()) Pause("Press a key ...");
        else WriteLn("Press a key ...");
    }
    // Comes last so that it also covers the text written by the prompt above.
    term_flush_all();
}

// Prints its arguments, then walks the tokens of text without using them. The result is 0 when the
// tokens run out, or else the address of the token at which the walk stopped.
intptr_t TestFunc(char* text, const char* delimiters) {
    OpenConsole();
    // A NULL argument prints as an empty string; appending a NULL char pointer to a std::string is
    // undefined.
    std::string line = std::string("Enter TestFunc(\"") + (text ? text : "") + "\",\"" + (delimiters ? delimiters : "") + "\")";
    WriteLn(line.c_str());
    // A NULL text would resume a walk over some earlier text: there is nothing to walk.
    if (!text) return 0;
    char* token = ci_strtok(text, delimiters);
    // Passing nullptr continues the walk begun above. The limit allows 500 further calls, so at
    // most the 501st token is reached and returned.
    for (int i = 0; token && i < 500; i++) token = ci_strtok(nullptr, delimiters);
    return reinterpret_cast<intptr_t>(token);
}

// Lends two wide strings to the callback for the length of the call. They are freed right after it
// returns, so a callback that wants to keep the text must copy it. Without a callback the strings
// are just allocated and freed.
void Foo(void (*callback)(BSTR, BSTR)) {
    BSTR first = SysAllocString(u"Oh hai!");
    BSTR second = SysAllocString(u"I can haz BSTR?");
    if (callback) callback(first, second);
    SysFreeString(first);
    SysFreeString(second);
}

}  // namespace hubrix
