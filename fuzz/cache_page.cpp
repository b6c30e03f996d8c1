// A page cache file of any bytes: the launcher starts on it, draws it, and moves through it.
#include "fuzz/support/fuzz_device.h"
#include "platform/host/testing.h"
#include "tests/launcher/launcher_harness.h"
#include "platform/win32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TempDevice& device = FuzzDevice();
    device.WriteFile("Program Files/Tarvel/sApps.dat", Bytes(data, size));
    StartLauncher(device.root(), "");
    // No RETURN and no tap: a record's target would be started.
    for (unsigned key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_RIGHT, VK_LEFT}) {
        HostKey(key);
        HostAdvance(400);
    }
    return 0;
}
