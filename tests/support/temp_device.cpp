#include "temp_device.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/host/internal/device.h"

TempDevice::TempDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    parent_ = pattern;
    root_ = parent_ + "/device";
    std::filesystem::create_directories(root_);
    setenv("TARVEL_DEVICE", root_.c_str(), 1);
    HostResetDeviceRoot();
}

TempDevice::~TempDevice() {
    std::error_code ignored;
    std::filesystem::remove_all(parent_, ignored);
    HostResetDeviceRoot();
}

void TempDevice::WriteFile(const std::string& relative, const std::string& content) const {
    std::filesystem::path path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string TempDevice::ReadFile(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
