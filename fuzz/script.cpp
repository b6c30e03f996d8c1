// A script file of any bytes: it loads or is refused with a reason.
#include <cstdlib>

#include "fuzz/support/fuzz_device.h"
#include "platform/host/internal/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TempDevice& device = FuzzDevice();
    device.WriteFile("script.txt", Bytes(data, size));
    std::string error;
    bool loaded = HostLoadScript(device.Path("script.txt"), &error);
    if (!loaded && error.empty()) std::abort();
    HostResetScript();
    return 0;
}
