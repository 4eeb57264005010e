// clipboard_sound_disk.cpp -- clipboard, sound and drive query commands.
#include "commands/clipboard_sound_disk.h"

#include <strings.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/digest.h"
#include "lib/files.h"
#include "lib/numbers.h"
#include "lib/system.h"
#include "platform/disks.h"
#include "platform/filesystem.h"
#include "platform/process.h"
#include "platform/sound.h"

namespace {

// Yes/no answers go back as the one-character text "1" or "0" in the interpreter's result. The
// callers still return MOXEL_OK with it, so a script has to look at the result to notice a "0".
void set_flag(moxelInterp* interp, bool on) { moxelSetResult(interp, on ? "1" : "0", 1); }

}  // namespace

// ---- clipboard ---------------------------------------------------------------------------------

int moxelClipboardGet(moxelInterp* interp, int, char**) {
    // GetClipboardText hands over a heap text, so each path past the null test frees it. The size
    // is checked before the result is touched, and an oversized text leaves through the error
    // return.
    char* text = GetClipboardText();
    if (!text) return MOXEL_OK;  // no text: the result stays as it is
    size_t n = strlen(text);
    if (!moxelCheckValueSize(interp, n, "clipboard")) {
        free(text);
        return MOXEL_ERROR;
    }
    moxelSetResultText(interp, text, n);
    free(text);
    return MOXEL_OK;
}

int moxelClipboardClear(moxelInterp*, int, char**) {
    if (!IsClipboardEmpty()) ClearClipboard();
    return MOXEL_OK;
}

int moxelClipboardIsEmpty(moxelInterp* interp, int, char**) {
    set_flag(interp, IsClipboardEmpty() != 0);
    return MOXEL_OK;
}

// No key press can make a terminal's host copy its screen: nothing happens.
int moxelClipboardPrintScreen(moxelInterp*, int, char**) {
    PrintScreen();
    return MOXEL_OK;
}

// An appended text must stay a value the clipboard can give back.
static bool append_fits(moxelInterp* interp, const char* word, size_t add) {
    // The whole stored text is fetched just to learn its length, and no text counts as 0 bytes.
    // Only the two lengths go into the sum check; nothing is joined here.
    char* old = GetClipboardText();
    size_t have = old ? strlen(old) : 0;
    free(old);
    return moxelCheckValueSum(interp, have, add, word);
}

int moxelClipboardSet(moxelInterp* interp, int argc, char** argv) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // The words start at the subcommand: "clipboard text hello -append" arrives as text, hello,
    // -append, so the value is argv[1] and the option argv[2].
    bool append = argc > 2 && strcasecmp(argv[2], "-append") == 0;
    if (append && !append_fits(interp, "clipboard", strlen(argv[1]))) return MOXEL_ERROR;
    bool took = CopyTextToClipboard(argv[1], append ? 1 : 0) != 0;
    proc_sleep_ms(10);
    // A refused copy is reported as "0" with MOXEL_OK, unlike gettext below, which turns a refused
    // copy into MOXEL_ERROR.
    set_flag(interp, took);
    return MOXEL_OK;
}

// clipboard get | clear | isempty | printscreen | gettext ?x? ?-append? | text ?-append?
int moxelCommandClipboard(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* sub = argv[1];
    // The count and the array move on together by one, so each subcommand function sees its own
    // name as argv[0].
    int n = argc - 1;
    char** words = argv + 1;
    if (strcasecmp(sub, "get") == 0) return moxelClipboardGet(interp, n, words);
    if (strcasecmp(sub, "clear") == 0) return moxelClipboardClear(interp, n, words);
    if (strcasecmp(sub, "isempty") == 0) return moxelClipboardIsEmpty(interp, n, words);
    if (strcasecmp(sub, "printscreen") == 0) return moxelClipboardPrintScreen(interp, n, words);
    if (strcasecmp(sub, "gettext") == 0) {
        // The screen text, when the console can be read back; a terminal cannot.
        char* screen = GetConsoleText(1);
        if (!screen) {
            moxelSetResult(interp, "", 0);
            return MOXEL_OK;
        }
        size_t length = strlen(screen);
        // The option counts only as the fourth word, after the ?x? word, which is not read.
        bool append = argc > 3 && strcasecmp(argv[3], "-append") == 0;
        // Both limits are tested before the result or the clipboard changes: the screen text alone
        // must fit as a value, and with -append the old text plus the new one must fit too.
        if (!moxelCheckValueSize(interp, length, argv[0]) || (append && !append_fits(interp, argv[0], length))) {
            free(screen);
            return MOXEL_ERROR;
        }
        // The result is set before the copy, so the screen text is already there even when the
        // copy is refused and the command returns MOXEL_ERROR.
        moxelSetResultText(interp, screen, length);
        bool took = CopyTextToClipboard(screen, append ? 1 : 0) != 0;
        free(screen);
        return took ? MOXEL_OK : MOXEL_ERROR;
    }
    // A first word that matched none of the names above is handled as a set, so this call must
    // stay last.
    return moxelClipboardSet(interp, n, words);
}

// ---- Sound -------------------------------------------------------------------------------------

// play_wav file ?-loop? ?-var name?
int moxelCommandPlayWav(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool loop = false;
    const char* var_name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "-loop") == 0) loop = true;
        else if (strcasecmp(argv[i], "-var") == 0 && i + 1 < argc) var_name = argv[++i];
    }
    if (!var_name) {
        // A drive form maps through the drive table; a path it cannot map does not play.
        char path[FS_MAX_PATH + 1];
        // The length test comes first, so a longer word never reaches the mapping; path has room
        // for FS_MAX_PATH characters and the terminator.
        bool mapped = strlen(argv[1]) <= FS_MAX_PATH && fs_map_drive_path(argv[1], path, sizeof path);
        // The comma expression stops the current sound and then yields false, so a path that
        // cannot be mapped silences what was playing and answers "0".
        set_flag(interp, mapped ? snd_play_file(path, loop) : (snd_stop(), false));
        return MOXEL_OK;
    }
    moxelVar* var = moxelGetVar(interp, var_name, -1);
    if (!var || var->type != VAR_AUTO) {
        moxelReportError(interp, "%s: Invalid variable '%s' at level %i in %s\r\n", argv[0], var_name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    char* bytes = nullptr;
    // A missing or empty value skips the decoding and counts as 0 bytes, the same as a value that
    // decodes to nothing. Both end in the error below, where bytes may still be null, which free
    // accepts.
    size_t n = var->value && *var->value ? DecodeString64(var->value, &bytes) : 0;
    if (n == 0) {
        free(bytes);
        moxelReportError(interp, "%s: Invalid variable contents '%s' at level %i in %s\r\n", argv[0], var_name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The sound layer keeps its own copy for as long as the sound plays.
    bool started = snd_play_memory(bytes, n, loop);
    free(bytes);
    set_flag(interp, started);
    return MOXEL_OK;
}

int moxelCommandStopWav(moxelInterp* interp, int, char**, void*) {
    StopWAV();
    // What StopWAV did is not looked at: the answer is "1" whether or not a sound was playing.
    moxelSetResult(interp, "1", 1);
    return MOXEL_OK;
}

// beep ?frequency? ?duration?: "-" keeps a default.
int moxelCommandBeep(moxelInterp* interp, int argc, char** argv, void*) {
    int32_t frequency = 700, duration = 200;
    if (argc > 1 && strcmp(argv[1], "-") != 0) frequency = atol32_clamped(argv[1]);
    if (argc > 2 && strcmp(argv[2], "-") != 0) duration = atol32_clamped(argv[2]);
    // Negative numbers become 0 before the casts to unsigned; without this, -1 would turn into
    // 4294967295.
    if (frequency < 0) frequency = 0;
    if (duration < 0) duration = 0;
    snd_tone(static_cast<uint32_t>(frequency), static_cast<uint32_t>(duration));
    moxelSetResult(interp, "", 0);
    return MOXEL_OK;
}

// ---- Drives ------------------------------------------------------------------------------------

int moxelCommandDiskFree(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    // Only the first character counts, so "c:\temp" asks about "c:". An empty word leaves drive[0]
    // at 0 and answers 0 without a query.
    char drive[3] = {argv[1][0], ':', 0};
    int64_t free_bytes = drive[0] ? get_disk_free_space(drive) : 0;
    moxelSetResultInt(interp, free_bytes);
    return MOXEL_OK;
}

int moxelCommandDiskType(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    moxelSetResultInt(interp, GetDiskType(argv[1]));
    return MOXEL_OK;
}

// diskstat drive ?-name?
int moxelCommandDiskStat(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool want_name = false;
    // The option may stand anywhere after the drive; other words are passed over.
    for (int i = 2; i < argc; ++i)
        if (strcasecmp(argv[i], "-name") == 0) want_name = true;
    // toupper is defined only for unsigned char values and EOF, hence the inner cast. An empty
    // word gives a NUL here, which the letter test below turns away.
    char drive[3] = {static_cast<char>(toupper(static_cast<unsigned char>(argv[1][0]))), ':', 0};
    if (drive[0] < 'A' || drive[0] > 'Z') {
        moxelReportError(interp, "%s: Invalid drive %s at level %i in %s\r\n", argv[0], drive, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // A network drive is a mount of a network file system; while it is in the mount table it is
    // connected.
    std::string remote;
    bool connected = disk_remote_name(drive[0], &remote);
    if (want_name) {
        // A connected drive answers with its remote name, any other with its own two characters,
        // such as "C:".
        if (connected) moxelSetResultText(interp, remote.data(), remote.size());
        else moxelSetResult(interp, drive, 2);
        return MOXEL_OK;
    }
    int type = GetDiskType(drive);
    // A type of 2 or more counts as ready unless it is FS_DRIVE_REMOTE. A remote type, or one
    // below 2, gets "1" only when the mount lookup found the drive.
    set_flag(interp, (type >= 2 && type != FS_DRIVE_REMOTE) || connected);
    return MOXEL_OK;
}
