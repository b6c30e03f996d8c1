// One settings program per test, started in-process on a fresh device and driven through its
// window procedure with the virtual clock and the headless presenter.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_device.h"
#include "win32.h"

std::u16string U16(const std::string& text);
std::string U8(const std::u16string& text);

class SettingsProgram : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Host path of the program's own folder (the folder GetModuleFileNameW names).
    std::string ProgramFolder();
    // Creates an (empty) file in the program's folder.
    void AddProgramFile(const std::string& name);
    // A registry value under the program's key; none when missing.
    std::optional<std::u16string> Stored(const char* valueName);
    void Store(const char* valueName, const std::u16string& text);

    // Runs start-up; the screen is 240 x 320 unless set before.
    void Start();
    void Tap(int x, int y);
    // A press at from, moves in steps of at most 4 pixels to to, and a release there.
    void Drag(int x, int fromY, int toY, bool release = true);
    void Advance(uint32_t ms);
    // Centre of option row i on the screen, with the list at rest and no list open above it.
    int RowCentre(int row);
    std::u16string Shown(int row);

    TempDevice device;
    int screenWidth = 240;
    int screenHeight = 320;
    HWND window = nullptr;
};
