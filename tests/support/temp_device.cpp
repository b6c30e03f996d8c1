#include "temp_device.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "process_run.h"

TempDevice::TempDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    parent_ = pattern;
    root_ = parent_ + "/device";
    std::filesystem::create_directories(root_);
    setenv("TARVEL_DEVICE", root_.c_str(), 1);
    // The machine's own applications come into no test's device; a test that wants some names
    // its own folders.
    std::string noApplications = parent_ + "/no-applications";
    std::filesystem::create_directories(noApplications);
    setenv("XDG_DATA_DIRS", noApplications.c_str(), 1);
    setenv("XDG_DATA_HOME", noApplications.c_str(), 1);
    HostResetDeviceRoot();
}

TempDevice::~TempDevice() {
    std::error_code ignored;
    // The device's live files outlive no test.
    setenv("TARVEL_DEVICE", root_.c_str(), 1);
    HostResetDeviceRoot();
    std::string volatilePath = HostVolatileHivePath();
    if (!volatilePath.empty()) std::filesystem::remove_all(std::filesystem::path(volatilePath).parent_path(), ignored);
    // The homes keep their stamps and lock among the sockets.
    std::string runtime = HostDeviceRuntimeFolder("/tmp", false);
    if (!runtime.empty()) std::filesystem::remove_all(runtime, ignored);
    std::filesystem::remove_all(parent_, ignored);
    HostResetDeviceRoot();
}

void TempDevice::WriteFile(const std::string& relative, const std::string& content) const {
    WriteHostFile(Path(relative), content);
}

std::string TempDevice::ReadFile(const std::string& relative) const { return ReadHostFile(Path(relative)); }
