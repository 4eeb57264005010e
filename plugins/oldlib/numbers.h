// The older library build's number routines: digit counts, small readers, base texts, rounding,
// fixed-point texts, and the Mersenne Twister's reference outputs over the header library's
// generator.
#pragma once

#include <cstdint>

namespace oldlib {

// ---- Integers and digits ----------------------------------------------------------------------
int int_is_multiple(int a, int b);
int to_bool(unsigned value);
int digit_count_log(int value);  // 1 for 0
int digit_count_pow(int value);
int digit_count_div(int value);
int atoi10(const char* text);
int atol_from_number(const char* text);
int digits_value(const char* text);
// Base 2 to 32; the empty text when out_size is below 64, the base is out of range or the text
// would not fit out_size.
char* int64_to_base_text(int64_t value, char* out, int out_size, int base);

// ---- Reals ------------------------------------------------------------------------------------
double abs_int64_double(int64_t value);
double u64_to_double(uint64_t value);
int whole_to_int(double x);
int64_t frac_digits(double x, int n);
double round_float(double x);
double round_significant(double x, int digits);
char* double_to_fixed_text(double value, short decimals, char* out, int size);
char* double_to_fixed_static(double value, uint16_t decimals);
char* double_to_fixed_out(double value, char* out, int size, short decimals);

// ---- Random numbers ---------------------------------------------------------------------------
void mt_init_by_array(const uint32_t key[], int key_length);
uint32_t mt_genrand_int32();
int32_t mt_genrand_int31();
double mt_genrand_real1();
double mt_genrand_real2();
double mt_genrand_real3();
double mt_genrand_res53();
int mt_random_bool();
// The run-time generator reduced to low..high; 0 for an empty range (high below low).
int rand_between(int low, int high);

}  // namespace oldlib
