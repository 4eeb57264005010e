// Numbers as British English words and back: 105 is "one hundred and five". Integer arithmetic
// throughout, so every 64-bit value is spelled and read exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct number_words_options {
    bool use_and = true;  // "and" after "hundred" (-noand turns it off)
    bool hyphen = false;  // thirty-four
    bool zero = false;    // a number text starting with "0" is spoken with "zero" in front
};

// The integer part of text (before any ".") as words, or "overflow" past 64 bits.
std::string spell_integer(const char* text, const number_words_options& options);
// The words of 0 to 999.
std::string three_digits(int n, const number_words_options& options);
// The words of 10 to 99.
std::string tens_words(int n, bool hyphen);
// "point" for each ".", a digit's word for each digit, anything else passed over.
std::string spell_fraction(const char* text);
// The whole number text: the integer part and, after a ".", the fraction.
std::string integer_to_words(const char* text, const number_words_options& options);

// The value of number words (digit runs inside count as their words); false when a word is not a
// number word or the value does not fit 64 bits.
bool words_value(const std::string& text, int64_t* value);

// words_to_integer over the command's arguments: the answer text, and false when the words did
// not convert (*joined then holds the words as they were read, for the message).
bool words_to_integer(const std::vector<std::string>& args, std::string* answer, std::string* joined,
                      bool* nocomplain);
