// The modem's signal and operator from ModemManager on the system bus: a private dbus-daemon and
// our stand-in service play the machine's bus and modem.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/internal/state.h"
#include "platform/host/testing.h"
#include "support/private_bus.h"
#include "support/temp_device.h"
#include "win32.h"

namespace {

struct BusAddress {
    explicit BusAddress(const std::string& address) { setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1); }
    ~BusAddress() { unsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }
};

HostStatusValues ReadModem() {
    HostStatusValues values = {};
    values.signalRaw = 0xDEAD;
    values.operatorName = u"stale";
    HostReadModemValues(&values);
    return values;
}

TEST(ModemValues, FromTheFirstModemOfTheService) {
    struct Case {
        const char* mode;
        DWORD signal;
        const char16_t* name;
    } cases[] = {
        {"modem", 60, u"Tarvel Mobile"},
        {"odd", 0, u""},   // properties of the wrong types are not read
        {"slow", 0, u""},  // an answer past the timeout is not waited for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDevice device;
        PrivateBus bus(device.parent());
        ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start (tools/install-deps.sh installs it)";
        BusAddress system(bus.address);
        HostStatusValues nobody = ReadModem();
        EXPECT_EQ(nobody.signalRaw, 0u) << "a bus without ModemManager";
        EXPECT_TRUE(nobody.operatorName.empty());

        LineChild service;
        ASSERT_TRUE(service.Start({TARVEL_BIN_DIR "/modem_service", bus.address, c.mode}));
        ASSERT_EQ(service.ReadLine(), "ready");
        HostStatusValues values = ReadModem();
        EXPECT_EQ(values.signalRaw, c.signal);
        EXPECT_EQ(values.operatorName, c.name);

        HostWriteStatusValues(values, u"2026-12-22 10:41");
        DWORD raw = 0xDEAD;
        ASSERT_TRUE(SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Signal Strength Raw", &raw)));
        EXPECT_EQ(raw, c.signal);
        WCHAR name[64] = {};
        ASSERT_TRUE(SUCCEEDED(
            RegistryGetString(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Current Operator Name", name, 64)));
        EXPECT_EQ(std::u16string(name), c.name);
    }
}

TEST(ModemValues, NoBusGivesNothing) {
    TempDevice device;
    for (const std::string& address :
         {"unix:path=" + device.parent() + "/no-bus", std::string("unix:abstract=tarvel-no-such-bus")}) {
        SCOPED_TRACE(address);
        BusAddress system(address);
        HostStatusValues values = ReadModem();
        EXPECT_EQ(values.signalRaw, 0u);
        EXPECT_TRUE(values.operatorName.empty());
    }
}

}  // namespace

// The connection is kept between polls; a bus started anew at the same address is found again
// at the next one.
TEST(ModemValues, ARestartedBusIsFoundAgain) {
    TempDevice device;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::remove((device.parent() + "/bus").c_str());
        PrivateBus bus(device.parent());
        ASSERT_FALSE(bus.address.empty());
        BusAddress system("unix:path=" + device.parent() + "/bus");
        LineChild service;
        ASSERT_TRUE(service.Start({TARVEL_BIN_DIR "/modem_service", bus.address, "modem"}));
        ASSERT_EQ(service.ReadLine(), "ready");
        EXPECT_EQ(ReadModem().signalRaw, 60u);
    }
}

// The poll asks the modem without waiting for it: a service that answers late holds up nothing,
// and one that answers soon has its values in the hive once the loop has run.
TEST(ModemValues, ThePollNeverWaitsForTheModem) {
    struct Case {
        const char* mode;
        DWORD signal;
    } cases[] = {{"slow", 0}, {"modem", 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDevice device;
        PrivateBus bus(device.parent());
        ASSERT_FALSE(bus.address.empty());
        BusAddress system(bus.address);
        LineChild service;
        ASSERT_TRUE(service.Start({TARVEL_BIN_DIR "/modem_service", bus.address, c.mode}));
        ASSERT_EQ(service.ReadLine(), "ready");
        HostStartTest(device.root());

        auto start = std::chrono::steady_clock::now();
        HostPollStateSourcesNow();
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(100));

        // The answer (or the timeout, 200 ms a call) arrives through the loop.
        DWORD raw = 0xDEAD;
        auto deadline = start + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            HostPumpMessages();
            raw = 0xDEAD;
            RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Signal Strength Raw", &raw);
            if (raw == c.signal && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(450)) break;
            usleep(20 * 1000);
        }
        EXPECT_EQ(raw, c.signal);
    }
}
