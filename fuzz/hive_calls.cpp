// Any bytes as a run of registry calls on names and data taken from them: no call crashes, and
// another process, reading the hive files afresh, finds every key and value exactly as this one
// does, with nothing of the files left out.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_device.h"
#include "platform/host/api/registry.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool Done() const { return at >= size; }
};

// A name of 0 to 300 units: mostly a few letters, sometimes the characters hive files treat
// specially, surrogates halves, or units from the input.
std::u16string Name(Input* in) {
    static const char16_t SPECIAL[] = u"\\\"[]@=;- \t\r\n\xD800\xDC00\xFFFD\x00e9";
    uint8_t kind = in->Byte();
    size_t length = kind & 7;
    if (kind >= 0xF8) length = 250 + (in->Byte() & 7);
    std::u16string name;
    for (size_t i = 0; i < length && !in->Done(); ++i) {
        uint8_t b = in->Byte();
        if (b < 0xA0) {
            name.push_back(static_cast<char16_t>('a' + b % 4));
        } else if (b < 0xF0) {
            name.push_back(SPECIAL[b % (sizeof SPECIAL / sizeof SPECIAL[0] - 1)]);
        } else {
            name.push_back(static_cast<char16_t>(in->Byte() | (in->Byte() << 8)));
        }
    }
    for (char16_t& c : name) {
        if (c == 0) c = u'z';  // a call's name ends at its NUL
    }
    return name;
}

// A key and everything below it, as the calls report it.
struct Seen {
    std::map<std::u16string, std::pair<DWORD, std::vector<BYTE>>> values;
    std::map<std::u16string, Seen> keys;
    bool operator==(const Seen&) const = default;
};

Seen Walk(HKEY key, int depth) {
    Seen seen;
    WCHAR name[300];
    BYTE data[1024];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 300, cb = sizeof data, type = 0;
        if (RegEnumValueW(key, i, name, &cch, nullptr, &type, data, &cb) != ERROR_SUCCESS) break;
        seen.values[std::u16string(name, cch)] = {type, std::vector<BYTE>(data, data + cb)};
    }
    for (DWORD i = 0;; ++i) {
        DWORD cch = 300;
        if (RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::u16string sub(name, cch);
        HKEY child = nullptr;
        Check(RegOpenKeyExW(key, sub.c_str(), 0, KEY_READ, &child) == ERROR_SUCCESS);
        if (depth < 600) seen.keys[sub] = Walk(child, depth + 1);
        RegCloseKey(child);
    }
    return seen;
}

std::string folder;

// Each file put back by rename, as another process's save would: this process reads it afresh.
void ReadAgain() {
    for (const std::string& path : {folder + "/" + HostHiveFileName(HKEY_CURRENT_USER),
                                    folder + "/" + HostHiveFileName(HKEY_LOCAL_MACHINE), HostVolatileHivePath()}) {
        FILE* from = std::fopen(path.c_str(), "rb");
        if (from == nullptr) continue;
        std::string copy = path + ".copy";
        FILE* to = std::fopen(copy.c_str(), "wb");
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, from)) > 0;) std::fwrite(buffer, 1, n, to);
        std::fclose(from);
        std::fclose(to);
        rename(copy.c_str(), path.c_str());
    }
}

bool AnyBadFile(const std::string& in) {
    bool bad = false;
    if (DIR* dir = opendir(in.c_str())) {
        while (dirent* entry = readdir(dir)) bad = bad || std::strstr(entry->d_name, ".bad-") != nullptr;
        closedir(dir);
    }
    return bad;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed, where there is such a folder, so that a save's fsync costs nothing.
    struct stat st;
    if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) setenv("TMPDIR", "/dev/shm", 0);
    FuzzDevice();
    folder = HostHiveFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) unlink((folder + "/" + HostHiveFileName(root)).c_str());
    unlink(HostVolatileHivePath().c_str());
    Input in{data, size};
    std::vector<HKEY> open = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
    for (int step = 0; step < 64 && !in.Done(); ++step) {
        uint8_t op = in.Byte();
        HKEY key = open[in.Byte() % open.size()];
        std::u16string name = Name(&in);
        switch (op % 7) {
        case 0:
        case 1: {
            // A path of a few names, sometimes below System\State (kept in the volatile file).
            std::u16string path = (op & 0x80) ? u"System\\State\\" + name : name;
            for (int more = in.Byte() % 3; more > 0; --more) {
                path += u'\\';
                path += Name(&in);
            }
            HKEY made = nullptr;
            if (RegCreateKeyExW(key, path.c_str(), 0, nullptr, 0, 0, nullptr, &made, nullptr) == ERROR_SUCCESS &&
                open.size() < 16) {
                open.push_back(made);
            } else if (made != nullptr) {
                RegCloseKey(made);
            }
            break;
        }
        case 2:
        case 3: {
            static const DWORD TYPES[] = {REG_SZ, REG_DWORD, REG_BINARY, REG_MULTI_SZ, REG_EXPAND_SZ, 0x1234};
            DWORD type = TYPES[in.Byte() % 6];
            std::vector<BYTE> bytes(in.Byte() % 24);
            for (BYTE& b : bytes) b = in.Byte();
            RegSetValueExW(key, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
            break;
        }
        case 4:
            RegDeleteValueW(key, name.c_str());
            break;
        case 5:
            RegDeleteKeyW(key, name.c_str());
            break;
        case 6: {
            HKEY opened = nullptr;
            if (RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) RegCloseKey(opened);
            break;
        }
        }
    }
    Seen before[2] = {Walk(HKEY_CURRENT_USER, 0), Walk(HKEY_LOCAL_MACHINE, 0)};
    ReadAgain();
    Seen after[2] = {Walk(HKEY_CURRENT_USER, 0), Walk(HKEY_LOCAL_MACHINE, 0)};
    Check(before[0] == after[0]);
    Check(before[1] == after[1]);
    std::string live = HostVolatileHivePath();
    Check(!AnyBadFile(folder) && !AnyBadFile(live.substr(0, live.find_last_of('/'))));
    for (size_t i = 2; i < open.size(); ++i) RegCloseKey(open[i]);
    return 0;
}
