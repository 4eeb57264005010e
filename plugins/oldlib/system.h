// The older library build's console, system and memory routines, a keyed MD5 digest, and this
// build's own forms of four routines of the utility library (the console is opened first; texts
// are plain heap texts that the caller frees with free).
#pragma once

#include <cstdint>

namespace oldlib {

int return_one();
void do_nothing();
// Bytes in use on the heap (blocks handed out and not freed).
int64_t heap_used();
// A new block of size bytes holding the first bytes of block (which is freed); NULL, with
// nothing changed, for a NULL block, a size below 1 or no memory.
void* resize_block(void* block, int size);
void report_heap_status();
uint32_t colour_rgb(short colour);
int colour_vprintf(uint8_t colour, const char* format, ...) __attribute__((format(printf, 2, 3)));
int console_quick_edit_off();
int console_quick_edit_on();
int console_read_key_event(uint16_t want_char);
// *out receives one heap block (free it with free): the argument pointers, a NULL, then the texts.
int command_line_to_argv(const char* command_line, char*** out);
void format_discard(int size, const char* text, const char* format, ...) __attribute__((format(printf, 3, 4)));
// out holds 33 bytes.
char* hmac_md5_hex(char* out, const char* text, const char* key);

// This build's forms of shared routines.
int WriteLn(const char* text);
int Writes(const char* text);
char* CreateGUID(int16_t dash_flag);
char* BracketStr(const char* text, int32_t position, int32_t inner);

}  // namespace oldlib
