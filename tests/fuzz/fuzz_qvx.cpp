// The QVX container reader and writer of the qvx plug-in (qvx_container.cpp compiled in with the
// header library's Base64 and scrambler). The input's first line is a password, the rest a
// container's Base64 text: reading it gives a known code, or a text of the decoded length less the
// header. Then the rest as a script text: its container reads back as the same text with the same
// password and is refused without one; and with the rest's first line as a wrong password, a
// script fails to read rather than yielding noise.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/digest.h"
#include "plugins/qvx/qvx_container.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

std::string without_nul(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
    return s;
}

void read_armoured(const std::string& armoured, const std::string& password) {
    std::string out;
    int rc = qvx_read_container(armoured, password, out);
    if (rc == kQvxEmpty || rc == kQvxNoHeader || rc == kQvxUnknownMethod || rc == kQvxWrongKey) return;
    check(rc == kQvxNoPassword ? password.empty() : rc == 1 || rc == 2 || rc == 7);
    if (rc == kQvxNoPassword) return;
    char* decoded = nullptr;
    size_t length = DecodeString64(armoured.c_str(), &decoded);
    free(decoded);
    check(length >= kQvxHeader && out.size() == length - kQvxHeader);
    check(out.find('\0') == std::string::npos);
    if (rc == 7) check(qvx_looks_like_text(reinterpret_cast<const unsigned char*>(out.data()), out.size()));
}

std::string armour(const std::string& container) {
    char* text = nullptr;
    check(EncodeString64(container.data(), &text, container.size(), 0, 0) != nullptr && text);
    std::string s = text;
    free(text);
    return s;
}

void round_trip(const std::string& text, const std::string& password) {
    std::string container = qvx_make_container(text, password);
    check(container.size() == text.size() + kQvxHeader);
    std::string armoured = armour(container), out;
    int rc = qvx_read_container(armoured, password, out);
    if (password.empty()) {
        check(rc == 1 && out == text);
        return;
    }
    bool text_like = qvx_looks_like_text(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    check(text_like ? rc == 7 && out == text : rc == kQvxWrongKey);
    std::string none;
    check(qvx_read_container(armoured, "", none) == kQvxNoPassword);
}

// A wrong password: refused, or (a key of the same sum) the very text. The text is the harness's
// own: one the input chose could be steered, byte by byte, into noise that passes for a script.
void wrong_password(const std::string& password, const std::string& wrong) {
    static const std::string kScript =
        "proc greet {name} {\n    puts \"Hello, $name\"\n}\nforeach n {one two three} { greet $n }\nset total 0\n";
    if (password.empty() || wrong.empty() || wrong == password) return;
    std::string armoured = armour(qvx_make_container(kScript, password)), got;
    int rc = qvx_read_container(armoured, wrong, got);
    check(rc == kQvxWrongKey || (rc == 7 && got == kScript));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t lf = input.find('\n');
    std::string password = without_nul(input.substr(0, std::min<size_t>(lf, 256)));
    std::string rest = lf == std::string::npos ? "" : input.substr(lf + 1);
    read_armoured(rest.c_str(), password);
    round_trip(without_nul(rest), password);
    wrong_password(password, without_nul(rest.substr(0, rest.find('\n'))));
    return 0;
}
