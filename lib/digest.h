// Byte-level encodings: MD5, Base64, dotted-quad IPv4 texts, wildcard matching and the keyed byte
// scrambler behind encrypt/decrypt.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- MD5 (RFC 1321) ---------------------------------------------------------------------------
struct md5_context {
    uint32_t state[4];      // A, B, C, D
    uint32_t count[2];      // bit count, low word first
    unsigned char buffer[64];
};

void md5_init(md5_context* context);
void md5_update(md5_context* context, const void* data, size_t length);
// Writes the 16-byte digest and clears the context.
void md5_final(md5_context* context, unsigned char digest[16]);
void md5_transform(uint32_t state[4], const unsigned char block[64]);

// A fast hash of len bytes for finding texts in memory (never stored, never a digest): eight bytes
// at a time.
uint64_t quick_text_hash(const char* text, size_t len);
// Little-endian conversion; length counts bytes and is a multiple of 4.
void md5_encode(unsigned char* output, const uint32_t* input, size_t length);
void md5_decode(uint32_t* output, const unsigned char* input, size_t length);
// 32 lower-case hexadecimal characters and a terminator (33 bytes).
char* md5_hex(const unsigned char digest[16], char* output);
// The digest of a whole message at once (short ones without the streaming context).
void md5_digest(const void* data, size_t length, unsigned char digest[16]);
// Hexadecimal MD5 of a buffer into output (33 bytes); returns output.
char* md5_string(char* output, const void* data, size_t length);
// 1 and the hexadecimal MD5 of the whole file; 0 for a missing, empty or unreadable file, with
// output zero-filled.
int md5_file(const char* path, char* output);

// ---- Base64 (RFC 4648) ------------------------------------------------------------------------
// Replaces the three input bytes at the start of work by their four alphabet characters.
void base64_encode_block(unsigned char work[4]);
// New heap text (free with free) stored in *output and returned, or NULL when *output is not NULL,
// data is NULL with a length above 0, or memory runs out. A line length of 4 or more (rounded up
// to a multiple of 4) breaks lines after every complete group that ends a line; cr_lf selects
// "\r\n" over "\n".
char* EncodeString64(const void* data, char** output, size_t length, int line_length, int cr_lf);
// Number of bytes decoded into a new terminated heap block stored in *output; 0 when *output is not
// NULL, the text is NULL or shorter than 4 characters, nothing decodes, or memory runs out.
// Characters outside the alphabet are skipped.
size_t DecodeString64(const char* text, char** output);

// ---- IPv4 texts -------------------------------------------------------------------------------
// "a.b.c.d" of the value's bytes, most significant first, into output (16 bytes); returns output.
char* long_to_ip(char* output, uint32_t value);
const char* long_to_ip_static(uint32_t value);
// Value of a dotted address, the first component in the most significant byte; 0 when invalid.
uint32_t ip_to_long(const char* text);
// Value of a component that starts with "0": the digits after it read as octal (at most four).
uint32_t octal_component_value(const char* text);
int count_dots(const char* text);

// ---- Wildcards --------------------------------------------------------------------------------
// 1 when the whole text matches the pattern ("*" any run, "?" any one character), else 0.
int WildcardMatch(const char* text, const char* pattern, int nocase);

// ---- Scrambler (not a cipher) -----------------------------------------------------------------
// Seed for a key: sum of index x character (signed bytes), or the first character when that is 0.
int32_t scramble_key_sum(const char* key);
// Scrambles in place with the key and the run-time generator; callers seed it first with
// seed_rand(scramble_key_sum(key)). A second pass after the same seeding restores the bytes.
void xor_scramble(unsigned char* buffer, size_t length, const char* key);
