// line_map.cpp -- prepared script lines traced back to the file.
#include "programs/moxel/line_map.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

struct line_info {
    std::string content;  // the line without any white space
    std::string first;    // its first word
};

std::vector<line_info> split_lines(const char* text, size_t size) {
    std::vector<line_info> lines;
    size_t start = 0;
    for (;;) {
        const void* lf = start < size ? memchr(text + start, '\n', size - start) : nullptr;
        size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) : size;
        line_info line;
        size_t k = start;
        while (k < end && is_white(text[k])) ++k;
        while (k < end && !is_white(text[k])) line.first += text[k++];
        for (size_t i = start; i < end; ++i)
            if (!is_white(text[i])) line.content += text[i];
        lines.push_back(std::move(line));
        if (!lf) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

int moxelOriginalLine(const char* original, size_t original_size, const char* prepared, int prepared_line) {
    if (!original || !prepared || prepared_line < 1) return 0;
    std::vector<line_info> from = split_lines(original, original_size);
    std::vector<line_info> to = split_lines(prepared, strlen(prepared));
    size_t target = static_cast<size_t>(prepared_line - 1);
    if (target >= to.size()) return 0;

    std::unordered_map<std::string, std::vector<size_t>> where;
    for (size_t i = 0; i < from.size(); ++i) where[from[i].content].push_back(i);

    // Unchanged lines, matched in order: each takes the first equal line after the last match.
    const size_t none = static_cast<size_t>(-1);
    std::vector<size_t> match(to.size(), none);
    size_t next = 0;
    size_t after = to.size();  // the first matched line past the target
    for (size_t k = 0; k < to.size(); ++k) {
        auto it = where.find(to[k].content);
        if (it == where.end()) continue;
        auto at = std::lower_bound(it->second.begin(), it->second.end(), next);
        if (at == it->second.end()) continue;
        match[k] = *at;
        next = *at + 1;
        if (k > target) {
            after = k;
            break;
        }
    }
    if (match[target] != none) return static_cast<int>(match[target] + 1);

    // A changed line lies between the file lines of its unchanged neighbours.
    size_t before = none;
    for (size_t k = target; k-- > 0;)
        if (match[k] != none) {
            before = k;
            break;
        }
    size_t low = before == none ? 0 : match[before] + 1;  // first candidate
    size_t high = after < to.size() ? match[after] : from.size();
    // What is left of a line once a comment before it went.
    const std::string& content = to[target].content;
    if (!content.empty())
        for (size_t i = low; i < high; ++i)
            if (from[i].content.find(content) != std::string::npos) return static_cast<int>(i + 1);
    const std::string& word = to[target].first;
    std::vector<size_t> same_word;
    for (size_t i = low; i < high; ++i)
        if (!word.empty() && from[i].first == word) same_word.push_back(i);
    if (!same_word.empty()) {
        // Changed lines before it with the same first word took the earlier candidates.
        size_t rank = 0;
        for (size_t k = before == none ? 0 : before + 1; k < target; ++k)
            if (to[k].first == word) ++rank;
        return static_cast<int>(same_word[std::min(rank, same_word.size() - 1)] + 1);
    }
    size_t guess = low + (target - (before == none ? 0 : before + 1));
    return guess < high ? static_cast<int>(guess + 1) : 0;
}
