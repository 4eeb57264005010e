// Keyboard input, the message pump and dialog boxes: single keys (inkey, getkey, waitkey), a line
// edited in place (input), the message pump (doevents), the input box and the message box
// (inputbox, msgbox), and the file and folder dialogs (get_fileopen, get_filesave, get_folder).
#pragma once

#include "core/interp.h"

int moxelCommandInKey(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandGetKey(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandWaitKey(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandInput(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDoEvents(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandInputBox(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMsgBox(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandGetFolder(moxelInterp* interp, int argc, char** argv, void* privdata);
// get_fileopen and get_filesave, told apart by argv[0].
int moxelCommandGetFile(moxelInterp* interp, int argc, char** argv, void* privdata);
