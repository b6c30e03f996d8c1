// Owner: state. The host's sources of the device status values under HKLM\System\State (and the
// ring mode under HKCU): battery, time, Wi-Fi, Bluetooth, connections and the modem read from the
// host and written to the hive only when they change, so every process watching them is notified.
#pragma once
#include <string>
#include "../api/types.h"

// Starts the sources on the calling thread, which must run a message loop (they are descriptors
// watched by it): the kernel's events for what has them, a slow poll for what has none, and the
// time at each change of the minute. Once per process; the notify module calls it at the first
// RegistryNotifyWindow. Nothing is started with TARVEL_STATE=registry, nor under the virtual
// clock unless TARVEL_STATE=host. /sys is TARVEL_SYS_ROOT's folder where that is set.
void HostStartStateSources();
// What the poll timer does, at once (for tests): the host read and written, the modem asked on the
// thread kept for it, its answer written when the loop next runs after it came.
void HostPollStateSourcesNow();
// Told by windowing (HostListenToWindowsShown) when a window of the program shows (shown,
// restored): what came while none showed is read now, and the timers that slept run again.
void HostCatchUpStateSources();

// What the host has, in the platform's encodings.
struct HostStatusValues {
    DWORD batteryMain;       // percentage in the high 16 bits
    DWORD bluetooth;         // 1: radio on, 8: hardware present
    DWORD wifi;              // 1: radio on, 2: connected
    DWORD connections;       // interfaces up, loopback not counted
    DWORD signalRaw;         // 0 to 100; 0 without a modem service
    std::u16string operatorName;
};
// Reads the host below sysRoot ("/sys" on a real machine).
void HostReadStatusValues(const std::string& sysRoot, HostStatusValues* values);
// Sets signalRaw and operatorName from the first modem of ModemManager on the system bus
// (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket); 0 and empty without one. Each bus call
// gives up after a fraction of a second, so a stuck service never holds up the caller.
void HostReadModemValues(HostStatusValues* values);
// Whether there is a system bus to ask (its socket is there); libdbus is not loaded for this.
bool HostModemBusPresent();
// On the thread that asks the modem: the kept connection's descriptor while it listens to the
// service's signals (-1 when it does not: no bus, or a bus that refused them), and, once it is
// readable, whether what came changes the values (a signal of the service, or the bus lost).
int HostModemSignalFd();
bool HostTakeModemSignals();
// Writes the values (and the time text) to the hive where they differ from what it holds.
void HostWriteStatusValues(const HostStatusValues& values, const std::u16string& timeText);
