// Random numbers: the run-time generator (the Windows C run-time's LCG, reproduced here so that
// scrambled values and stored files match on every platform) and a Mersenne Twister (MT19937).
#pragma once

#include <cstdint>

// ---- Run-time generator: one state per deliverable, 1 at start --------------------------------
void crt_srand(uint32_t seed);
// state = state * 214013 + 2531011 (mod 2^32); returns bits 16-30 (0..32767).
int crt_rand();

// Seeds the run-time generator; 0 takes a seed from the clock.
void seed_rand(uint32_t seed);
// crt_rand() reduced to the inclusive range (bounds swapped when reversed).
int32_t rand_range(int32_t low, int32_t high);
// crt_rand() modulo n, or crt_rand() itself for n = 0.
int32_t rand_mod(int32_t n);

// ---- Mersenne Twister ------------------------------------------------------------------------
void mt_init_genrand(uint32_t seed);
// Seeds with the value, or from the UTC clock for 0.
void MTRandomise(uint32_t seed);
// 1 once the generator has been seeded (by a call or by its first draw).
int mt_is_seeded();
// The generator's 624 state words, for seeding schemes built over mt_init_genrand (init_by_array).
uint32_t* mt_state_words();
// Next tempered 32-bit word (seeds itself from the clock when never seeded).
uint32_t mt_genrand();
// Integer of the inclusive range; reversed bounds are swapped; seeds itself on first use.
int32_t MTRnd(int32_t low, int32_t high);

inline void swap_int(int32_t* a, int32_t* b) {
    int32_t t = *a;
    *a = *b;
    *b = t;
}

// Fills output (length + 1 bytes) with length characters of the given class, drawn with MTRnd
// when use_mt is set, else with rand_range, and terminates it. NULL output gives NULL; a length
// below 1 the empty text. Class 5 (any byte) may end the text early at a drawn 0.
char* random_string(char* output, int32_t length, int32_t char_class, int use_mt);
