// A skin picture of any bytes: it decodes into a bitmap or gives none, and the launcher's skin
// load cuts its regions from whatever it gave.
#include "fuzz/support/fuzz_device.h"
#include "platform/win32.h"
#include "shared/skin/skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TempDevice& device = FuzzDevice();
    device.WriteFile("skin.png", Bytes(data, size));
    HBITMAP bitmap = SHLoadImageFile(TEXT("\\skin.png"));
    if (bitmap != nullptr) DeleteObject(bitmap);
    return 0;
}
