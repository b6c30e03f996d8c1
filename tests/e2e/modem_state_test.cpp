// A launcher reading the host's state fills the phone values from ModemManager on the system bus
// (here a private bus with our stand-in service), and leaves them 0 and empty without a bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/private_bus.h"
#include "support/process_run.h"
#include "support/temp_device.h"

namespace {

const char* PHONE = "HKLM\\System\\State\\Phone";

// The data of a value as tarvel-reg shows it, the last word of its line.
std::string RegQueryData(const TempDevice& device, const std::string& name) {
    ToolRun run = RunTool(device, "tarvel-reg", {"query", PHONE, "/v", name});
    if (run.code != 0) return "<failed>";
    std::string out = run.out;
    out.erase(out.find_last_not_of(" \t\r\n") + 1);
    return out.substr(out.find_last_of(" \t") + 1);
}

// The launcher with the system bus at `address` and TARVEL_STATE as given (none when empty); it
// quits after the first polls of the host, the first to ask the bus, every 100 ms here.
int RunLauncher(const TempDevice& device, const std::string& address, const std::string& state = "host") {
    const std::string script = WriteScript(device, "poll.txt", "wait 300\nsleep 350\nwait 100\nquit\n");
    std::vector<std::string> environment{"DBUS_SYSTEM_BUS_ADDRESS=" + address, "TARVEL_SCRIPT=" + script,
                                         "TARVEL_STATE_POLL_MS=100"};
    if (!state.empty()) environment.push_back("TARVEL_STATE=" + state);
    return RunProgram({BinPath("Tarvel.exe")}, DeviceEnvironment(device, environment));
}

TEST(ModemState, TheLauncherWritesTheModemOfTheBusUnlessTheHostIsOff) {
    struct Case {
        const char* state;
        const char* signal;
        const char* name;
    } cases[] = {
        {"host", "0x3c", "Tarvel Mobile"},
        {"registry", "<failed>", "<failed>"},
        {"", "<failed>", "<failed>"},  // a scripted run's virtual clock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TempDevice device;
        PrivateBus bus(device.parent());
        ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start (tools/install-deps.sh installs it)";
        LineChild service;
        ASSERT_TRUE(service.Start({BinPath("modem_service"), bus.address, "modem"}));
        ASSERT_EQ(service.ReadLine(), "ready");

        ASSERT_EQ(RunLauncher(device, bus.address, c.state), 0);
        EXPECT_EQ(RegQueryData(device, "Signal Strength Raw"), c.signal);
        EXPECT_EQ(RegQueryText(device, PHONE, "Current Operator Name"), c.name);
    }
}

TEST(ModemState, WithoutABusTheValuesStayZeroAndEmpty) {
    TempDevice device;
    ASSERT_EQ(RunLauncher(device, "unix:path=" + device.parent() + "/no-bus"), 0);
    EXPECT_EQ(RegQueryData(device, "Signal Strength Raw"), "0x0");
    EXPECT_EQ(RegQueryText(device, PHONE, "Current Operator Name"), "");
}

// The service's PropertiesChanged is listened to: its new signal reaches the hive long before a
// poll (30 s) would have brought it.
TEST(ModemState, AChangeTheServiceSignalsIsAskedForAtOnce) {
    TempDevice device;
    PrivateBus bus(device.parent());
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start (tools/install-deps.sh installs it)";
    LineChild service;
    ASSERT_TRUE(service.Start({BinPath("modem_service"), bus.address, "changing"}));
    ASSERT_EQ(service.ReadLine(), "ready");
    const std::string script = WriteScript(
        device, "signal.txt",
        "until 5000 value HKLM\\System\\State\\Phone \"Signal Strength Raw\" 60\n"
        "until 5000 value HKLM\\System\\State\\Phone \"Signal Strength Raw\" 80\nquit\n");
    std::vector<std::string> environment{"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address, "TARVEL_SCRIPT=" + script,
                                         "TARVEL_STATE=host"};
    ASSERT_EQ(RunProgram({BinPath("Tarvel.exe")}, DeviceEnvironment(device, environment)), 0);
    EXPECT_EQ(RegQueryData(device, "Signal Strength Raw"), "0x50");
}

}  // namespace
