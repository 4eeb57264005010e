// moxel_sockping: sockping host port ?-var name?, connect, half-close and read what the service
// sends until it closes.
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "platform/sockets.h"
#include "plugins/framework/framework.h"

MOXEL_PLUGIN_IDENTITY(106, "20191201", "Moxel Socket Response Plugin", false);
MOXEL_PLUGIN_COMMANDS("sockping");
MOXEL_PLUGIN_FUNCTIONS("dorvoSockPing");

namespace {

constexpr int kConnectSeconds = 10;
// A service that stays silent this long after the half-close has not answered.
constexpr int kReadIdleMs = 3000;
// A service that never stops talking (a byte now and then is enough) is cut off after this long.
constexpr int kReadTotalMs = 10000;
constexpr size_t kBlock = 32768;
constexpr size_t kMaxReply = 16u << 20;

enum : int { ANSWERED = 0, NO_CONNECTION = 1, NO_SOCKET = 4, NOT_RESOLVED = 6, HALF_CLOSE_FAILED = 7 };

int answer(moxelInterp* interp, int status, int code) {
    moxel_set_result(interp, std::to_string(status).c_str());
    return code;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoSockPing(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 3) {
            ConsolePrintf("%s %s: Syntax is: %s hostname port\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        const char* var = nullptr;
        for (int i = 3; i + 1 < argc && !var; ++i)
            if (strcmp(argv[i], "-var") == 0) var = argv[i + 1];
        if (var) moxel_set_var_bytes(interp, var, "", 0);
        if (atoi(argv[2]) == 0) return 1;

        moxel_source_line = __LINE__;
        sock_connect_result how;
        int fd = sock_connect_tcp(argv[1], argv[2], kConnectSeconds, &how);
        if (fd < 0) {
            if (how.status == SOCK_RESOLVE_FAILED) return answer(interp, NOT_RESOLVED, 0);
            if (how.status == SOCK_CREATE_FAILED || how.status == SOCK_MODE_FAILED) return answer(interp, NO_SOCKET, 0);
            return answer(interp, NO_CONNECTION, 0);
        }
        if (shutdown(fd, SHUT_WR) != 0) {
            sock_close(fd);
            return answer(interp, HALF_CLOSE_FAILED, 1);
        }
        moxel_source_line = __LINE__;
        std::string reply;
        bool timed_out = false;
        char block[kBlock];
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTotalMs);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            int error = 0;
            int wait = left.count() < kReadIdleMs ? static_cast<int>(left.count()) : kReadIdleMs;
            ptrdiff_t n = sock_receive(fd, block, sizeof block, wait, &error);
            if (n == SOCK_TIMED_OUT) timed_out = true;
            if (n < 1) break;
            // Every byte counts, NUL bytes too; a reply past the bound in size or time ends the read.
            reply.append(block, static_cast<size_t>(n));
            if (reply.size() >= kMaxReply) break;
        }
        sock_close(fd);
        // Silence with nothing said is no answer; what came before a silence is the answer.
        if (timed_out && reply.empty()) return answer(interp, NO_CONNECTION, 0);
        if (var) moxel_set_var_bytes(interp, var, reply.data(), reply.size());
        return answer(interp, ANSWERED, 0);
    });
}
