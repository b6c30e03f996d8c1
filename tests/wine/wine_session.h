// Wine, headless: an X server of our own on a free display, and a fresh Wine prefix of one screen
// size whose server stays up while the scenarios run.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "process.h"

// The drive letter the Windows build's device is linked to, so that rooted paths name the device.
extern const char* const DEVICE_DRIVE;
// Every Wine call ends within this many seconds (its server and programs are then killed).
extern const int WINE_CALL_SECONDS;

class WineSession {
public:
    WineSession(const std::string& folder, int width, int height);
    ~WineSession();

    bool ready() const { return ready_; }
    std::string error() const;
    std::vector<std::string> Environment() const;
    // A shell command with this session's Wine; its exit code, or -1 after the time allowed.
    int Wine(const std::string& command, int seconds = WINE_CALL_SECONDS) const;
    // Tried again when it fails: a busy machine sometimes loses a call to the warm server.
    int WineRetried(const std::string& command) const;
    // The device folder becomes a drive of the prefix.
    bool LinkDevice(const std::string& root) const;
    // A program of ours lives on in its own process after the wine command that started it has
    // returned: waits until none of this prefix is left (the rest are ended after `seconds`), so
    // that the next scenario's first start does not find the last one's window.
    void WaitForProgramsToEnd(int seconds) const;
    static std::string DosPath(const std::string& hostPath);

private:
    std::string folder_, prefix_, display_;
    std::unique_ptr<Child> xvfb_;
    bool ready_ = false;
};
