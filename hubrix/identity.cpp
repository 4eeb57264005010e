// What every export shares beyond the OLE layer, and the identity exports.
#include <unistd.h>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "platform/sound.h"

namespace hubrix {

BSTR LibName(void) { return bstr_of("hubrix145.so"); }
int32_t LibVersion(void) { return 144; }
BSTR LibDate(void) { return bstr_of("20180620"); }
BSTR LibTime(void) { return bstr_of("00:36:16"); }
int16_t LibUnicode(void) { return 0; }
int32_t CheckNull(void) { return 0; }
int32_t GetPID(void) { return static_cast<int32_t>(getpid()); }
int32_t GetError(void) { return static_cast<int32_t>(GetLastError()); }

int32_t Beep(int32_t frequency, int32_t duration) {
    // A negative duration is refused with 0 here, because the cast to unsigned below would turn -1
    // into 4294967295. The 1 returned at the end says that the tone was requested, not that it was
    // heard.
    if (duration < 0) return 0;
    snd_tone(static_cast<uint32_t>(frequency), static_cast<uint32_t>(duration));
    return 1;
}

}  // namespace hubrix
