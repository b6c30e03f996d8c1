/*
 * Builds the device on the first call, then starts the host once.
 */
#include "fuzz_device.h"

#include "platform/host/testing.h"

const TempDevice& FuzzDevice() {
    static TempDevice device;
    static bool started = [] {
        HostStartTest(device.root());
        return true;
    }();
    (void)started;
    return device;
}
