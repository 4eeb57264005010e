// moxel_hasp: hasp keys | data | modules | expiry | type | location | product | keydata host
// ?key? ?feature? ?-port n? ?-t seconds? ?-nocomplain?, a read-only report on the feature table
// of a HASP licence server. The report walks the converted rows here, in the plug-in: key and
// feature words are compared as data, and no script, option or caller's variable is touched.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "plugins/framework/framework.h"
#include "plugins/hasp/hasp_http.h"
#include "plugins/json/json_text.h"

MOXEL_PLUGIN_IDENTITY(108, "20191201", "HASP Network Key Query Plugin", false);
MOXEL_PLUGIN_COMMANDS("hasp");
MOXEL_PLUGIN_FUNCTIONS("dorvoHASP");

namespace {

// Positions in a row as rows_of builds it, counted from 0. They rely on the order of the pairs in
// the converted table, since the pair names are dropped.
constexpr int KEY = 3, PAIR5 = 5, FEATURE = 6, LOCATION = 8, EXPIRY = 20, PRODUCT = 22, TYPE = 24;
constexpr const char* kExpiryPrefix = "Expiration Date<br><nobr>&nbsp;";

// Copies the parts into strings, so the host's array can be freed before returning. Without the
// host's splitter, or with a count of zero or less, the result is empty.
std::vector<std::string> split(const char* text) {
    std::vector<std::string> out;
    char** parts = nullptr;
    int n = moxel_host.split_list ? moxel_host.split_list(text, &parts, 0) : -1;
    for (int i = 0; i < n; i++) out.emplace_back(parts[i] ? parts[i] : "");
    if (n > 0 && moxel_host.free_string_array) moxel_host.free_string_array(&parts, n);
    return out;
}

// A row: the second element of each of its pairs.
using row = std::vector<std::string>;

// Splits three levels deep: list into rows, row into pairs, pair into name and value. The row "{a
// 1} {b 2}" becomes "1", "2".
std::vector<row> rows_of(const std::string& list) {
    std::vector<row> rows;
    for (const std::string& r : split(list.c_str())) {
        row values;
        for (const std::string& pair : split(r.c_str())) {
            std::vector<std::string> kv = split(pair.c_str());
            // A pair without a value still takes its place as "", or the later positions would
            // shift.
            values.push_back(kv.size() > 1 ? kv[1] : "");
        }
        rows.push_back(values);
    }
    return rows;
}

// A row too short for i reads as empty text, so callers need no length check. The reference
// otherwise points into r and lasts only as long as it does; i must not be negative.
const std::string& field(const row& r, int i) {
    static const std::string none;
    return static_cast<size_t>(i) < r.size() ? r[static_cast<size_t>(i)] : none;
}

// Quotes one string as a list element: plain text stays as it is, "a b" becomes "{a b}", and
// "a}b", whose braces do not pair up, becomes "a\}b".
std::string element(const std::string& s) {
    if (s.empty()) return "{}";
    if (s.find_first_of(" \t\r\n{}[]$\\;\"") == std::string::npos) return s;
    int depth = 0;
    // A final backslash would escape the closing brace of the wrapping, so such text takes the
    // backslash form.
    bool balanced = s.back() != '\\';
    for (char c : s) {
        if (c == '{') depth++;
        // Going below zero settles it for good: "}{" ends at depth 0 but cannot be wrapped in
        // braces.
        if (c == '}' && --depth < 0) balanced = false;
    }
    if (balanced && depth == 0) return "{" + s + "}";
    std::string out;
    for (char c : s) {
        if (strchr(" \t{}[]$\\;\"", c)) out += '\\';
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) {
        // An empty item is written as "{}", so out is empty only before the first item and no
        // separator is lost.
        if (!out.empty()) out += ' ';
        out += element(s);
    }
    return out;
}

// Drops the prefix if the text starts with it, then cuts at the first "</nobr>" in either case,
// along with all that follows: the prefix, "X</nobr>Y" gives "X".
std::string expiry_text(std::string text) {
    if (text.compare(0, strlen(kExpiryPrefix), kExpiryPrefix) == 0) text.erase(0, strlen(kExpiryPrefix));
    for (size_t i = 0; i + 7 <= text.size(); i++)
        if (strncasecmp(text.c_str() + i, "</nobr>", 7) == 0) {
            text.resize(i);
            break;
        }
    return text;
}

// The first row with this exact key, and this feature unless the pointer is null. The result
// points into rows, so it is valid only while they live unchanged; null means no match.
const row* first_row(const std::vector<row>& rows, const std::string& key, const std::string* feature) {
    for (const row& r : rows)
        if (field(r, KEY) == key && (!feature || field(r, FEATURE) == *feature)) return &r;
    return nullptr;
}

// words: the subcommand, the host, then key and feature; their counts were checked.
std::string report(const std::string& sub, const std::vector<row>& rows, const std::vector<std::string>& words) {
    std::vector<std::string> out;
    if (sub == "keys") {
        for (const row& r : rows) {
            const std::string& k = field(r, KEY);
            bool seen = false;
            // Keys come out once each, in the order they first appear.
            for (const std::string& o : out) seen = seen || o == k;
            if (!k.empty() && !seen) out.push_back(k);
        }
        return join(out);
    }
    if (sub == "keydata") {
        // Kept apart from out, whose items are whole joined records and could not be compared with
        // a bare key.
        std::vector<std::string> done;
        for (const row& r : rows) {
            const std::string& k = field(r, KEY);
            bool seen = false;
            for (const std::string& d : done) seen = seen || d == k;
            // A row passed over for its feature does not mark the key as done: with features 0 and
            // then 7, the second row stands for the key. An empty or non-numeric feature counts as
            // 0.
            if (k.empty() || seen || atol(field(r, FEATURE).c_str()) <= 0) continue;
            done.push_back(k);
            // Each record is a list of its own, which the outer join quotes again as one element.
            out.push_back(join({k, field(r, PAIR5), field(r, LOCATION), field(r, TYPE), field(r, FEATURE),
                                field(r, EXPIRY)}));
        }
        return join(out);
    }
    if (sub == "modules") {
        for (const row& r : rows)
            if (field(r, KEY) == words[2] && !field(r, FEATURE).empty()) out.push_back(field(r, FEATURE));
        return join(out);
    }
    if (sub == "type" || sub == "location") {
        // The value is returned as bare text, not quoted as a list element.
        const row* r = first_row(rows, words[2], nullptr);
        return r ? field(*r, sub == "type" ? TYPE : LOCATION) : "";
    }
    if (sub == "expiry" || sub == "product") {
        // Reading words[3] relies on the caller having required four words for these two
        // subcommands.
        const row* r = first_row(rows, words[2], &words[3]);
        if (!r) return "";
        return sub == "expiry" ? expiry_text(field(*r, EXPIRY)) : field(*r, PRODUCT);
    }
    return "";
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoHASP(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 3) {
            ConsolePrintf("%s %s: Syntax is: %s arg\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        std::string port = "1947";
        int timeout = 5;
        std::vector<std::string> words;  // subcommand, host, key, feature
        for (int i = 1; i < argc; i++) {
            bool has_next = i + 1 < argc;
            // The first argument is taken as the subcommand even if it looks like an option.
            // Options may stand anywhere after it, and one that needs a value but comes last
            // leaves its default.
            if (i > 1 && strcasecmp(argv[i], "-port") == 0) {
                if (has_next) port = argv[++i];
            } else if (i > 1 && strcasecmp(argv[i], "-t") == 0) {
                if (has_next) timeout = atoi(argv[++i]);
                // Text that is not a number reads as 0 and so gives 1 second, not the default 5.
                if (timeout < 1) timeout = 1;
            } else if (i > 1 && strcasecmp(argv[i], "-nocomplain") == 0) {
                // Accepted; it changes nothing.
            } else {
                words.emplace_back(argv[i]);
            }
        }
        // Cleared before the checks, so the early returns of 0 below leave an empty result.
        moxel_set_result(interp, "");
        if (words.size() < 2) return 0;
        const std::string& sub = words[0];
        // The least number of words for each subcommand, counting itself and the host. Extra words
        // are ignored; an unknown subcommand matches no row and ends quietly.
        static const struct {
            const char* name;
            size_t words;
        } needs[] = {{"keys", 2}, {"data", 2}, {"keydata", 2}, {"modules", 3}, {"type", 3}, {"location", 3},
                     {"expiry", 4}, {"product", 4}};
        bool enough = false;
        for (const auto& need : needs) enough = enough || (sub == need.name && words.size() >= need.words);
        if (!enough) return 0;

        moxel_source_line = __LINE__;
        std::string head, body;
        // Failures other than 11 end quietly with 0, while an empty table prints a message and
        // returns 1.
        int got = http_get("http://" + words[1] + ":" + port + "/_int_/tab_feat.html", timeout, &head, &body);
        if (got == 11) body.clear();  // a broken reply is no table: it fails as an empty one does
        else if (got != 0) return 0;
        size_t needed = 0;
        // The first call has no buffer and only learns the length; the second fills one of that
        // size plus a zero byte.
        json_to_list_text(body.c_str(), nullptr, 0, &needed);
        std::string list;
        if (needed > 0) {
            std::vector<char> out(needed + 1, '\0');
            json_to_list_text(body.c_str(), out.data(), out.size(), nullptr);
            list = out.data();
        }
        if (list.empty()) {
            ConsolePrintf("hasp: No data returned from host %s\r\n", words[1].c_str());
            return 1;
        }
        // The whole converted table goes back as it is, pair names included, without passing
        // through rows_of.
        if (sub == "data") {
            moxel_set_result(interp, list.c_str());
            return 0;
        }
        moxel_source_line = __LINE__;
        moxel_set_result(interp, report(sub, rows_of(list), words).c_str());
        return 0;
    });
}
