// moxel_cgi: cgi option ?name? ?-var name? ?-nocase?, the query string and the form fields of a
// multipart/form-data POST body of a script run as a CGI program.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "plugins/cgi/cgi_request.h"
#include "plugins/framework/framework.h"

MOXEL_PLUGIN_IDENTITY(108, "20191201", "Web CGI Interface Plugin", true);
MOXEL_PLUGIN_COMMANDS("cgi");
MOXEL_PLUGIN_FUNCTIONS("dorvoCGI");

namespace {

void* g_stdout = nullptr;
// Standard input holds the body once: later POST options of the same request read it from here.
std::string g_body;
bool g_body_read = false;

// The largest body read; a longer CONTENT_LENGTH is refused with -7 before anything is read.
constexpr long kMaxBody = 16L << 20;

// The body as the pipe delivers it, in as many reads as it takes, up to length bytes or the end.
std::string read_body(long length) {
    std::string body;
    char block[65536];
    while (static_cast<long>(body.size()) < length) {
        size_t want = std::min(sizeof block, static_cast<size_t>(length - static_cast<long>(body.size())));
        ssize_t n = read(STDIN_FILENO, block, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        body.append(block, static_cast<size_t>(n));
    }
    return body;
}

int answer(moxelInterp* interp, const char* text) {
    moxel_set_result(interp, text);
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT void* set_stdout(void* stream) {
    g_stdout = stream;
    return g_stdout;
}

MOXEL_PLUGIN_EXPORT int dorvoCGI(moxelInterp* interp, int argc, char** argv, void*) {
    moxel_source_line = __LINE__;
    if (moxel_init(interp) != 0) return answer(interp, "-1");
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s: Syntax is: %s option\r\n", argv[0], argv[0]);
            return answer(interp, "-2");
        }
        const char* var = nullptr;
        bool nocase = false;
        for (int i = 2; i < argc; ++i) {
            if (strcmp(argv[i], "-var") == 0 && i + 1 < argc) var = argv[++i];
            else if (strcmp(argv[i], "-nocase") == 0) nocase = true;
        }
        const std::string option = argv[1];
        const char* name = argc > 2 ? argv[2] : nullptr;
        bool post = option == "get" || option == "post" || option == "postfound";
        if (!post && !((option == "arg" || option == "argfound") && name)) {
            ConsolePrintf("%s: Unknown option %s\r\n", argv[0], argv[1]);
            return 1;
        }
        if (!post) {
            const char* query = getenv("QUERY_STRING");
            std::string value;
            bool found = query && cgi_query_find(query, name, nocase, &value);
            if (option == "argfound") return answer(interp, found ? "1" : "0");
            return answer(interp, found ? value.c_str() : "");
        }

        moxel_source_line = __LINE__;
        const char* length_text = getenv("CONTENT_LENGTH");
        if (!length_text) return answer(interp, "-3");
        long length = atol(length_text);
        if (length <= 0) return answer(interp, "-4");
        const char* type = getenv("CONTENT_TYPE");
        const char* method = getenv("REQUEST_METHOD");
        if (!type || (method && strcmp(method, "POST") != 0)) return answer(interp, "-5");
        if (length > kMaxBody) return answer(interp, "-7");
        if (!g_body_read) {
            g_body = read_body(length);
            g_body_read = !g_body.empty();
        }
        const std::string& body = g_body;
        std::string boundary;
        if (body.empty() || !cgi_boundary(type, &boundary)) {
            ConsolePrintf("%s: POST capture Failed\r\n<br>", argv[0]);
            return 1;
        }
        moxel_source_line = __LINE__;
        std::vector<cgi_field> fields;
        long pieces = cgi_split_body(body, boundary, &fields);
        if (option == "get") {
            const char* array = var ? var : "_POST";
            for (const cgi_field& f : fields)
                moxel_host.set_array_element(interp, array, f.name.c_str(), f.value.c_str(), 0, 0, 0);
            return answer(interp, std::to_string(pieces).c_str());
        }
        if (!name) return answer(interp, option == "postfound" ? "0" : "");
        for (const cgi_field& f : fields) {
            if (f.name.size() != strlen(name) || !(nocase ? strcasecmp(f.name.c_str(), name) == 0 : f.name == name))
                continue;
            if (option == "postfound") return answer(interp, "1");
            // The whole value, NUL bytes included, in the variable -var names; the result holds it too.
            if (var) moxel_set_var_bytes(interp, var, f.value.data(), f.value.size());
            moxel_host.set_result(interp, f.value.c_str(), f.value.empty() ? 0 : static_cast<int>(f.value.size()));
            return 0;
        }
        return answer(interp, option == "postfound" ? "0" : "");
    });
}
