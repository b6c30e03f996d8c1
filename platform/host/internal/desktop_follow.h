// Owner: notify. The host's applications followed into the device while a program watches the
// Start menu's change value (platform/host/internal/start_menu.h).
#pragma once

// Once per process, on a thread of its own; nothing when the device has no imported record or
// the device tool is not found beside the programs.
void HostFollowDesktopApps();
