// Channels: the stream handle table behind open, gets, read, eof, rewind, tell, seek and close,
// and input_csv.
//
// A handle is a positive integer naming one stream that open opened, until close; 0 never names
// a stream. A freed number is handed out again by a later open (the lowest free one).
//
// Line ends: a channel opened in text mode (a mode without "b") writes the pair CR LF as LF and
// reads CR LF as LF; a CR at the end of one write is held until the next byte shows whether an
// LF follows (any other operation on the channel writes it). Binary channels keep bytes exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/interp.h"

struct moxelChannel {
    FILE* stream;        // NULL: the slot is free
    uint16_t text_mode;  // CR LF <-> LF
    uint16_t held_cr;    // a written CR waiting for the next byte
    uint8_t last_op;     // 0 none, 1 read, 2 write: stdio needs a seek or flush between them
};

// ---- The handle table ---------------------------------------------------------------------------
// Reads a handle word: leading white space, sign and decimal digits; 0 when there are none.
int64_t moxelParseHandle(const char* word);
// The open channel of a handle, NULL when it names none.
moxelChannel* moxelGetChannel(int64_t handle);
// The channel for standard input (for the commands that accept the name "stdin").
moxelChannel* moxelStdinChannel();
// Opens path in mode (a path past 260 characters is refused). The handle, or 0 with *win_error
// (when given) set to the Windows error number of the failure.
int64_t moxelOpenChannel(const char* path, const char* mode, uint32_t* win_error);
// Closes and frees the slot: 1 closed, 0 when the handle named nothing or the close failed.
int moxelCloseChannel(int64_t handle);
// Closes every open channel (end of the program, tests).
void moxelCloseAllChannels();
int moxelOpenChannelCount();

// ---- Channel I/O --------------------------------------------------------------------------------
// Writes length bytes with the channel's line-end rule; false when the system refused them.
bool moxelChannelWrite(moxelChannel* channel, const char* data, size_t length);
// Writes a held CR and flushes the stream buffer; false on failure.
bool moxelChannelFlush(moxelChannel* channel);
// Flushes every open channel; false when one failed.
bool moxelFlushAllChannels();
// One line into *line (a new heap text owned by the caller, terminated; *length its byte count,
// NUL bytes included). At most limit characters are stored (0: no limit); CR is dropped, LF ends
// the line, a tab becomes tab_width blanks when tab_width >= 1. With discard, the rest of an
// over-long line is read and dropped. Answers -1 at end of input with nothing stored (*line
// NULL), 10 for a line (also the last one without LF), else the code of the last character
// stored when the limit stopped the read (9 when a tab's blanks filled it), and -2 (nothing
// stored) for a line that would pass the value limit.
int moxelChannelReadLine(moxelChannel* channel, size_t limit, int tab_width, bool discard, char** line,
                         size_t* length);

// ---- CSV ----------------------------------------------------------------------------------------
// Splits one CSV text into a list text in *out (NULL on entry; a new heap text), at most
// max_fields fields when above 0, each followed by CR LF with crlf. Returns the field count; no
// fields: 0 and no text; -1 and no text when the text would pass the value limit.
int moxelSplitCsv(const char* line, char** out, int max_fields, int crlf);

// ---- Commands -----------------------------------------------------------------------------------
int moxelCommandOpen(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandClose(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandEof(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandGets(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRead(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRewind(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandTell(moxelInterp* interp, int argc, char** argv, void* privdata);
// handle offset ?origin?: the seek subcommand of file calls it.
int moxelSeekHelper(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandInputCsv(moxelInterp* interp, int argc, char** argv, void* privdata);
