#include "commands/console_out.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/errors.h"
#include "platform/terminal.h"

// puts ?-nonewline? ?stream? text ?-nonewline?
int moxelCommandPuts(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return MOXEL_OK;
    bool newline = true;
    int stream_index = 1, text_index = 1;
    if (argv[argc - 1][0] == '-') {
        // A trailing word with a hyphen that is not -nonewline is the text itself.
        if (strcasecmp(argv[argc - 1], "-nonewline") == 0) {
            newline = false;
            argc--;
        }
    } else if (strcasecmp(argv[1], "-nonewline") == 0) {
        newline = false;
        stream_index = 2;
        text_index = argc >= 4 ? 3 : 2;
        argc--;
    }
    if (argc >= 5) {
        moxelReportError(interp, "%s: Too many arguments (%li) at level %i in %s\r\n", argv[0],
                         (long)(argc - 1), interp->callframe ? interp->callframe->level : 0,
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    term_stream* stream = term_stream_get(TERM_STDOUT);
    bool to_stdin = false;
    if (argc > 2) {
        const char* word = argv[stream_index];
        text_index = stream_index + 1;
        if (word[0] == 's' || word[0] == 'S') {
            if (strcasecmp(word, "stderr") == 0)
                stream = term_stream_get(TERM_STDERR);
            else if (strcasecmp(word, "stdin") == 0)
                to_stdin = true;
        } else {
            // Channel handles come from open; none is open until a script opens one.
            long handle = atol(word);
            moxelReportError(interp, "%s: Invalid stream handle '%li' at level %i in %s\r\n", argv[0], handle,
                             interp->callframe ? interp->callframe->level : 0, moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    if (!to_stdin) {
        const char* text = argv[text_index];
        term_write(stream, text, strlen(text));
        if (newline) term_write(stream, "\r\n", 2);
    }
    moxelSetResult(interp, "", 0);
    return MOXEL_OK;
}
