// variant.cpp -- the VARIANT record of the DLL-call routines.
#include "plugins/framework/variant.h"

#include <cstring>

void VariantInit(VARIANT* v) {
    if (v) std::memset(v, 0, sizeof *v);
}

int VariantClear(VARIANT* v) {
    if (!v) return 1;
    VariantInit(v);
    return 0;
}
