// The bf machine: compression of a program into run letters, and the run on a 30000-cell tape.
#pragma once

#include <cstdint>
#include <string>

// Runs of two or more "+", "-", ">" or "<" become "p", "m", "r", "l" and a count; other
// characters are dropped (blanks and tabs kept with keep_blanks, CR and LF with keep_lines).
std::string bf_compress(const std::string& source, bool keep_blanks, bool keep_lines);

// The bracket balance: "[" minus "]".
long bf_bracket_balance(const std::string& program);

enum class bf_end { done, overflow, underflow, nesting, buffer_full, cancelled };

struct bf_io {
    bool capture = false;
    bool colour = false;
    bool blob = false;
    char block = static_cast<char>(0xB2);
    std::string captured;
    // Console output of one character, key input (a code, -1 when cancelled) and the cancel poll.
    void (*put)(char c) = nullptr;
    int (*get)() = nullptr;
    bool (*cancelled)() = nullptr;
    void (*set_colour)(int colour) = nullptr;  // -1 resets
};

struct bf_result {
    bf_end end = bf_end::done;
    long eip = 0;
    int d = 0;
};

constexpr int kBfTape = 30000;
constexpr int kBfMaxNesting = 2001;
constexpr size_t kBfMaxCapture = 30000;
constexpr uint64_t kBfStepBudget = 100000000000ULL;
// Steps between two polls for Esc and Ctrl+C.
constexpr uint64_t kBfPollSteps = 1 << 16;

bf_result bf_run(const std::string& program, bf_io& io, uint64_t budget = kBfStepBudget);
