// What the device tool and the host's follower of the desktop share with the launcher, which
// names the same value in its own code: HKLM\System\State\Start Menu "Changes", a REG_DWORD
// whose upper bits count the changes made to the imported shortcuts and whose low five bits are
// the categories (bit n: category n) whose folders the last one changed. The value lives with the
// status values, off the disk.
#pragma once

constexpr char16_t START_MENU_CHANGES_KEY[] = u"System\\State\\Start Menu";
constexpr char16_t START_MENU_CHANGES_VALUE[] = u"Changes";
// The record of the shortcuts that tarvel-device made for the host's applications; a device that
// has one follows the host's applications.
constexpr char16_t IMPORTED_RECORD[] = u"\\Windows\\Start Menu\\Programs\\tarvel-imported.txt";
// tarvel-device's exit code for a --follow-desktop run that found another run holding the device.
constexpr int DEVICE_TOOL_BUSY = 75;
