// zanfold's cleaner on any text: the line count it reports is the number of lines it kept (each
// line with text, and a blank last line), no kept line ends in white space, no line holds an LF,
// and the output is no longer than the text plus its line ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/zanfold/front.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

bool trims_empty(const std::string& part) {
    for (char c : part)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(strlen(text.c_str()));

    size_t lfs = 0, with_text = 0;
    bool last_blank = false;
    for (size_t start = 0;;) {
        size_t lf = text.find('\n', start);
        std::string part = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        last_blank = trims_empty(part);
        if (!last_blank) ++with_text;
        if (lf == std::string::npos) break;
        ++lfs;
        start = lf + 1;
    }

    int32_t lines = -1;
    char* out = zanfold_clean(text.c_str(), &lines);
    check(out != nullptr);
    std::string cleaned = out;
    free(out);
    check(lines >= 1);
    check(static_cast<size_t>(lines) == with_text + (last_blank ? 1 : 0));
    check(cleaned.size() <= text.size() + 3 * lfs + 2);

    // Every line ends in CR LF, and none ends in white space or holds an LF of its own.
    check(cleaned.size() >= 2 && cleaned.compare(cleaned.size() - 2, 2, "\r\n") == 0);
    size_t crlf = 0;
    for (size_t start = 0; start < cleaned.size();) {
        size_t end = cleaned.find("\r\n", start);
        check(end != std::string::npos);
        std::string line = cleaned.substr(start, end - start);
        check(line.find('\n') == std::string::npos);
        if (!line.empty()) {
            char last = line.back();
            check(last != ' ' && last != '\t' && last != '\r');
        }
        ++crlf;
        start = end + 2;
    }
    // A kept line may carry one empty line before it for the blank run it replaced.
    check(crlf >= static_cast<size_t>(lines) && crlf <= 2 * static_cast<size_t>(lines));
    return 0;
}
