// Internal routines of the marshalling layer that other files of the library use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"

namespace hubrix {

// Stores text as a wide BSTR at index of a one-dimensional array of BSTR (the array keeps a
// copy). 1 when stored; 0 for a NULL array, a NULL or empty text, or an index outside the array.
int16_t put_string_element(SAFEARRAY* array, int32_t index, const char* text);
// The same with only the first min(length, strlen) bytes of text.
int16_t put_string_element_len(SAFEARRAY* array, int32_t index, const char* text, size_t length);

}  // namespace hubrix
