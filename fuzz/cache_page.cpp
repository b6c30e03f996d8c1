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
    // Back on the page of the file: it holds the file's records when a whole write can have left
    // it; any other file was replaced by the folder's scan, which the page then holds.
    bool whole = size > 0 && size % SHORTCUT_ITEM_SIZE == 0 && size / SHORTCUT_ITEM_SIZE <= MAX_PAGE_RECORDS;
    size_t shown = whole ? size : device.ReadFile("Program Files/Tarvel/sApps.dat").size();
    if (itemStore.count != static_cast<LONG>(shown / SHORTCUT_ITEM_SIZE)) std::abort();
    return 0;
}
