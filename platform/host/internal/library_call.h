// Owner: kernel. The calls of a library opened with dlopen at first use (HarfBuzz, GIO, libdbus,
// librsvg), each found by name into the slot of its own type; false when the library lacks it.
#pragma once

#include <dlfcn.h>

template <typename F>
bool HostFindCall(void* library, const char* name, F* slot) {
    *slot = reinterpret_cast<F>(dlsym(library, name));
    return *slot != nullptr;
}
