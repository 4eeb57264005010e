// dynlib.cpp -- run-time loaded libraries over dlopen.
#include "platform/dynlib.h"

#include <dlfcn.h>

#include <cstring>

namespace {
char g_error[512];

// dlerror hands over its text only once, so the message is copied into g_error, cut to 511 bytes
// if longer.
void note_error() {
    const char* e = dlerror();
    if (!e) e = "";
    size_t n = strlen(e);
    if (n >= sizeof g_error) n = sizeof g_error - 1;
    memcpy(g_error, e, n);
    g_error[n] = '\0';
}
}  // namespace

dynlib_handle* dynlib_open(const char* path) {
    g_error[0] = '\0';
    // dlopen takes NULL as a request for the main program itself, so a missing path is refused
    // first, with the error text left empty.
    if (!path || !*path) return nullptr;
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) note_error();
    return static_cast<dynlib_handle*>(h);
}

void* dynlib_symbol(dynlib_handle* lib, const char* name) {
    if (!lib || !name) return nullptr;
    dlerror();
    return dlsym(lib, name);
}

int dynlib_close(dynlib_handle* lib) {
    if (!lib) return -1;
    int rc = dlclose(lib);
    if (rc != 0) note_error();
    return rc;
}

const void* dynlib_base_of(const void* address) {
    Dl_info info;
    // dladdr answers 0 when no loaded object contains the address.
    if (!address || dladdr(address, &info) == 0) return nullptr;
    return info.dli_fbase;
}

const char* dynlib_error() { return g_error; }

const char* dynlib_extension() { return ".so"; }
