// keyboard_dialogs.cpp -- key input, line input, the message pump and the dialog boxes.
#include "commands/keyboard_dialogs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <vector>

#include "core/errors.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/fgetstrw.h"
#include "lib/filedlg.h"
#include "lib/inputbox.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "lib/system.h"
#include "platform/dialogs.h"
#include "platform/keys.h"
#include "platform/terminal.h"

namespace {

void sleep_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A colour word of input: a number gives its low four bits, a name its attribute.
uint8_t colour_value(const char* word, bool background) {
    if (is_numeric_text(word)) {
        unsigned value = static_cast<unsigned>(atol32(word)) & 15u;
        return static_cast<uint8_t>(background ? value << 4 : value);
    }
    return background ? BackgroundFromName(word) : ColourFromName(word);
}

// A heap text the dialog handed out becomes the result ("" for none) and is freed.
int take_text_result(moxelInterp* interp, char* text) {
    if (text == nullptr) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    size_t n = strlen(text);
    if (!moxelCheckValueSize(interp, n, "dialog")) {
        free(text);
        return MOXEL_ERROR;
    }
    moxelSetResultText(interp, text, n);
    free(text);
    return MOXEL_OK;
}

// A text for one line of a notice: line ends as blanks, at most 200 bytes.
std::string one_line(const char* text) {
    std::string out;
    for (const char* p = text; *p && out.size() < 200; p++) out += (*p == '\r' || *p == '\n') ? ' ' : *p;
    if (strlen(text) > 200) out += "...";
    return out;
}

}  // namespace

// inkey ?-flush?
int moxelCommandInKey(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc > 1 && strcmp(argv[1], "-flush") == 0) {
        keys_discard_pending();
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    int code = keys_pending() ? keys_read() : 0;
    moxelSetResultInt(interp, code);
    return MOXEL_OK;
}

// getkey ?-integer? ?-lower? ?-upper?
int moxelCommandGetKey(moxelInterp* interp, int argc, char** argv, void*) {
    bool integer = false, lower = false, upper = false;
    for (int i = 1; i < argc; i++) {
        if (strcasecmp(argv[i], "-integer") == 0)
            integer = true;
        else if (strcasecmp(argv[i], "-lower") == 0)
            lower = true;
        else if (strcasecmp(argv[i], "-upper") == 0)
            upper = true;
    }
    keys_hold();
    while (!keys_wait(10)) {
    }
    int code = keys_read();
    keys_release();
    if (is_letter(code)) {
        if (lower)
            code = tolower_ascii(code);
        else if (upper)
            code = toupper_ascii(code);
    }
    if (integer) {
        moxelSetResultInt(interp, code);
    } else {
        // The first code of a function key (0) has no character of its own.
        char text[2] = {static_cast<char>(code), 0};
        moxelSetResult(interp, text, code == 0 ? 0 : 1);
    }
    return MOXEL_OK;
}

// waitkey ?milliseconds? | waitkey -flush
int moxelCommandWaitKey(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc > 1 && strcmp(argv[1], "-flush") == 0) {
        keys_discard_pending();
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    int64_t timeout = argc > 1 ? atoi64(argv[1]) : 1000;
    if (timeout < 0) timeout = 0;
    int64_t passes = timeout / 100;
    int code = 0;
    if (passes > 0) {
        keys_hold();
        // Each pass waits up to 100 ms; a key ends the wait at once.
        for (int64_t pass = 0; pass < passes; pass++) {
            if (keys_wait(100)) {
                code = keys_read();
                break;
            }
        }
        keys_release();
    }
    moxelSetResultInt(interp, code);
    return MOXEL_OK;
}

// input ?length? ?default? ?-f colour? ?-b colour? ?-var name? ?-password? ?-crlf?
int moxelCommandInput(moxelInterp* interp, int argc, char** argv, void*) {
    int length = 30;
    const char* default_text = "";
    uint8_t foreground = 7, background = 0;
    const char* var_name = nullptr;
    bool password = false, crlf = false;
    if (argc > 1 && argv[1][0] != '-') {
        length = atol32(argv[1]);
        if (length < 1) length = 1;
        if (argc > 2 && argv[2][0] != '-') default_text = argv[2];
    }
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        bool has_value = i + 1 < argc;
        if (strcasecmp(word, "-f") == 0 && has_value)
            foreground = colour_value(argv[++i], false);
        else if (strcasecmp(word, "-b") == 0 && has_value)
            background = colour_value(argv[++i], true);
        else if (strcasecmp(word, "-var") == 0 && has_value)
            var_name = argv[++i];
        else if (strcasecmp(word, "-password") == 0)
            password = true;
        else if (strcasecmp(word, "-crlf") == 0)
            crlf = true;
    }
    if (length > 1024) length = 1024;
    // The field is length blanks holding the default text; the buffer also holds all that the
    // editor may write (up to 255 characters and the terminator), whatever the length.
    std::vector<char> buffer(static_cast<size_t>(length < 255 ? 255 : length) + 1, 0);
    memset(buffer.data(), ' ', static_cast<size_t>(length));
    memcpy(buffer.data(), default_text, strnlen(default_text, static_cast<size_t>(length)));
    SetTextAttribute(static_cast<uint16_t>(background | foreground));
    uint8_t key = console_read_line(buffer.data(), length, password ? 1 : 0, '*');
    // Enter, Tab and an emptied line give the text; Esc, Ctrl+C and the rest give nothing, so
    // that no earlier result passes for the answer.
    if (key == 13 || key == 9 || key == 10)
        moxelSetResult(interp, buffer.data(), 0);
    else
        moxelSetResult(interp, "", 0);
    int code = MOXEL_OK;
    if (var_name != nullptr) {
        char text[8];
        snprintf(text, sizeof text, "%u", static_cast<unsigned>(key));
        if (moxelSetVar(interp, var_name, text) != 0) code = MOXEL_ERROR;
    }
    ClearConsoleAttributes();
    if (crlf) ConsolePrintf("\r\n");
    return code;
}

// doevents ?count? ?-sleep?
int moxelCommandDoEvents(moxelInterp*, int argc, char** argv, void*) {
    int64_t count = argc > 1 ? atoi64(argv[1]) : 1;
    if (count < 0) count = 0;
    bool pause = false;
    for (int i = 2; i < argc; i++)
        if (strcmp(argv[i], "-sleep") == 0) pause = true;
    if (pause) term_flush_all();
    for (int64_t pass = 0; pass < count; pass++) {
        DoEvents();
        if (pause) sleep_ms(10);
    }
    return MOXEL_OK;
}

// inputbox ?prompt? ?title? ?default? ?-password? ?-x n? ?-y n? ?-w n? ?-h n?
int moxelCommandInputBox(moxelInterp* interp, int argc, char** argv, void*) {
    bool password = false;
    int place[4] = {-1, -1, -1, -1};  // x, y, w, h
    static const char* const place_options[4] = {"-x", "-y", "-w", "-h"};
    std::vector<const char*> words;
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        if (strcasecmp(word, "-password") == 0) {
            password = true;
            continue;
        }
        int option = -1;
        for (int k = 0; k < 4; k++)
            if (strcasecmp(word, place_options[k]) == 0) option = k;
        if (option >= 0) {
            if (i + 1 < argc) {
                int value = atol32(argv[++i]);
                place[option] = value < 0 ? 0 : value;
            } else {
                words.push_back(word);  // an option without its value is a plain word
            }
            continue;
        }
        if (word[0] == '-') {
            moxelReportError(interp, "%s: Unknown option '%s' at level %i in %s\r\n", argv[0], word,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        words.push_back(word);
    }
    const char* prompt = words.size() > 0 ? words[0] : "Enter input:";
    const char* title = words.size() > 1 ? words[1] : "Input";
    const char* default_text = words.size() > 2 ? words[2] : "";
    char* text = InputBox(GetConsoleHwnd(), prompt, default_text, title, place[0], place[1], place[2], place[3], -1,
                          -1, password ? 1 : 0);
    return take_text_result(interp, text);
}

// msgbox text ?title|-? ?flags?
int moxelCommandMsgBox(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    char title[65] = "";
    if (argc > 2 && strcmp(argv[2], "-") != 0) strcpy_max(title, argv[2], 64);
    uint32_t flags = argc > 3 ? static_cast<uint32_t>(atol32(argv[3])) : 0x10040u;
    const char* text = argv[1];
    int answer = 0;
    if (*text != 0) {
        if (dlg_terminal() != nullptr) {
            answer = dlg_message_box(text, title, flags);
        } else {
            answer = dlg_message_unattended(flags);
            if (answer != 0)
                dlg_notice("message box \"%s\": %s: no terminal to answer on; answered %s", title,
                           one_line(text).c_str(), dlg_button_caption(answer));
        }
    }
    moxelSetResultInt(interp, answer);
    return MOXEL_OK;
}

// get_folder ?-flags n? ?-initdir folder? ?-title text?
int moxelCommandGetFolder(moxelInterp* interp, int argc, char** argv, void*) {
    uint32_t flags = 0;
    std::string start;
    const char* title = nullptr;
    for (int i = 1; i + 1 < argc; i++) {
        if (strcmp(argv[i], "-flags") == 0) {
            flags = static_cast<uint32_t>(atol32(argv[++i]));
        } else if (strcmp(argv[i], "-initdir") == 0) {
            start = argv[++i];
            for (char& c : start)
                if (c == '\\') c = '/';
        } else if (strcmp(argv[i], "-title") == 0) {
            title = argv[++i];
        }
    }
    return take_text_result(interp, BrowseForFolder(nullptr, flags, start.empty() ? nullptr : start.c_str(), title));
}

// get_fileopen|get_filesave ?filter? ?title? ?folder? ?flags? ?default name?  ("-": the default)
int moxelCommandGetFile(moxelInterp* interp, int argc, char** argv, void*) {
    auto arg = [argc, argv](int i, const char* otherwise) {
        return i < argc && strcmp(argv[i], "-") != 0 ? argv[i] : otherwise;
    };
    const char* filter = arg(1, "*.*");
    const char* title = arg(2, "Select File");
    const char* folder = arg(3, "");
    // Read as 16 bits; a negative value counts as none.
    int16_t flags = static_cast<int16_t>(atol32(arg(4, "0")));
    if (flags < 0) flags = 0;
    const char* default_name = arg(5, "");
    char* path = strcasecmp(argv[0], "get_fileopen") == 0
                     ? GetOpenFile(nullptr, filter, title, folder, static_cast<uint32_t>(flags))
                     : GetSaveFile(nullptr, filter, title, folder, default_name, static_cast<uint32_t>(flags));
    return take_text_result(interp, path);
}
