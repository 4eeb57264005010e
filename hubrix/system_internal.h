// Test seams of the system exports.
#pragma once

#include <cstdint>

#include "hubrix/hubrix145.h"

namespace hubrix {

// Streams a rich-edit control's RTF through chunk calls (EM_STREAMOUT's part); false when the
// window is no such control. The machine's own answers false for every window: there are none.
using rtf_chunk = bool (*)(void* cookie, const char* data, int32_t length);
using rtf_streamer = bool (*)(intptr_t window, rtf_chunk chunk, void* cookie);
void rtf_streamer_replace(rtf_streamer streamer);  // NULL: the machine's again

}  // namespace hubrix
