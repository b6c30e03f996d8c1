// A fresh device folder for one test, removed afterwards; TARVEL_DEVICE points at it meanwhile, and
// XDG_DATA_DIRS and XDG_DATA_HOME at a folder without applications.
#pragma once
#include <string>

class TempDevice {
public:
    TempDevice();
    ~TempDevice();
    TempDevice(const TempDevice&) = delete;
    TempDevice& operator=(const TempDevice&) = delete;

    // The device's "\" as a host folder, and the folder that holds it (the hives live there too).
    const std::string& root() const { return root_; }
    const std::string& parent() const { return parent_; }
    // Host path of a CE path given with "/" separators, e.g. "Program Files/Tarvel/sApps.dat".
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
    // Writes a file (creating its folders) and reads one back; empty when missing.
    void WriteFile(const std::string& relative, const std::string& content) const;
    std::string ReadFile(const std::string& relative) const;

private:
    std::string parent_;
    std::string root_;
};
