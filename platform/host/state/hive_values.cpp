// Writes the status values where they differ from the hive, so that unchanged values never
// notify anyone.
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/api/registry.h"
#include "platform/host/internal/hive.h"
#include "platform/host/internal/state.h"

namespace {

// Compares each status value with what the registry holds and writes it only on a difference in
// type, length or bytes. HostWriteStatusValues passes numbers through WriteDword and texts through
// WriteString; both end in WriteIfChanged, which opens or creates the key, reads the current value
// and closes the key again, so no handle outlives a call. A value that is missing counts as
// different and gets created. Each value stands alone: when one key cannot be opened, the others
// are still written.
void WriteIfChanged(HKEY root, const WCHAR* path, const WCHAR* name, DWORD type, const void* data, DWORD bytes) {
    HKEY key = NULL;
    if (RegCreateKeyExW(root, path, 0, NULL, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, NULL, &key, NULL) != ERROR_SUCCESS) {
        return;
    }
    // Two bytes more than the new data: a DWORD is read into 6 bytes. A longer stored value fails
    // the query and so counts as changed.
    std::vector<BYTE> current(bytes + 2);
    DWORD currentType = 0;
    DWORD currentBytes = static_cast<DWORD>(current.size());
    // The length must match before memcmp runs, since a shorter stored value would leave only part
    // of the buffer filled.
    bool same = RegQueryValueExW(key, name, NULL, &currentType, current.data(), &currentBytes) == ERROR_SUCCESS &&
                currentType == type && currentBytes == bytes && std::memcmp(current.data(), data, bytes) == 0;
    if (!same) RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes);
    RegCloseKey(key);
}

void WriteDword(HKEY root, const WCHAR* path, const WCHAR* name, DWORD value) {
    WriteIfChanged(root, path, name, REG_DWORD, &value, sizeof value);
}

void WriteString(HKEY root, const WCHAR* path, const WCHAR* name, const std::u16string& text) {
    // The terminating null is part of the stored size: "AB" takes 6 bytes and an empty text takes
    // 2.
    WriteIfChanged(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

}  // namespace

void HostWriteStatusValues(const HostStatusValues& v, const std::u16string& timeText) {
    // One save of each hive for all of them: a first poll finds every value missing.
    HostBeginRegistryBatch();
    const WCHAR* phone = u"System\\State\\Phone";
    const WCHAR* hardware = u"System\\State\\Hardware";
    WriteDword(HKEY_LOCAL_MACHINE, phone, u"Signal Strength Raw", v.signalRaw);
    WriteString(HKEY_LOCAL_MACHINE, phone, u"Current Operator Name", v.operatorName);
    WriteString(HKEY_LOCAL_MACHINE, u"System\\State\\DateTime", u"Time", timeText);
    WriteDword(HKEY_LOCAL_MACHINE, u"System\\State\\Battery", u"Main", v.batteryMain);
    WriteDword(HKEY_LOCAL_MACHINE, hardware, u"Bluetooth", v.bluetooth);
    WriteDword(HKEY_LOCAL_MACHINE, hardware, u"WiFi", v.wifi);
    WriteDword(HKEY_LOCAL_MACHINE, u"System\\State\\Connections", u"Count", v.connections);
    // The host has no ring mode: a missing value starts as sound, and one set by hand is kept.
    HKEY key = NULL;
    const WCHAR* overrides = u"ControlPanel\\Notifications\\ShellOverrides";
    if (RegCreateKeyExW(HKEY_CURRENT_USER, overrides, 0, NULL, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, NULL, &key, NULL) ==
        ERROR_SUCCESS) {
        if (RegQueryValueExW(key, u"Mode", NULL, NULL, NULL, NULL) != ERROR_SUCCESS) {
            DWORD sound = 0;
            RegSetValueExW(key, u"Mode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&sound), sizeof sound);
        }
        RegCloseKey(key);
    }
    HostEndRegistryBatch();
}
