// Runs a python3 program and gives its standard output: the tests' oracle for texts, digests
// and generators that no one here wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace oldlib_test {

// Standard output of a shell command.
inline std::string shell(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "<no shell>";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The program goes in as one argument of "python3 -c", quoted for the shell.
inline std::string python(const std::string& program) {
    std::string quoted = "'";
    for (char c : program) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    return shell("python3 -c " + quoted);
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

}  // namespace oldlib_test
