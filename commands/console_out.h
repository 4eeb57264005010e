// Console output commands: text (puts, echo), line ends and clearing (newline, clreol), stream
// buffers (flush), colours, cursor, clearing and boxes (textcolor, gotoxy, cls, box), the key
// prompt (pause), the display size (screen) and the console window (console).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/interp.h"

// Box characters (code page 437) of one style: top left, horizontal, top right, vertical,
// bottom left, bottom right.
struct moxelBoxStyle {
    unsigned char top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};
extern const moxelBoxStyle moxelBoxDouble;
extern const moxelBoxStyle moxelBoxSingle;
extern const moxelBoxStyle moxelBoxSolid;

// The hex form of echo -hex: two lower-case digits per byte into out (2 * length + 1 bytes).
void moxelHexText(const unsigned char* data, size_t length, char* out);

int moxelCommandPuts(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandEcho(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFlush(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandNewLine(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandClrEol(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandTextColor(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandGotoXY(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCls(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandBox(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandPause(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandScreen(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandConsole(moxelInterp* interp, int argc, char** argv, void* privdata);
