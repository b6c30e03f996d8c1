// The status values as this Linux machine has them, from the kernel's /sys classes.
#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/host/internal/state.h"

namespace {

// Reads battery, radio switches and network interfaces from small one-line files and turns them
// into numbers and bit flags. HostReadStatusValues drives it: Entries lists a class folder,
// ReadLine fetches an attribute, and BatteryPercent, RadioState and InterfaceUp judge the result.
// A file that is missing and one that is empty both read as an empty string, so each check decides
// for itself what absence means. The root folder is a parameter, and nothing is kept between
// calls.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::string();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

bool Exists(const std::string& path) {
    std::ifstream in(path);
    return static_cast<bool>(in);
}

bool IsDirectory(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    closedir(dir);
    return true;
}

// Names come in readdir's order, which is not sorted, and a folder that cannot be opened gives an
// empty list.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

// The first battery of the machine's own: its capacity; a machine without one runs on mains and reports a full battery.
DWORD BatteryPercent(const std::string& sys) {
    const std::string folder = sys + "/class/power_supply/";
    for (const std::string& name : Entries(folder)) {
        if (ReadLine(folder + name + "/type") != "Battery") continue;
        // Only an explicit 0 rules a battery out; one without this file counts as present.
        if (ReadLine(folder + name + "/present") == "0") continue;
        // A mouse's or a headset's battery says Device; the machine's says System or nothing.
        std::string scope = ReadLine(folder + name + "/scope");
        if (!scope.empty() && scope != "System") continue;
        std::string capacity = ReadLine(folder + name + "/capacity");
        if (capacity.empty()) continue;
        long percent = std::strtol(capacity.c_str(), nullptr, 10);
        // Clamped while still signed: -1 cast to DWORD would become 4294967295.
        if (percent < 0) percent = 0;
        if (percent > 100) percent = 100;
        return static_cast<DWORD>(percent);
    }
    return 100;
}

struct Radio {
    bool present;
    bool on;  // neither soft- nor hard-blocked
};

// Several switches of one type are merged: with one blocked and one free, the radio is on. A block
// file that cannot be read is not "0", so that switch does not count as free.
Radio RadioState(const std::string& sys, const std::string& type) {
    Radio radio = {false, false};
    const std::string folder = sys + "/class/rfkill/";
    for (const std::string& name : Entries(folder)) {
        if (ReadLine(folder + name + "/type") != type) continue;
        radio.present = true;
        if (ReadLine(folder + name + "/soft") == "0" && ReadLine(folder + name + "/hard") == "0") radio.on = true;
    }
    return radio;
}

#define IFF_UP_FLAG 0x1
#define IFF_LOOPBACK_FLAG 0x8
#define IFF_RUNNING_FLAG 0x40

// Up: the kernel says so, or (tunnels and the like report "unknown") it is up and running.
bool InterfaceUp(const std::string& folder) {
    // The file holds hexadecimal text, and base 16 accepts its 0x prefix. With state "unknown",
    // 0x41 counts as up (bits 0x1 and 0x40), while 0x1 alone does not.
    unsigned long flags = std::strtoul(ReadLine(folder + "/flags").c_str(), nullptr, 16);
    if (flags & IFF_LOOPBACK_FLAG) return false;
    std::string state = ReadLine(folder + "/operstate");
    if (state == "up") return true;
    return state == "unknown" && (flags & IFF_UP_FLAG) && (flags & IFF_RUNNING_FLAG);
}

}  // namespace

// The whole struct is reset first, so signal and operator have to be filled in after this call, as
// Poll in sources.cpp does.
void HostReadStatusValues(const std::string& sysRoot, HostStatusValues* values) {
    *values = HostStatusValues{};
    // The percentage sits above the low 16 bits: 85 becomes 0x550000.
    values->batteryMain = BatteryPercent(sysRoot) << 16;

    Radio bluetooth = RadioState(sysRoot, "bluetooth");
    // RadioState sets on only together with present, so bit 1 is never added without bit 8.
    if (bluetooth.present) values->bluetooth |= 8;
    if (bluetooth.on) values->bluetooth |= 1;

    Radio wlan = RadioState(sysRoot, "wlan");
    const std::string net = sysRoot + "/class/net/";
    bool wireless = false;
    bool wirelessUp = false;
    for (const std::string& name : Entries(net)) {
        const std::string folder = net + name;
        if (name == "lo") continue;
        bool up = InterfaceUp(folder);
        // Wireless interfaces and tunnels count here too, so one wired and one wireless link that
        // are both up add 2.
        if (up) ++values->connections;
        if (IsDirectory(folder + "/wireless") || Exists(folder + "/phy80211/name")) {
            wireless = true;
            wirelessUp |= up;
        }
    }
    // A machine without any wlan switch counts as unblocked. Bit 2 is decided separately, from the
    // interfaces' own state.
    if (wireless && (!wlan.present || wlan.on)) values->wifi |= 1;
    if (wirelessUp) values->wifi |= 2;
}
