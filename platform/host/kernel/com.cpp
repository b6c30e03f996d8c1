// COM start-up: counted per thread; nothing else of COM exists here.
#include "platform/host/api/kernel.h"

namespace {

thread_local int comStarts = 0;

}  // namespace

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) { return comStarts++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (comStarts > 0) --comStarts;
}
