// A page cache file of any bytes: the launcher (started once) loads it when its tab is opened
// again, draws it, and moves through it.
#include <cstdlib>

#include "fuzz/support/fuzz_device.h"
#include "platform/host/testing.h"
#include "platform/win32.h"
#include "tests/launcher/launcher_harness.h"
#include "Tarvel/catalogue/item_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TempDevice& device = FuzzDevice();
    static bool started = [&] {
        StartLauncher(device.root(), "");
        return true;
    }();
    (void)started;
    device.WriteFile("Program Files/Tarvel/sApps.dat", Bytes(data, size));
    // No RETURN and no tap: a record's target would be started.
    for (unsigned key : {VK_RIGHT, VK_LEFT, VK_DOWN, VK_DOWN, VK_DOWN, VK_UP}) {
        HostKey(key);
        HostAdvance(1000);
    }
    // Back on the page of the file: it holds the file's whole records.
    if (itemStore.count != static_cast<LONG>(size / SHORTCUT_ITEM_SIZE)) std::abort();
    return 0;
}
