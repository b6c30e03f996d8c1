// A second process for the registry tests: hive_writer KEY PREFIX COUNT writes the REG_SZ values
// PREFIX0 .. PREFIX<COUNT-1> (data "PREFIX-i") into HKEY_CURRENT_USER\KEY of TARVEL_DEVICE (or
// HKEY_LOCAL_MACHINE\REST when KEY is "HKLM\REST"), one call each, and prints each index once its
// call has returned.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/internal/utf.h"
#include "win32.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: hive_writer KEY PREFIX COUNT\n");
        return 2;
    }
    std::u16string key = HostFromUtf8(argv[1]);
    HKEY root = HKEY_CURRENT_USER;
    if (key.compare(0, 5, u"HKLM\\") == 0) {
        root = HKEY_LOCAL_MACHINE;
        key.erase(0, 5);
    }
    int count = std::atoi(argv[3]);
    HKEY handle = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, 0, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
        std::fprintf(stderr, "hive_writer: cannot create the key\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        std::string name = std::string(argv[2]) + std::to_string(i);
        std::u16string wideName = HostFromUtf8(name.c_str());
        std::u16string data = HostFromUtf8((std::string(argv[2]) + "-" + std::to_string(i)).c_str());
        LONG status = RegSetValueExW(handle, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                     static_cast<DWORD>((data.size() + 1) * sizeof(WCHAR)));
        if (status != ERROR_SUCCESS) {
            std::fprintf(stderr, "hive_writer: %s failed with %d\n", name.c_str(), static_cast<int>(status));
            return 1;
        }
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    RegCloseKey(handle);
    return 0;
}
