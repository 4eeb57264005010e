// The help file has a well-formed topic for every registered command word.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/interp.h"
#include "core/startup.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Lines as the help reader sees them: CR dropped, tab as two blanks, trailing blanks removed.
std::vector<std::string> read_help_lines(bool& too_long) {
    std::vector<std::string> lines;
    too_long = false;
    FILE* file = fopen(MOXEL_SOURCE_DIR "/docs/moxel.man", "rb");
    if (!file) return lines;
    std::string line;
    bool pending = false;
    auto finish = [&] {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // The reader cuts longer lines into pieces, which would show as separate lines.
        if (line.size() > 256) too_long = true;
        lines.push_back(line);
        line.clear();
    };
    for (int c; (c = fgetc(file)) != EOF;) {
        pending = true;
        if (c == '\r') continue;
        if (c == '\n') {
            finish();
            pending = false;
        } else if (c == '\t') {
            line += "  ";
        } else {
            line += static_cast<char>(c);
        }
    }
    if (pending) finish();
    fclose(file);
    return lines;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

bool starts_nocase(const std::string& line, const char* prefix) {
    return strncasecmp(line.c_str(), prefix, strlen(prefix)) == 0;
}

// A line that the topic search takes for a topic line: "." and a name. ".." is the topic of the
// command "."; a bare "." names nothing.
bool is_topic_line(const std::string& line) {
    if (line.size() < 2 || line[0] != '.') return false;
    return line[1] != '.' || line == "..";
}

struct topic_info {
    std::string title;
    bool closed = false;  // an "..end" that closes no block ended it
    int line = 0;
};

// Walks the file with the reader's block flags and records, per topic, its title and whether it
// ends before the next topic starts.
std::map<std::string, topic_info> parse_topics(const std::vector<std::string>& lines,
                                               std::vector<std::string>& order,
                                               std::vector<std::string>& duplicates) {
    std::map<std::string, topic_info> topics;
    std::string current;
    bool colour = false, code = false, link = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (is_topic_line(line)) {
            current = lower(line.substr(1));
            if (topics.count(current)) duplicates.push_back(current);
            topics[current] = topic_info{};
            topics[current].line = static_cast<int>(i + 1);
            order.push_back(current);
            colour = code = link = false;
            continue;
        }
        if (current.empty()) continue;
        topic_info& topic = topics[current];
        if (topic.closed) continue;
        if (line.size() >= 2 && line[0] == '.' && line[1] == '.') {
            std::string word = lower(line);
            if (link && word == "..end") {
                link = false;
                continue;
            }
            static const char* const colours[] = {"..red",  "..yellow", "..orange", "..magenta",
                                                  "..cyan", "..white",  "..green",  "..grey"};
            if (std::find_if(std::begin(colours), std::end(colours),
                             [&](const char* c) { return word == c; }) != std::end(colours) ||
                starts_nocase(line, "..url")) {
                colour = true;
                continue;
            }
            if (word == "..code" || word == "..bat" || word == "..html") {
                code = true;
                continue;
            }
            if (word == "..end") {
                if (colour)
                    colour = false;
                else if (code)
                    code = false;
                else
                    topic.closed = true;
                continue;
            }
            if (starts_nocase(line, "..link") || starts_nocase(line, "..a")) link = true;
        }
        if (!line.empty() && line[0] == '.') continue;  // never shown
        if (topic.title.empty()) topic.title = line;
    }
    return topics;
}

class HelpCoverage : public moxel_test::InterpFixture {
protected:
    std::vector<std::string> lines;
    std::vector<std::string> order;
    std::vector<std::string> duplicates;
    std::map<std::string, topic_info> topics;
    bool too_long = false;

    HelpCoverage() : InterpFixture(Words::all) {}
    void SetUp() override {
        InterpFixture::SetUp();
        lines = read_help_lines(too_long);
        topics = parse_topics(lines, order, duplicates);
    }
};

TEST_F(HelpCoverage, EveryRegisteredWordHasATopic) {
    ASSERT_FALSE(lines.empty()) << "docs/moxel.man missing or empty";
    ASSERT_GT(interp.command_count, 0);
    std::vector<std::string> missing;
    for (int i = 0; i < interp.command_count; ++i) {
        std::string word = lower(interp.commands[i].name);
        if (!topics.count(word)) missing.push_back(interp.commands[i].name);
    }
    std::string list;
    for (const std::string& word : missing) list += " " + word;
    EXPECT_TRUE(missing.empty()) << "no help topic for:" << list;
}

TEST_F(HelpCoverage, TopicsAreWellFormed) {
    ASSERT_FALSE(topics.empty());
    EXPECT_FALSE(too_long) << "a line is longer than the reader's 256 characters";
    std::string dup;
    for (const std::string& name : duplicates) dup += " " + name;
    EXPECT_TRUE(duplicates.empty()) << "topics written twice:" << dup;
    for (const auto& [name, topic] : topics) {
        SCOPED_TRACE("topic '" + name + "' at line " + std::to_string(topic.line));
        // Without its own "..end" a topic runs on into the next one.
        EXPECT_TRUE(topic.closed);
        // The title bar is 79 columns wide and names the word. A title that began with "." would
        // be hidden (and taken for a topic line), so the word "." stands in parentheses there.
        EXPECT_LE(topic.title.size(), 79u);
        std::string title = lower(topic.title);
        if (name[0] == '.')
            EXPECT_NE(title.find("(" + name + ") - "), std::string::npos) << topic.title;
        else
            EXPECT_EQ(title.rfind(name + " - ", 0), 0u) << topic.title;
    }
}

// "See also: a b c" lines send the reader to topics; each word must name one.
TEST_F(HelpCoverage, ReferencesNameTopics) {
    ASSERT_FALSE(topics.empty());
    std::string current, dangling;
    int references = 0;
    for (const std::string& line : lines) {
        if (is_topic_line(line)) {
            current = lower(line.substr(1));
            continue;
        }
        size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || !starts_nocase(line.substr(start), "see also")) continue;
        std::string rest = line.substr(start + 8);
        if (!rest.empty() && rest[0] == ':') rest.erase(0, 1);
        for (char& c : rest)
            if (c == ',') c = ' ';
        size_t at = 0;
        while ((at = rest.find_first_not_of(' ', at)) != std::string::npos) {
            size_t end = rest.find(' ', at);
            std::string word = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? rest.size() : end;
            ++references;
            if (!topics.count(lower(word))) dangling += " " + word + " (in " + current + ")";
        }
    }
    EXPECT_GT(references, 0);
    EXPECT_TRUE(dangling.empty()) << "references to topics that do not exist:" << dangling;
}

TEST_F(HelpCoverage, TopicsAreSorted) {
    ASSERT_FALSE(order.empty());
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1], order[i]) << "topic '" << order[i] << "' is out of order";
}

}  // namespace
