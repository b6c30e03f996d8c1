// The registry at program start-up: the first read of a hive of 300 values (parse included), a
// read when nothing changed (one stat), a save (read-modify-write, fsync, rename), and the whole
// LoadAppSettings of a program.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "shared/settings/settings_store.h"
#include "win32.h"

namespace {

// A throwaway device folder for one benchmark, removed with everything beside it when the
// benchmark returns. Build it before asking for HostHiveFolder: the constructor first points
// TARVEL_DEVICE at the new folder, then resets the device root, and only then creates the hive
// folder.
struct BenchDevice {
    std::string parent;
    BenchDevice() {
        // mkdtemp writes the final name over the X's, so the pattern must be a modifiable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-bench-XXXXXX").string();
        parent = mkdtemp(pattern.data());
        std::filesystem::create_directories(parent + "/device");
        setenv("TARVEL_DEVICE", (parent + "/device").c_str(), 1);
        HostResetDeviceRoot();
        std::filesystem::create_directories(HostHiveFolder());
    }
    ~BenchDevice() {
        // With an error code remove_all reports a failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(parent, ignored);
    }
};

// 30 keys of 10 values make the 300; the FullScreen value that QueryFullScreen reads is one more,
// in the last section.
std::string HiveOf300() {
    std::string text = "Windows Registry Editor Version 5.00\n";
    for (int k = 0; k < 30; ++k) {
        text += "\n[HKEY_CURRENT_USER\\Software\\Bench\\Key" + std::to_string(k) + "]\n";
        for (int v = 0; v < 10; ++v) {
            // Each value is one letter 20 times over: v = 2 gives "Value2"="cccccccccccccccccccc".
            text += "\"Value" + std::to_string(v) + "\"=\"" + std::string(20, 'a' + v) + "\"\n";
        }
    }
    return text + "\n[HKEY_CURRENT_USER\\Software\\Morvane\\Tarvel]\n\"FullScreen\"=\"1\"\n";
}

bool QueryFullScreen() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Morvane\\Tarvel"), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    WCHAR buffer[32];
    // The size goes in as bytes, not characters.
    DWORD cb = sizeof buffer;
    LONG status = RegQueryValueExW(key, TEXT("FullScreen"), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &cb);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

void BM_FirstReadOf300Values(benchmark::State& state) {
    BenchDevice device;
    std::string hive = HostHiveFolder() + "/" + HostHiveFileName(HKEY_CURRENT_USER);
    std::string text = HiveOf300();
    for (auto _ : state) {
        state.PauseTiming();
        // The temporary stream closes at the end of this statement, so the text is complete before
        // the rename puts a new file in the hive's place.
        std::ofstream(hive + ".next") << text;
        rename((hive + ".next").c_str(), hive.c_str());
        state.ResumeTiming();
        if (!QueryFullScreen()) state.SkipWithError("value missing");
    }
}
BENCHMARK(BM_FirstReadOf300Values)->Unit(benchmark::kMicrosecond);

void BM_ReadUnchanged(benchmark::State& state) {
    BenchDevice device;
    std::ofstream(HostHiveFolder() + "/" + HostHiveFileName(HKEY_CURRENT_USER)) << HiveOf300();
    for (auto _ : state) benchmark::DoNotOptimize(QueryFullScreen());
}
BENCHMARK(BM_ReadUnchanged)->Unit(benchmark::kMicrosecond);

void BM_SaveOneValueIn300(benchmark::State& state) {
    BenchDevice device;
    std::ofstream(HostHiveFolder() + "/" + HostHiveFileName(HKEY_CURRENT_USER)) << HiveOf300();
    // The parity of n alternates the text: the first pass writes "1", which the hive already
    // holds, the second "0", so from then on each save changes the value.
    DWORD n = 0;
    for (auto _ : state) {
        WriteRegistryString(TEXT("Software\\Morvane\\Tarvel"), (++n & 1) ? TEXT("1") : TEXT("0"), TEXT("FullScreen"));
    }
}
BENCHMARK(BM_SaveOneValueIn300)->Unit(benchmark::kMicrosecond);

void BM_LoadAppSettingsOf300(benchmark::State& state) {
    BenchDevice device;
    std::ofstream(HostHiveFolder() + "/" + HostHiveFileName(HKEY_CURRENT_USER)) << HiveOf300();
    AppSettings settings;
    LoadAppSettings(&settings);  // the first start writes its six values
    // The hive is captured after the first load, so the copies put back below already hold the
    // values that load wrote.
    std::string hive = HostHiveFolder() + "/" + HostHiveFileName(HKEY_CURRENT_USER);
    std::string text;
    {
        std::ifstream in(hive);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(hive + ".next") << text;  // as a fresh process sees it: not yet parsed
        rename((hive + ".next").c_str(), hive.c_str());
        state.ResumeTiming();
        LoadAppSettings(&settings);
    }
}
BENCHMARK(BM_LoadAppSettingsOf300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
