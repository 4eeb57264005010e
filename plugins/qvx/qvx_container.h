// QVX containers: a scrambled 20-byte header naming the method, then the scrambled script text.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kQvxHeader = 20;

// What reading a container can end in besides its method number (1, 2 or 7).
constexpr int kQvxNoHeader = 0;         // not a container: no product word
constexpr int kQvxEmpty = 31;           // nothing decoded
constexpr int kQvxNoPassword = 36;      // method 7 without a password
constexpr int kQvxUnknownMethod = 37;   // a method this reader has no key for
constexpr int kQvxWrongKey = 38;        // the body does not unscramble to a text

// The container of a text: method 7 with the password when there is one, else method 1.
std::string qvx_make_container(const std::string& text, const std::string& password);
// Reads a Base64-armoured container: its method with the text in out, or one of the codes above.
int qvx_read_container(const std::string& armoured, const std::string& password, std::string& out);
// Whether unscrambled bytes can be a script text (a wrong password mostly gives noise).
bool qvx_looks_like_text(const unsigned char* p, size_t n);
